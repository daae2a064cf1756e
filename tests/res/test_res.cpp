// The resource manager: names and identifiers, alias files, marks and
// releases with their event and free passes, the identifier counter, pools,
// resource strings (and where those of older resources live), iterators, and
// the poison on pool memory given back.
#include <zlib.h>

#include <climits>

#include "core/poison.h"
#include "res_fixture.h"
#include "tests/engine/engine_run.h"

using namespace restest;

namespace {

int CountOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST_F(ResTest, NamesAreNormalisedCaseSensitiveAndLoadedOnce)
{
    Res *a = ResAlloc("gfx\\one.th", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->rName, "gfx/one.th");
    EXPECT_EQ(a->rNameHash, (uint32_t)crc32(0L, (const Bytef *)"gfx/one.th", 10));
    EXPECT_EQ(a->rTypeID, ThingType());
    EXPECT_EQ(a->rScriptID, -1);
    EXPECT_EQ(ResByID(a->rID), a);
    EXPECT_EQ(ResAlloc("gfx/one.th", 0), a);
    EXPECT_EQ(ResAlloc("gfx:one.th", 0), a);

    Res *other = ResAlloc("GFX/one.th", 0);
    EXPECT_NE(other, a);
    EXPECT_EQ(ResAlloc("gfx/two.th", RES_LOAD_FIND_ONLY), nullptr);
    EXPECT_EQ(ResByID(-1), nullptr);
    EXPECT_EQ(ResByID(12345), nullptr);

    EXPECT_EQ(SplitLines(LogFile("res_load.log")),
              (std::vector<std::string>{"rld: ResByName(\"gfx/one.th\");", "rld: ResByName(\"GFX/one.th\");"}));
    // No companion file: the load completes at once, and only once.
    EXPECT_EQ(journal, (std::vector<std::string>{"init:0", "loaded:0", "@LOADED:0", "init:1", "loaded:1",
                                                 "@LOADED:1"}));
    EXPECT_TRUE(a->rFlags & RES_LOADED);
}

TEST_F(ResTest, NameChecksumsOfEveryLength)
{
    // Lengths around the eight- and four-byte steps of the checksum, and
    // bytes with the high bit set.
    std::string name;
    for (int n = 1; n <= 21; n++) {
        name += (char)(n % 3 == 0 ? 0xE0 + n : 'a' + n);
        Res *r = ResCreateWithPropFileByTypeID(ThingType(), 0, name.c_str(), nullptr);
        EXPECT_EQ(r->rNameHash, (uint32_t)crc32(0L, (const Bytef *)name.data(), (uInt)name.size())) << n;
        EXPECT_EQ(ResAlloc(name.c_str(), RES_LOAD_FIND_ONLY), r) << n;
    }
}

TEST_F(ResTest, CompanionFileIsReadAfterTheInitProc)
{
    Put("level.th.p", "{ Value = 5; }");
    Thing *t = (Thing *)ResAlloc("level.th", 0);
    EXPECT_EQ(t->value, 5);
    EXPECT_EQ(t->hdr.rFlags & (RES_PROPS_READ | RES_LOADED | RES_CREATED), (uint32_t)(RES_PROPS_READ | RES_LOADED));
    EXPECT_EQ(journal, (std::vector<std::string>{"init:0", "loaded:0", "@LOADED:0"}));
}

TEST_F(ResTest, UnknownTypeIsQuietOrFatal)
{
    char *top = ResMemoryCurrent();
    EXPECT_EQ(ResAlloc("x.zz", RES_LOAD_QUIET), nullptr);
    EXPECT_EQ(ResAlloc("noextension", RES_LOAD_QUIET), nullptr);
    EXPECT_EQ(ResMemoryCurrent(), top);
    EXPECT_EQ(ResNextID(), 0);
    EXPECT_EXIT(ResAlloc("x.zz", 0), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResAlloc: Unable to load resource \"x.zz\"\n"), std::string::npos);
}

TEST_F(ResTest, AliasFileLoadsItsTargetAndIsRemembered)
{
    Put("menu.th.a", "real.th\r\n");
    Res *r = ResAlloc("menu.th", 0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->rName, "real.th");
    std::filesystem::remove("menu.th.a");
    EXPECT_EQ(ResAlloc("menu.th", 0), r);
    EXPECT_EQ(ResAlloc("menu.th", RES_LOAD_FIND_ONLY), nullptr);
}

