#include "ku/qlb/String.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/Memory.h"
#include "ku/qlb/SafeInteger.h"
#include "ku/qlb/osdep/CodePage.h"

#include <functional>

namespace ku::qlb {

namespace {

constexpr const char* kDefaultLocale = "";

u32 ConvertedLength(std::string_view text)
{
    return osdep::AnsiToWideLength(text.data(), text.data() + text.size(), kDefaultLocale);
}

u32 ConvertedLength(std::u16string_view text)
{
    return osdep::WideToAnsiLength(text.data(), text.data() + text.size(), kDefaultLocale);
}

void Convert(std::string_view text, char16_t* out, char16_t* outEnd)
{
    osdep::AnsiToWide(text.data(), text.data() + text.size(), kDefaultLocale, out, &outEnd);
}

void Convert(std::u16string_view text, char* out, char* outEnd)
{
    osdep::WideToAnsi(text.data(), text.data() + text.size(), kDefaultLocale, out, &outEnd);
}

} // namespace

template <typename U, typename O, typename W>
StringBase<U, O, W>::StringBase(Unfilled size)
{
    adopt(Malloc(bytesFor(size.length)), size.length, size.length);
}

template <typename U, typename O, typename W>
StringBase<U, O, W>::StringBase(const U* text, size_type count) : StringBase(Unfilled{text ? count : 0})
{
    if (text)
        std::copy_n(text, count, m_Begin);
}

template <typename U, typename O, typename W>
StringBase<U, O, W>::StringBase(size_type count, U unit) : StringBase(Unfilled{count})
{
    std::fill(m_Begin, m_End, unit);
}

template <typename U, typename O, typename W>
StringBase<U, O, W>::StringBase(std::basic_string_view<O> text) : StringBase(Unfilled{ConvertedLength(text)})
{
    Convert(text, m_Begin, m_End);
}

template <typename U, typename O, typename W>
StringBase<U, O, W>::~StringBase()
{
    Free(m_Begin);
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::assign(const U* text, size_type count) -> StringBase&
{
    if (text == m_Begin)
        return *this;
    if (holds(text)) {
        const StringBase copy(text, count);
        return assign(copy.c_str(), count);
    }

    const View source = text ? View(text, count) : View();
    fitCapacity(source.size());
    setLength(source.copy(m_Begin, source.size()));
    return *this;
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::assign(const O* text, size_type count) -> StringBase&
{
    StringBase(std::basic_string_view<O>(text, text ? count : 0)).swap(*this);
    return *this;
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::operator=(const StringBase& other) -> StringBase&
{
    if (this != &other)
        assign(other.c_str(), other.length());
    return *this;
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::append(const U* text, size_type count) -> StringBase&
{
    if (!text)
        return *this;

    const size_type ownOffset = holds(text) ? text - m_Begin : npos;
    grow(count);
    std::char_traits<U>::move(m_End, ownOffset == npos ? text : m_Begin + ownOffset, count);
    setLength(length() + count);
    return *this;
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::append(size_type count, U unit) -> StringBase&
{
    grow(count);
    std::fill_n(m_End, count, unit);
    setLength(length() + count);
    return *this;
}

template <typename U, typename O, typename W>
void StringBase<U, O, W>::swap(StringBase& other) noexcept
{
    std::swap(m_Begin, other.m_Begin);
    std::swap(m_End, other.m_End);
    std::swap(m_CapacityEnd, other.m_CapacityEnd);
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::substr(size_type position, size_type count) const -> StringBase
{
    const bool toEnd = count == npos || (SafeInteger(position) + count).get() > length();
    return StringBase(m_Begin + position, toEnd ? length() - position : count);
}

template <typename U, typename O, typename W>
int StringBase<U, O, W>::compare(const StringBase& other) const
{
    return kIsWide ? osdep::CompareNoCase(begin(), end(), other.begin(), other.end()) : compareCase(other);
}

template <typename U, typename O, typename W>
int StringBase<U, O, W>::compare(const U* text) const
{
    return kIsWide ? osdep::CompareNoCase(c_str(), text) : osdep::Compare(c_str(), text);
}

template <typename U, typename O, typename W>
u32 StringBase<U, O, W>::bytesFor(size_type capacity)
{
    const SafeInteger units = SafeInteger(capacity) + 1;
    return (kIsWide ? units.doubled() : units).get();
}

template <typename U, typename O, typename W>
auto StringBase<U, O, W>::concatenate(const StringBase& tail) const -> StringBase
{
    StringBase result(Unfilled{(SafeInteger(length()) + tail.length()).get()});
    std::copy(tail.begin(), tail.end(), std::copy(begin(), end(), result.begin()));
    return result;
}

template <typename U, typename O, typename W>
bool StringBase<U, O, W>::holds(const U* text) const
{
    return std::less_equal<const U*>()(m_Begin, text) && std::less_equal<const U*>()(text, m_CapacityEnd);
}

template <typename U, typename O, typename W>
void StringBase<U, O, W>::adopt(void* buffer, size_type length, size_type capacity)
{
    m_Begin = static_cast<U*>(buffer);
    m_CapacityEnd = m_Begin + capacity;
    setLength(length);
}

template <typename U, typename O, typename W>
void StringBase<U, O, W>::setLength(size_type length)
{
    m_End = m_Begin + length;
    *m_End = 0;
}

template <typename U, typename O, typename W>
void StringBase<U, O, W>::fitCapacity(size_type length)
{
    if (length > capacity() || 2 * u64{length} < capacity())
        adopt(Realloc(m_Begin, bytesFor(length)), 0, length);
}

template <typename U, typename O, typename W>
void StringBase<U, O, W>::grow(size_type extra)
{
    const size_type used = length();
    if (extra <= capacity() - used)
        return;

    const size_type needed = (SafeInteger(used) + extra).get();
    try {
        const size_type doubled = SafeInteger(needed).doubled().get();
        if (void* buffer = osdep::Realloc(m_Begin, bytesFor(doubled)))
            return adopt(buffer, used, doubled);
    } catch (const exception::OutOfRange&) {
        // The exact size may still fit.
    }
    adopt(Realloc(m_Begin, bytesFor(needed)), used, needed);
}

template class StringBase<char16_t, char, char16_t>;
template class StringBase<char, char16_t, char16_t>;

} // namespace ku::qlb
