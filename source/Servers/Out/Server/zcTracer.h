// The records with which a manager routine traces its entry and its exit. They own nothing, and format nothing until
// they are written.
//
//     record   := "Func: " signature [" Args: " argument*]
//     argument := name "=" value " "
#pragma once

#include "ku/qlb/Guid.h"
#include "source/Common/zcsTypes.h"

#include <zcsCompanion.h>

#include <concepts>
#include <span>
#include <sstream>

struct zcTracerArg {
    /// The value is read when the record is written. It may be null.
    template <typename T>
    zcTracerArg(const char* argumentName, const T* argumentValue);

    const char* name;
    const void* value;
    void (*format)(std::ostringstream& out, const zcTracerArg& argument);
};

void zcTracerWrite(std::ostringstream& out, const GUID& guid);
void zcTracerWrite(std::ostringstream& out, const WCHAR* text);

/// Any other pointer shows as its address, so that a buffer of bytes is not taken for a text.
inline void zcTracerWrite(std::ostringstream& out, const void* address)
{
    out << address;
}

void zcTracerWrite(std::ostringstream& out, std::integral auto number)
{
    out << number;
}

template <typename T>
void zcTracerStringContents(std::ostringstream& out, const zcTracerArg& argument)
{
    out << argument.name;
    if (!argument.value) {
        out << "=(NULL) ";
        return;
    }
    out << '=';
    zcTracerWrite(out, *static_cast<const T*>(argument.value));
    out << ' ';
}

template <typename T>
zcTracerArg::zcTracerArg(const char* argumentName, const T* argumentValue)
    : name(argumentName), value(argumentValue), format(zcTracerStringContents<T>)
{}

class zcTracer : public zcs_zcTracer {
public:
    static constexpr char kEntry = '>';
    static constexpr char kExit = '<';

    zcTracer(char direction, u32 mask, const char* function)
        : zcs_zcTracer(direction), m_Mask(mask), m_Function(function)
    {}

    /// Writes the record if the trace mask shares a bit with its own.
    void Trace()
    {
        if (GetTraceMask() & m_Mask)
            TraceArgsHelper();
    }

protected:
    ~zcTracer() = default;

    std::ostringstream BeginText() const;

private:
    u32 m_Mask;
    const char* m_Function;
};

/// A record without arguments.
class zcTracer0 final : public zcTracer {
public:
    using zcTracer::zcTracer;

    char* GetStringContentsA(char* buffer, unsigned int size) override;
};

class zcTracerX final : public zcTracer {
public:
    zcTracerX(char direction, u32 mask, const char* function, std::span<const zcTracerArg> arguments)
        : zcTracer(direction, mask, function), m_Arguments(arguments)
    {}

    char* GetStringContentsA(char* buffer, unsigned int size) override;

private:
    std::span<const zcTracerArg> m_Arguments;
};
