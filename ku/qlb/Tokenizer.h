#pragma once

#include "ku/qlb/Types.h"

namespace ku::qlb {

/// Walks the positions of a text's tokens. When empty tokens are kept, a token runs from position() before
/// nextToken() to position() - 1 after it.
template <typename Text>
class Tokenizer {
public:
    Tokenizer(const Text& text, const Text& delimiters, bool keepEmptyTokens)
        : m_Text(text), m_Delimiters(delimiters), m_KeepEmptyTokens(keepEmptyTokens)
    {
        skipDelimiters();
    }

    virtual ~Tokenizer() = default;

    u32 position() const { return m_Position; }
    bool hasMoreTokens() const { return m_KeepEmptyTokens ? m_Position <= m_Text.length() : !atEnd(); }

    void nextToken()
    {
        while (!atEnd() && !atDelimiter())
            ++m_Position;
        ++m_Position;
        skipDelimiters();
    }

private:
    bool atEnd() const { return m_Position >= m_Text.length(); }
    bool atDelimiter() const { return m_Delimiters.find(m_Text[m_Position]) != Text::npos; }

    void skipDelimiters()
    {
        while (!m_KeepEmptyTokens && !atEnd() && atDelimiter())
            ++m_Position;
    }

    Text m_Text;
    Text m_Delimiters;
    u32 m_Position = 0;
    bool m_KeepEmptyTokens;
};

} // namespace ku::qlb
