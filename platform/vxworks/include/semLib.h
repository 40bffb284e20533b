// Semaphores: recursive mutual exclusion, and binary signalling.
#pragma once

#include <vxWorks.h>

struct SEMAPHORE;
using SEM_ID = SEMAPHORE*;

constexpr int SEM_Q_PRIORITY = 0x1;
constexpr int SEM_DELETE_SAFE = 0x4;
constexpr int SEM_INVERSION_SAFE = 0x8;

enum SEM_B_STATE { SEM_EMPTY, SEM_FULL };

/// Both return null when memory runs out.
VX_API SEM_ID semMCreate(int options);
VX_API SEM_ID semBCreate(int options, SEM_B_STATE initialState);

/// Fails with S_objLib_OBJ_UNAVAILABLE for NO_WAIT, and with S_objLib_OBJ_TIMEOUT when the time runs out.
VX_API STATUS semTake(SEM_ID semaphore, int timeout);
VX_API STATUS semGive(SEM_ID semaphore);

/// Releases every task pended on a binary semaphore and leaves its state as it is.
VX_API STATUS semFlush(SEM_ID semaphore);

/// No task may hold the semaphore or be pended on it. One that a give or a flush has released is no longer pended.
VX_API STATUS semDelete(SEM_ID semaphore);
