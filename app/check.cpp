// The checking tool. The engine starts as for a headless run minus the two
// steps that run the game's own content (autoexec.cfg and the start-up
// script); the log is captured instead of written, picture caches are
// neither read nor written and event delivery is off, so no script runs and
// nothing is written into the game. Each file is then read in a child
// process of its own: a fatal error ends only that file's check, and no file
// sees what another one loaded. Whatever the readers put on the error
// channel is a problem, printed as "file:line: message" with the file (and
// line) being read at that moment.
#include "app/check.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/system.h"
#include "core/log.h"
#include "data/csv.h"
#include "core/str.h"
#include "fs/xfile.h"
#include "fs/xzip.h"
#include "gfx/imagefile.h"
#include "platform/sys_plat.h"
#include "res/rescontent.h"
#include "res/res.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/lex.h"
#include "script/sysvar.h"
#include "core/system.h"

namespace fs = std::filesystem;

static std::string checkFile;           // the file in hand ("" during start-up)
static std::string checkPlace;          // what start-up problems are put against
static int checkProblems;
static std::set<std::string> checkPrinted;
static std::string checkErrorLine;      // the error channel's line being written
static std::string checkDisplay;        // the compiler's error display so far

static void CheckPrint(const std::string &text)
{
    checkProblems++;
    if (checkPrinted.insert(text).second)
        fputs(text.c_str(), stdout);   // once: start-up reads some files several times
}

// Where a message belongs: the innermost content being read, else the file
// in hand, else the checked path.
static std::string CheckWhere()
{
    int line;
    const char *name = ResContentWhere(&line);
    std::string where = name && name[0] ? name : !checkFile.empty() ? checkFile : checkPlace;
    if (name && name[0] && line > 0)
        where += ":" + std::to_string(line);
    return where;
}

static void CheckErrorLine(std::string line)
{
    static const char naming[] = "the error below comes from this file";
    if (line.empty() || line.compare(0, 16, "  COMPILE ERROR ") == 0)
        return;   // a compile error is reported with its line and display
    if (line.size() >= sizeof(naming) - 1 && line.compare(line.size() - (sizeof(naming) - 1), sizeof(naming) - 1, naming) == 0)
        return;   // the file and line are in front of the message itself
    CheckPrint(CheckWhere() + ": " + line + "\n");
}

static void CheckCapture(int channel, const char *text)
{
    if (channel == LOG_QZSNOOP) {
        checkDisplay += text;
        return;
    }
    if (channel != LOG_ERROR)
        return;
    for (const char *c = text; *c; c++) {
        if (*c == '\n') {
            CheckErrorLine(checkErrorLine);
            checkErrorLine.clear();
        } else {
            checkErrorLine += *c;
        }
    }
}

