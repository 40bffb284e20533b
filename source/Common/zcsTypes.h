// The identifiers and result codes that every layer above the support library speaks in.
#pragma once

#include "ku/qlb/Guid.h"
#include "ku/qlb/Types.h"

#include <string_view>

using BOOL = i32;
using DWORD = u32;
using WCHAR = char16_t;

using zcsID = GUID;
using zcsAttributeID = u32;

/// An object's number inside the store; 0 names none.
using NeoID = i32;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

/// Negative for a failure.
using HRESULT = i32;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr auto E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr auto E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr auto E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr auto E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr auto E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr auto E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr auto E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr auto E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr auto ZCS_E_CLASS_NOT_FOUND = static_cast<HRESULT>(0x80040301);
constexpr auto ZCS_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x80040303);
constexpr auto ZCS_E_NO_CONNECTION = static_cast<HRESULT>(0x80040309); ///< unknown handle, or client version refused
constexpr auto ZCS_E_CHANGE_LIST_VERSION = static_cast<HRESULT>(0x8004030C);
constexpr auto ZCS_E_NO_ROLLBACK = static_cast<HRESULT>(0x80040311); ///< a target's failure that keeps what it applied
constexpr auto ZCS_E_UNEXPECTED_EXCEPTION = static_cast<HRESULT>(0x80040320);
constexpr auto ZCS_E_NOT_AVAILABLE = static_cast<HRESULT>(0x80040328); ///< the configuration is still loading
constexpr auto ZCS_E_BUSY = static_cast<HRESULT>(0x80040330);

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

#define ZCS_RETURN_IF_FAILED(...)                                                                                      \
    do {                                                                                                               \
        if (const HRESULT failure_ = (__VA_ARGS__); FAILED(failure_))                                                  \
            return failure_;                                                                                           \
    } while (false)

/// A GUID constant from its braced, upper-case text.
constexpr GUID zcsGuid(const char (&text)[39])
{
    const auto number = [&](int at, int digits) {
        u32 value = 0;
        for (const char digit : std::string_view(text + at, digits))
            value = value << 4 | (digit <= '9' ? digit - '0' : digit - 'A' + 10);
        return value;
    };
    GUID guid{number(1, 8), u16(number(10, 4)), u16(number(15, 4)), {u8(number(20, 2)), u8(number(22, 2))}};
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = number(25 + 2 * i, 2);
    return guid;
}
