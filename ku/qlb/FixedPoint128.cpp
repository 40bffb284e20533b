#include "ku/qlb/FixedPoint128.h"

#include "ku/qlb/Exception.h"

#include <bit>
#include <cmath>

namespace nKUVQ100 {

namespace {

using Unsigned = tFixedPoint128<64, false>;

constexpr i32 kPartBits = 64;

constexpr const char* kFile = "ku/qlb/FixedPoint128";
constexpr i32 kDivisionByZeroLine = 331;

template <typename To, typename From>
To WithSameBits(const From& value)
{
    return To::fromParts(value.integerPart(), value.fractionPart());
}

template <typename Number>
Unsigned MagnitudeOf(const Number& value)
{
    return WithSameBits<Unsigned>(value.magnitude());
}

template <typename Number>
Number WithSign(const Unsigned& magnitude, bool negative)
{
    return WithSameBits<Number>(negative ? -magnitude : magnitude);
}

bool HasTopBit(u32 word)
{
    return word >> 31;
}

/// 64 bits of the value from `position` up. There are zeros below the value, and `fill` above it.
u64 BitsFrom(const Unsigned& value, i64 position, u64 fill)
{
    const auto part = [&](i64 index) {
        if (index < 0)
            return u64{0};
        return index == 0 ? value.fractionPart() : index == 1 ? value.integerPart() : fill;
    };
    const i64 offset = position & (kPartBits - 1);
    const i64 index = (position - offset) / kPartBits;
    return offset == 0 ? part(index) : part(index) >> offset | part(index + 1) << (kPartBits - offset);
}

Unsigned Multiply(const Unsigned& a, const Unsigned& b)
{
    std::array<u32, 8> product{}; // most significant first
    for (int i = 3; i >= 0; --i) {
        u64 carry = 0;
        for (int j = 3; j >= 0; --j) {
            carry += u64{a.words()[i]} * b.words()[j] + product[i + j + 1];
            product[i + j + 1] = static_cast<u32>(carry);
            carry >>= 32;
        }
        product[i] = static_cast<u32>(carry);
    }

    const Unsigned kept(product[2], product[3], product[4], product[5]);
    return HasTopBit(product[6]) ? kept.plusUnitInLastPlace() : kept;
}

/// Binary long division. The steps beyond the dividend's own bits yield the quotient's fraction.
Unsigned Divide(Unsigned rest, Unsigned divisor)
{
    const i32 leadingZeros = divisor.integerPart() != 0 ? std::countl_zero(divisor.integerPart())
                                                        : kPartBits + std::countl_zero(divisor.fractionPart());
    divisor = divisor.shifted(-leadingZeros, false);

    Unsigned quotient = Unsigned::zero();
    bool shiftedOut = false;
    for (i32 step = 0; step <= leadingZeros + kPartBits; ++step) {
        quotient += quotient;
        if (shiftedOut || rest >= divisor) {
            rest -= divisor;
            quotient = quotient.plusUnitInLastPlace();
        }
        shiftedOut = HasTopBit(rest.words()[0]);
        rest += rest;
    }
    return quotient;
}

} // namespace

template <int I, bool S>
tFixedPoint128<I, S>::tFixedPoint128(double value)
{
    constexpr double kLimit = S ? 0x1p63 : 0x1p64;
    const bool negative = std::signbit(value);
    const double size = std::fabs(value);
    if (std::isnan(size) || size >= kLimit || (negative && !S)) {
        *this = negative ? smallest() : largest();
        return;
    }

    double integer = 0;
    const double fraction = std::modf(size, &integer) / scale0;
    *this =
        WithSign<tFixedPoint128>(Unsigned::fromParts(static_cast<u64>(integer), static_cast<u64>(fraction)), negative);
}

template <int I, bool S>
double tFixedPoint128<I, S>::toDouble() const
{
    const Words word = magnitude().words();
    const double size = word[2] * scale32 + word[3] * scale0 + word[1] * scale64 + word[0] * scale96;
    return isNegative() ? -size : size;
}

template <int I, bool S>
auto tFixedPoint128<I, S>::shifted(i32 bits, bool fill) const -> tFixedPoint128
{
    const auto value = WithSameBits<Unsigned>(*this);
    const u64 above = fill && isNegative() ? ~u64{0} : 0;
    return fromParts(BitsFrom(value, i64{bits} + kPartBits, above), BitsFrom(value, bits, above));
}

template <int I, bool S>
auto tFixedPoint128<I, S>::dividedBy(const tFixedPoint128& divisor, tFixedPoint128* remainder) const -> tFixedPoint128
{
    if (divisor.isZero())
        throw ku::qlb::exception::InvalidArgument(kDivisionByZeroLine, kFile);

    const bool signsDiffer = isNegative() != divisor.isNegative();
    const Unsigned a = MagnitudeOf(*this);
    const Unsigned b = MagnitudeOf(divisor);
    const Unsigned quotient = Divide(a, b);
    if (remainder)
        *remainder = WithSign<tFixedPoint128>(a - Multiply(quotient, b), isNegative());
    return WithSign<tFixedPoint128>(quotient, signsDiffer);
}

template <int I, bool S>
auto tFixedPoint128<I, S>::operator*=(const tFixedPoint128& other) -> tFixedPoint128&
{
    const Unsigned product = Multiply(MagnitudeOf(*this), MagnitudeOf(other));
    return *this = WithSign<tFixedPoint128>(product, isNegative() != other.isNegative());
}

template class tFixedPoint128<64, true>;
template class tFixedPoint128<64, false>;

} // namespace nKUVQ100
