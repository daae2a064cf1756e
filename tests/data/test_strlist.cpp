// String lists: the storage's room, deletion keeping both indexes pointing
// at their entries, and the "List" property written back.
#include "../res/res_fixture.h"
#include "data/strlist.h"

namespace {

class StrListTest : public ResTest {
protected:
    void SetUp() override
    {
        ResTest::SetUp();
        StrListTypeID();
    }

    void TearDown() override
    {
        StrListUnInit();
        ResTest::TearDown();
    }

    // A list read from a property block, completed as a load completes it.
    static StrList *List(const std::string &block)
    {
        Put("list.p", block);
        Res *r = ResCreateWithPropFileByTypeID(StrListTypeID(), 0, nullptr, "list.p");
        ResCallLoaded(r, 0);
        return StrListOf(r);
    }

    static std::vector<std::string> Entries(StrList *list)
    {
        std::vector<std::string> texts;
        StrListIter it;
        for (int more = StrListFirst(list, &it); more; more = StrListNext(list, &it))
            texts.push_back(it.sliText);
        return texts;
    }
};

// Each entry costs its length + 5 bytes and one byte must stay free: 273
// entries of 10 characters fill 4095 of the default 4096 bytes.
TEST_F(StrListTest, DefaultStorageHoldsEntriesUntilFull)
{
    StrList *list = List("{ }");
    int added = 0;
    while (StrListAppend(list, "0123456789"))
        added++;
    EXPECT_EQ(added, 273);
    EXPECT_EQ(StrListRoom(list), 1);
    EXPECT_NE(LogFile("warning.log").find("StrListAppend: StrList '(null)' is out of space!"), std::string::npos);
}

// Deleting moves the entries behind back; the positions and the sorted
// index follow them, so lookups, duplicate checks and tags stay right.
TEST_F(StrListTest, DeleteKeepsBothIndexesOnTheirEntries)
{
    StrList *list = List("{ Indexed = 1; Duplicate = 0; List = { \"delta\", \"Alpha\", \"charlie\", \"bravo\" }; }");
    StrListTagSet(list, StrListAt(list, 3), 7);
    EXPECT_EQ(StrListDelete(list, "ALPHA"), 3);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"delta", "charlie", "bravo"}));
    EXPECT_STREQ(StrListAt(list, 1), "charlie");
    EXPECT_EQ(StrListTagGet(list, StrListAt(list, 2)), 7);
    EXPECT_EQ(StrListAppend(list, "BRAVO"), nullptr);
    EXPECT_EQ(StrListAppend(list, "Charlie"), nullptr);
    EXPECT_NE(StrListAppend(list, "alpha"), nullptr);
    EXPECT_EQ(StrListDelete(list, "nothing"), 4);
    // Deleting the last entry of a list that is not indexed.
    StrList *plain = List("{ List = { \"a\", \"b\" }; }");
    EXPECT_EQ(StrListDelete(plain, "b"), 1);
    EXPECT_EQ(Entries(plain), (std::vector<std::string>{"a"}));
    EXPECT_NE(StrListAppend(plain, "c"), nullptr);
    EXPECT_EQ(Entries(plain), (std::vector<std::string>{"a", "c"}));
}

TEST_F(StrListTest, ListIsWrittenQuotedOnePerLine)
{
    StrList *list = List("{ List = { \"one\", \"say \"\"hi\"\"\" }; }");
    EXPECT_NE(Saved(&list->slRes).find("  List = {\n    \"one\",\n    \"say \"\"hi\"\"\"\n  };\n"), std::string::npos);
    StrListClear(list);
    EXPECT_NE(Saved(&list->slRes).find("  List = {\n  };\n"), std::string::npos);
}

}  // namespace
