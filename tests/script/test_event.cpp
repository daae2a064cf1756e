// Events and Script resources in-process: delivery by bit and label, the
// values an event passes, code owners, the script file reader (strings,
// character constants and comments around braces, over-long labels and
// blocks, missing files) and writer (saved scripts reload to the same
// programs and save to the same bytes), hand-made programs, runs ended by a
// termination request, and what freeing a script releases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.h"
#include "platform/sys_plat.h"
#include "res/respropfile.h"
#include "script/bytecode.h"
#include "tests/core/log_fixture.h"
#include "tests/script/script_modules.h"

namespace {

class EventTest : public LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        LogChannelSwitch("debug", 1);
        QzModulesStart(2);
    }

    void TearDown() override
    {
        QzModulesStop();
        LogChannelSwitch("debug", 0);
        LogDirTest::TearDown();
    }

    static void Put(const std::string &name, const std::string &text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    static Res *Load(const std::string &name, const std::string &text)
    {
        Put(name, text);
        return ResAlloc(name.c_str(), 0);
    }

    // A program of hand-made code: the header, the code section and the
    // needs section (a stack of 2, no locals).
    static SStr *Program(const std::string &code)
    {
        std::string bytes("<code>\0", 7);
        int end = 10 + (int)code.size();
        bytes += std::string{(char)CODE_SECTION_CODE, (char)end, 0} + code;
        bytes += std::string{(char)CODE_SECTION_INFO, (char)(end + 9), 0, 2, 0, 0, 0, 0, 0};
        return SStrCreate(bytes.data(), (int)bytes.size(), 1);
    }

    static std::string Label(Res *r, const char *label)
    {
        PROPERTY *p = EventFindLabel(EventCodeOwner(r), label);
        return p ? std::string(p->pValue->sText, (size_t)p->pValue->sLength) : "<none>";
    }
};

TEST_F(EventTest, BitsDecideWhatTheEngineDelivers)
{
    Res *r = Load("e.qz", "{\n@DRAW\n{ x = ; }\n@LOADED\n{ Log(LOG_BOOT, \"loaded\\n\"); }\n"
                          "@ANIMATE\n{ BLOCK_CMD = 5; }\n}\n");
    Script *s = EventCodeOwner(r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sEventFlags, EVENT_BIT_LOADED | EVENT_BIT_ANIMATE);
    EXPECT_NE(LogFile("error.log").find("err:   COMPILE ERROR 1: e.qz [@DRAW     ]\n"), std::string::npos);
    EXPECT_NE(LogFile("boot.log").find("bt!: loaded\n"), std::string::npos);

    // The label that failed to compile: its bit is clear, so nothing runs.
    EXPECT_EQ(ResParseEvent(r, "@DRAW", EVENT_BIT_DRAW, ""), 0);
    EXPECT_EQ(LogFile("error.log").find("Qz Error"), std::string::npos);
    // The run's BLOCK_CMD is the sender's veto.
    EXPECT_EQ(ResParseEvent(r, "@animate", EVENT_BIT_ANIMATE, ""), 5);
    // Without a bit the label is looked up and refused: its source is not a program.
    EXPECT_EQ(ResParseEvent(r, "@draw", 0, ""), 0);
    EXPECT_NE(LogFile("error.log").find("err: Qz Error in e.qz (@draw); code deactivated.\n"), std::string::npos);
    EXPECT_EQ(ResParseEvent(r, "@nosuchlabel", 0, ""), 0);
}

TEST_F(EventTest, EventValuesAreTheScriptsParameters)
{
    Res *r = Load("c.qz", "{\n@COLLISION\n{\n"
                          "    LogStr(LOG_BOOT, \"%s %d %s|\", ResName(ParamResID(0)), ParamInt(1), ParamStr(2));\n"
                          "    LogStr(LOG_BOOT, \"%s %s\\n\", ResName(SELF), ParamStr(-1));\n}\n}\n");
    ResParseEvent(r, "@COLLISION", EVENT_BIT_COLLISION, "rds", r->rID, 42, "hit");
    EXPECT_NE(LogFile("boot.log").find("bt!: c.qz 42 hit|c.qz \n"), std::string::npos);
    EXPECT_NE(LogFile("error.log").find("err: FnParamStr: c.qz@COLLISION - no parms #-1 is possible\n"),
              std::string::npos);

    ResParseEvent(r, "@COLLISION", EVENT_BIT_COLLISION, "dx", 7);
    std::string expected = "err: ResParseEvent: Unknown type x for " + std::to_string(r->rID) + ":c.qz, @COLLISION, dx\n";
    EXPECT_NE(LogFile("error.log").find(expected), std::string::npos);
}

