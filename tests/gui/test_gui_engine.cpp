// The GUI inside the running engine: one main-loop pass routes the pointer to
// the node under it, animates and draws the top-level nodes. Runs in a child
// process, since start-up sets up the whole engine.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "platform/headless.h"
#include "tests/core/engine_fixture.h"

class GuiEngineTest : public EngineTest {
protected:
    // A top-level node with a 20 x 20 child under the pointer's start position.
    static bool RunOnePass()
    {
        StartEngine();
        SystemFrameClockStart();
        guitest::events.clear();
        guitest::answers.clear();
        guitest::actions.clear();
        guitest::ignored = {"@LOADED", "@input", "@preanimate", "@predraw"};
        resParseEventProc = guitest::RecordGuiEvent;
        Gui *top = (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "top", nullptr);
        guiRootID = top->gRes.rID;
        Gui *w = (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "w", nullptr);
        w->gWidth = w->gHeight = 20;
        GuiAppendChild(top, w);
        // Positions come from a draw: nothing can be hit before one.
        SystemDraw();
        HeadlessClockAdvance(SystemFrameMs());
        SystemIdle();
        return guitest::events == std::vector<std::string>{"top @draw",     "w @draw",      "w @mouseenter",
                                                           "w @mousemove",  "top @animate", "w @animate",
                                                           "top @draw",     "w @draw"};
    }
};

TEST_F(GuiEngineTest, AMainLoopPassRoutesInputThenAnimatesThenDraws)
{
    EXPECT_EXIT(_exit(RunOnePass() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
