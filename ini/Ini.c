// The INI object and its look-ups.

#include "ini/IniInternal.h"

#include <stdlib.h>
#include <string.h>

static int CompareLoosely(const char* a, const char* b)
{
    a = IniSkipSpace(a);
    b = IniSkipSpace(b);
    while (*a && toupper((unsigned char)*a) == toupper((unsigned char)*b)) {
        ++a;
        ++b;
    }
    if ((!*a && !*IniSkipSpace(b)) || (!*b && !*IniSkipSpace(a)))
        return 0;
    return toupper((unsigned char)*a) - toupper((unsigned char)*b);
}

int IniCompareSectionToName(const void* name, const void* element)
{
    return strcmp(name, (*(IniSection* const*)element)->name);
}

int IniCompareISectionToName(const void* name, const void* element)
{
    return CompareLoosely(name, (*(IniSection* const*)element)->name);
}

int IniCompareEntryToName(const void* name, const void* element)
{
    return strcmp(name, (*(IniEntry* const*)element)->key);
}

int IniCompareIEntryToName(const void* name, const void* element)
{
    return CompareLoosely(name, (*(IniEntry* const*)element)->key);
}

IniSection* IniFindSection(Ini* ini, const char* name)
{
    const ListCompareFunction compare = ini->caseSensitive ? IniCompareSectionToName : IniCompareISectionToName;
    if (ini->currentSection && compare(name, &ini->currentSection) == 0)
        return ini->currentSection;

    const uint32_t index = ListSearch(ini->sections, name, kListFirst, compare);
    return index && ListGetItem(ini->sections, &ini->currentSection, index) ? ini->currentSection : NULL;
}

IniEntry* IniFindEntry(const Ini* ini, const IniSection* section, const char* key)
{
    const ListCompareFunction compare = ini->caseSensitive ? IniCompareEntryToName : IniCompareIEntryToName;
    const uint32_t index = ListSearch(section->entries, key, kListFirst, compare);
    return index ? *(IniEntry**)ListGetItemPtr(section->entries, index) : NULL;
}

void IniFreeEntry(IniEntry* entry)
{
    if (!entry)
        return;
    free(entry->key);
    free(entry->value);
    free(entry);
}

void IniFreeSection(IniSection* section)
{
    if (!section)
        return;
    for (IniEntry* entry; ListRemoveItem(section->entries, &entry, kListLast);)
        IniFreeEntry(entry);
    ListDestroy(section->entries);
    free(section->name);
    free(section);
}

void IniRemoveSections(Ini* ini)
{
    for (IniSection* section; ListRemoveItem(ini->sections, &section, kListLast);)
        IniFreeSection(section);
    ini->currentSection = NULL;
}

Ini* IniNew(int reserved)
{
    Ini* ini = reserved == 0 ? malloc(sizeof *ini) : NULL;
    if (!ini)
        return NULL;

    *ini = (Ini){
        .sections = ListCreate(sizeof(IniSection*)),
        .merge = true,
        .lastLine = kIniNoLine,
        .flags = kIniStripDoubleQuotes,
        .firstErrorLine = kIniNoLine,
    };
    if (ini->sections)
        return ini;
    free(ini);
    return NULL;
}

void IniDelete(Ini* ini)
{
    if (!ini)
        return;
    IniRemoveSections(ini);
    ListDestroy(ini->sections);
    free(ini);
}

int IniGetValue(Ini* ini, const char* section, const char* key, const char** value)
{
    const IniSection* found = IniFindSection(ini, section);
    const IniEntry* entry = found ? IniFindEntry(ini, found, key) : NULL;
    if (!entry)
        return 0;
    *value = entry->value;
    ini->lastLine = entry->lineNumber;
    return 1;
}

bool IniSectionExists(Ini* ini, const char* section)
{
    return IniFindSection(ini, section) != NULL;
}

bool IniEntryExists(Ini* ini, const char* section, const char* key)
{
    const char* value;
    return IniGetValue(ini, section, key, &value);
}

const char* IniReadNumber(const char* text, uint32_t limit, uint32_t* number)
{
    const char* end = text;
    uint64_t sum = 0;
    for (; isdigit((unsigned char)*end); ++end) {
        sum = sum * 10 + (*end - '0');
        if (sum > limit)
            return NULL;
    }
    *number = (uint32_t)sum;
    return end == text ? NULL : end;
}

int IniGetU32(Ini* ini, const char* section, const char* key, uint32_t* value)
{
    const char* text = "";
    IniGetValue(ini, section, key, &text);
    text = IniSkipSpace(text);
    if (!*text)
        return 0;

    uint32_t number;
    const char* end = IniReadNumber(*text == '+' ? text + 1 : text, UINT32_MAX, &number);
    if (!end || *IniSkipSpace(end))
        return kIniNotUnsigned;
    *value = number;
    return 1;
}