TEST_F(EventTest, ResourcesServedByAScript)
{
    Res *script = Load("owner.qz", "{\n@SHOW\n{ LogStr(LOG_BOOT, \"shown %s\\n\", ResName(SELF)); }\n}\n");
    Res *holder = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "holder", nullptr);
    Res *loner = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "loner", nullptr);
    holder->rScriptID = script->rID;
    EXPECT_EQ(EventCodeOwner(holder), (Script *)script);
    EXPECT_EQ(EventCodeOwner(loner), nullptr);
    ResParseEvent(holder, "@SHOW", EVENT_BIT_SHOW, "");
    ResParseEvent(loner, "@SHOW", 0, "");
    EXPECT_NE(LogFile("boot.log").find("bt!: shown holder\n"), std::string::npos);
    EXPECT_EQ(LogFile("boot.log").find("shown loner"), std::string::npos);
}

TEST_F(EventTest, LabelsOfOneNameIgnoringCaseAreAllKept)
{
    Res *r = Load("d.qz", "{\n@draw\n{ Log(LOG_BOOT, \"first\\n\"); }\n@DRAW\n{ Log(LOG_BOOT, \"second\\n\"); }\n"
                          "@Boot\n{ }\n}\n");
    int count = 0;
    for (PROPERTY *p = EventCodeOwner(r)->pList; p; p = p->pNext)
        count++;
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(EventCodeOwner(r)->pList->pName->sText, "@boot");
    ResParseEvent(r, "@Draw", EVENT_BIT_DRAW, "");
    std::string boot = LogFile("boot.log");
    EXPECT_NE(boot.find("bt!: first\n"), std::string::npos);
    EXPECT_EQ(boot.find("second"), std::string::npos);
}

TEST_F(EventTest, LabelsAreFoundAnewInAScriptLoadedWhereAnotherWas)
{
    // The second script takes the released one's place in the pool.
    const char *show = "show", *draw = "DRAW";
    ResMark("level");
    Res *first = Load("g.qz", "{\nshow\n{ one }\ndraw\n{ two }\n}\n");
    EXPECT_EQ(Label(first, show), "{ one }");
    EXPECT_EQ(Label(first, draw), "{ two }");
    ResRelease("level");
    Res *second = Load("h.qz", "{\ndraw\n{ three }\nDraw\n{ four }\n}\n");
    ASSERT_EQ(second, first);
    EXPECT_EQ(Label(second, show), "<none>");
    EXPECT_EQ(Label(second, draw), "{ three }");
    EXPECT_EQ(Label(second, "draw"), "{ three }");
}

// Braces inside strings (with escaped quotes), character constants and
// comments do not end a block; the text is kept byte for byte.
TEST_F(EventTest, ReaderFollowsStringsCharactersAndComments)
{
    const std::string block = "{\n    str s;\n    int c;\n    s = \"a\\\"}\\\\\";\n    c = '{';\n    c = '\"';\n"
                              "    // a comment with } and \" in it\n    /* } */\n"
                              "    LogStr(LOG_BOOT, \"%s %d\\n\", s, c);\n}";
    Res *r = Load("r.qz", "ignored before the first brace\n{\n  @SETUP\n" + block + "\n  notes\n{ free { text } 'x }\n}\n");
    EXPECT_TRUE(CodeIsCompiled(EventFindLabel(EventCodeOwner(r), "@setup")));
    EXPECT_EQ(Label(r, "notes"), "{ free { text } 'x }");
    EXPECT_NE(LogFile("boot.log").find("bt!: a\"}\\ 34\n"), std::string::npos) << LogFile("boot.log");
    EXPECT_EQ(LogFile("error.log").find("COMPILE ERROR"), std::string::npos);
}

TEST_F(EventTest, OverLongLabelsAreCut)
{
    std::string label = "@" + std::string(2000, 'L');
    Res *r = Load("long.qz", "{\n" + label + "\n{ }\n}\n");
    EXPECT_NE(Label(r, label.substr(0, SCRIPT_LABEL_MAX).c_str()), "<none>");
    EXPECT_NE(LogFile("error.log").find("ScriptRead: long.qz - label longer than 1023 characters cut to"),
              std::string::npos);
}

TEST_F(EventTest, OverLongBlockEndsTheProgram)
{
    Put("big.qz", "{\n@A\n{ /*" + std::string(SCRIPT_BLOCK_MAX, '-') + "*/ }\n}\n");
    EXPECT_EXIT(ResAlloc("big.qz", 0), testing::ExitedWithCode(SYSTEM_EXIT_FATAL & 0xFF), "");
    EXPECT_NE(LogFile("error.log").find("err: ScriptRead: big.qz - Maximum script length exceeded\n"),
              std::string::npos);
}

