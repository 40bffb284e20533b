/*
 * Moves a query between its struct, its wire form and its text form, and frees what it owns.
 * WriteCondition and ReadCondition are mirrors that pick the union member by the condition's type,
 * and AppendValue makes the same choice for text. Reading builds the condition block step by step,
 * keeping query->count at the number of complete conditions, so zcsClearQuery can release a query
 * whose reading broke off. The helpers that allocate throw, and the public functions turn that
 * into a result through CatchOutOfMemory.
 */
#include "source/Common/zcsQuery.h"

#include "source/Common/zcsOutOfMemory.h"
#include "source/Common/zcsStrings.h"

#include <span>

namespace {

constexpr const char* kFile = "source/Common/zcscmn";
constexpr AllocationSite kTextSite{kFile, 1132};
constexpr AllocationSite kConditionsSite{kFile, 1257};

// These only size the first block, and a longer text still grows: two conditions start with 2 * 72
// + 40 = 184 units, plus one for the terminator.
constexpr std::size_t kHeadTextUnits = 40;
constexpr std::size_t kConditionTextUnits = 72;

std::span<_zcsQueryCondition> ConditionsOf(const _zcsQuery& query)
{
    return {query.conditions, query.count};
}

// The order and the cases must match ReadCondition. A type handled on one side alone would make
// the reader take value bytes for the next condition.
HRESULT WriteCondition(IzcsOutputStream* stream, const _zcsQueryCondition& condition)
{
    ZCS_RETURN_IF_FAILED(stream->WriteAttributeID(condition.attributeID));
    ZCS_RETURN_IF_FAILED(stream->WriteAttributeType(condition.type));
    switch (condition.type) {
    case zcsI32Type:
        return stream->WriteI32(condition.i32Value);
    case zcsU32Type:
        return stream->WriteU32(condition.u32Value);
    case zcsF64Type:
        return stream->WriteF64(condition.f64Value);
    case zcsStringType:
        ZCS_RETURN_IF_FAILED(stream->WriteI32(condition.stringFlag));
        return stream->WriteString(condition.string);
    case zcsGuidType:
        return stream->WriteGuid(condition.guid);
    default:
        return S_OK;
    }
}

HRESULT ReadFlag(IzcsInputStream* stream, BOOL* flag)
{
    // Any nonzero number on the wire becomes 1, so a 5 that is read and written again goes out as
    // 1.
    ZCS_RETURN_IF_FAILED(stream->ReadI32(flag));
    *flag = *flag != 0;
    return S_OK;
}

HRESULT ReadCondition(IzcsInputStream* stream, _zcsQueryCondition& condition)
{
    ZCS_RETURN_IF_FAILED(stream->ReadAttributeID(&condition.attributeID));
    ZCS_RETURN_IF_FAILED(stream->ReadAttributeType(&condition.type));
    switch (condition.type) {
    case zcsI32Type:
        return stream->ReadI32(&condition.i32Value);
    case zcsU32Type:
        return stream->ReadU32(&condition.u32Value);
    case zcsF64Type:
        return stream->ReadF64(&condition.f64Value);
    case zcsStringType:
        ZCS_RETURN_IF_FAILED(ReadFlag(stream, &condition.stringFlag));
        return stream->ReadString(&condition.string);
    case zcsGuidType:
        return stream->ReadGuid(&condition.guid);
    default:
        return S_OK;
    }
}

// The count is only the sender's word, so the block grows with the conditions that really arrive.
HRESULT ReadConditions(IzcsInputStream* stream, u32 count, _zcsQuery& query)
{
    kConditionsSite.Check();
    for (u32 capacity = 0; query.count < count; ++query.count) {
        if (query.count == capacity) {
            // Capacities run 0, 8, 24, 56 and so on, but never past the count: for 20 conditions
            // the block goes from 8 to 20. The sum is done in u64 so that doubling cannot wrap.
            capacity = std::min<u64>(count, u64{capacity} * 2 + 8);
            AllocPtr<_zcsQueryCondition> grown = zcsAllocOrThrow<_zcsQueryCondition>(capacity);
            std::copy_n(query.conditions, query.count, grown.Get());
            // The copy is shallow: the strings now belong to the new block, so only the old block
            // itself is freed.
            zcsFree(std::exchange(query.conditions, grown.Detach()));
        }
        // Read into a zeroed local and stored only when complete. The loop counts it after that,
        // so a failure here leaves no half-read condition for zcsClearQuery to free.
        _zcsQueryCondition condition{};
        ZCS_RETURN_IF_FAILED(ReadCondition(stream, condition));
        query.conditions[query.count] = condition;
    }
    return S_OK;
}

/// A text in a growing block. Every failure is a std::bad_alloc.
class QueryText {
public:
    explicit QueryText(std::size_t capacity) : m_Text(kTextSite.Alloc<WCHAR>(u64{capacity} + 1)), m_Capacity(capacity)
    {
        m_Text[0] = 0;
    }

