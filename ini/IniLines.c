#include "ini/IniLines.h"

#include "ini/Ini.h"

static bool IsLineEnd(char byte)
{
    return byte == '\r' || byte == '\n' || byte == '\0';
}

/// Whether this line end only completes the one before it, as in CR LF.
static bool CompletesLineEnd(const IniLineSource* lines, char byte)
{
    return lines->lineCount > 0 && !lines->insideLine && lines->skippedLineEnds == 0 && byte != lines->lastLineEnd;
}

static int Refill(IniLineSource* lines)
{
    uint32_t count = 0;
    const int result = lines->read(lines->stream, sizeof lines->buffer, &count, lines->buffer);
    if (result < 0)
        return result;
    lines->position = 0;
    lines->bytesLeft = count;
    lines->totalBytes += count;
    return kIniOk;
}

int LineFileReadFromFile(void* stream, uint32_t size, uint32_t* count, char* buffer)
{
    *count = fread(buffer, 1, size, stream);
    return ferror(stream) ? kIniReadError : kIniOk;
}

int IniLineFileInputFunction(void* source, char* line, uint32_t maxLength, bool* endOfFile, bool* endOfLine,
                             int32_t* lineNumber)
{
    IniLineSource* lines = source;
    *endOfFile = *endOfLine = false;
    if (!lines->insideLine) {
        lines->lineStart = lines->totalBytes - lines->bytesLeft;
        lines->skippedLineEnds = 0;
    }

    uint32_t length = 0;
    while (!*endOfLine && length < maxLength) {
        const int result = lines->bytesLeft ? kIniOk : Refill(lines);
        if (result < 0)
            return result;
        if (!lines->bytesLeft) {
            *(lines->insideLine ? endOfLine : endOfFile) = true;
            break;
        }

        const char byte = lines->buffer[lines->position++];
        --lines->bytesLeft;
        if (!IsLineEnd(byte)) {
            line[length++] = byte;
            lines->insideLine = true;
        } else if (CompletesLineEnd(lines, byte)) {
            ++lines->skippedLineEnds;
        } else {
            lines->lastLineEnd = byte;
            *endOfLine = true;
        }
    }

    line[length] = '\0';
    if (*endOfLine) {
        ++lines->lineCount;
        lines->insideLine = false;
    }
    *lineNumber = (int32_t)lines->lineCount;
    return kIniOk;
}
