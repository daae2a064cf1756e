// Console commands: named handlers that take the rest of a text line. Lines
// come from the console, key bindings, scripts and command files.
#pragma once

enum { COMMAND_TABLE_SIZE = 255, COMMAND_NAME_SIZE = 64 };

struct Command;
typedef void (*CommandHandler)(Command *cmd, const char *args);

struct Command {
    char name[COMMAND_NAME_SIZE];
    CommandHandler handler;
};

void CommandInit();
void CommandUnInit();
Command *CommandCreate(const char *name);
void CommandRegister(const char *name, CommandHandler handler);
Command *CommandFind(const char *name);
void CommandExecute(const char *line);
// A NUL byte inside a line read from a file or the terminal is data, not the
// end of the line: it reads as a blank, so the text behind it still runs.
void CommandBlankNuls(char *line, int length);
void CommandParseFile(const char *fileName);
void CommandPublishCVar(const char *cvarName);

// 1 while a command file is being executed (the set command saves what it sets).
int CommandFromFile();
// Commands in name order, for listings.
int CommandCount();
Command *CommandGet(int i);

// The built-in commands, registered by CommandInit in their fixed order.
void CommandRegisterBuiltins();
