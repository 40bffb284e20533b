#pragma once

#include "ku/qlb/Types.h"

#include <array>
#include <compare>

namespace nKUVQ100 {

/// A number of 64 integer and 64 fraction bits, in two's complement when signed: -1.25 is -2 and a fraction of 0.75.
/// Arithmetic wraps without a report.
template <int IntegerBits, bool Signed>
class tFixedPoint128 {
    static_assert(IntegerBits == 64);

public:
    /// Most significant first.
    using Words = std::array<u32, 4>;

    /// The weights of the words, from the last to the first.
    static constexpr double scale0 = 0x1p-64;
    static constexpr double scale32 = 0x1p-32;
    static constexpr double scale64 = 1;
    static constexpr double scale96 = 0x1p32;

    /// Leaves the words unset.
    tFixedPoint128() = default;
    constexpr tFixedPoint128(u32 word0, u32 word1, u32 word2, u32 word3) : m_Words{word0, word1, word2, word3} {}
    constexpr tFixedPoint128(i32 upper, u32 lower) : tFixedPoint128(upper, lower, 0, 0) {}
    constexpr tFixedPoint128(i32 integer) : tFixedPoint128(integer < 0 ? -1 : 0, integer) {}
    constexpr tFixedPoint128(u32 integer) : tFixedPoint128(0, integer) {}

    /// Cuts toward zero. What is out of range or not a number becomes largest() or smallest(), by its sign.
    explicit tFixedPoint128(double value);

    static constexpr tFixedPoint128 zero() { return {0, 0, 0, 0}; }
    static constexpr tFixedPoint128 smallest() { return {Signed ? kTopBit : 0, 0, 0, 0}; }
    static constexpr tFixedPoint128 largest() { return ~smallest(); }

    static constexpr tFixedPoint128 fromParts(u64 integer, u64 fraction)
    {
        return {u32(integer >> 32), u32(integer), u32(fraction >> 32), u32(fraction)};
    }

    constexpr const Words& words() const { return m_Words; }
    constexpr u64 integerPart() const { return u64{m_Words[0]} << 32 | m_Words[1]; }
    constexpr u64 fractionPart() const { return u64{m_Words[2]} << 32 | m_Words[3]; }
    double toDouble() const;

    constexpr bool isNegative() const { return Signed && (m_Words[0] & kTopBit); }
    constexpr bool isZero() const { return *this == zero(); }
    constexpr bool isOdd() const { return m_Words[1] & 1; }

    /// The smallest signed value stays as it is.
    constexpr tFixedPoint128 magnitude() const { return isNegative() ? -*this : *this; }
    constexpr tFixedPoint128 plusUnitInLastPlace() const { return *this + fromParts(0, 1); }

    /// To the right for positive `bits`, to the left for negative. With `fill` the sign comes in from the left.
    tFixedPoint128 shifted(i32 bits, bool fill) const;

    /// Cuts toward zero, so the remainder has the dividend's sign. `remainder` may be null. A divisor of zero throws
    /// ku::qlb::exception::InvalidArgument.
    tFixedPoint128 dividedBy(const tFixedPoint128& divisor, tFixedPoint128* remainder) const;

    /// Rounds the magnitude half up in the last place.
    tFixedPoint128& operator*=(const tFixedPoint128& other);
    tFixedPoint128& operator/=(const tFixedPoint128& other) { return *this = dividedBy(other, nullptr); }
    constexpr tFixedPoint128& operator+=(const tFixedPoint128& other) { return *this = *this + other; }
    constexpr tFixedPoint128& operator-=(const tFixedPoint128& other) { return *this = *this - other; }
    constexpr tFixedPoint128& operator&=(const tFixedPoint128& other) { return *this = *this & other; }

    constexpr tFixedPoint128 operator~() const { return fromParts(~integerPart(), ~fractionPart()); }
    constexpr tFixedPoint128 operator-() const { return (~*this).plusUnitInLastPlace(); }

    friend tFixedPoint128 operator*(tFixedPoint128 a, const tFixedPoint128& b) { return a *= b; }
    friend tFixedPoint128 operator/(tFixedPoint128 a, const tFixedPoint128& b) { return a /= b; }
    friend constexpr tFixedPoint128 operator-(const tFixedPoint128& a, const tFixedPoint128& b) { return a + -b; }

    friend constexpr tFixedPoint128 operator+(const tFixedPoint128& a, const tFixedPoint128& b)
    {
        const u64 fraction = a.fractionPart() + b.fractionPart();
        const u64 carry = fraction < a.fractionPart() ? 1 : 0;
        return fromParts(a.integerPart() + b.integerPart() + carry, fraction);
    }

    friend constexpr tFixedPoint128 operator&(const tFixedPoint128& a, const tFixedPoint128& b)
    {
        return fromParts(a.integerPart() & b.integerPart(), a.fractionPart() & b.fractionPart());
    }

    friend constexpr bool operator==(const tFixedPoint128&, const tFixedPoint128&) = default;

    friend constexpr std::strong_ordering operator<=>(const tFixedPoint128& a, const tFixedPoint128& b)
    {
        return a.isNegative() == b.isNegative() ? a.m_Words <=> b.m_Words : b.isNegative() <=> a.isNegative();
    }

private:
    static constexpr u32 kTopBit = 0x80000000;

    Words m_Words;
};

} // namespace nKUVQ100
