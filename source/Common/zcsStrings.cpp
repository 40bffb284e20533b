#include "source/Common/zcsStrings.h"

#include "source/Common/zcsOutOfMemory.h"

#include <cstdio>

using ku::qlb::String;

namespace {

constexpr const char* kFile = "source/Common/zcsDuplicateString2";
constexpr AllocationSite kDuplicateSite{kFile, 19};
constexpr AllocationSite kAppendSite{kFile, 42};
constexpr AllocationSite kGuidTextSite{"source/Common/zcsTypeToString2", 77};

constexpr std::size_t kGrowthStep = 360;

/// The ranges may overlap.
void CopyTerminated(std::u16string_view text, WCHAR* out)
{
    std::char_traits<WCHAR>::move(out, text.data(), text.size());
    out[text.size()] = 0;
}

template <typename Number>
String Format(const char* format, Number value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return String(text);
}

HRESULT DuplicateAt(const AllocationSite& site, const char* signature, const WCHAR* text, WCHAR** out)
{
    return CatchOutOfMemory(signature, [&] {
        site.Check();
        *out = zcsTextOrThrow(zcsDuplicateString(text)).Detach();
        return S_OK;
    });
}

} // namespace

WCHAR* zcsDuplicateString(const WCHAR* text)
{
    if (!text)
        return nullptr;

    const std::u16string_view units = text;
    AllocPtr<WCHAR> copy = zcsAllocArray<WCHAR>(units.size() + 1);
    if (copy)
        CopyTerminated(units, copy.Get());
    return copy.Detach();
}

HRESULT zcsDuplicateString2(const WCHAR* source, WCHAR** out)
{
    if (!source || !out)
        return E_POINTER;
    return DuplicateAt(kDuplicateSite, "HRESULT zcsDuplicateString2(const wchar_t*, wchar_t**)", source, out);
}

HRESULT zcsAppendString2(WCHAR** buffer, const WCHAR* append, std::size_t* capacity)
{
    if (!buffer || !append || !capacity)
        return E_POINTER;

    const std::u16string_view head = *buffer;
    const std::u16string_view tail = append;
    const std::size_t need = head.size() + tail.size() + 1;
    if (need < *capacity) {
        CopyTerminated(tail, *buffer + head.size());
        return S_OK;
    }

    return CatchOutOfMemory("HRESULT zcsAppendString2(wchar_t**, const wchar_t*, size_t*)", [&] {
        const std::size_t grown = *capacity + ((need - *capacity) / kGrowthStep + 1) * kGrowthStep;
        AllocPtr<WCHAR> block = kAppendSite.Alloc<WCHAR>(grown);
        CopyTerminated(head, block.Get());
        CopyTerminated(tail, block.Get() + head.size());
        zcsFree(std::exchange(*buffer, block.Detach()));
        *capacity = grown;
        return S_OK;
    });
}

WCHAR* zcsNarrowToString2(const char* text)
{
    return text ? zcsDuplicateString(String(text).c_str()) : nullptr;
}

WCHAR* zcsI32ToString2(i32 value)
{
    return zcsDuplicateString(zcsTextOf(value).c_str());
}

WCHAR* zcsU32ToString2(u32 value)
{
    return zcsDuplicateString(zcsTextOf(value).c_str());
}

WCHAR* zcsF64ToString2(double value)
{
    return zcsDuplicateString(zcsTextOf(value).c_str());
}

HRESULT zcsStringFromCLSID(const GUID* id, WCHAR** out)
{
    if (!out)
        return E_POINTER;
    return DuplicateAt(kGuidTextSite, "HRESULT zcsStringFromCLSID(const GUID*, wchar_t**)", zcsTextOf(*id).c_str(),
                       out);
}

String zcsStringFromGuid(const GUID& id)
{
    AllocPtr<WCHAR> text;
    return SUCCEEDED(zcsStringFromCLSID(&id, text.Out())) ? String(text.Get()) : String();
}

WCHAR* zcsGuidToString2(const GUID& id)
{
    const String text = zcsStringFromGuid(id);
    WCHAR* copy = nullptr;
    if (!text.empty())
        zcsDuplicateString2(text.c_str(), &copy);
    return copy;
}

String zcsTextOf(i32 value)
{
    return Format<long>("%ld", value);
}

String zcsTextOf(u32 value)
{
    return Format<unsigned long>("%lu", value);
}

String zcsTextOf(double value)
{
    return Format("%.15g", value);
}

String zcsTextOf(const GUID& id)
{
    String text;
    ku::qlb::GuidToString(id, text);
    return text;
}

AllocPtr<WCHAR> zcsTextOrThrow(WCHAR* text)
{
    if (!text)
        throw std::bad_alloc();
    return AllocPtr<WCHAR>(text);
}
