// The function registry: the indexes compiled code depends on, lookup by name
// ignoring case, the type names of the console's function list, and a real
// handler behind every name.
#include <gtest/gtest.h>

#include <string>

#include "script/lib_core.h"
#include "script/registry.h"

namespace {

TEST(FunctionRegistryTest, IndexesAndLookup)
{
    EXPECT_EQ(FunctionFind("Random"), 13);
    EXPECT_EQ(FunctionFind("RANDOM"), 13);
    EXPECT_EQ(FunctionFind("version"), 0);
    EXPECT_EQ(FunctionFind("GuiTileMapGetCol"), FUNCTION_COUNT - 1);
    EXPECT_EQ(FunctionFind("NoSuchFunction"), -1);
    EXPECT_EQ(FunctionRegistry[FUNCTION_COUNT].fdName, nullptr);
    for (int i = 0; i < FUNCTION_COUNT; i++)
        ASSERT_EQ(FunctionFind(FunctionRegistry[i].fdName), i) << FunctionRegistry[i].fdName;
    EXPECT_EQ(FunctionGet(FUNCTION_COUNT), nullptr);
}

// No registered function is left on the placeholder that only logs
// "not available yet".
TEST(FunctionRegistryTest, EveryFunctionHasItsOwnHandler)
{
    std::string placeholders;
    for (int i = 0; i < FUNCTION_COUNT; i++) {
        FunctionHandler handler = FunctionRegistry[i].fdHandler;
        if (!handler || handler == FnNotAvailable)
            placeholders += std::string(" ") + FunctionRegistry[i].fdName;
    }
    EXPECT_EQ(placeholders, "");
}

TEST(FunctionRegistryTest, ParametersEndAtTheFirstZero)
{
    const FunctionDef *fn = FunctionGet(FunctionFind("DrawTextRectStr"));
    ASSERT_EQ(FunctionParamCount(fn), 7);
    EXPECT_EQ(fn->fdParamTypes[0], FN_TYPE_RESID);
    EXPECT_EQ(fn->fdParamTypes[6], FN_TYPE_ETC);
    EXPECT_STREQ(fn->fdParamNames[5], "formatStr");
    EXPECT_EQ(fn->fdReturnType, FN_TYPE_NONE);
    EXPECT_EQ(FunctionParamCount(FunctionGet(FunctionFind("TimeGetNow"))), 0);
}

TEST(FunctionRegistryTest, TypeNames)
{
    EXPECT_STREQ(FunctionTypeName(0), "NULL");
    EXPECT_STREQ(FunctionTypeName(4), "RESID");
    EXPECT_STREQ(FunctionTypeName(5), "UNDEF5");
    EXPECT_STREQ(FunctionTypeName(30), "UNDEF30");
    EXPECT_STREQ(FunctionTypeName(31), "ETC");
}

}  // namespace