TEST_F(ResTest, FollowingAnAliasKeepsQuietAndLoopsEnd)
{
    Put("bad.th.a", "missing.zz");
    EXPECT_EQ(ResAlloc("bad.th", RES_LOAD_QUIET), nullptr);

    Put("a.th.a", "b.th");
    Put("b.th.a", "a.th");
    EXPECT_EQ(ResAlloc("a.th", RES_LOAD_QUIET), nullptr);
    EXPECT_NE(ErrorLog().find("ResAlloc: Aliases from 'a.th' nest more than 16 deep - not found\n"),
              std::string::npos);
    EXPECT_EXIT(ResAlloc("a.th", 0), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResAlloc: Unable to load resource \"a.th\"\n"), std::string::npos);
}

TEST_F(ResTest, ReleaseSendsUnloadToAllThenFreesNewestFirst)
{
    Thing *keep = NewThing("keep");
    EXPECT_EQ(ResMark("Level"), 0);
    EXPECT_EQ(ResMark("level"), 0);   // the same mark, not a second one
    EXPECT_EQ(ResMarkCount(), 1);
    NewThing("a");
    NewThing();
    NewThing("c");
    journal.clear();

    ResRelease("LEVEL");
    EXPECT_EQ(journal, (std::vector<std::string>{"@unload:3", "@unload:2", "@unload:1", "free:3", "free:2",
                                                 "free:1"}));
    EXPECT_EQ(ResMarkCount(), 0);
    for (ResID id : {1, 2, 3})
        EXPECT_EQ(ResByID(id), nullptr) << id;
    EXPECT_EQ(ResAlloc("a", RES_LOAD_FIND_ONLY), nullptr);
    EXPECT_EQ(ResAlloc("keep", RES_LOAD_FIND_ONLY), &keep->hdr);
    EXPECT_EQ(ResNamedCount(), 1);
    // New identifiers start in the bucket of the first released one, above
    // every identifier still alive.
    EXPECT_EQ(NewThing()->hdr.rID, 1 + 16384);
    EXPECT_EQ(ResBucketFirst(1)->rID, 1 + 16384);
}

TEST_F(ResTest, ReleaseLabelsChooseTheirMark)
{
    ResMark("first");
    ResID a = NewThing()->hdr.rID;   // its record is given back by the release
    ResMark(nullptr);
    Thing *b = NewThing();
    EXPECT_EQ(ResMark(nullptr), 2);   // a null label matches nothing: another mark
    NewThing();
    EXPECT_EQ(ResMarkCount(), 3);

    ResRelease(nullptr);              // the top mark
    EXPECT_EQ(ResMarkCount(), 2);
    EXPECT_EQ(ResByID(b->hdr.rID), &b->hdr);
    ResRelease("nosuch");
    EXPECT_NE(LogFile("debug.log").find("dbg: ResRelease: No such label nosuch\n"), std::string::npos);
    ResRelease("");                   // the first mark
    EXPECT_EQ(ResMarkCount(), 0);
    EXPECT_EQ(ResByID(a), nullptr);
    ResRelease(nullptr);              // no marks: nothing happens

    ResMark("x");
    Thing *c = NewThing();
    EXPECT_EQ(ResMark(""), -1);       // forgets the marks, releases nothing
    EXPECT_EQ(ResMarkCount(), 0);
    ResRelease("x");
    EXPECT_EQ(ResByID(c->hdr.rID), &c->hdr);
}

// During a release an @unload handler allocates resources and tries to
// release again: the records waiting for their free procedures stay intact,
// what the handler made is released with them, and the nested release is
// refused.
int UnloadHandlerAllocates(Res *r, const char *label, uint32_t bit)
{
    Note(label, r);
    if (strcmp(label, "@unload") == 0 && JournalCount("@unload") == 1) {
        for (int i = 0; i < 3; i++)
            ResCreateWithPropFileByTypeID(ResBaseType(), 0, ("made" + std::to_string(i)).c_str(), nullptr);
        memset(ResDataAlloc(1024, 0), 0xAB, 1024);
        ResRelease(nullptr);
    }
    return 0;
}

TEST_F(ResTest, UnloadHandlersMayAllocateButNotRelease)
{
    ResMark("m");
    char *markTop = ResMemoryCurrent();
    for (int i = 0; i < 4; i++)
        NewThing(("t" + std::to_string(i)).c_str());
    journal.clear();
    resParseEventProc = UnloadHandlerAllocates;
    ResRelease("m");

    EXPECT_EQ(JournalCount("@unload"), 4);
    EXPECT_EQ(JournalCount("free:"), 4);
    EXPECT_EQ(JournalCount("free-overwritten"), 0);
    EXPECT_EQ(ResMemoryCurrent(), markTop);
    EXPECT_EQ(ResNamedCount(), 0);
    EXPECT_EQ(ResAlloc("made1", RES_LOAD_FIND_ONLY), nullptr);
    EXPECT_NE(ErrorLog().find("err: ResRelease: Release to '' refused - a release is already under way\n"),
              std::string::npos);
    // Releases work again afterwards.
    ResMark("again");
    ResID t = NewThing()->hdr.rID;
    ResRelease("again");
    EXPECT_EQ(ResByID(t), nullptr);
}