// The compiler's message without its colour codes and line end.
static std::string CheckPlainText(const char *text)
{
    std::string out;
    for (const char *c = text; *c; c++) {
        if (*c == '^') {
            if (!c[1])
                break;
            if (c[1] == '^')
                out += '^';
            c++;
            continue;
        }
        out += *c;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

static void CheckCompileError(const char *scriptName, const char *label, int line, int rc)
{
    const char *message;
    CompileLastError(&message);
    std::string text = CheckPlainText(message);
    std::string display = checkDisplay;
    checkDisplay.clear();
    // The display begins at its "Error at line" (the compiler's warnings
    // before it are left out).
    size_t start = display.rfind("Error at line ");
    if (start != std::string::npos)
        display.erase(0, start);
    size_t at = display.rfind(text);
    if (!text.empty() && at != std::string::npos)
        display.erase(at);
    std::string report = scriptName;
    if (line > 0)
        report += ":" + std::to_string(line);
    report += ": " + text + " [" + label + "]\n";
    // The display as the compiler shows it, indented under its problem.
    start = 0;
    while (start < display.size()) {
        size_t end = display.find('\n', start);
        if (end == std::string::npos)
            end = display.size();
        report += "    " + display.substr(start, end - start) + "\n";
        start = end + 1;
    }
    CheckPrint(report);
}

static void CheckShortRow(const char *name, int line, int entries, int columns)
{
    CheckPrint(std::string(name) + ":" + std::to_string(line) + ": a row of " + std::to_string(entries) +
               (entries == 1 ? " entry" : " entries") + " in a table of " + std::to_string(columns) +
               " columns (the reader fills it up with empty entries)\n");
}

static void CheckExitTrap(int level)
{
    if (!checkErrorLine.empty()) {
        CheckErrorLine(checkErrorLine);
        checkErrorLine.clear();
    }
    if (!checkProblems)
        CheckPrint(CheckWhere() + ": reading ended with error level " + std::to_string(level) + "\n");
    fflush(stdout);
    _exit(1);
}

// ---- what there is to check ----

enum CheckKind { CHECK_LOAD, CHECK_LOAD_AS, CHECK_FORM };

struct CheckItem {
    std::string file;     // the name the engine opens it by
    CheckKind kind;
    std::string type;     // CHECK_LOAD_AS: the type and resource name a script gives
    std::string resName;  // CHECK_LOAD and CHECK_LOAD_AS: the resource loaded
};

static bool CheckWrittenByEngine(const std::string &name)
{
    static const char *const endings[] = {".log", ".im1", ".im2", ".part", nullptr};
    for (const char *const *e = endings; *e; e++)
        if (StrEndsWithI(name.c_str(), *e))
            return true;
    std::string base = name.substr(name.rfind('/') + 1);
    return StrICmp(base.c_str(), "dirlist.txt") == 0 || StrICmp(base.c_str(), "autoexec.cfg") == 0;
}

static void CheckAddMember(const XZipMember *member, void *data)
{
    std::string key = XZipMemberKey(member);
    if (key.empty() || key.back() == '/')
        return;
    ((std::set<std::string> *)data)->insert(key[0] == '/' ? key.substr(1) : key);
}

// The files of the game directory (the start directory) and of its
// archives; a loose file hides an archive member of the same name, as it
// does for the engine.
static std::set<std::string> CheckListGame()
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(".", fs::directory_options::skip_permission_denied, error), end;
         it != end; it.increment(error)) {
        std::string name = it->path().lexically_normal().generic_string();
        if (name.empty() || name[0] == '.') {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error))
            names.insert(name);
    }
    XZipForEach(CheckAddMember, &names);
    std::set<std::string> kept;
    for (const std::string &name : names)
        if (!CheckWrittenByEngine(name))
            kept.insert(name);
    return kept;
}

static bool CheckReadWhole(const std::string &name, std::string *text)
{
    XFile *file = nullptr;
    if (XFileOpen(&file, name.c_str(), XFILE_FLAG_READ) != XFILE_STATUS_OK)
        return false;
    bool ok = file->xfImage || XFileLoadImage(&file) == XFILE_STATUS_OK;
    if (ok)
        text->assign(file->xfImage, (size_t)file->xfSize);
    XFileClose(&file);
    return ok;
}

// A quoted constant at p (after blanks and one separator): its text, or
// false.
static bool CheckQuoted(const std::string &s, size_t *p, char separator, std::string *out)
{
    auto blanks = [&]() {
        while (*p < s.size() && isspace((unsigned char)s[*p]))
            ++*p;
    };
    blanks();
    if (separator) {
        if (*p >= s.size() || s[*p] != separator)
            return false;
        ++*p;
        blanks();
    }
    if (*p >= s.size() || s[*p] != '"')
        return false;
    size_t end = s.find('"', *p + 1);
    if (end == std::string::npos)
        return false;
    *out = s.substr(*p + 1, end - *p - 1);
    *p = end + 1;
    return true;
}

// Property files whose type only a script gives: ResLoadAs("Type", "name",
// "file") with constant texts in the game's scripts.
static std::map<std::string, std::pair<std::string, std::string>> CheckScriptLoads(
    const std::set<std::string> &names)
{
    std::map<std::string, std::pair<std::string, std::string>> loads;
    for (const std::string &name : names) {
        std::string text;
        if (!StrEndsWithI(name.c_str(), ".qz") || !CheckReadWhole(name, &text))
            continue;
        for (size_t at = text.find("ResLoadAs"); at != std::string::npos; at = text.find("ResLoadAs", at + 1)) {
            size_t p = at + 9;
            std::string type, resName, file;
            if (CheckQuoted(text, &p, '(', &type) && CheckQuoted(text, &p, ',', &resName) &&
                CheckQuoted(text, &p, ',', &file))
                loads.emplace(file, std::make_pair(type, resName));
        }
    }
    return loads;
}

// Source text with its comments blanked out (strings kept).
static std::string CheckWithoutComments(const std::string &text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '"') {
            for (i++; i < out.size() && out[i] != '"'; i++)
                if (out[i] == '\\')
                    i++;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; i++)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; i++)
                if (out[i] != '\n')
                    out[i] = ' ';
            i--;
        }
    }
    return out;
}

