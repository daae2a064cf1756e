// The script system started in-process, for tests and benchmarks that run
// scripts without the whole engine: the file modules, shared strings, console
// variables, the resource modules with a pool of the given size, the system
// constants of the script module, the log and the resource properties, the
// Script type and the interpreter. Runs in the current directory.
#pragma once
#include "console/cvar.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "fs/xdir.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "res/resprop.h"
#include "script/event.h"
#include "script/interp.h"
#include "script/lib_time.h"
#include "script/sstr.h"
#include "script/sysvar.h"
#include "tests/res/res_modules.h"

inline void QzModulesStart(int megabytes)
{
    ScratchInit();
    Str256Init();
    XZipInit();
    XFileInit();
    XDirInit();
    SStrInit();
    CVarInit();
    ResModulesStart(megabytes);
    CodeSysVarFree();
    CodeSysVarAddStatic("LOG_BOOT", CODE_SYSVAR_INT, LOG_BOOT);
    CodeSysVarAddStatic("LOG_ERROR", CODE_SYSVAR_INT, LOG_ERROR);
    CodeSysVarAddStatic("LOG_QZSNOOP", CODE_SYSVAR_INT, LOG_QZSNOOP);
    CodeSysVarAddStatic("LOG_DEBUG", CODE_SYSVAR_INT, LOG_DEBUG);
    ResPropRegisterConstants();
    LibTimeRegister();
    ScriptType();
    CodeInit();
}

inline void QzModulesStop()
{
    CodeUnInit();
    ResModulesStop();
    CVarUnInit();
    SStrUnInit();
    XDirUnInit();
    XFileUnInit();
    XZipUnInit();
    Str256UnInit();
    ScratchUnInit();
}