// An @unload handler that writes a string into a resource outside the release.
Thing *unloadWritesTo;

int UnloadWritesText(Res *r, const char *label, uint32_t bit)
{
    if (strcmp(label, "@unload") == 0)
        ResPropCopyStr(&unloadWritesTo->hdr, "Text", ("from the unload of " + std::string(ResNameOf(r))).c_str(),
                       0);
    return 0;
}

// A string given to a resource after a mark it lives below (by an @unload
// handler or not) survives the releases above the resource and the
// allocations after them; the release that frees the resource frees it too.
TEST_F(ResTest, OlderResourcesKeepTheirStringsThroughReleases)
{
    Thing *old = NewThing("old");
    ResMark("outer");
    Thing *mid = NewThing("mid");
    ResMark("inner");
    char *top = ResMemoryCurrent();
    ResPropCopyStr(&mid->hdr, "Text", "given after the inner mark", 0);
    EXPECT_EQ(ResMemoryCurrent(), top);
    NewThing("short");
    unloadWritesTo = old;
    resParseEventProc = UnloadWritesText;
    ResRelease("inner");
    resParseEventProc = RecordEvent;
    for (int i = 0; i < 16; i++)
        memset(ResDataAlloc(512, 0), 0xAB, 512);
    EXPECT_STREQ(old->text, "from the unload of short");
    EXPECT_STREQ(mid->text, "given after the inner mark");

    char *midText = mid->text;
    ResRelease("outer");
    EXPECT_EQ(PoisonedAt(midText), poisonEnabled);
    EXPECT_STREQ(old->text, "from the unload of short");

    // Marks forgotten: a later mark lies above everything, kept strings too.
    ResMark("a");
    Thing *x = NewThing("x");
    ResMark("b");
    ResPropCopyStr(&x->hdr, "Text", "x text", 0);
    ResMark("");
    ResMark("c");
    ResRelease("c");
    ASSERT_FALSE(PoisonedAt(x->text));
    EXPECT_STREQ(x->text, "x text");
}

// In sanitizer builds the bytes of a pool above its top are poisoned: never
// handed out, given back by a release, or by a quiet load that failed.
TEST_F(ResTest, PoolMemoryAboveTheTopIsPoisoned)
{
    if (!poisonEnabled)
        GTEST_SKIP() << "poisoning needs AddressSanitizer";
    char *top = ResMemoryCurrent();
    EXPECT_TRUE(PoisonedAt(top));
    ResMark("m");
    Thing *t = NewThing("gone");
    EXPECT_FALSE(PoisonedAt(t) || PoisonedAt((char *)(t + 1) - 1));
    ResRelease("m");
    EXPECT_TRUE(PoisonedAt(t) && PoisonedAt(top));
    EXPECT_EQ(ResAlloc("nothing.unknown", RES_LOAD_QUIET), nullptr);
    EXPECT_TRUE(PoisonedAt(top));
}

TEST_F(ResTest, IdentifierCounterNeverMovesBackwards)
{
    ResPoolSet(ResPoolAlloc("Big", 4 << 20));
    int base = ResBaseType();
    ResMark("many");
    for (int i = 0; i < 20000; i++)
        ResCreateWithPropFileByTypeID(base, 0, nullptr, nullptr);
    ResRelease("many");
    // 0 + 16384 would hand out identifiers 16384 .. 19999 a second time.
    EXPECT_EQ(ResNextID(), 20000);
}

TEST_F(ResTest, RunningOutOfIdentifiersIsFatal)
{
    EXPECT_EXIT(
        {
            LogChannelSwitch("debug", 0);
            resParseEventProc = nullptr;
            // Each release moves the counter on by a bucket span.
            for (;;) {
                ResMark("m");
                ResCreateWithPropFileByTypeID(ResBaseType(), 0, nullptr, nullptr);
                ResRelease("m");
            }
        },
        ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResCreateWithPropFileByTypeID: Out of resource identifiers\n"),
              std::string::npos);
}

TEST_F(ResTest, ReleaseWhileLockedIsFatal)
{
    ResMark("m");
    EXPECT_EXIT(
        {
            resReleaseLock++;
            ResRelease("m");
        },
        ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResRelease: Release's are currently prohibited 1 (ie we're animating the "
                              "actor list or something similar)\n"),
              std::string::npos);
}

