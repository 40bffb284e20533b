#include "ku/qlb/osdep/SharedLibrary.h"

#include "ku/qlb/osdep/FindSymbol.h"
#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/path.h"

namespace ku::qlb::osdep {

namespace {

struct Failure {
    const char* message;
    i32 line;

    [[noreturn]] void Throw() const { throw PosixError(message, 0, line, "ku/qlb/osdep/SharedLibrary"); }
};

constexpr Failure kNoLoader{"SharedLibrary::load got error loading library loader symbol", 299};
constexpr Failure kNullLoader{"SharedLibrary::load loaded symbol OK but value was NULL", 303};
constexpr Failure kNoUnloader{"SharedLibrary::unload got error loading library unloader symbol", 322};
constexpr Failure kNullUnloader{"SharedLibrary::unload loaded symbol OK but value was NULL", 326};
constexpr Failure kNoFunction{"SharedLibrary::getFunctionPointer failed", 345};

template <typename Routine>
Routine* LoaderRoutine(const char* name, const Failure& missing, const Failure& null)
{
    const std::optional<void*> value = FindSymbol(name);
    if (!value)
        missing.Throw();
    if (!*value)
        null.Throw();
    return reinterpret_cast<Routine*>(*value);
}

String WithDefaultExtension(const String& path)
{
    const String name = GetFileName(path);
    return name.empty() || name.find(u'.') != String::npos ? path : path + u".out";
}

} // namespace

SharedLibrary::SharedLibrary(const String& path, bool unloadOnDestroy, bool)
    : m_Path(WithDefaultExtension(path)), m_UnloadOnDestroy(unloadOnDestroy)
{
    SharedLibrary::load();
}

SharedLibrary::~SharedLibrary()
{
    try {
        if (m_UnloadOnDestroy)
            SharedLibrary::unload();
    } catch (const std::exception&) {
        // Without an unloader the module stays, and a destructor has nobody to tell.
    }
}

void SharedLibrary::load()
{
    if (m_Path.empty())
        return;
    const auto loader = LoaderRoutine<int(const char*, int)>("VxLoadLibraryFromPath", kNoLoader, kNullLoader);
    m_Handle = loader(NarrowString(m_Path).c_str(), 0);
}

void SharedLibrary::unload()
{
    if (!isLoaded())
        return;
    const auto unloader = LoaderRoutine<STATUS(int, int)>("VxFreeLibrary", kNoUnloader, kNullUnloader);
    unloader(m_Handle, 0);
    m_Handle = 0;
}

void* SharedLibrary::getFunctionPointer(const NarrowString& name, bool noThrow) const
{
    const std::optional<void*> value = FindSymbol(name.c_str());
    if (!value && !noThrow)
        kNoFunction.Throw();
    return value.value_or(nullptr);
}

void* SharedLibrary::getFunctionPointer(const String& name, bool noThrow) const
{
    return getFunctionPointer(NarrowString(name), noThrow);
}

} // namespace ku::qlb::osdep
