#include "ku/qlb/SafeInteger.h"

#include "ku/qlb/Exception.h"

namespace ku::qlb {

void ThrowOverflow(Overflow operation)
{
    throw exception::OutOfRange(static_cast<i32>(operation), "ku/qlb/SafeInteger");
}

} // namespace ku::qlb
