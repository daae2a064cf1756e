// The floors of the source tree: the ground floor (core/) includes nothing
// from a folder above it, and nothing but the program itself includes the
// top floor (app/). Read from the sources, so a new include that breaks a
// floor fails here rather than tying the modules into one circle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;   // relative to the source root
    int line;
    std::string target; // as written between the quotes
};

std::vector<Include> IncludesBelow(const std::string &folder)
{
    std::vector<Include> found;
    const fs::path root = VORLO_SOURCE_DIR;
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const auto &entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int n = 1; std::getline(in, text); n++) {
            std::smatch m;
            if (std::regex_search(text, m, include))
                found.push_back({fs::relative(entry.path(), root).string(), n, m[1]});
        }
    }
    return found;
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

TEST(Layering, CoreIncludesOnlyCore)
{
    std::vector<Include> includes = IncludesBelow("core");
    ASSERT_FALSE(includes.empty());
    for (const Include &inc : includes) {
        std::string folder = FolderOf(inc.target);
        EXPECT_TRUE(folder == "core" || folder.empty())
            << inc.file << ":" << inc.line << " includes \"" << inc.target << "\"";
    }
}

TEST(Layering, OnlyTheProgramIncludesTheTopFloor)
{
    for (const char *folder : {"core", "fs", "res", "data", "script", "console", "gfx", "input",
                               "audio", "net", "print", "world", "gui", "platform"}) {
        if (!fs::exists(fs::path(VORLO_SOURCE_DIR) / folder))
            continue;
        for (const Include &inc : IncludesBelow(folder))
            EXPECT_NE(FolderOf(inc.target), "app")
                << inc.file << ":" << inc.line << " includes \"" << inc.target << "\"";
    }
}

}  // namespace