// A constant argument: names of system constants and numbers joined by '|'.
static bool CheckConstant(const std::string &s, size_t *p, int *value)
{
    *value = 0;
    for (;;) {
        while (*p < s.size() && isspace((unsigned char)s[*p]))
            ++*p;
        size_t start = *p;
        while (*p < s.size() && (isalnum((unsigned char)s[*p]) || s[*p] == '_'))
            ++*p;
        if (start == *p)
            return false;
        std::string word = s.substr(start, *p - start);
        if (isdigit((unsigned char)word[0])) {
            *value |= (int)strtol(word.c_str(), nullptr, 0);
        } else {
            int i = CodeSysVarFind(word.c_str());
            if (i < 0)
                return false;
            *value |= CodeSysVarGet(i)->cData;
        }
        while (*p < s.size() && isspace((unsigned char)s[*p]))
            ++*p;
        if (*p >= s.size() || s[*p] != '|')
            return true;
        ++*p;
    }
}

// The resource types the start-up script declares: its ResTypeStart,
// ResTypeAddProp, ResTypeAddExt and ResTypeEnd calls with constant
// arguments, made in their order as the boot would make them, so content of
// those types can be read without running the script.
static void CheckDeclaredTypes()
{
    std::string text;
    if (!CheckReadWhole("autoexec.qz", &text))
        return;
    text = CheckWithoutComments(text);
    ResContentEnter("autoexec.qz", nullptr);
    sysBootPhase = 1;
    static const char *const calls[] = {"ResTypeStart", "ResTypeAddProp", "ResTypeAddExt", "ResTypeEnd"};
    for (size_t at = text.find("ResType"); at != std::string::npos; at = text.find("ResType", at + 1)) {
        if (at > 0 && (isalnum((unsigned char)text[at - 1]) || text[at - 1] == '_'))
            continue;
        int call = -1;
        for (int i = 0; i < 4; i++) {
            size_t n = strlen(calls[i]);
            if (text.compare(at, n, calls[i]) == 0 && !isalnum((unsigned char)text[at + n]) && text[at + n] != '_')
                call = i;
        }
        size_t p = at + (call >= 0 ? strlen(calls[call]) : 0);
        std::string a, b;
        int type, flags;
        switch (call) {
        case 0:
            if (CheckQuoted(text, &p, '(', &a) && CheckQuoted(text, &p, ',', &b))
                ResTypeStart(a.c_str(), b.c_str());
            break;
        case 1:
            if (CheckQuoted(text, &p, '(', &a) && p < text.size() && (p = text.find(',', p)) != std::string::npos &&
                CheckConstant(text, &++p, &type) && p < text.size() && text[p] == ',' &&
                CheckConstant(text, &++p, &flags))
                ResTypeAddProp(a.c_str(), type, (uint32_t)flags);
            break;
        case 2:
            if (CheckQuoted(text, &p, '(', &a))
                ResTypeAddExt(a.c_str());
            break;
        case 3:
            ResTypeEnd();
            break;
        }
    }
    sysBootPhase = 0;
    ResContentLeave();
}

static std::vector<CheckItem> CheckPlan(const std::set<std::string> &names)
{
    std::map<std::string, std::pair<std::string, std::string>> loads = CheckScriptLoads(names);
    std::vector<CheckItem> items;
    for (const std::string &name : names) {
        if (StrEndsWithI(name.c_str(), ".p")) {
            std::string stem = name.substr(0, name.size() - 2);
            auto load = loads.find(name);
            if (names.count(stem) && ResTypeByFileName(stem.c_str()) >= 0)
                continue;   // read with the file it belongs to
            if (ResTypeByFileName(stem.c_str()) >= 0)
                items.push_back({name, CHECK_LOAD, "", stem});
            else if (load != loads.end())
                items.push_back({name, CHECK_LOAD_AS, load->second.first, load->second.second});
            else
                items.push_back({name, CHECK_FORM, "", ""});
        } else if (ResTypeByFileName(name.c_str()) >= 0) {
            items.push_back({name, CHECK_LOAD, "", name});
        }
    }
    return items;
}

// ---- one file ----

static void CheckRead(const CheckItem &item)
{
    switch (item.kind) {
    case CHECK_LOAD:
        ResAlloc(item.resName.c_str(), 0);
        break;
    case CHECK_LOAD_AS:
        if (!ResPropLoadFile(item.type.c_str(), item.resName.c_str(), item.file.c_str()))
            CheckPrint(item.file + ": a script loads it as \"" + item.type + "\", a type the engine does not have\n");
        break;
    case CHECK_FORM: {
        XFile *file = nullptr;
        int status = XFileOpen(&file, item.file.c_str(), XFILE_FLAG_READ);
        if (status != XFILE_STATUS_OK) {
            CheckPrint(item.file + ": " + XFileStatusText(status) + "\n");
            break;
        }
        if (!file->xfImage)
            XFileLoadImage(&file);
        ResPropSkim(file);
        XFileClose(&file);
        break;
    }
    }
}

