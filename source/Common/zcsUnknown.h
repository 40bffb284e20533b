// Reference-counted interfaces, and the owner that spares their users every AddRef and Release.
//
// An interface's operations stand in the order of their slots, which is fixed: modules built apart meet through them.
// An out-pointer receives a reference, or a block from zcsAlloc, that belongs to the caller.
#pragma once

#include "ku/qlb/osdep/AtomicCounter.h"
#include "source/Common/zcsTypes.h"

#include <cstddef>
#include <type_traits>
#include <utility>

/// Holds the place of an operation that this system never calls.
#define ZCS_RESERVED_SLOT(number)                                                                                      \
    virtual HRESULT Reserved##number()                                                                                 \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

inline constexpr GUID IID_IUnknown = zcsGuid("{00000000-0000-0000-C000-000000000046}");

/// An interface that can be asked for has its identifier in the static member kIID.
struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual u32 AddRef() = 0;
    virtual u32 Release() = 0;

protected:
    ~IUnknown() = default;
};

template <typename I>
I* zcsAddRef(I* object)
{
    if (object)
        object->AddRef();
    return object;
}

/// Owns one reference, or none.
template <typename I>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}

    /// Adds a reference of its own.
    explicit RefPtr(I* object) : m_Object(zcsAddRef(object)) {}

    RefPtr(const RefPtr& other) : RefPtr(other.m_Object) {}
    RefPtr(RefPtr&& other) noexcept : m_Object(other.Detach()) {}

    template <typename Derived>
    RefPtr(RefPtr<Derived> other) requires std::is_convertible_v<Derived*, I*> : m_Object(other.Detach())
    {}

    ~RefPtr() { Reset(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }

    I* Get() const { return m_Object; }
    I* operator->() const { return m_Object; }
    I& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

    void Reset()
    {
        if (I* object = Detach())
            object->Release();
    }

    /// Hands the reference to the caller.
    [[nodiscard]] I* Detach() { return std::exchange(m_Object, nullptr); }

    /// For an out-parameter: lets go of the present object and owns whatever is stored.
    I** Out()
    {
        Reset();
        return &m_Object;
    }

    /// For a parameter that the callee may leave alone, or replace after releasing what it holds.
    I** InOut() { return &m_Object; }

private:
    I* m_Object = nullptr;
};

template <typename T, typename... Arguments>
RefPtr<T> MakeRef(Arguments&&... arguments)
{
    return RefPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

/// The result of a call that was to fill `out`; a success that handed nothing over becomes E_UNEXPECTED.
template <typename I>
HRESULT Obtained(HRESULT result, const RefPtr<I>& out)
{
    return SUCCEEDED(result) && !out ? E_UNEXPECTED : result;
}

/// Asks `object` for the interface I. On success `out` is not null.
template <typename I>
HRESULT Query(IUnknown* object, RefPtr<I>& out)
{
    return Obtained(object->QueryInterface(I::kIID, reinterpret_cast<void**>(out.Out())), out);
}

/// The usual QueryInterface: `self` as one of the listed interfaces, the first of which also answers for IUnknown.
template <typename First, typename... Others, typename Self>
HRESULT AnswerQuery(Self* self, const GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;

    *out = iid == IID_IUnknown || iid == First::kIID ? static_cast<First*>(self) : nullptr;
    ((*out = iid == Others::kIID ? static_cast<Others*>(self) : *out), ...);
    if (!*out)
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

/// Gives a class its interfaces and their counting. The count starts at 0, and the last Release deletes the object.
template <typename... Interfaces>
class RefCounted : public Interfaces... {
public:
    u32 AddRef() override { return m_References.increment(); }

    u32 Release() override
    {
        const i32 left = m_References.decrement();
        if (left == 0)
            delete this;
        return left;
    }

    virtual ~RefCounted() = default;

private:
    ku::qlb::osdep::AtomicCounter m_References;
};

/// The same for an object whose life is its owner's business alone.
template <typename... Interfaces>
class Uncounted : public Interfaces... {
public:
    u32 AddRef() override { return 1; }
    u32 Release() override { return 1; }
};
