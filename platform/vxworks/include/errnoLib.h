// The calling task's error number.
#pragma once

#include <vxWorks.h>

constexpr int S_objLib_OBJ_UNAVAILABLE = 0x3D0002;
constexpr int S_objLib_OBJ_TIMEOUT = 0x3D0004;

VX_API int errnoGet();
VX_API STATUS errnoSet(int value);
