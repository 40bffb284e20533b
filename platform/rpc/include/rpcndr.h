// The NDR transfer syntax, as far as stubs need it. Each integer is aligned to its size, counted from the start of the
// parameters. Requests come in either byte order; replies are always little-endian.
//
//     uuid           := u32, u16, u16, 8 bytes
//     unique pointer := u32 referent (0: null), then what it points to
//     context handle := u32 attributes, uuid (all zero: null)
#pragma once

#include <rpc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#pragma GCC visibility push(default)

/// Reads bytes that it does not own. Whatever would pass their end raises RPC_X_BAD_STUB_DATA.
class NdrReader {
public:
    NdrReader(std::span<const std::uint8_t> bytes, bool bigEndian) : m_Bytes(bytes), m_BigEndian(bigEndian) {}
    explicit NdrReader(const RPC_MESSAGE& message)
        : NdrReader({message.Buffer, message.BufferLength}, message.BigEndian)
    {}

    std::size_t Remaining() const { return m_Bytes.size() - m_Position; }

    /// Checks that so many elements have arrived. Call it before a count from the request sizes anything.
    void Require(std::size_t count, std::size_t elementSize) const
    {
        if (count > Remaining() / elementSize)
            RpcRaiseException(RPC_X_BAD_STUB_DATA);
    }

    /// A view of the request itself, at any address.
    std::span<const std::uint8_t> ReadBytes(std::size_t count)
    {
        Require(count, 1);
        m_Position += count;
        return m_Bytes.subspan(m_Position - count, count);
    }

    void Align(std::size_t boundary) { ReadBytes(-m_Position % boundary); }

    std::uint8_t ReadU8() { return ReadBytes(1)[0]; }

    std::uint16_t ReadU16()
    {
        Align(2);
        const auto b = ReadBytes(2);
        return m_BigEndian ? b[0] << 8 | b[1] : b[1] << 8 | b[0];
    }

    std::uint32_t ReadU32()
    {
        const auto join = [](std::uint32_t high, std::uint32_t second, std::uint32_t third, std::uint32_t low) {
            return high << 24 | second << 16 | third << 8 | low;
        };
        Align(4);
        const auto b = ReadBytes(4);
        return m_BigEndian ? join(b[0], b[1], b[2], b[3]) : join(b[3], b[2], b[1], b[0]);
    }

    UUID ReadUuid()
    {
        UUID uuid{ReadU32(), ReadU16(), ReadU16(), {}};
        std::memcpy(uuid.Data4, ReadBytes(sizeof uuid.Data4).data(), sizeof uuid.Data4);
        return uuid;
    }

private:
    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
    bool m_BigEndian;
};

/// Bytes that grow at their end. Growing may move them, and raises RPC_S_OUT_OF_MEMORY when it fails, or
/// RPC_S_SERVER_TOO_BUSY when the buffer's meter refuses it.
class NdrBuffer {
public:
    /// A block of at most this much is kept for the next use.
    static constexpr std::size_t kKeptBlock = 64 * 1024;

    /// Learns of each block that a buffer holds, before it is taken and once it is given back. A buffer's destruction
    /// tells it nothing, so its owner settles with the meter then.
    class Meter {
    public:
        /// False refuses to let the block grow from `capacity` to `newCapacity` bytes.
        virtual bool Grow(std::size_t capacity, std::size_t newCapacity) = 0;
        /// The buffer holds `capacity` bytes (0: no block), less than the meter last let it grow to.
        virtual void Holds(std::size_t capacity) = 0;

    protected:
        ~Meter() = default;
    };

    NdrBuffer() = default;
    explicit NdrBuffer(Meter& meter) : m_Meter(&meter) {}
    NdrBuffer(const NdrBuffer&) = delete;
    NdrBuffer& operator=(const NdrBuffer&) = delete;
    ~NdrBuffer() { std::free(m_Data); }

    std::span<std::uint8_t> Bytes() { return {m_Data, m_Size}; }
    std::size_t Size() const { return m_Size; }
    std::size_t Capacity() const { return m_Capacity; }

