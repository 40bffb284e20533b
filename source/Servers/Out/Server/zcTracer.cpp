#include "source/Servers/Out/Server/zcTracer.h"

using ku::qlb::NarrowString;

namespace {

char* CopyOut(const std::ostringstream& text, char* buffer, unsigned int size)
{
    if (size != 0)
        buffer[text.view().copy(buffer, size - 1)] = '\0';
    return buffer;
}

} // namespace

void zcTracerWrite(std::ostringstream& out, const GUID& guid)
{
    ku::qlb::String text;
    ku::qlb::GuidToString(guid, text);
    zcTracerWrite(out, text.c_str());
}

void zcTracerWrite(std::ostringstream& out, const WCHAR* text)
{
    out << (text ? NarrowString(text).c_str() : "(NULL)");
}

std::ostringstream zcTracer::BeginText() const
{
    std::ostringstream text;
    text << "Func: " << m_Function;
    return text;
}

char* zcTracer0::GetStringContentsA(char* buffer, unsigned int size)
{
    return CopyOut(BeginText(), buffer, size);
}

char* zcTracerX::GetStringContentsA(char* buffer, unsigned int size)
{
    std::ostringstream text = BeginText();
    text << " Args: ";
    for (const zcTracerArg& argument : m_Arguments)
        argument.format(text, argument);
    return CopyOut(text, buffer, size);
}
