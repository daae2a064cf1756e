// Reading Qz case files and splitting the logs of their run by case.
#include "tests/engine/qz_cases.h"

#include <gtest/gtest.h>

#include <fstream>

// gtest finds this by argument-dependent lookup and prints a case by its name alone in test
// output.
void PrintTo(const QzCase &c, std::ostream *os)
{
    *os << c.name;
}

// Lines are read as a small state machine: "section" names the block the current line belongs to,
// and each "=== " header starts a new case.
QzCaseFile QzCasesRead(const std::string &path)
{
    QzCaseFile file;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            // A new case starts in the "source" section, so lines right after its header are the
            // label's source until a "--- " header.
            file.cases.push_back(QzCase{line.substr(4), "", {}, {}, "", 0});
            section = "source";
            continue;
        }
        if (line.rfind("--- ", 0) == 0) {
            section = line.substr(4);
            // "--- exit N" also becomes the current section, so lines after it go to
            // expected["exit N"]; an exit header before any case is dropped, and a non-numeric N
            // makes stoi throw.
            if (section.rfind("exit ", 0) == 0 && !file.cases.empty())
                file.cases.back().exit = std::stoi(section.substr(5));
            continue;
        }
        // Label lines are collected for the whole file, whichever case is current.
        if (section == "labels") {
            file.labels += line + "\n";
            continue;
        }
        if (section.rfind("file ", 0) == 0) {
            // A file section before any case belongs to every case's game.
            auto &files = file.cases.empty() ? file.files : file.cases.back().files;
            files[section.substr(5)] += line + "\n";
            continue;
        }
        // Lines before the first case in other sections are dropped, and '#' lines are comments
        // everywhere except in source, where they stay script text.
        if (file.cases.empty() || (line.rfind("#", 0) == 0 && section != "source"))
            continue;
        QzCase &c = file.cases.back();
        if (section == "source")
            c.source += line + "\n";
        else if (section == "console")
            c.console += line + "\n";
        else
            c.expected[section].push_back(line);
    }
    // Blank lines that separate cases are not expected output.
    for (QzCase &c : file.cases) {
        for (auto &[channel, lines] : c.expected) {
            // Trailing empty lines are trimmed before "<blank>" becomes empty, so a final
            // "<blank>" survives: ["a", "", ""] gives ["a"], ["a", "<blank>"] gives ["a", ""].
            while (!lines.empty() && lines.back().empty())
                lines.pop_back();
            for (std::string &line : lines)
                if (line == "<blank>")
                    line.clear();
        }
    }
    return file;
}

void QzCasesWriteFiles(const EngineGame &game, const QzCaseFile &file, const QzCase *c)
{
    // Shared files are written first, so a case's file of the same name overwrites them.
    for (const auto &[name, text] : file.files)
        game.Write(name, text);
    if (c)
        for (const auto &[name, text] : c->files)
            game.Write(name, text);
}

// The text before the first "<*>" must match exactly; the rest is then tried at every later
// position, the end included, so "<*>" may match nothing. For "a<*>c" against "abbc", "c" is tried
// on "bbc", "bc", then "c", which matches. Recursion handles further stars.
static bool QzLineMatches(const std::string &expected, const std::string &got)
{
    size_t star = expected.find("<*>");
    if (star == std::string::npos)
        return expected == got;
    if (got.compare(0, star, expected, 0, star) != 0)
        return false;
    std::string rest = expected.substr(star + 3);
    for (size_t at = star; at <= got.size(); at++)
        if (QzLineMatches(rest, got.substr(at)))
            return true;
    return false;
}

bool QzLinesMatch(const std::vector<std::string> &expected, const std::vector<std::string> &got)
{
    // Different counts fail at once, so one extra or missing line is a mismatch.
    if (expected.size() != got.size())
        return false;
    for (size_t i = 0; i < expected.size(); i++)
        if (!QzLineMatches(expected[i], got[i]))
            return false;
    return true;
}

std::string QzCasesScript(const QzCaseFile &file)
{
    std::string script = "{\n@BOOT\n{\n";
    for (const QzCase &c : file.cases) {
        // Each case gets a marker on all three channels, so QzCasesSplit can place each log's
        // lines, even for a channel the case leaves silent.
        for (const char *channel : {"LOG_BOOT", "LOG_ERROR", "LOG_DEBUG"})
            script += std::string("    Log(") + channel + ", \"=== " + c.name + "\\n\");\n";
        script += "    ResParseEvent(SELF, \"@c_" + c.name + "\");\n";
    }
    for (const char *channel : {"LOG_BOOT", "LOG_ERROR", "LOG_DEBUG"})
        script += std::string("    Log(") + channel + ", \"=== end\\n\");\n";
    // The end markers and the quit command follow the last case, then each case's label and the
    // shared labels close the script.
    script += "    Command(\"quit\");\n}\n";
    for (const QzCase &c : file.cases)
        script += "@c_" + c.name + "\n" + c.source;
    return script + file.labels + "}\n";
}

std::map<std::string, std::vector<std::string>> QzCasesSplit(const std::vector<std::string> &log)
{
    std::map<std::string, std::vector<std::string>> split;
    std::vector<std::string> *current = nullptr;
    for (const std::string &full : log) {
        // A five-character prefix is removed when its fourth and fifth characters are ": ", so
        // "bt!: === end" becomes "=== end".
        std::string line = full.size() >= 5 && full[3] == ':' && full[4] == ' ' ? full.substr(5) : full;
        if (line.rfind("=== ", 0) == 0) {
            // "=== end" stops collecting, leaving shutdown lines unattributed; split[] creates an
            // entry even when no lines follow, which the "did not run" check needs.
            current = line == "=== end" ? nullptr : &split[line.substr(4)];
            continue;
        }
        if (current)
            current->push_back(line);
    }
    return split;
}

std::string QzJoined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

void QzCasesExpectLines(const QzCaseFile &file, const EngineGame &game)
{
    std::map<std::string, std::map<std::string, std::vector<std::string>>> got = {
        {"boot", QzCasesSplit(game.Lines("boot.log"))},
        {"error", QzCasesSplit(game.Lines("error.log"))},
        {"debug", QzCasesSplit(game.Lines("debug.log"))}};
    for (const QzCase &c : file.cases) {
        // A case whose marker never reached boot.log is reported as not run.
        EXPECT_TRUE(got["boot"].count(c.name)) << c.name << " did not run";
        for (const char *channel : {"boot", "error", "debug"}) {
            // A channel the case does not list is expected to be empty.
            auto expected = c.expected.count(channel) ? c.expected.at(channel) : std::vector<std::string>{};
            std::vector<std::string> lines = got[channel][c.name];
            EXPECT_TRUE(QzLinesMatch(expected, lines)) << channel << " of " << c.name << ":\n--- expected\n"
                                                        << QzJoined(expected) << "--- got\n"
                                                        << QzJoined(lines);
        }
    }
}
