// Path: the '/'-based join and split rules, and that a result cut to fit its
// buffer is reported rather than passed off as the path asked for.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/path.h"

namespace {

TEST(PathAppend, JoinsWithOneSeparator)
{
    struct Case {
        const char *path;
        int length;
        const char *component;
        const char *expect;
        bool ok;
    } cases[] = {
        {"game/", 128, "/data", "game/data", true},   // one separator, not two
        {"game", 128, "data", "game/data", true},
        {"game", 128, "\\data", "game/data", true},
        {"game", 128, "//data", "game//data", true},  // only one leading separator goes
        {"game", 128, "", "game", true},
        {"", 128, "data", "/data", true},
        {"game", 10, "data", "game/data", true},       // exactly length - 1 characters
        {"game", 9, "data", "game/dat", false},        // cut, and said so
        {"game", 5, "data", "game", false},
        {"game/", 6, "/data", "game/", false},
    };
    // length is the whole buffer including the terminator: "game/data" has 9 characters and fits
    // in 10, while 9 cuts it to "game/dat" and returns false.
    for (const Case &c : cases) {
        char buffer[128];
        strcpy(buffer, c.path);
        EXPECT_EQ(PathAppend(buffer, c.length, c.component), c.ok) << c.path << " + " << c.component;
        EXPECT_STREQ(buffer, c.expect) << c.path << " + " << c.component;
    }
}

TEST(PathJoin, NormalisesTheDirectoryAndReportsCuts)
{
    char buffer[32];
    // Backslashes become '/', and so does the colon after "demo", but the drive colon in "c:"
    // stays.
    EXPECT_TRUE(PathJoin(buffer, sizeof(buffer), "c:\\games\\demo:sub", "pics\\a.pcx"));
    EXPECT_STREQ(buffer, "c:/games/demo/sub/pics/a.pcx");
    char small[12];
    // "games/demo/a.pcx" needs 17 bytes; 12 hold 11 characters, so it is cut to "games/demo/" and
    // false comes back.
    EXPECT_FALSE(PathJoin(small, sizeof(small), "games/demo", "a.pcx"));
    EXPECT_STREQ(small, "games/demo/");
    EXPECT_FALSE(PathJoin(small, sizeof(small), "a_very_long_directory", ""));
    EXPECT_STREQ(small, "a_very_long");
}

TEST(PathSeparators, NormalizeAndToNative)
{
    struct Case {
        const char *path, *normal, *native;
    } cases[] = {
        {"c:\\dir/file", "c:/dir/file", "c:/dir/file"},   // the drive colon stays
        {"a:b:c", "a:b/c", "a:b/c"},
        {":x", "/x", "/x"},
        {"plain", "plain", "plain"},
    };
    // A colon at index 1 stays as a drive mark, and any other colon becomes '/': "a:b:c" keeps the
    // first and changes the second.
    for (const Case &c : cases) {
        std::string normal = c.path, native = c.path;
        EXPECT_STREQ(PathNormalize(normal.data()), c.normal) << c.path;
        EXPECT_STREQ(PathToNative(native.data()), c.native) << c.path;
    }
    // A null path gives back null.
    EXPECT_EQ(PathNormalize(nullptr), nullptr);
}

TEST(PathSplit, DirBaseNameAndExtension)
{
    struct Case {
        const char *path, *dir, *base, *ext;
    } cases[] = {
        {"games/demo/pic.pcx", "games/demo", "pic", "pcx"},
        {"c:pic.tar.gz", "c", "pic.tar", "gz"},
        {"dir\\sub\\readme", "dir\\sub", "readme", ""},
        {"pic.pcx", "", "pic", "pcx"},
        {"/pic", "", "pic", ""},
        {"dir/", "dir", "", ""},
    };
    // The split falls at the last '/', '\' or ':'. dir keeps the separators as written, and the
    // extension starts after the last dot.
    for (const Case &c : cases) {
        char dir[64], base[64], ext[64];
        EXPECT_TRUE(PathGetDir(c.path, dir, sizeof(dir)));
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_TRUE(PathGetBaseName(c.path, base, sizeof(base)));
        EXPECT_STREQ(base, c.base) << c.path;
        EXPECT_EQ(PathGetExt(c.path, ext, sizeof(ext)), ext);
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char dir[5];
    // 5 bytes hold 4 characters, so "abcdef" is cut to "abcd" and false comes back.
    EXPECT_FALSE(PathGetDir("abcdef/x", dir, sizeof(dir)));
    EXPECT_STREQ(dir, "abcd");
}

TEST(PathSetExt, ReplacesOrAppends)
{
    struct Case {
        const char *path, *ext;
        int length;
        const char *expect;
        bool ok;
    } cases[] = {
        {"pics/a.pcx", "im1", 64, "pics/a.im1", true},
        {"pics/a", "im2", 64, "pics/a.im2", true},
        {"a.b.c", "x", 64, "a.b.x", true},
        {"a.pcx", "im1", 6, "a.im1", true},
        {"a.pcx", "im1", 5, "a.im", false},
    };
    for (const Case &c : cases) {
        char buffer[64];
        strcpy(buffer, c.path);
        // length is the buffer size: "a.im1" needs 6 bytes with its terminator, so 5 cuts it to
        // "a.im".
        EXPECT_EQ(PathSetExt(buffer, c.ext, c.length), c.ok) << c.path;
        EXPECT_STREQ(buffer, c.expect) << c.path;
    }
}

TEST(PathParent, DropsTheLastComponent)
{
    struct Case {
        const char *path, *expect;
    } cases[] = {
        {"a/b/c/", "a/b"}, {"a/b/c", "a/b"}, {"abc", ""}, {"abc/", ""}, {"/abc", ""}, {"", ""},
    };
    for (const Case &c : cases) {
        std::string path = c.path;
        // A trailing separator is ignored before the last component is dropped. With no separator
        // left, the result is empty.
        EXPECT_STREQ(PathParent(path.data()), c.expect) << c.path;
    }
}

}  // namespace
