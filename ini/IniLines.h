// A stream of bytes as lines.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Reads up to `size` bytes; none means the end. Negative on failure.
typedef int (*IniReadFunction)(void* stream, uint32_t size, uint32_t* count, char* buffer);

enum { kIniLineSourceSize = 2084 };

/// Starts with `stream` and `read` set, and everything else zero.
typedef struct IniLineSource {
    void* stream;
    IniReadFunction read;
    char buffer[kIniLineSourceSize];
    uint32_t bytesLeft;
    uint32_t position;
    uint32_t lineCount;
    uint32_t totalBytes;
    char lastLineEnd;
    uint32_t lineStart;       ///< the offset in the stream
    uint32_t skippedLineEnds; ///< at the start of the current line
    bool insideLine;          ///< part of the current line has been handed out
} IniLineSource;

/// An IniReadFunction over a FILE.
int LineFileReadFromFile(void* stream, uint32_t size, uint32_t* count, char* buffer);

/// An IniLineReader over an IniLineSource.
int IniLineFileInputFunction(void* source, char* line, uint32_t maxLength, bool* endOfFile, bool* endOfLine,
                             int32_t* lineNumber);

#ifdef __cplusplus
}
#endif
