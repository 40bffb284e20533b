// A reader of INI files. An object is for one task at a time.
//
//     file    := [EF BB BF] line*                 a line ends in CR, LF, NUL, or two different ones of these
//     line    := comment | header | pair          any other line is passed over
//     comment := ';' text
//     header  := '[' name ']' text
//     pair    := key '=' value
//
// White space around names, keys and values is dropped. A long value may be split over keys that follow each other,
// "base Line1", "base Line2" and so on; it is then found whole under "base".
#pragma once

#include "ini/List.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kIniOk = 0,
    kIniWideText = -3, ///< the file starts with the byte-order mark of UTF-16 or UTF-32
    kIniEmptyPath = -4,
    kIniOutOfMemory = -12,
    kIniNoSuchFile = -22,
    kIniNameTooLong = -36, ///< a path, or the base of a split value's keys, does not fit kIniNameSize
    kIniCannotOpen = -5001,
    kIniReadError = -5002,
    kIniNotUnsigned = -5022,
};

enum {
    kIniEmptyValues = 1,
    kIniStripDoubleQuotes = 2,
    kIniStripSingleQuotes = 4,
    kIniLooseSyntax = 8, ///< ':' and ":=" separate too, and keys before any header go into the section "(null)"
};

enum { kIniNameSize = 256, kIniNoLine = -1 };

typedef struct IniEntry {
    char* key;
    char* value;
    int32_t lineNumber;
    char quote; ///< what was stripped from around the value, or 0
} IniEntry;

typedef struct IniSection {
    char* name;
    LIST entries; ///< of IniEntry*
    int32_t lineNumber;
} IniSection;

/// `merge`, `caseSensitive` and `flags` may be changed before a read.
typedef struct Ini {
    LIST sections;              ///< of IniSection*, in the file's order
    IniSection* currentSection; ///< the one last read or found
    bool merge;                 ///< a repeated section continues the earlier one, and a repeated key replaces it
    bool caseSensitive;
    int32_t lastLine; ///< of the entry last found
    uint32_t flags;
    int32_t firstErrorLine; ///< of the first line passed over, a blank one included
    char path[kIniNameSize];
    time_t fileTime; ///< when the file at `path` had last been changed
} Ini;

/// Reads the next line, or as much of it as `maxLength` allows, into a buffer with room for a terminator as well.
/// Negative on failure.
typedef int (*IniLineReader)(void* source, char* line, uint32_t maxLength, bool* endOfFile, bool* endOfLine,
                             int32_t* lineNumber);

/// Null when `reserved` is not 0, or memory runs out.
Ini* IniNew(int reserved);
void IniDelete(Ini* ini);

/// Each replaces the contents. After a failure the object holds what was read until then. A stream must be seekable.
int IniReadFile(Ini* ini, const char* path);
int IniReadStream(Ini* ini, FILE* stream);
int IniParse(Ini* ini, IniLineReader readLine, void* source);

int IniGetFileTime(const char* path, time_t* fileTime);

/// 1 when found, else 0. The text belongs to the object, until its next read.
int IniGetValue(Ini* ini, const char* section, const char* key, const char** value);

/// 1 when found, 0 when missing or empty, or kIniNotUnsigned.
int IniGetU32(Ini* ini, const char* section, const char* key, uint32_t* value);

bool IniSectionExists(Ini* ini, const char* section);
bool IniEntryExists(Ini* ini, const char* section, const char* key);

/// For ListSearch, with a name as the key. The forms with an I ignore letter case and white space around a name.
int IniCompareSectionToName(const void* name, const void* element);
int IniCompareISectionToName(const void* name, const void* element);
int IniCompareEntryToName(const void* name, const void* element);
int IniCompareIEntryToName(const void* name, const void* element);

#ifdef __cplusplus
}
#endif
