#pragma once

#include "ku/qlb/Memory.h"
#include "ku/qlb/SafeInteger.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace ku::qlb {

/// A growable array. It owns no memory until it has to, grows to twice its capacity plus one when appended to, and
/// otherwise allocates exactly what is asked. An operation that throws leaves it as it was.
template <typename T>
class Vector {
public:
    using value_type = T;
    using size_type = u32;
    using iterator = T*;
    using const_iterator = const T*;

    Vector() = default;
    Vector(Vector&& other) noexcept { swap(other); }

    Vector(const Vector& other) : Vector()
    {
        reserve(other.size());
        append(other.begin(), other.size());
    }

    Vector& operator=(Vector other) noexcept
    {
        swap(other);
        return *this;
    }

    ~Vector()
    {
        clear();
        Free(m_Begin);
    }

    /// What is added may be this vector's own.
    void push_back(const T& value)
    {
        add(1, [&](T* place) { std::construct_at(place, value); });
    }
    void push_back(T&& value)
    {
        add(1, [&](T* place) { std::construct_at(place, std::move(value)); });
    }
    void append(const T* values, size_type count)
    {
        add(count, [&](T* place) { std::uninitialized_copy_n(values, count, place); });
    }

    void reserve(size_type count)
    {
        if (count > capacity())
            relocate(count, 0, [](T*) {});
    }

    /// Growing leaves the capacity at exactly `count`, even if it was larger.
    void resize(size_type count, const T& value = T())
    {
        const size_type extra = count - size();
        if (count <= size())
            truncate(m_Begin + count);
        else
            relocate(count, extra, [&](T* place) { std::uninitialized_fill_n(place, extra, value); });
    }

    T* erase(T* position) { return erase(position, position + 1); }
    T* erase(T* first, T* last)
    {
        if (first != last)
            truncate(std::move(last, m_End, first));
        return first;
    }

    void pop_back() { truncate(m_End - 1); }
    void clear() { truncate(m_Begin); }

    void swap(Vector& other) noexcept
    {
        std::swap(m_Begin, other.m_Begin);
        std::swap(m_End, other.m_End);
        std::swap(m_CapacityEnd, other.m_CapacityEnd);
    }

    size_type size() const { return m_End - m_Begin; }
    size_type capacity() const { return m_CapacityEnd - m_Begin; }
    bool empty() const { return m_Begin == m_End; }

    T* begin() { return m_Begin; }
    T* end() { return m_End; }
    const T* begin() const { return m_Begin; }
    const T* end() const { return m_End; }
    T& operator[](size_type index) { return m_Begin[index]; }
    const T& operator[](size_type index) const { return m_Begin[index]; }

private:
    size_type NextCapacity() const
    {
        const bool canDouble = capacity() < 0x80000000;
        return (SafeInteger<size_type>(canDouble ? 2 * capacity() : capacity()) + 1).get();
    }

    /// Makes room for `count` more elements, which `construct` builds at the place that it is given.
    template <typename Construct>
    void add(size_type count, Construct construct)
    {
        if (count > capacity() - size())
            return relocate(std::max(NextCapacity(), (SafeInteger(size()) + count).get()), count, construct);
        construct(m_End);
        m_End += count;
    }

    /// As add, in a new block of exactly `slots` elements.
    template <typename Construct>
    void relocate(size_type slots, size_type count, Construct construct)
    {
        Vector larger;
        larger.m_Begin = larger.m_End = static_cast<T*>(Malloc((SafeInteger(slots) * sizeof(T)).get()));
        larger.m_CapacityEnd = larger.m_Begin + slots;

        // Elements are moved only once nothing can fail any more, and the new ones no longer need the old.
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            construct(larger.m_Begin + size());
            larger.m_End = std::uninitialized_move(m_Begin, m_End, larger.m_Begin);
        } else {
            larger.m_End = std::uninitialized_copy(m_Begin, m_End, larger.m_Begin);
            construct(larger.m_End);
        }
        larger.m_End += count;
        swap(larger);
    }

    void truncate(T* newEnd)
    {
        std::destroy(newEnd, m_End);
        m_End = newEnd;
    }

    T* m_Begin = nullptr;
    T* m_End = nullptr;
    T* m_CapacityEnd = nullptr;
};

} // namespace ku::qlb
