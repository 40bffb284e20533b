// Lines into sections and entries.

#include "ini/IniInternal.h"

#include <stdlib.h>
#include <string.h>

enum { kFirstLineSize = 256 };

/// Beside kIniOk and the failures, a line may give this.
enum { kMalformed = 1 };

typedef struct Line {
    char* text;
    uint32_t size;
    int32_t number;
    bool endOfFile;
} Line;

static bool GrowLine(Line* line)
{
    if (line->size > UINT32_MAX / 2)
        return false;
    const uint32_t size = line->size ? 2 * line->size : kFirstLineSize;
    char* text = realloc(line->text, size);
    if (!text)
        return false;
    line->text = text;
    line->size = size;
    return true;
}

static int ReadWholeLine(Line* line, IniLineReader readLine, void* source)
{
    uint32_t length = 0;
    for (bool endOfLine = false; !endOfLine && !line->endOfFile;) {
        if (length + 1 >= line->size && !GrowLine(line))
            return kIniOutOfMemory;
        char* rest = line->text + length;
        const int result = readLine(source, rest, line->size - 1 - length, &line->endOfFile, &endOfLine, &line->number);
        if (result < 0)
            return result;
        length += strlen(rest);
    }
    return kIniOk;
}

/// Terminates [first, last) in place, and returns it without the white space around it.
static char* Trim(char* first, char* last)
{
    while (first < last && IniIsSpace(*first))
        ++first;
    while (first < last && IniIsSpace(last[-1]))
        --last;
    *last = '\0';
    return first;
}

static int AddSection(Ini* ini, const char* name, int32_t lineNumber)
{
    IniSection* section = malloc(sizeof *section);
    if (section)
        *section = (IniSection){strdup(name), ListCreate(sizeof(IniEntry*)), lineNumber};
    if (!section || !section->name || !section->entries || !ListInsertItem(ini->sections, &section, kListLast)) {
        IniFreeSection(section);
        return kIniOutOfMemory;
    }
    ini->currentSection = section;
    return kIniOk;
}

static int ParseHeader(Ini* ini, char* text, int32_t lineNumber)
{
    char* end = strchr(text, ']');
    const char* name = end ? Trim(text + 1, end) : "";
    if (!*name)
        return kMalformed;

    IniSection* earlier = ini->merge ? IniFindSection(ini, name) : NULL;
    if (!earlier)
        return AddSection(ini, name, lineNumber);
    earlier->lineNumber = lineNumber;
    return kIniOk;
}

/// The quote that is to be stripped from around a value, or 0.
static char EnclosingQuote(const Ini* ini, const char* value, size_t length)
{
    if (length < 2 || value[0] != value[length - 1])
        return 0;
    const bool stripped = (value[0] == '"' && (ini->flags & kIniStripDoubleQuotes)) ||
                          (value[0] == '\'' && (ini->flags & kIniStripSingleQuotes));
    return stripped ? value[0] : 0;
}

static bool SetValue(const Ini* ini, IniEntry* entry, const char* value, int32_t lineNumber)
{
    const size_t length = strlen(value);
    const char quote = EnclosingQuote(ini, value, length);
    char* copy = quote ? strndup(value + 1, length - 2) : strdup(value);
    if (!copy)
        return false;
    free(entry->value);
    *entry = (IniEntry){entry->key, copy, lineNumber, quote};
    return true;
}

static int PutEntry(Ini* ini, const char* key, const char* value, int32_t lineNumber)
{
    IniEntry* earlier = ini->merge ? IniFindEntry(ini, ini->currentSection, key) : NULL;
    if (earlier)
        return SetValue(ini, earlier, value, lineNumber) ? kIniOk : kIniOutOfMemory;

    IniEntry* entry = malloc(sizeof *entry);
    if (entry)
        *entry = (IniEntry){.key = strdup(key)};
    if (!entry || !entry->key || !SetValue(ini, entry, value, lineNumber) ||
        !ListInsertItem(ini->currentSection->entries, &entry, kListLast)) {
        IniFreeEntry(entry);
        return kIniOutOfMemory;
    }
    return kIniOk;
}

static int ParsePair(Ini* ini, char* text, int32_t lineNumber)
{
    const bool loose = ini->flags & kIniLooseSyntax;
    char* separator = strpbrk(text, loose ? ":=" : "=");
    if (!separator)
        return kMalformed;

    char* rest = separator + (separator[0] == ':' && separator[1] == '=' ? 2 : 1);
    const char* value = Trim(rest, rest + strlen(rest));
    const char* key = Trim(text, separator);
    if (!*key || (!*value && !(ini->flags & kIniEmptyValues)))
        return kMalformed;

    if (!ini->currentSection && loose && AddSection(ini, "(null)", kIniNoLine) != kIniOk)
        return kIniOutOfMemory;
    return ini->currentSection ? PutEntry(ini, key, value, lineNumber) : kIniOk;
}

static int ParseLine(Ini* ini, char* text, int32_t lineNumber)
{
    while (*text && (IniIsSpace(*text) || iscntrl((unsigned char)*text)))
        ++text;
    if (*text == ';')
        return kIniOk;

    const int result = *text == '[' ? ParseHeader(ini, text, lineNumber) : ParsePair(ini, text, lineNumber);
    if (result != kMalformed)
        return result;
    if (ini->firstErrorLine == kIniNoLine)
        ini->firstErrorLine = lineNumber;
    return kIniOk;
}

int IniParse(Ini* ini, IniLineReader readLine, void* source)
{
    IniRemoveSections(ini);
    ini->firstErrorLine = kIniNoLine;

    Line line = {0};
    int result = kIniOk;
    while (result == kIniOk && !line.endOfFile) {
        result = ReadWholeLine(&line, readLine, source);
        if (result == kIniOk && (!line.endOfFile || *line.text))
            result = ParseLine(ini, line.text, line.number);
    }
    free(line.text);

    IniSection* section;
    for (uint32_t index = 1; result == kIniOk && ListGetItem(ini->sections, &section, index); ++index)
        result = IniJoinSplitValues(section);
    return result;
}
