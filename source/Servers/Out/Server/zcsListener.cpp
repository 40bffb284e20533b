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
        return;
    }
    if (m_Waiting != 0 && m_Waiting + size > zcsBacklogBound()) {
        Close();
        LetGo();
        return;
    }
    m_Backlog.push_back(std::move(frame));
    m_Waiting += size;
}

void CzcsListener::Send(Clock::time_point now)
{
    while (!m_Closed && !m_Backlog.empty()) {
        if (m_Unsent.empty()) {
            m_Unsent = m_Backlog.front()->Bytes();
            m_Deadline = now + zcsDeliveryDeadline(m_Unsent.size());
        }
        if (!m_Connection.SendSome(m_Unsent)) {
            Close();
        } else if (!m_Unsent.empty()) {
            if (now >= m_Deadline)
                Close();
            break;
        } else {
            m_Backlog.pop_front();
            if (!m_Backlog.empty())
                m_Waiting -= m_Backlog.front()->Bytes().size();
        }
    }
    if (m_Closed)
        LetGo();
}

void CzcsListener::LetGo()
{
    m_Backlog.clear();
    m_Waiting = 0;
    m_Unsent = {};
}
