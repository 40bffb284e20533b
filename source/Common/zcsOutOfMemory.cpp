/*
 * Sets the lockdown event first and then logs the failure with the signature it was given.
 */
#include "source/Common/zcsOutOfMemory.h"

#include "ku/qlb/osdep/NamedEvent.h"

void zcsReportOutOfMemory(const char* function)
{
    ku::qlb::osdep::NamedEvent lockdown(kLockdownEventName, /*manualReset=*/true, /*initialState=*/true);
    lockdown.set();
    RtLog_listLog(0, E_OUTOFMEMORY, 0, "Fatal error: Out of memory", function);
}
