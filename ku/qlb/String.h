#pragma once

#include "ku/qlb/Types.h"
#include "ku/qlb/osdep/Compare.h"

#include <string_view>

namespace ku::qlb {

/// Terminated text that owns its buffer. Use it as String or NarrowString.
///
/// The wide string compares without regard to case, the narrow one exactly; both search exactly. Only appending
/// allocates more than is needed. A null C string counts as empty. An operation that throws (std::bad_alloc, or
/// exception::OutOfRange for a size beyond 32 bits) leaves the string as it was.
template <typename Unit, typename OtherUnit, typename WideUnit>
class StringBase {
public:
    using value_type = Unit;
    using size_type = u32;
    using View = std::basic_string_view<Unit>;
    using Other = StringBase<OtherUnit, Unit, WideUnit>;

    static constexpr size_type npos = 0xFFFFFFFF;

    StringBase() : StringBase(View()) {}
    StringBase(const Unit* text) : StringBase(osdep::ViewOf(text)) {}
    StringBase(const Unit* text, size_type count);
    StringBase(const Unit* first, const Unit* last) : StringBase(View(first, last)) {}
    StringBase(size_type count, Unit unit);
    StringBase(const StringBase& other) : StringBase(other.view()) {}
    explicit StringBase(View text) : StringBase(text.data(), text.size()) {}

    /// These convert through the default code page.
    explicit StringBase(const OtherUnit* text) : StringBase(osdep::ViewOf(text)) {}
    explicit StringBase(const Other& other) : StringBase(other.view()) {}
    explicit StringBase(std::basic_string_view<OtherUnit> text);

    ~StringBase();

    /// The source may lie inside this string. Assigning from its very beginning changes nothing, whatever the count.
    StringBase& assign(const Unit* text, size_type count);
    StringBase& assign(const OtherUnit* text, size_type count);
    StringBase& operator=(const StringBase& other);
    StringBase& operator=(const Unit* text) { return assign(text, osdep::ViewOf(text).size()); }
    StringBase& operator=(const OtherUnit* text) { return assign(text, osdep::ViewOf(text).size()); }

    /// The source may lie inside this string.
    StringBase& append(const Unit* text, size_type count);
    StringBase& append(size_type count, Unit unit);
    StringBase& append(const StringBase& other) { return append(other.c_str(), other.length()); }
    StringBase& operator+=(const Unit* text) { return append(text, osdep::ViewOf(text).size()); }
    friend StringBase operator+(const StringBase& a, const StringBase& b) { return a.concatenate(b); }

    void swap(StringBase& other) noexcept;

    const Unit* c_str() const { return m_Begin; }
    View view() const { return View(m_Begin, length()); }
    size_type length() const { return m_End - m_Begin; }
    size_type size() const { return length(); }
    size_type capacity() const { return m_CapacityEnd - m_Begin; }
    bool empty() const { return m_Begin == m_End; }

    Unit* begin() { return m_Begin; }
    Unit* end() { return m_End; }
    const Unit* begin() const { return m_Begin; }
    const Unit* end() const { return m_End; }
    Unit& operator[](size_type index) { return m_Begin[index]; }
    const Unit& operator[](size_type index) const { return m_Begin[index]; }

    // The view's npos narrows to ours.
    size_type find(Unit unit, size_type position = 0) const { return view().find(unit, position); }
    size_type find(const StringBase& text, size_type position = 0) const
    {
        return position < length() ? view().find(text.view(), position) : npos;
    }
    size_type rfind(Unit unit, size_type position = npos) const { return view().rfind(unit, position); }
    size_type rfind(const StringBase& text, size_type position = npos) const
    {
        return view().rfind(text.view(), position);
    }
    size_type find_last_of(Unit unit, size_type position = npos) const { return rfind(unit, position); }
    size_type find_last_of(const StringBase& set, size_type position = npos) const
    {
        return view().find_last_of(set.view(), position);
    }

    /// `position` must not exceed the length.
    StringBase substr(size_type position, size_type count = npos) const;

    int compare(const StringBase& other) const;
    int compare(const Unit* text) const;
    int compareCase(const StringBase& other) const { return view().compare(other.view()); }

    bool operator==(const StringBase& other) const { return compare(other) == 0; }
    bool operator==(const Unit* text) const { return compare(text) == 0; }
    bool operator<(const StringBase& other) const { return compare(other) < 0; }

private:
    static constexpr bool kIsWide = std::is_same_v<Unit, WideUnit>;

    /// A length whose units are yet to be written.
    struct Unfilled {
        size_type length;
    };

    explicit StringBase(Unfilled size);

    static u32 bytesFor(size_type capacity);
    StringBase concatenate(const StringBase& tail) const;
    bool holds(const Unit* text) const;
    void adopt(void* buffer, size_type length, size_type capacity);
    void setLength(size_type length);
    void fitCapacity(size_type length);
    void grow(size_type extra);

    Unit* m_Begin;
    Unit* m_End; // points at the terminator
    Unit* m_CapacityEnd;
};

using String = StringBase<char16_t, char, char16_t>;
using NarrowString = StringBase<char, char16_t, char16_t>;

extern template class StringBase<char16_t, char, char16_t>;
extern template class StringBase<char, char16_t, char16_t>;

} // namespace ku::qlb
