// The system symbol table: the routines of the platform, the exports of every loaded module, and what was added.
#pragma once

#include <vxWorks.h>

struct SYMTAB;
using SYMTAB_ID = SYMTAB*;
using SYM_TYPE = unsigned char;

VX_API SYMTAB_ID sysSymTbl;

/// Added symbols come first, then the modules from the newest to the oldest, then the platform.
VX_API STATUS symFindByName(SYMTAB_ID table, const char* name, void** value, SYM_TYPE* type);

VX_API STATUS symAdd(SYMTAB_ID table, const char* name, void* value);
VX_API STATUS symRemove(SYMTAB_ID table, const char* name);
