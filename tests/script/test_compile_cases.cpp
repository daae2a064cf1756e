// The compiler against a table of cases in compile_cases.txt: each source
// either lists as given (the compile messages, then the disassembly) or fails
// with the given result and message. Cases read:
//
//   === name [savecomment] [debugcomp]
//   source lines
//   --- listing          everything printed by compiling and disassembling
//   --- error N          result N; what was printed ends with these lines
//   --- log N            result N; everything printed by compiling
//   --- dump             everything printed by compiling and the hex dump
//   expected lines
//
// Lines starting with '#' between cases are remarks. String constants are
// shared-string handles whose values depend on the run, so the reference
// column of a pushpt line is written as <ref>.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/bytecode.h"
#include "script_fixture.h"

namespace {

struct CompileCase {
    std::string name;
    std::string source;
    std::string kind;      // listing, error, log
    int result = 0;
    std::string expected;
    bool saveComment = false;
    bool debugComp = false;
};

void PrintTo(const CompileCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<CompileCase> CompileCasesLoad()
{
    std::ifstream in(VORLO_SOURCE_DIR "/tests/script/compile_cases.txt");
    std::vector<CompileCase> cases;
    std::string line;
    enum { OUTSIDE, SOURCE, EXPECTED } part = OUTSIDE;
    std::vector<std::string> lines;
    auto flush = [&]() {
        if (cases.empty() || part != EXPECTED)
            return;
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        for (const std::string &l : lines)
            cases.back().expected += l + "\n";
        lines.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            flush();
            CompileCase c;
            std::string header = line.substr(4);
            size_t blank = header.find(' ');
            c.name = header.substr(0, blank);
            c.saveComment = header.find(" savecomment") != std::string::npos;
            c.debugComp = header.find(" debugcomp") != std::string::npos;
            cases.push_back(c);
            part = SOURCE;
            lines.clear();
        } else if (part == SOURCE && line.rfind("--- ", 0) == 0) {
            CompileCase &c = cases.back();
            for (size_t i = 0; i < lines.size(); i++)
                c.source += (i ? "\n" : "") + lines[i];
            lines.clear();
            std::string what = line.substr(4);
            c.kind = what.substr(0, what.find(' '));
            if (what.find(' ') != std::string::npos)
                c.result = std::stoi(what.substr(what.find(' ') + 1));
            part = EXPECTED;
        } else if (part == EXPECTED && line.rfind("#", 0) == 0) {
            flush();
            part = OUTSIDE;
        } else if (part == OUTSIDE) {
            continue;
        } else {
            lines.push_back(line);
        }
    }
    flush();
    return cases;
}

std::string MaskReferences(const std::string &text)
{
    static const std::regex ref(":  0B +\\S+ +pushpt");
    return std::regex_replace(text, ref, ":  0B<ref>     pushpt");
}

class CompileCaseTest : public ScriptTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(CompileCaseTest, Run)
{
    const CompileCase &c = GetParam();
    CodeCompileSetSaveComment(c.saveComment);
    CodeCompileSetDebugComp(c.debugComp);
    int rc = -1;
    SStr *program = Compile(c.source, &rc);
    ASSERT_EQ(rc, c.result) << Snoop();
    ASSERT_EQ(program == nullptr, rc != 0);
    if (c.kind == "listing") {
        EXPECT_EQ(Disassemble(program, 1), 0);
    } else if (c.kind == "dump") {
        CodeDump(program, 1);
    }
    std::string printed = MaskReferences(Snoop());
    if (c.kind == "error") {
        ASSERT_GE(printed.size(), c.expected.size()) << printed;
        EXPECT_EQ(printed.substr(printed.size() - c.expected.size()), c.expected) << printed;
    } else {
        EXPECT_EQ(printed, c.expected);
    }
    if (program)
        SStrFree(program);
}

std::string CaseName(const ::testing::TestParamInfo<CompileCase> &info)
{
    std::string name;
    for (char ch : info.param.name)
        name += isalnum((unsigned char)ch) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(CompileCases, CompileCaseTest, ::testing::ValuesIn(CompileCasesLoad()), CaseName);

TEST(CompileCaseFile, Opens)
{
    EXPECT_TRUE(std::ifstream(VORLO_SOURCE_DIR "/tests/script/compile_cases.txt").good());
}

}  // namespace
