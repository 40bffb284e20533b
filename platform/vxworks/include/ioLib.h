// Descriptors: reading, writing, closing, the mode that never blocks, and pipes. On this machine they are the system's.
#pragma once

#include <fcntl.h>
#include <unistd.h>
