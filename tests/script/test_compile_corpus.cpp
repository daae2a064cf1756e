// A corpus of labels using every statement form, operator group and kind of
// call compiles cleanly: no error, and no warning about data left on the
// compile stack.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "script_fixture.h"

namespace {

// The labels of corpus.qz: a line "@NAME", then the label's block.
std::vector<std::pair<std::string, std::string>> CorpusLabels()
{
    std::ifstream in(VORLO_SOURCE_DIR "/tests/script/corpus.qz");
    std::vector<std::pair<std::string, std::string>> labels;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("@", 0) == 0)
            labels.emplace_back(line, "");
        else if (!labels.empty())
            labels.back().second += line + "\n";
    }
    return labels;
}

using CompileCorpusTest = ScriptTest;

TEST_F(CompileCorpusTest, EveryLabelCompilesCleanly)
{
    auto labels = CorpusLabels();
    ASSERT_FALSE(labels.empty());
    for (const auto &[label, source] : labels) {
        int rc = -1;
        SStr *program = Compile(source, &rc);
        std::string printed = Snoop();
        EXPECT_EQ(rc, 0) << label << "\n" << printed;
        EXPECT_EQ(printed.find("on stack lost"), std::string::npos) << label;
        if (program)
            SStrFree(program);
    }
}

}  // namespace