    /// Adds `count` bytes, all of which the caller must write.
    std::uint8_t* Extend(std::size_t count)
    {
        if (count > m_Capacity - m_Size)
            Grow(count);
        m_Size += count;
        return m_Data + (m_Size - count);
    }

    /// Makes room for `count` more bytes and no more, for a caller that knows what is still to come.
    void Reserve(std::size_t count);

    /// Keeps a small block for the next use, and gives a large one back.
    void Clear();

private:
    void Grow(std::size_t count);
    void Resize(std::size_t capacity);

    Meter* m_Meter = nullptr;
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};

/// Appends to a buffer. Padding is zero.
class NdrWriter {
public:
    explicit NdrWriter(NdrBuffer& buffer) : m_Buffer(buffer) {}
    explicit NdrWriter(const RPC_MESSAGE& message) : NdrWriter(*message.Reply) {}

    void WriteBytes(std::span<const std::uint8_t> bytes)
    {
        if (!bytes.empty())
            std::memcpy(m_Buffer.Extend(bytes.size()), bytes.data(), bytes.size());
    }

    void Align(std::size_t boundary)
    {
        while (m_Buffer.Size() % boundary != 0)
            WriteU8(0);
    }

    void WriteU8(std::uint8_t value) { *m_Buffer.Extend(1) = value; }
    void WriteU16(std::uint16_t value) { WriteInteger(value); }
    void WriteU32(std::uint32_t value) { WriteInteger(value); }

    void WriteUuid(const UUID& uuid)
    {
        WriteU32(uuid.Data1);
        WriteU16(uuid.Data2);
        WriteU16(uuid.Data3);
        WriteBytes(uuid.Data4);
    }

    /// The word that stands for a unique pointer. Unless it is null, the caller writes next what it points to.
    void WriteReferent(const void* pointer) { WriteU32(pointer ? m_LastReferent += 4 : 0); }

private:
    template <typename Integer>
    void WriteInteger(Integer value)
    {
        Align(sizeof value);
        std::uint8_t* const bytes = m_Buffer.Extend(sizeof value);
        for (std::size_t i = 0; i < sizeof value; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> 8 * i);
    }

    NdrBuffer& m_Buffer;
    std::uint32_t m_LastReferent = 0;
};

#pragma GCC visibility pop

// Context handles. A call may read one and make one; a second of either raises RPC_S_CALL_FAILED. Reading a handle that
// is closed, of another type or of another association group raises RPC_X_SS_CONTEXT_MISMATCH.

/// Releases the value of a handle that its client can no longer close. A group's handles are run down newest first,
/// when its last connection goes. The routine's address is also what tells one type of handle from another.
using NdrRundown = void (*)(void* value);

/// An [out] or [in, out] handle, which the runtime owns until the stub returns. What `value` holds then counts, even if
/// the stub throws: null closes the handle without a rundown, anything else keeps it open. A new handle of a call that
/// ends in a fault never reaches the client, and is run down at once.
struct NdrContext {
    void* value;
    UUID uuid; ///< the runtime's own
};

/// Reads an [in] handle and gives its value, null for a null handle. Other calls may use the handle meanwhile, but it
/// stays open until this one ends.
RPC_API void* NdrReadContext(const RPC_MESSAGE& message, NdrReader& reader, NdrRundown type);

/// Reads an [in, out] handle and waits until no other call uses it; never null. A null handle makes a new one.
RPC_API NdrContext* NdrReadContextForUpdate(const RPC_MESSAGE& message, NdrReader& reader, NdrRundown type);

/// Makes an [out] handle whose value is null; never null itself. Call it before the manager routine.
RPC_API NdrContext* NdrNewContext(const RPC_MESSAGE& message, NdrRundown type);

inline void NdrWriteContext(NdrWriter& writer, const NdrContext& context)
{
    writer.WriteU32(0);
    writer.WriteUuid(context.value ? context.uuid : UUID{});
}
