// An injection module that calls the test's routine "injectionProbe", and throws when that says so.

#include <symLib.h>

#include <cstdint>

namespace {

/// Its destructor is this module's code.
struct Failure {
    virtual ~Failure() = default;
};

char s_ThisCopy;

} // namespace

extern "C" [[gnu::visibility("default")]] int zcsInjectMain(std::uint32_t first, std::uint32_t second,
                                                            std::uint32_t third)
{
    void* probe = nullptr;
    SYM_TYPE type = 0;
    symFindByName(sysSymTbl, "injectionProbe", &probe, &type);
    if (reinterpret_cast<bool (*)(void*, std::uint32_t)>(probe)(&s_ThisCopy, first | second | third))
        throw Failure();
    return 0;
}