// Prints each problem of a child's output (a line and the indented lines
// under it) unless an earlier file's check printed it already: a script or
// picture that several files name is read with each of them.
static void CheckRelay(const std::string &output)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = start;
        do {
            end = output.find('\n', end);
            end = end == std::string::npos ? output.size() : end + 1;
        } while (end < output.size() && output[end] == ' ');
        std::string problem = output.substr(start, end - start);
        if (checkPrinted.insert(problem).second)
            fputs(problem.c_str(), stdout);
        start = end;
    }
}

// Checks one file in a child process; returns 1 when it had problems.
static int CheckOne(const CheckItem &item)
{
    fflush(stdout);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        perror("vorlo: pipe");
        return 1;
    }
    pid_t child = fork();
    if (child < 0) {
        perror("vorlo: fork");
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return 1;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        checkFile = item.file;
        checkProblems = 0;
        CheckRead(item);
        fflush(stdout);
        _exit(checkProblems ? 1 : 0);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) != 0;) {
        if (n > 0)
            output.append(buffer, (size_t)n);
        else if (errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    CheckRelay(output);
    if (WIFEXITED(status))
        return WEXITSTATUS(status) != 0;
    CheckRelay(item.file + ": reading it ended the engine (signal " + std::to_string(WTERMSIG(status)) + ")\n");
    return 1;
}

// ---- the run ----

// The game directory of a path (the directory itself, or for a file the
// nearest directory above it holding "autoexec.qz", else its own), and the
// file's name inside it ("" for a directory).
static bool CheckLocate(const char *path, std::string *gameDir, std::string *file, std::string *why)
{
    std::error_code error;
    fs::path full = fs::canonical(path, error);
    if (error) {
        *why = error.message();
        return false;
    }
    if (fs::is_directory(full, error)) {
        *gameDir = full.string();
        file->clear();
        return true;
    }
    fs::path dir = full.parent_path();
    for (fs::path up = dir;; up = up.parent_path()) {
        if (fs::exists(up / "autoexec.qz", error)) {
            dir = up;
            break;
        }
        if (up == up.root_path() || up.empty())
            break;
    }
    *gameDir = dir.string();
    *file = full.lexically_relative(dir).generic_string();
    return true;
}

int CheckRun(const char *path)
{
    std::string gameDir, single, why;
    if (!CheckLocate(path, &gameDir, &single, &why) || chdir(gameDir.c_str()) != 0) {
        fprintf(stderr, "vorlo: cannot check \"%s\": %s\n", path, why.empty() ? strerror(errno) : why.c_str());
        return 2;
    }
    checkPlace = single.empty() ? std::string(path) : single;

    SysPlatOptions &o = sysPlatOptions;
    o.headless = 1;
    o.check = path;
    LogSetCapture(CheckCapture);
    ImageCacheUse(0);
    EventDeliveryEnable(0);
    scriptCompileErrorProc = CheckCompileError;
    csvShortRowProc = CheckShortRow;
    SystemSetExitTrap(CheckExitTrap);
    MainRegisterBuiltins();
    if (!SysPlatInit()) {
        fprintf(stderr, "vorlo: cannot check \"%s\": the headless platform did not start\n", path);
        return 2;
    }
    SystemInit();

    std::set<std::string> names = CheckListGame();
    if (names.count("autoexec.qz"))
        CheckDeclaredTypes();
    if (single.empty() && !names.count("autoexec.qz"))
        CheckPrint("autoexec.qz: missing; the engine starts a game by this script\n");
    std::vector<CheckItem> items = CheckPlan(names);
    if (!single.empty()) {
        // One file: its own item, or that of the file a companion ".p" belongs to.
        std::string stem = StrEndsWithI(single.c_str(), ".p") ? single.substr(0, single.size() - 2) : single;
        std::vector<CheckItem> only;
        for (const CheckItem &item : items)
            if (item.file == single || item.file == stem)
                only.push_back(item);
        if (only.empty()) {
            fprintf(stderr, "vorlo: cannot check \"%s\": the engine reads no such kind of file by its name\n", path);
            _exit(2);
        }
        items = only;
    }
    int failed = checkProblems ? 1 : 0;
    for (const CheckItem &item : items)
        failed += CheckOne(item);
    fflush(stdout);
    fprintf(stderr, "vorlo: %d file%s checked, %d with problems\n", (int)items.size(),
            items.size() == 1 ? "" : "s", failed);
    _exit(failed ? 1 : 0);
}
