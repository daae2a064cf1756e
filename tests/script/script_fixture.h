// Test fixture for the script modules: a fresh temporary directory for the
// logs, the qzsnoop channel switched on, the shared strings, a fixed system
// variable table and the compiler. The table holds the script module's own
// constants, the log channels and BLOCK_CMD, so local slots start at 14.
#pragma once
#include <string>

#include "core/log.h"
#include "script/compile.h"
#include "script/sstr.h"
#include "script/sysvar.h"
#include "../core/log_fixture.h"

class ScriptTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        LogChannelSwitch("qzsnoop", 1);
        SStrInit();
        CodeSysVarFree();
        CodeSysVarAddStatic("LOG_BOOT", CODE_SYSVAR_INT, LOG_BOOT);
        CodeSysVarAddStatic("LOG_ERROR", CODE_SYSVAR_INT, LOG_ERROR);
        CodeSysVarAddStatic("LOG_QZSNOOP", CODE_SYSVAR_INT, LOG_QZSNOOP);
        CodeSysVarAddStatic("LOG_DEBUG", CODE_SYSVAR_INT, LOG_DEBUG);
        CodeSysVarAddDynamic("BLOCK_CMD", CODE_SYSVAR_INT, 0);
        CodeCompileInit();
    }

    void TearDown() override
    {
        CodeCompileSetSaveComment(0);
        CodeCompileSetDebugComp(0);
        CodeCompileUnInit();
        CodeSysVarFree();
        SStrUnInit();
        LogChannelSwitch("qzsnoop", 0);
        LogDirTest::TearDown();
    }

    // What the qzsnoop channel received since the last call.
    std::string Snoop()
    {
        std::string all = LogFile("qzsnoop.log");
        std::string fresh = all.substr(snoopSeen_ < all.size() ? snoopSeen_ : all.size());
        snoopSeen_ = all.size();
        return fresh;
    }

    // Compiles a source text with messages on; the program or null.
    SStr *Compile(const std::string &source, int *rc = nullptr)
    {
        SStr *text = SStrCreate(source.c_str(), (int)source.size(), 1);
        SStr *program = nullptr;
        int result = CodeCompile(text, &program, 1);
        SStrFree(text);
        if (rc)
            *rc = result;
        return program;
    }

    size_t snoopSeen_ = 0;
};