TEST_F(EventTest, MissingScriptsLoadQuietlyAsNothing)
{
    char *top = ResPoolCurrent()->rpTop;
    EXPECT_EQ(ResAlloc("missing.qz", RES_LOAD_QUIET), nullptr);
    EXPECT_EQ(ResPoolCurrent()->rpTop, top);
    EXPECT_EQ(ResAlloc("missing.qz", RES_LOAD_FIND_ONLY), nullptr);
}

// Labels and event code come out indented inside the script's braces (the
// decompiler writes the code anew at each save); plain text and code that
// did not compile come out as they were read. Saving what was read back
// gives the same bytes again.
TEST_F(EventTest, SavedScriptsReloadToTheSameProgramsAndBytes)
{
    Res *r = Load("s.qz", "{\n@DRAW\n{\n    int a, b;\n    str t;\n    a = (2 * 3) + 4 - 1;\n"
                          "    t = \"q?\\\"}\\n\";\n    while (a > 0) { if (a % 2) b += a; else b -= 1; a--; }\n}\n"
                          "notes\n{\n  kept { as }\n\t\"it\" was\n   }\n@SETUP\n{ }\n@BAD\n{\n  x = ;\n}\n}\n");
    ASSERT_EQ(ResPropSaveFile(r, "saved.qz", 0), 1);
    Res *back = ResAlloc("saved.qz", 0);
    for (const char *label : {"@draw", "@setup", "notes", "@bad"}) {
        PROPERTY *p = EventFindLabel(EventCodeOwner(r), label);
        PROPERTY *q = EventFindLabel(EventCodeOwner(back), label);
        ASSERT_TRUE(p && q) << label;
        EXPECT_EQ(p->pValue, q->pValue) << label;   // equal programs are one shared string
    }
    EXPECT_TRUE(CodeIsCompiled(EventFindLabel(EventCodeOwner(r), "@draw")));
    EXPECT_EQ(EventCodeOwner(r)->sEventFlags, EVENT_BIT_DRAW | EVENT_BIT_SETUP);
    std::string saved = LogFile("saved.qz");
    EXPECT_NE(saved.find("\n  notes\n{\n  kept { as }\n\t\"it\" was\n   }\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n  @BAD\n{\n  x = ;\n}\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n  @DRAW\n  {\n    int a, b;\n    str t;\n    a=(2*3)+(4-1);\n"), std::string::npos) << saved;
    ASSERT_EQ(ResPropSaveFile(back, "again.qz", 0), 1);
    EXPECT_EQ(LogFile("again.qz"), saved);
}

// A script written inside another resource's property block serves that
// resource: @setup reaches the resource, the script itself gets no events,
// and saving the resource writes the script inline again.
TEST_F(EventTest, ScriptsInsidePropertyFiles)
{
    Put("holder.p", "{\n  ScriptID = Script {\n    @SETUP\n    { LogStr(LOG_BOOT, \"setup of %s\\n\", ResName(SELF)); }\n"
                    "    @SHOW\n    { BLOCK_CMD = 9; }\n  };\n}\n");
    ASSERT_EQ(ResPropLoadFile("Res", "holder", "holder.p"), 1);
    Res *holder = ResAlloc("holder", RES_LOAD_FIND_ONLY);
    ASSERT_NE(holder, nullptr);
    Script *s = EventCodeOwner(holder);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sRes.rScriptID, -1);
    EXPECT_EQ(s->sCodeHolderID, holder->rID);
    EXPECT_NE(LogFile("boot.log").find("bt!: setup of holder\n"), std::string::npos);
    EXPECT_EQ(ResParseEvent(holder, "@show", EVENT_BIT_SHOW, ""), 9);
    EXPECT_EQ(ResParseEvent(&s->sRes, "@show", 0, ""), 0);

    ASSERT_EQ(ResPropSaveFile(holder, "holder_saved.p", 0), 1);
    EXPECT_NE(LogFile("holder_saved.p").find("ScriptID = Script {"), std::string::npos) << LogFile("holder_saved.p");
    ASSERT_EQ(ResPropLoadFile("Res", "copy", "holder_saved.p"), 1);
    Script *copy = EventCodeOwner(ResAlloc("copy", RES_LOAD_FIND_ONLY));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, s);
    EXPECT_EQ(EventFindLabel(copy, "@show")->pValue, EventFindLabel(s, "@show")->pValue);
    EXPECT_EQ(EventFindLabel(copy, "@setup")->pValue, EventFindLabel(s, "@setup")->pValue);
}

