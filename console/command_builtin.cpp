// The built-in console commands, registered in their fixed order. Commands
// whose subsystem has not arrived yet say so on the warning channel and do
// nothing else.
#include <cstring>

#include "console/command.h"
#include "console/console.h"
#include "console/cvar.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "script/sysvar.h"

// A command whose module does not exist yet.
static void CmdNotAvailable(Command *cmd, const char *args)
{
    LogPrintf(LOG_WARNING, "%s: not available yet\n", cmd->name);
}

static void CmdSet(Command *cmd, const char *args)
{
    char name[256], value[256];
    const char *rest = StrGetToken(args, name, sizeof(name));
    if (!name[0] || !rest || !rest[0]) {
        ConsolePrintf("Usage: Set <cvar> <value>.\n");
        return;
    }
    int quoted = rest[0] == '"';
    StrGetToken(rest, value, sizeof(value));
    CVar *cv = quoted ? CVarFind(name) : CVarSet(name, value);
    if (quoted) {
        if (!cv)
            cv = CVarAlloc(name);
        CVarSetString(cv, value);
    }
    if (cv && CommandFromFile())
        cv->flags |= CVAR_FLAG_SAVE;
}

static void CmdToggleConsole(Command *cmd, const char *args)
{
    CVar *cv = CVarFind("DebugConsole");
    if (!cv)
        cv = CVarCreateInt("DebugConsole", 0, 0);
    CVarSetInt(cv, CVarGetIntValue(cv) == 0 ? 1 : 0);
}

// Listing filter: names that begin with the prefix, ignoring case.
static bool CmdPrefixMatches(const char *name, const char *prefix)
{
    size_t n = strlen(prefix);
    return n == 0 || strncasecmp(name, prefix, n) == 0;
}

static void CmdCVarList(Command *cmd, const char *args)
{
    char prefix[256];
    StrGetToken(args, prefix, sizeof(prefix));
    for (int i = 0; i < CVarCount(); i++) {
        CVar *cv = CVarGet(i);
        if (CmdPrefixMatches(cv->name, prefix))
            ConsolePrintf("[%X] %-25s %s\n", cv->flags, cv->name, CVarGetText(cv));
    }
    ConsolePrintf("%d cvars\n", CVarCount());
}

static void CmdCmdList(Command *cmd, const char *args)
{
    char prefix[256];
    StrGetToken(args, prefix, sizeof(prefix));
    for (int i = 0; i < CommandCount(); i++) {
        Command *c = CommandGet(i);
        if (CmdPrefixMatches(c->name, prefix))
            ConsolePrintf("%s\n", c->name);
    }
    ConsolePrintf("%d commands\n", CommandCount());
}

static void CmdConstList(Command *cmd, const char *args)
{
    ConsolePrintf("Listing Qz constants:\n");
    CodeSysVarDump();
}

static void CmdNextFrame(Command *cmd, const char *args)
{
    SystemAnimate();
}

static void CmdNothing(Command *cmd, const char *args)
{
}

static void CmdSystem(Command *cmd, const char *args)
{
    ConsolePrintf("System Stats:\n");
    // The resource lines ("Resources", "Resource Stack Size") join here with
    // the resource manager.
    ConsolePrintf("%-20s = %d\n", "Dropped Frames", sys.sysDroppedFrames);
    int open = 0, handles = 0;
    XFileCountOpen(&open, &handles);
    ConsolePrintf("%-20s = %d (%d handles)\n", "Open Files", open, handles);
    char stats[256];
    ScratchStatsText(stats, sizeof(stats));
    ConsolePrintf("%-20s = %s\n", "Scratch Buffers", stats);
    ConsolePrintf("%-20s = %d.%d\n", "Engine Version", SYSTEM_VERSION_MAJOR, SYSTEM_VERSION_MINOR);
}

static void CmdExec(Command *cmd, const char *args)
{
    CommandParseFile(args);
}

static void CmdQuit(Command *cmd, const char *args)
{
    LogPrintf(LOG_BOOT, "Quit command entered on console, shutting down\n");
    SystemQuit();
}

static void CmdSysVarCreate(Command *cmd, const char *args)
{
    char name[256], value[256];
    StrGetToken(StrGetToken(args, name, sizeof(name)), value, sizeof(value));
    LogPrintf(LOG_ERROR, "CommandSysVarCreate: Sorry bub it no worky.\n");
}

static void CmdLog(Command *cmd, const char *args)
{
    char channel[256], state[256];
    StrGetToken(StrGetToken(args, channel, sizeof(channel)), state, sizeof(state));
    int on = StrICmp(state, "on") == 0;
    int off = StrICmp(state, "off") == 0;
    if ((on || off) && channel[0] && LogChannelSwitch(channel, on)) {
        for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++) {
            if (StrICmp(LogChannelName(i), channel) == 0) {
                ConsolePrintf(on ? "Log Channel %s On.\n" : "Log Channel %s Off.\n", LogChannelName(i));
                break;
            }
        }
        return;
    }
    ConsolePrintf("Usage: Log channelName on|off\nChannels:\n");
    for (int i = 0; i < LOG_CHANNEL_TABLE_SIZE; i++)
        ConsolePrintf("  %s\n", LogChannelName(i));
}

void CommandRegisterBuiltins()
{
    static const struct {
        const char *name;
        CommandHandler handler;
    } builtins[] = {
        {"set", CmdSet},
        {"bindclear", CmdNotAvailable},
        {"bind", CmdNotAvailable},
        {"bindlist", CmdNotAvailable},
        {"toggleconsole", CmdToggleConsole},
        {"cvarlist", CmdCVarList},
        {"cmdlist", CmdCmdList},
        {"?", CmdCmdList},
        {"trace", CmdNotAvailable},
        {"disass", CmdNotAvailable},
        {"disasm", CmdNotAvailable},
        {"dump", CmdNotAvailable},
        {"stat", CmdNotAvailable},
        {"ressaveas", CmdNotAvailable},
        {"resloadas", CmdNotAvailable},
        {"guidir", CmdNotAvailable},
        {"gui_dir", CmdNotAvailable},
        {"flist", CmdNotAvailable},
        {"functionlist", CmdNotAvailable},
        {"constlist", CmdConstList},
        {"nextframe", CmdNextFrame},
        {"nf", CmdNextFrame},
        {"reslist", CmdNotAvailable},
        {"resparseevent", CmdNotAvailable},
        {"respropset", CmdNotAvailable},
        {"restypelist", CmdNotAvailable},
        {"guifocusselect", CmdNothing},
        {"guifocusnext", CmdNothing},
        {"system", CmdSystem},
        {"audioinfo", CmdNotAvailable},
        {"exec", CmdExec},
        {"quit", CmdQuit},
        {"sysvarcreate", CmdSysVarCreate},
        {"log", CmdLog},
        {"printtest", CmdNotAvailable},
    };
    static_assert(sizeof(builtins) / sizeof(builtins[0]) == 35);
    for (const auto &b : builtins)
        CommandRegister(b.name, b.handler);
}
