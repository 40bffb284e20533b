#include <rpcndr.h>

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kFirstBlock = 512;
constexpr std::size_t kLargestKeptBlock = 64 * 1024;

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
    if (m_Capacity <= kLargestKeptBlock)
        return;
    std::free(std::exchange(m_Data, nullptr));
    m_Capacity = 0;
}

void NdrBuffer::Grow(std::size_t count)
{
    if (count > kLargestBlock - m_Size)
        RpcRaiseException(RPC_S_OUT_OF_MEMORY);

    // The extra block holds the few words that follow a large array.
    const std::size_t capacity = std::min(std::max(m_Size + count + kFirstBlock, 2 * m_Capacity), kLargestBlock);
    void* const data = std::realloc(m_Data, capacity);
    if (!data)
        RpcRaiseException(RPC_S_OUT_OF_MEMORY);
    m_Data = static_cast<std::uint8_t*>(data);
    m_Capacity = capacity;
}
