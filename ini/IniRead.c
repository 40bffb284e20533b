// Files and streams into an INI object.

#include "ini/Ini.h"
#include "ini/IniLines.h"

#include <sys/stat.h>

#include <string.h>

typedef struct ByteOrderMark {
    const char* bytes;
    size_t length;
    bool readable;
} ByteOrderMark;

// The mark of little-endian UTF-32 starts with that of UTF-16.
static const ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", 3, true},
    {"\xFF\xFE", 2, false},
    {"\xFE\xFF", 2, false},
    {"\x00\x00\xFE\xFF", 4, false},
};

static int SkipByteOrderMark(FILE* stream)
{
    char start[4];
    const size_t length = fread(start, 1, sizeof start, stream);
    for (const ByteOrderMark* mark = kMarks; mark < kMarks + sizeof kMarks / sizeof *kMarks; ++mark) {
        if (length >= mark->length && memcmp(start, mark->bytes, mark->length) == 0)
            return mark->readable ? fseek(stream, (long)mark->length, SEEK_SET) : kIniWideText;
    }
    return fseek(stream, 0, SEEK_SET);
}

int IniReadStream(Ini* ini, FILE* stream)
{
    const int result = SkipByteOrderMark(stream);
    if (result != kIniOk)
        return result;

    IniLineSource lines = {.stream = stream, .read = LineFileReadFromFile};
    return IniParse(ini, IniLineFileInputFunction, &lines);
}

int IniGetFileTime(const char* path, time_t* fileTime)
{
    if (!*path)
        return kIniEmptyPath;

    struct stat status;
    if (stat(path, &status) != 0)
        return kIniNoSuchFile;
    *fileTime = status.st_mtime;
    return kIniOk;
}

int IniReadFile(Ini* ini, const char* path)
{
    const size_t pathSize = strlen(path) + 1;
    if (pathSize > sizeof ini->path)
        return kIniNameTooLong;

    time_t fileTime;
    if (IniGetFileTime(path, &fileTime) != kIniOk)
        return kIniNoSuchFile;
    FILE* stream = fopen(path, "rb");
    if (!stream)
        return kIniCannotOpen;

    const int result = IniReadStream(ini, stream);
    fclose(stream);
    if (result == kIniOk) {
        // Reading the same file again passes the object's own path.
        memmove(ini->path, path, pathSize);
        ini->fileTime = fileTime;
    }
    return result;
}
