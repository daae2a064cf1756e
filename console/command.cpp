// The command table and the command interpreter: one line is a command name
// (a token, so it may be quoted) and the argument text behind it.
#include "console/command.h"

#include <unistd.h>

#include <cstring>

#include "console/console.h"
#include "console/cvar.h"
#include "core/index.h"
#include "core/log.h"
#include "core/str.h"
#include "fs/xfile.h"

// Fixed storage for every command. commandUsed is the next free slot, and slots are never freed
// one by one. commandIndex holds pointers to the used slots, sorted by name.
static Command commandTable[COMMAND_TABLE_SIZE];
static int commandUsed;
static Index commandIndex;
// 1 only while CommandParseFile runs. The previous value is restored on the way out, so a nested
// exec leaves the outer file's state intact.
static int commandFromFile;
static int commandFileDepth;

// Command files may run others with exec; a file that runs itself stops here.
enum { COMMAND_FILE_DEPTH_MAX = 16 };

// Commands are ordered by strcmp, so names are case-sensitive: "Set" and "set" are different
// commands.
static int CommandCompare(const void *a, const void *b)
{
    return strcmp(((const Command *)a)->name, ((const Command *)b)->name);
}

static int CommandFindCompare(const void *key, const void *b)
{
    return strcmp((const char *)key, ((const Command *)b)->name);
}

void CommandInit()
{
    IndexInit(&commandIndex, 1024, "commandIndex", 0);
    // Builtins are registered only after the index exists, since CommandCreate inserts into it.
    CommandRegisterBuiltins();
}

void CommandUnInit()
{
    IndexFree(&commandIndex);
    // Resetting the count lets a later CommandCreate reuse the table from slot 0.
    commandUsed = 0;
    LogPrintf(LOG_BOOT, "CommandUnInit: UnInitializing Command Support\n");
}

Command *CommandCreate(const char *name)
{
    // A full table or an over-long name ends the process through _exit, which skips atexit
    // handlers and stdio flushing.
    if (commandUsed >= COMMAND_TABLE_SIZE) {
        LogPrintf(LOG_ERROR, "CommandCreate: overflowed command table\n");
        _exit(1);
    }
    // The name and its NUL must fit: 63 characters pass, 64 exit.
    if (strlen(name) >= COMMAND_NAME_SIZE) {
        LogPrintf(LOG_ERROR, "CommandCreate: commandName too long\n");
        _exit(1);
    }
    // Zeroing leaves handler null until the caller sets it.
    Command *cmd = &commandTable[commandUsed++];
    memset(cmd, 0, sizeof(*cmd));
    strcpy(cmd->name, name);
    // No duplicate check is made here. CommandRegister and CommandPublishCVar call CommandFind
    // first.
    IndexInsert(&commandIndex, cmd, CommandCompare);
    return cmd;
}

void CommandRegister(const char *name, CommandHandler handler)
{
    Command *cmd = CommandFind(name);
    if (!cmd)
        cmd = CommandCreate(name);
    // Registering an existing name replaces only its handler and keeps its slot.
    cmd->handler = handler;
}

Command *CommandFind(const char *name)
{
    if (!name)
        return nullptr;
    return (Command *)IndexFind(&commandIndex, name, CommandFindCompare, nullptr);
}

int CommandFromFile()
{
    return commandFromFile;
}

int CommandCount()
{
    return commandIndex.count;
}

Command *CommandGet(int i)
{
    if (i < 0 || i >= commandIndex.count)
        return nullptr;
    return (Command *)commandIndex.items[i];
}

void CommandBlankNuls(char *line, int length)
{
    for (int i = 0; i < length; i++)
        if (!line[i])
            line[i] = ' ';
}