TEST_F(ResTest, IteratorCellsIntoReleasedMemoryAreCleared)
{
    Thing *kept = NewThing();
    ResMark("m");
    Thing *gone = NewThing();
    void **a = ResIteratorAlloc();
    void **b = ResIteratorAlloc();
    EXPECT_EQ(*a, nullptr);
    *a = gone;
    *b = kept;
    // Many more cells: the first ones stay where they are.
    std::vector<void **> more;
    for (int i = 0; i < 500; i++)
        more.push_back(ResIteratorAlloc());
    ResRelease("m");
    EXPECT_EQ(*a, nullptr);
    EXPECT_EQ(*b, kept);
    for (void **cell : more)
        ResIteratorFree(cell);
    ResIteratorFree(a);
    ResIteratorFree(b);
}

TEST_F(ResTest, ResStrCapacities)
{
    char *one = ResStrAlloc(1);
    EXPECT_EQ(ResStrSize(one), 1);
    EXPECT_STREQ(one, "");
    EXPECT_EQ(ResStrSize(ResStrAlloc(65535)), 65535);
    EXPECT_EQ(ResStrSize(nullptr), 0);
    for (int capacity : {0, -1, 65536}) {
        EXPECT_EXIT(ResStrAlloc(capacity), ::testing::ExitedWithCode(314 & 0xFF), "") << capacity;
        EXPECT_EQ(CountOf(ErrorLog(), "err: ResStrAlloc: Can not have a ResStr with a negative size\n"), 1);
        std::filesystem::remove("error.log");
    }
}

TEST_F(ResTest, PoolsAlignmentAndStatistics)
{
    int editor = ResPoolAlloc("Editor", 4096);
    EXPECT_EQ(editor, 1);
    EXPECT_EQ(ResPoolAlloc("EDITOR", 8192), 1);
    EXPECT_NE(LogFile("warning.log").find("wrn: ResPoolAlloc: pool 'EDITOR' already exists with size 4096 which does "
                                          "not match newly requested size 8192.\n"),
              std::string::npos);
    EXPECT_NE(LogFile("debug.log").find("dbg: ResPoolAlloc: Creating pool 'Editor'(1) with size 4096.\n"),
              std::string::npos);

    EXPECT_EQ(ResPoolSet(editor), 0);
    EXPECT_STREQ(ResPoolCurrent()->rpName, "Editor");
    ResStats before = ResGetStats();
    ResDataAlloc(1, 0);
    char *p = (char *)ResDataAlloc(5, 8);
    EXPECT_EQ((uintptr_t)p % 8, 0u);
    EXPECT_EQ(ResPoolUsed(), 16);
    ResStats after = ResGetStats();
    EXPECT_EQ(after.totalAllocs - before.totalAllocs, 3);   // the padding counts
    EXPECT_EQ(after.biggestSingle, 8);
    ResMemoryCurrent();
    EXPECT_NE(ErrorLog().find("err: ResMemoryCurrent: Script language is using pool other than 0\n"),
              std::string::npos);

    EXPECT_EQ(ResPoolSet(0), editor);
    ResPoolFree(editor);
    EXPECT_EXIT(ResPoolSet(editor), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResPoolSet: ERROR Attempt to set the current pool to NULL!\n"),
              std::string::npos);
}

TEST_F(ResTest, FileImagesForResourcesComeFromThePool)
{
    Put("data.bin", "0123456789");
    char *top = ResMemoryCurrent();
    XFile *file = nullptr;
    ASSERT_EQ(XFileOpen(&file, "data.bin", XFILE_FLAG_READ | XFILE_FLAG_RES_IMAGE), XFILE_STATUS_OK);
    EXPECT_EQ(file->xfImage, top);
    XFileClose(&file);
    EXPECT_EQ(ResMemoryCurrent(), top + 10);   // it belongs to the pool now
    EXPECT_EQ(std::string(top, 10), "0123456789");
}

TEST_F(ResTest, ExhaustedPoolIsFatalAndRecordsTheNeed)
{
    Put("vorlo.ini", "resLargestTotalAllocWIN32 = 1\n");
    ResDataAlloc(100, 0);
    EXPECT_EXIT(ResDataAlloc(1 << 20, 0), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResDataAlloc: Resource data pool 'Main'(0) exhausted!\n"), std::string::npos);
    EXPECT_NE(LogFile("vorlo.ini").find("resLargestTotalAllocWIN32 = " + std::to_string((1 << 20) + 100)),
              std::string::npos);
    EXPECT_EXIT(ResDataAlloc(0, 0), ::testing::ExitedWithCode(314 & 0xFF), "");
    EXPECT_NE(ErrorLog().find("err: ResDataAlloc: Called with size <= 0\n"), std::string::npos);
}

}  // namespace