TEST_F(EventTest, HandMadePrograms)
{
    Res *r = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "plain", nullptr);
    int slot = CodeSysVarFind("BLOCK_CMD");
    // BLOCK_CMD = 200 through a pushv1 operand of 0xC8, which the compiler
    // never writes: the byte is zero-extended.
    SStr *program = Program({(char)OP_PUSHL, (char)slot, 0, (char)OP_PUSHV1, (char)0xC8, (char)OP_ASSIGN, (char)OP_POP});
    int block = -1;
    EXPECT_EQ(Interp("@x", program, r, &block), 0);
    EXPECT_EQ(block, 200);
    SStrFree(program);

    // No code section: nothing runs.
    std::string empty("<code>\0", 7);
    empty += std::string{(char)CODE_SECTION_INFO, 16, 0, 0, 0, 0, 0, 0, 0};
    program = SStrCreate(empty.data(), (int)empty.size(), 1);
    EXPECT_EQ(Interp("@x", program, r, &block), 0);
    EXPECT_EQ(block, 0);
    SStrFree(program);

    // A jump into the middle of an instruction: the decoded fast path does
    // not take such a program, the plain loop runs it as the bytes say.
    program = Program({(char)OP_GOTO, 0x0E, 0, (char)OP_PUSHV2, (char)OP_PUSHL, (char)slot, 0, (char)OP_PUSHV1, 7,
                       (char)OP_ASSIGN, (char)OP_POP});
    EXPECT_EQ(Interp("@x", program, r, &block), 0);
    EXPECT_EQ(block, 7);
    SStrFree(program);

    // Source text is no program.
    SStr *source = SStrCreate("{ }", -1, 1);
    EXPECT_EQ(Interp("@x", source, r, &block), 1);
    SStrFree(source);
}

// A termination request (what SIGTERM and SIGINT set) ends a run at its next
// backward jump or call: in the decoded fast path, in the traced loop, and in
// the plain loop, which runs what the decoder does not take.
TEST_F(EventTest, TerminationRequestEndsRunsAtBackwardJumpsAndCalls)
{
    Res *r = Load("t.qz", "{\n@LOOP\n{\n    int n;\n    while (n < 1000) { n++; BLOCK_CMD = n; }\n}\n"
                          "@CALL\n{\n    BLOCK_CMD = 5;\n    Log(LOG_BOOT, \"called\\n\");\n    BLOCK_CMD = 6;\n}\n}\n");
    int slot = CodeSysVarFind("BLOCK_CMD");
    // BLOCK_CMD += 1 while it is below 1000, the loop entered by a jump into
    // the middle of an instruction.
    SStr *odd = Program({(char)OP_GOTO, 0x0E, 0, (char)OP_PUSHV2, (char)OP_PUSHL, (char)slot, 0, (char)OP_PUSHV1, 1, 38,
                         (char)OP_POP, (char)OP_PUSHL, (char)slot, 0, (char)OP_PUSHV2, (char)0xE8, 3, 53,
                         (char)OP_WHILEZ, 34, 0, (char)OP_GOTO, 0x0E, 0});
    struct Request {   // for the runs of one block only
        Request() { sysPlatTerminationSignal = SIGTERM; }
        ~Request() { sysPlatTerminationSignal = 0; }
    };
    int block = -1;
    {
        Request request;
        EXPECT_EQ(ResParseEvent(r, "@loop", 0, ""), 1);
        EXPECT_EQ(ResParseEvent(r, "@call", 0, ""), 5);
        EXPECT_EQ(Interp("@odd", odd, r, &block), 0);
        EXPECT_EQ(block, 1);
        codeSettings.codeDebugInterp = 1;
        EXPECT_EQ(ResParseEvent(r, "@loop", 0, ""), 1);
        codeSettings.codeDebugInterp = 0;
    }
    EXPECT_EQ(ResParseEvent(r, "@loop", 0, ""), 1000);
    EXPECT_EQ(ResParseEvent(r, "@call", 0, ""), 6);
    EXPECT_EQ(Interp("@odd", odd, r, &block), 0);
    EXPECT_EQ(block, 1000);
    SStrFree(odd);
    std::string boot = LogFile("boot.log");
    EXPECT_NE(boot.find("bt!: Interp: t.qz@odd stopped on a termination request\n"), std::string::npos);
    EXPECT_EQ(boot.find("bt!: called\n"), boot.rfind("bt!: called\n"));   // only once the request is gone
}

TEST_F(EventTest, ReleasingAScriptReleasesItsPrograms)
{
    ResMark("before");
    Load("f.qz", "{\n@SETUP\n{ Log(LOG_BOOT, \"a constant only this script holds\\n\"); }\n}\n");
    ResRelease("before");
    SStr *constant = SStrCreate("a constant only this script holds\n", -1, 1);
    EXPECT_EQ(constant->sNum, 1);
    SStrFree(constant);
}

}  // namespace
