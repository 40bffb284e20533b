#include <rpcndr.h>

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kFirstBlock = 512;

// Sizes stay valid as 32-bit numbers, signed or not.
constexpr std::size_t kLargestBlock = INT32_MAX;

} // namespace

void RpcRaiseException(RPC_STATUS status)
{
    throw static_cast<unsigned long>(static_cast<std::uint32_t>(status));
}

void NdrBuffer::Clear()
{
    m_Size = 0;
    if (m_Capacity <= kKeptBlock)
        return;
    std::free(std::exchange(m_Data, nullptr));
    m_Capacity = 0;
    if (m_Meter)
        m_Meter->Holds(0);
}

void NdrBuffer::Reserve(std::size_t count)
{
    if (count > m_Capacity - m_Size) {
        if (count > kLargestBlock - m_Size)
            RpcRaiseException(RPC_S_OUT_OF_MEMORY);
        Resize(m_Size + count);
    }
}

void NdrBuffer::Grow(std::size_t count)
{
    if (count > kLargestBlock - m_Size)
        RpcRaiseException(RPC_S_OUT_OF_MEMORY);

    // The extra block holds the few words that follow a large array.
    Resize(std::min(std::max(m_Size + count + kFirstBlock, 2 * m_Capacity), kLargestBlock));
}

void NdrBuffer::Resize(std::size_t capacity)
{
    if (m_Meter && !m_Meter->Grow(m_Capacity, capacity))
        RpcRaiseException(RPC_S_SERVER_TOO_BUSY);
    void* const data = std::realloc(m_Data, capacity);
    if (!data) {
        if (m_Meter)
            m_Meter->Holds(m_Capacity);
        RpcRaiseException(RPC_S_OUT_OF_MEMORY);
    }
    m_Data = static_cast<std::uint8_t*>(data);
    m_Capacity = capacity;
}
