// Ordering of narrow and wide text. Units compare as unsigned numbers, and only the sign of a result has meaning.
#pragma once

#include <algorithm>
#include <string_view>
#include <type_traits>

namespace ku::qlb::osdep {

/// Folds 'a' to 'z' and nothing else, whatever the locale.
template <typename Unit>
constexpr Unit FoldCase(Unit unit)
{
    return unit >= 'a' && unit <= 'z' ? static_cast<Unit>(unit - 'a' + 'A') : unit;
}

/// A C string as a view; null counts as empty.
template <typename Unit>
constexpr std::basic_string_view<Unit> ViewOf(const Unit* text)
{
    return text ? std::basic_string_view<Unit>(text) : std::basic_string_view<Unit>();
}

template <typename Unit>
int Compare(const Unit* first1, const Unit* last1, const Unit* first2, const Unit* last2)
{
    return std::basic_string_view<Unit>(first1, last1).compare(std::basic_string_view<Unit>(first2, last2));
}

template <typename Unit>
int CompareNoCase(const Unit* first1, const Unit* last1, const Unit* first2, const Unit* last2)
{
    using Unsigned = std::make_unsigned_t<Unit>;
    const auto [a, b] =
        std::mismatch(first1, last1, first2, last2, [](Unit x, Unit y) { return FoldCase(x) == FoldCase(y); });
    if (a == last1 || b == last2)
        return (a != last1) - (b != last2);
    return static_cast<Unsigned>(FoldCase(*a)) - static_cast<Unsigned>(FoldCase(*b));
}

template <typename Unit>
int Compare(const Unit* a, const Unit* b)
{
    return ViewOf(a).compare(ViewOf(b));
}

template <typename Unit>
int CompareNoCase(const Unit* a, const Unit* b)
{
    return CompareNoCase(a, a + ViewOf(a).size(), b, b + ViewOf(b).size());
}

} // namespace ku::qlb::osdep
