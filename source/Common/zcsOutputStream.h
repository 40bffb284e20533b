#pragma once

#include "ku/qlb/Vector.h"
#include "source/Common/zcsStreamInterfaces.h"

/// Writes the binary stream format into a growing buffer. For one thread at a time.
///
/// When WriteString or WriteGuid runs out of memory it empties the buffer and answers E_OUTOFMEMORY. Every other write
/// throws. A write that the stream's meter does not let the buffer grow for answers ZCS_E_BUSY, and so does every write
/// after it.
class CzcsOutputStream final : public RefCounted<IzcsOutputStream> {
public:
    /// Asked before the buffer grows. It must outlive the stream, and its owner settles with it.
    class Meter {
    public:
        /// False refuses to let the buffer grow from `capacity` to `newCapacity` bytes.
        virtual bool Grow(u32 capacity, u32 newCapacity) = 0;

    protected:
        ~Meter() = default;
    };

    CzcsOutputStream() = default;
    explicit CzcsOutputStream(Meter& meter) : m_Meter(&meter) {}

    void Reserve(u32 size) { m_Bytes.reserve(size); }

    /// True once the meter has refused a growth: the bytes are then not the whole of what was written.
    bool Refused() const { return m_Refused; }

    /// Forgets the bytes and keeps their room.
    void Clear() { m_Bytes.clear(); }

    /// Valid until the next write.
    const u8* Data() const { return m_Bytes.begin(); }
    u32 Size() const { return m_Bytes.size(); }

    /// Adds no reference.
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT WriteAttributeType(_zcsAttributeType type) override;
    HRESULT WriteAttributeID(zcsAttributeID attribute) override;
    HRESULT WriteI32(i32 value) override;
    HRESULT WriteU32(u32 value) override;
    HRESULT WriteF64(double value) override;
    HRESULT WriteGuid(GUID value) override;
    HRESULT WriteString(const WCHAR* text) override;
    HRESULT WriteBlob(u32 size, const u8* data) override;
    HRESULT WriteReference(_zcsReference reference) override;
    HRESULT WriteI32Array(u32 count, const i32* elements) override;
    HRESULT WriteU32Array(u32 count, const u32* elements) override;
    HRESULT WriteF64Array(u32 count, const double* elements) override;
    HRESULT WriteGuidArray(u32 count, const GUID* elements) override;
    HRESULT WriteStringArray(u32 count, const WCHAR* const* elements) override;
    HRESULT WriteReferenceArray(u32 count, const _zcsReference* elements) override;

private:
    template <typename Number>
    HRESULT AppendNumbers(u32 count, const Number* numbers);

    template <typename Number>
    HRESULT WriteNumbers(u32 count, const Number* numbers);

    template <typename Append>
    HRESULT AppendOrEmpty(const char* signature, Append append);

    /// False if the meter refuses the room for `count` more bytes.
    bool MakeRoom(u32 count);

    ku::qlb::Vector<u8> m_Bytes;
    Meter* m_Meter = nullptr;
    bool m_Refused = false;
};
