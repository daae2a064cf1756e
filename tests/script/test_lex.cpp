// The lexer on its own: token codes and texts in operator-table order, the
// character and string constants, the length limit, its errors with the
// position they leave, the push-back rules, and CodePrint's colour stripping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/lex.h"
#include "script_fixture.h"

namespace {

using LexTest = ScriptTest;

// "code:text" of every token up to the end, or "error N: message" at the first error.
std::string Tokens(const char *source)
{
    CompileLexBegin(source, 1);
    std::string out;
    for (;;) {
        char text[TOKEN_TEXT_SIZE];
        int code = 0;
        // A nonzero return is the error number, and `text` then holds the message.
        int error = CompileGetToken(text, &code, TOKEN_TEXT_SIZE);
        if (error)
            return out + "error " + std::to_string(error) + ": " + text;
        // The token kind sits above the low 8 bits, as the EOF check shows: operators share kind 2
        // and differ in the low byte (0x220 is ">>="), identifiers are 0xF00.
        if (code == TOKEN_EOF << 8)
            return out + "eof";
        char item[TOKEN_TEXT_SIZE + 16];
        // Codes are printed as three hex digits, followed by the token's text.
        snprintf(item, sizeof(item), "%03X:%s ", code, text);
        out += item;
    }
}

TEST_F(LexTest, TokenTable)
{
    // The cases show greedy longest matches ("!=!==" gives != != =); a character constant becomes
    // a numeric constant with its decimal text ('A' gives 065); an unknown escape such as \q keeps
    // just the letter; comments are tokens of kind 3 without their delimiters; and \r ends a line
    // comment.
    struct {
        const char *source;
        const char *tokens;
    } cases[] = {
        {"a>>=b", "F00:a 220:>>= F00:b eof"},
        {"a>>b", "F00:a 236:>> F00:b eof"},
        {"a<<=b<=c<<d<e", "F00:a 221:<<= F00:b 234:<= F00:c 237:<< F00:d 235:< F00:e eof"},
        {"x^=y\\z", "F00:x 223:^= F00:y 22E:\\ F00:z eof"},
        {"!=!==", "231:!= 231:!= 22A:= eof"},
        {"! ==", "244:! 230:== eof"},
        {"++--+-`", "23F:++ 23E:-- 239:+ 238:- 242:` eof"},
        {"&&&|||", "22C:&& 22F:& 22B:|| 22D:| eof"},
        {"{}()[];,", "800:{ 900:} A00:( B00:) 600:[ 700:] D00:; 400:, eof"},
        {"'A' ''' ' '", "E00:065 E00:039 E00:032 eof"},
        {"12ab _x9 Int", "E00:12 F00:ab F00:_x9 F00:Int eof"},
        {"\"ab\\\"c\\q\" \"\"", "C00:ab\"cq C00: eof"},
        {"\"\\n\\t\\\\\"", "C00:\n\t\\ eof"},
        {"// to the end\rx", "300: to the end F00:x eof"},
        {"/* a\nb */y", "300: a\nb  F00:y eof"},
        {" \t\n\r ", "eof"},
        {"a^b", "F00:a error 2: I don't recognize this character: ^"},
        {"'ab'", "error 2: I don't recognize this character: '"},
        {"x /* open", "F00:x error 1: '/*' comment missing matching '*/' before EOF"},
        {"\"open", "error 1: Unexpected EOF! You are missing a final \" to your quote!"},
        {"\"ends in \\", "error 1: Unexpected EOF! You are missing a final \" to your quote!"},
        {"\xE9", "error 2: I don't recognize this character: \xE9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

TEST_F(LexTest, StringHoldsTheEscapedQuote)
{
    // a, b, backslash, quote, c decodes to four bytes.
    EXPECT_EQ(Tokens("\"ab\\\"c\""), "C00:ab\"c eof");
}

TEST_F(LexTest, TokensHoldAtMost999Bytes)
{
    // A token of 999 bytes lexes whole, while 1000 bytes gives error 3 for identifiers, strings,
    // line comments and numbers alike.
    std::string ok(999, 'a');
    std::string over(1000, 'a');
    EXPECT_EQ(Tokens(ok.c_str()), "F00:" + ok + " eof");
    EXPECT_EQ(Tokens(over.c_str()).substr(0, 7), "error 3");
    EXPECT_EQ(Tokens(("\"" + over + "\"").c_str()).substr(0, 7), "error 3");
    EXPECT_EQ(Tokens(("//" + over).c_str()).substr(0, 7), "error 3");
    EXPECT_EQ(Tokens(std::string(1000, '7').c_str()).substr(0, 7), "error 3");
}

TEST_F(LexTest, ErrorPositionIsShownInTheDisplay)
{
    // After an unrecognised character the position is just behind it.
    CompileLexBegin("ab\ncd $ ef\ngh\nij", 1);
    char text[TOKEN_TEXT_SIZE];
    int code;
    // The loop stops at the first error, the unrecognised '$', leaving the lexer's position just
    // behind it.
    while (CompileGetToken(text, &code, TOKEN_TEXT_SIZE) == 0) {
    }
    // Output is cleared first, so only CompileError's display is compared.
    Snoop();
    CompileError("message\n");
    // The display gives the line number, the line before, the current line up to the position with
    // a marker, the rest of that line, one following line ("ij" is not shown), then the message.
    EXPECT_EQ(Snoop(), "Error at line 2:\nab\ncd $ <<*ERROR*\n ef\ngh\nmessage\n");
}

TEST_F(LexTest, PushBackOnlyOnce)
{
    CompileLexBegin("a b", 1);
    char text[TOKEN_TEXT_SIZE];
    int code;
    ASSERT_EQ(CompileGetToken(text, &code, TOKEN_TEXT_SIZE), 0);
    // One token can be pushed back: the first unget returns 0, and a second one returns 2 with an
    // internal error.
    EXPECT_EQ(CompileUngetToken(), 0);
    EXPECT_TRUE(CompileTokenPending());
    Snoop();
    EXPECT_EQ(CompileUngetToken(), 2);
    EXPECT_NE(Snoop().find("internal error (compile): cLastSrc is NULL. This should not happen.\n"
                           "Record this message and your program, and notify your Sys Admin.\n"),
              std::string::npos);
    // Regetting takes the pending token back, and a second reget with none pending fails with rc
    // 2.
    EXPECT_EQ(CompileRegetToken(), 0);
    EXPECT_FALSE(CompileTokenPending());
    EXPECT_EQ(CompileRegetToken(), 2);
    EXPECT_NE(Snoop().find("internal error (compile): cNextSrc is NULL."), std::string::npos);
    // The re-got token counts as read: the next one is b.
    ASSERT_EQ(CompileGetToken(text, &code, TOKEN_TEXT_SIZE), 0);
    EXPECT_STREQ(text, "b");
}

TEST_F(LexTest, CodePrintStripsColourCodes)
{
    // "^^" prints a literal caret, "^&" drops itself and the two characters after it, other "^x"
    // pairs are dropped, and a trailing lone caret vanishes.
    CodePrint(1, "^wplain ^^caret ^&xyhidden^A done\n");
    CodePrint(1, "two\nlines\nand a rest");
    CodePrint(1, " ends in a caret^");
    // A first argument of 0 prints nothing.
    CodePrint(0, "not printed\n");
    EXPECT_EQ(Snoop(), "plain ^caret hidden done\ntwo\nlines\nand a rest ends in a caret");
}

TEST_F(LexTest, KeywordsAreCaseSensitive)
{
    // Keyword lookup is case-sensitive, and an unknown word gives -1.
    EXPECT_EQ(CompileKeywordFind("int"), KEYWORD_INT);
    EXPECT_EQ(CompileKeywordFind("property"), KEYWORD_PROPERTY);
    EXPECT_EQ(CompileKeywordFind("Int"), -1);
    EXPECT_STREQ(CompileKeywordName(KEYWORD_CONTINUE), "continue");
}

}  // namespace
