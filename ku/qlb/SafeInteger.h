#pragma once

#include "ku/qlb/Types.h"

#include <type_traits>

namespace ku::qlb {

/// An overflowing operation, numbered by its throw site.
enum class Overflow { Addition = 125, Multiplication = 163, Doubling = 194 };

[[noreturn]] void ThrowOverflow(Overflow operation);

/// Size arithmetic that gives the exact result or throws exception::OutOfRange.
template <typename T = u32>
class SafeInteger {
    static_assert(std::is_unsigned_v<T>);

public:
    explicit SafeInteger(T value) : m_Value(value) {}

    T get() const { return m_Value; }

    SafeInteger operator+(T other) const
    {
        T sum;
        if (__builtin_add_overflow(m_Value, other, &sum))
            ThrowOverflow(Overflow::Addition);
        return SafeInteger(sum);
    }

    SafeInteger operator*(T other) const { return Times(other, Overflow::Multiplication); }
    SafeInteger doubled() const { return Times(2, Overflow::Doubling); }

private:
    SafeInteger Times(T factor, Overflow operation) const
    {
        T product;
        if (__builtin_mul_overflow(m_Value, factor, &product))
            ThrowOverflow(operation);
        return SafeInteger(product);
    }

    T m_Value;
};

} // namespace ku::qlb