void CommandExecute(const char *line)
{
    if (!line || !line[0])
        return;
    char name[256];
    // name receives the first token; args is the text behind it, handed to the handler unchanged.
    const char *args = StrGetToken(line, name, sizeof(name));
    Command *cmd = CommandFind(name);
    if (!cmd) {
        ConsolePrintf("No such command.\n");
        return;
    }
    // A command that exists but has no handler does nothing.
    if (cmd->handler)
        cmd->handler(cmd, args);
}

void CommandParseFile(const char *fileName)
{
    if (!fileName)
        return;
    // A file that runs itself is stopped at 16 nested levels with an error. The outer files carry
    // on with their next lines.
    if (commandFileDepth >= COMMAND_FILE_DEPTH_MAX) {
        LogPrintf(LOG_ERROR, "CommandParseFile: %s - command files nested too deeply\n", fileName);
        return;
    }
    int saved = commandFromFile;
    commandFromFile = 1;
    XFile *file = nullptr;
    int status = XFileOpen(&file, fileName, XFILE_FLAG_READ);
    // A file that fails to open is logged on the boot channel. The flag is restored and the depth
    // was never raised.
    if (status != XFILE_STATUS_OK) {
        LogPrintf(LOG_BOOT, "CommandParseFile: %s - %s\n", fileName, XFileStatusText(status));
        commandFromFile = saved;
        return;
    }
    commandFileDepth++;
    char line[1024];
    for (;;) {
        // The count, not the text, tells the end of the file: a line may hold NUL bytes.
        int len = XFileGets(file, line, sizeof(line));
        if (len <= 0)
            break;
        CommandBlankNuls(line, len);
        // The buffer came back full (1023 characters) with no newline, and the file is not at its
        // end. For a 1500-character line, the first 1023 characters still run as a command; the
        // other 477 and the newline are read here and thrown away.
        if (line[len - 1] != '\n' && len == (int)sizeof(line) - 1 && !XFileEOF(file)) {
            // The rest of an over-long line is dropped, never run as a command.
            int lineNumber = XFileLineNumber(file);
            char rest[1024];
            int n;
            do {
                n = XFileGets(file, rest, sizeof(rest));
            } while (n > 0 && rest[n - 1] != '\n');
            LogPrintf(LOG_WARNING, "CommandParseFile: %s line %d is longer than %d characters - the rest is dropped\n",
                      fileName, lineNumber, (int)sizeof(line) - 1);
        }
        // After the newline is removed, blank lines are skipped. So are lines whose first two
        // characters are "//"; a "//" later in a line is not treated as a comment.
        StrChomp(line);
        if (!line[0] || strncmp(line, "//", 2) == 0)
            continue;
        CommandExecute(line);
    }
    commandFileDepth--;
    XFileClose(&file);
    commandFromFile = saved;
}

// The "+name" command counts the variable up while a key is held; "-name"
// sets it back to 0.
static void CommandCVarPlus(Command *cmd, const char *args)
{
    // The leading "+" or "-" is skipped to find the variable: "+jump" works on "jump". Two presses
    // without a release make it 2; the "-" command resets it to 0 whatever it held.
    CVar *cv = CVarFind(cmd->name + 1);
    if (cv)
        CVarSetInt(cv, CVarGetIntValue(cv) + 1);
}

static void CommandCVarMinus(Command *cmd, const char *args)
{
    CVar *cv = CVarFind(cmd->name + 1);
    if (cv)
        CVarSetInt(cv, 0);
}

void CommandPublishCVar(const char *cvarName)
{
    if (!cvarName)
        return;
    char name[COMMAND_NAME_SIZE + 1];
    StrPrintf(name, sizeof(name), "+%s", cvarName);
    // A name that is already a command keeps its handler, so publishing the same variable twice
    // creates nothing new.
    if (!CommandFind(name))
        CommandCreate(name)->handler = CommandCVarPlus;
    StrPrintf(name, sizeof(name), "-%s", cvarName);
    if (!CommandFind(name))
        CommandCreate(name)->handler = CommandCVarMinus;
}
