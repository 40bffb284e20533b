#include "source/Servers/Out/Server/zcsListener.h"

#include "ku/qlb/ByteOrder.h"
#include "source/Servers/Out/Server/zcsSettings.h"

CzcsFrame::CzcsFrame(std::span<const u8> changes)
{
    u8 length[sizeof(u32)];
    ku::qlb::StoreLittleEndian(static_cast<u32>(changes.size()), length);
    m_Bytes.reserve(sizeof length + changes.size());
    m_Bytes.append(length, sizeof length);
    m_Bytes.append(changes.data(), changes.size());
}

CzcsListener::~CzcsListener()
{
    LetGo();
}

void CzcsListener::Close()
{
    m_Closed = true;
    m_Connection.Shutdown();
}

void CzcsListener::Queue(std::shared_ptr<const CzcsFrame> frame)
{
    if (m_Closed)
        return;

    const std::size_t size = frame->Bytes().size();
    if (m_Backlog.empty()) {
        m_Backlog.push_back(std::move(frame));
        ++s_Entries;
        return;
    }
    if (m_Waiting != 0 && m_Waiting + size > zcsBacklogBound()) {
        Drop();
        return;
    }
    m_Backlog.push_back(std::move(frame));
    ++s_Entries;
    m_Waiting += size;
}

void CzcsListener::Drop()
{
    Close();
    LetGo();
}

// Several frames go in one call, so that a listener that is behind costs one call for many frames rather than one each.
void CzcsListener::Send(Clock::time_point now)
{
    while (!m_Closed && !m_Backlog.empty()) {
        if (m_Unsent.empty())
            Begin(now);

        std::span<const u8> pieces[CzcsSocket::kMostPieces];
        pieces[0] = m_Unsent;
        std::size_t count = 1;
        std::size_t offered = m_Unsent.size();
        for (auto frame = std::next(m_Backlog.begin()); frame != m_Backlog.end() && count < std::size(pieces); ++frame)
            offered += (pieces[count++] = (*frame)->Bytes()).size();

        std::size_t sent = 0;
        if (!m_Connection.SendSome(std::span{pieces, count}, sent)) {
            Close();
            break;
        }
        const bool full = sent < offered;
        while (sent != 0 && sent >= m_Unsent.size()) {
            sent -= m_Unsent.size();
            m_Backlog.pop_front();
            --s_Entries;
            m_Unsent = {};
            if (!m_Backlog.empty()) {
                m_Waiting -= m_Backlog.front()->Bytes().size();
                Begin(now);
            }
        }
        m_Unsent = m_Unsent.subspan(sent);

        if (full) {
            if (now >= m_Deadline)
                Close();
            break;
        }
    }
    if (m_Closed)
        LetGo();
}

void CzcsListener::Begin(Clock::time_point now)
{
    m_Unsent = m_Backlog.front()->Bytes();
    m_Deadline = now + zcsDeliveryDeadline(m_Unsent.size());
}

void CzcsListener::LetGo()
{
    s_Entries -= m_Backlog.size();
    m_Backlog.clear();
    m_Waiting = 0;
    m_Unsent = {};
}
