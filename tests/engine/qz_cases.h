// Qz scripts run by the engine from a table of cases: each case is a label of
// autoexec.qz that @BOOT sends an event to in turn, between marker lines on
// the boot, error and debug channels, so one run checks every case's log
// lines. A case file holds:
//
//   === name            the case; its label is @c_name
//   { ... }             the label's source
//   --- boot            lines the case writes to boot.log (without "bt!: ")
//   --- error           lines of error.log (without "err: ")
//   --- debug           lines of debug.log (without "dbg: ")
//   --- labels          script text added to autoexec.qz as it is
//   --- file NAME       a file of the game directory
//   --- console         lines typed at the console after start-up
//   --- exit N          the exit status of a run that ends the program
//
// Lines starting with '#' outside sources are comments, "<blank>" stands for
// an empty expected line at the end of a list; a channel a case does not
// list must stay silent.
#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/engine_run.h"

struct QzCase {
    std::string name;
    std::string source;
    std::map<std::string, std::vector<std::string>> expected;   // "boot", "error", "debug"
    std::map<std::string, std::string> files;
    std::string console;
    int exit = 0;
};

struct QzCaseFile {
    std::vector<QzCase> cases;
    std::string labels;                        // extra labels for all cases
    std::map<std::string, std::string> files;  // files of every case's game
};

void PrintTo(const QzCase &c, std::ostream *os);

QzCaseFile QzCasesRead(const std::string &path);
// The autoexec.qz that runs the cases in order and quits.
std::string QzCasesScript(const QzCaseFile &file);
// Writes the case file's files and the case's own into the game.
void QzCasesWriteFiles(const EngineGame &game, const QzCaseFile &file, const QzCase *c = nullptr);
// Expected lines match exactly, except that "<*>" in an expected line matches
// any text.
bool QzLinesMatch(const std::vector<std::string> &expected, const std::vector<std::string> &got);
// The lines each case wrote on a channel, by case name: the lines of the
// log between its marker and the next one, without the channel prefix.
std::map<std::string, std::vector<std::string>> QzCasesSplit(const std::vector<std::string> &log);
// The lines, each followed by a line end.
std::string QzJoined(const std::vector<std::string> &lines);
// Checks every case of the file against the lines it wrote to the game's
// boot, error and debug logs (a failure for each mismatch).
void QzCasesExpectLines(const QzCaseFile &file, const EngineGame &game);
