// What the files of the reader share.
#pragma once

#include "ini/Ini.h"

#include <ctype.h>

static inline bool IniIsSpace(char character)
{
    return isspace((unsigned char)character);
}

static inline const char* IniSkipSpace(const char* text)
{
    while (IniIsSpace(*text))
        ++text;
    return text;
}

/// Returns the end of the decimal digits at `text`, or null when there are none or they exceed `limit`.
const char* IniReadNumber(const char* text, uint32_t limit, uint32_t* number);

/// Null when there is none. A section that is found becomes the current one.
IniSection* IniFindSection(Ini* ini, const char* name);
IniEntry* IniFindEntry(const Ini* ini, const IniSection* section, const char* key);

/// Both accept what is only partly built.
void IniFreeSection(IniSection* section);
void IniFreeEntry(IniEntry* entry);

void IniRemoveSections(Ini* ini);

/// Makes one entry of each value that was split over several keys.
int IniJoinSplitValues(IniSection* section);