    void Append(const WCHAR* piece)
    {
        // The append gets the address of the pointer and may replace the block, so m_Text lets go
        // of it first. It takes the pointer back before the result is checked, which keeps the
        // block owned when this throws.
        WCHAR* text = m_Text.Detach();
        const HRESULT result = zcsAppendString2(&text, piece, &m_Capacity);
        *m_Text.Out() = text;
        if (FAILED(result))
            throw std::bad_alloc();
    }

    // The temporary owner lives until the end of the statement, so the piece outlasts the append
    // and is then released.
    void AppendAndFree(WCHAR* piece) { Append(zcsTextOrThrow(piece).Get()); }

    [[nodiscard]] WCHAR* Detach() { return m_Text.Detach(); }

private:
    AllocPtr<WCHAR> m_Text;
    std::size_t m_Capacity;
};

void AppendValue(QueryText& text, const _zcsQueryCondition& condition)
{
    switch (condition.type) {
    case zcsI32Type:
        return text.AppendAndFree(zcsI32ToString2(condition.i32Value));
    case zcsU32Type:
        return text.AppendAndFree(zcsU32ToString2(condition.u32Value));
    case zcsF64Type:
        return text.AppendAndFree(zcsF64ToString2(condition.f64Value));
    case zcsStringType:
        // The mark goes before the string, as in "~abc"; a null string adds nothing after it.
        if (condition.stringFlag)
            text.Append(u"~");
        return text.Append(condition.string ? condition.string : u"");
    case zcsGuidType:
        return text.AppendAndFree(zcsGuidToString2(condition.guid));
    default:
        return;
    }
}

} // namespace

HRESULT zcsMarshalQueryToStream(const _zcsQuery* query, IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteI32(kQueryVersion));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(query->classID));
    ZCS_RETURN_IF_FAILED(stream->WriteI32(query->flag));
    ZCS_RETURN_IF_FAILED(stream->WriteI32(query->combine));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(query->count));
    for (const _zcsQueryCondition& condition : ConditionsOf(*query))
        ZCS_RETURN_IF_FAILED(WriteCondition(stream, condition));
    return S_OK;
}

HRESULT zcsMarshalQueryFromStream(IzcsInputStream* stream, _zcsQuery* query)
{
    i32 version;
    ZCS_RETURN_IF_FAILED(stream->ReadI32(&version));
    if (version != kQueryVersion)
        return S_OK;

    *query = {};
    // Kept apart from query->count, which must count only the conditions that have arrived.
    u32 count;
    ZCS_RETURN_IF_FAILED(stream->ReadGuid(&query->classID));
    ZCS_RETURN_IF_FAILED(ReadFlag(stream, &query->flag));
    ZCS_RETURN_IF_FAILED(stream->ReadI32(&query->combine));
    ZCS_RETURN_IF_FAILED(stream->ReadU32(&count));
    return CatchOutOfMemory("HRESULT zcsMarshalQueryFromStream(IzcsInputStream*, zcsQuery*)",
                            [&] { return ReadConditions(stream, count, *query); });
}

HRESULT zcsConvertQueryToString(const _zcsQuery* query, WCHAR** text)
{
    if (!text)
        return E_POINTER;

    return CatchOutOfMemory("HRESULT zcsConvertQueryToString(const zcsQuery*, wchar_t**)", [&] {
        // If anything below throws, `made` frees the partial text and *text stays untouched. With
        // both flags 0 and one U32 condition, attribute 5 and value 7, the result is the class
        // GUID followed by ",f,a,5=7".
        QueryText made(query->count * kConditionTextUnits + kHeadTextUnits);
        made.AppendAndFree(zcsGuidToString2(query->classID));
        made.Append(query->flag ? u",t" : u",f");
        made.Append(query->combine ? u",o" : u",a");
        for (const _zcsQueryCondition& condition : ConditionsOf(*query)) {
            made.Append(u",");
            // Printed as signed, so an attribute ID of 0x80000000 or more shows as a negative
            // number.
            made.AppendAndFree(zcsI32ToString2(static_cast<i32>(condition.attributeID)));
            made.Append(u"=");
            AppendValue(made, condition);
        }
        *text = made.Detach();
        return S_OK;
    });
}

void zcsClearQuery(_zcsQuery* query)
{
    for (const _zcsQueryCondition& condition : ConditionsOf(*query)) {
        // For other types the union holds a number or a GUID, whose bits must not be freed as a
        // pointer.
        if (condition.type == zcsStringType)
            zcsFree(condition.string);
    }
    zcsFree(std::exchange(query->conditions, nullptr));
    query->count = 0;
}
