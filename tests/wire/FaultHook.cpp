// Linked with zcshost's own objects, this makes a host in which one allocation fails. Its environment says which:
//
//     ZCS_FAULT_LOG   the file that gets a line for each allocation site passed
//     ZCS_FAULT_PASS  the line, counted from 1, whose allocation fails; 0 for none
//     ZCS_FAULT_LIFT  a file that, once it appears, ends the lockdown at the next site

#include "ku/qlb/osdep/NamedEvent.h"
#include "source/Common/zcsOutOfMemory.h"
#include "tests/support/FaultKinds.h"

#include <symLib.h>
#include <zcsCompanionHost.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// The lockdown would hide a lock that the failure left held, since no request gets far enough to wait for it.
void LiftLockdown()
{
    ku::qlb::osdep::NamedEvent lockdown(kLockdownEventName, /*manualReset=*/false, /*initialState=*/false);
    while (lockdown.tryWait()) {
    }
}

int FaultHook(const char* site)
{
    static std::mutex lock;
    static std::ofstream log(std::getenv("ZCS_FAULT_LOG"));           // guarded by lock
    static int passesLeft = std::stoi(std::getenv("ZCS_FAULT_PASS")); // guarded by lock

    // A site of the wrong kind would be failed where nothing takes its failure path, or never failed at all.
    if (const std::string wrong = WrongKind(site); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        std::abort();
    }
    if (!std::string_view(site).starts_with("TestHookNT"))
        return 0;

    const std::scoped_lock guard(lock);
    if (unlink(std::getenv("ZCS_FAULT_LIFT")) == 0)
        LiftLockdown();
    log << site << std::endl;
    return --passesLeft == 0;
}

const STATUS s_Added = symAdd(sysSymTbl, companion::kFaultHookSymbol, reinterpret_cast<void*>(&FaultHook));

} // namespace
