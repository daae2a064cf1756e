// Layers: loading by name into the front of the top-level list, the sanity
// checks of an already linked layer, the layer's size, clicks that reach only
// its children, and the keyboard focus each layer keeps.
#include <gtest/gtest.h>

#include "gui_widget_fixture.h"

namespace {

class GuiLayerTest : public GuiWidgetTest {
protected:
    // "menu.gl" with a background and a layer declared inside it, then
    // "dialog.gl", loaded by name without a property file.
    void TwoLayers()
    {
        Layer("menu.gl", "{ X = 5; Y = 6;\n"
                         "  ChildID = {\n"
                         "    GuiAnimation(\"bg\") { X = 3; Y = 4; Width = 10; Height = 10; },\n"
                         "    GuiLayer(\"inner\") { X = 20; Y = 1; Width = 5; Height = 5; }\n"
                         "  };\n"
                         "}\n");
        ResAlloc("dialog.gl", 0);
    }
};

TEST_F(GuiLayerTest, LoadedLayersJoinTheFrontOfTheTopLevelListAndAreCreatedOnce)
{
    TwoLayers();
    Gui *menu = Named("menu.gl"), *dialog = Named("dialog.gl");
    ASSERT_TRUE(menu && dialog);
    EXPECT_EQ(guiRootID, menu->gRes.rID);
    EXPECT_EQ(menu->gNextID, dialog->gRes.rID);
    EXPECT_EQ(dialog->gPrevID, menu->gRes.rID);
    EXPECT_EQ(dialog->gNextID, -1);
    EXPECT_EQ(menu->gPrevID, -1);
    // The layer declared inside is a child, not a top-level node.
    Gui *inner = Named("menu.gl/inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->gParentID, menu->gRes.rID);
    EXPECT_EQ(Named("menu.gl/bg")->gNextID, inner->gRes.rID);
    EXPECT_EQ(Take(), (std::vector<std::string>{"menu.gl/bg @create", "menu.gl/inner @create", "menu.gl @create",
                                                "dialog.gl @create"}));
}

TEST_F(GuiLayerTest, ALayerThatIsLinkedAlreadyEndsTheProgram)
{
    TwoLayers();
    struct {
        const char *name, *message;
    } cases[] = {
        {"menu.gl/inner", "gParentID>=0\\) Res: menu.gl/inner"},
        {"menu.gl", "gNextID>=0\\) Res: menu.gl"},
        {"dialog.gl", "gPrevID>=0\\) Res: dialog.gl"},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(GuiLayerLoadedProc(&Named(c.name)->gRes, 0), ::testing::ExitedWithCode(314 & 0xFF),
                    std::string("GuiLayerLoadedProc: Sanity check failed: \\(Gui\\(guiLayer\\)->") + c.message);
}

TEST_F(GuiLayerTest, ALayerCoversItsChildrenOrTheRestOfTheScreen)
{
    TwoLayers();
    Gui *menu = Named("menu.gl"), *dialog = Named("dialog.gl");
    dialog->gX = 30;
    dialog->gY = 20;
    GuiDrawAll();
    // From its own origin to the far edges of bg (3 + 10, 4 + 10) and inner (20 + 5, 1 + 5).
    EXPECT_EQ(menu->gWidth, 25);
    EXPECT_EQ(menu->gHeight, 14);
    // Without children: the rest of the screen from where it stood the frame before.
    EXPECT_EQ(dialog->gWidth, 640);
    EXPECT_EQ(dialog->gHeight, 480);
    GuiDrawAll();
    EXPECT_EQ(dialog->gWidth, 610);
    EXPECT_EQ(dialog->gHeight, 460);
}

TEST_F(GuiLayerTest, ClicksReachTheChildrenButNeverTheLayer)
{
    TwoLayers();
    GuiDrawAll();
    Take();
    guitest::ignored.insert("@mousemove");
    GuiPointer::Move(6, 7); // inside menu, outside bg
    GuiPointer::Press(6, 7);
    GuiPointer::Release(6, 7);
    EXPECT_EQ(guiHoverID, -1);
    EXPECT_EQ(Take(), std::vector<std::string>{});
    GuiPointer::Move(9, 11); // bg, at 5 + 3, 6 + 4 on the screen
    GuiPointer::Press(9, 11);
    EXPECT_EQ(Take(), (std::vector<std::string>{"menu.gl/bg @mouseenter", "menu.gl/bg @mousedown",
                                                "menu.gl/bg @activate"}));
    GuiPointer::Release(9, 11);
    Take();
    // A hidden or disabled layer keeps its children from the pointer too.
    for (const char *flag : {"Hidden", "Disabled"}) {
        Gui *menu = Named("menu.gl");
        ResPropSetInt(&menu->gRes, flag, 1, 0);
        GuiPointer::Move(10, 11);
        EXPECT_EQ(guiHoverID, -1) << flag;
        ResPropSetInt(&menu->gRes, flag, 0, 0);
        GuiPointer::Move(9, 11);
        EXPECT_EQ(guiHoverID, Named("menu.gl/bg")->gRes.rID) << flag;
    }
    // A layer takes a scroll without a script event.
    Take();
    EXPECT_EQ(GuiSend(Named("menu.gl"), GUI_EVENT_SCROLL, 0), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{});
}

TEST_F(GuiLayerTest, EachLayerKeepsItsFocusedWidget)
{
    TwoLayers();
    Layer("panel.gl", "{ ChildID = { GuiAnimation(\"field\") { } }; }");
    Gui *bg = Named("menu.gl/bg"), *field = Named("panel.gl/field");
    GuiSetFocus(bg);
    EXPECT_EQ(guiFocusLayerID, Named("menu.gl")->gRes.rID);
    EXPECT_TRUE(GuiHasFocus(bg));
    EXPECT_FALSE(GuiHasFocus(field));
    // The nearest layer above a widget is its layer.
    GuiSetFocus(Named("menu.gl/inner"));
    EXPECT_EQ(guiFocusLayerID, Named("menu.gl/inner")->gRes.rID);
    GuiSetFocus(field);
    EXPECT_EQ(guiFocusLayerID, Named("panel.gl")->gRes.rID);
    EXPECT_TRUE(GuiHasFocus(field));
    EXPECT_EQ(((GuiLayer *)Named("menu.gl"))->lFocusID, bg->gRes.rID);
    // A node with no layer above it changes nothing.
    Gui *loose = GuiByID(ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "loose", nullptr)->rID);
    GuiSetFocus(loose);
    EXPECT_TRUE(GuiHasFocus(field));
}

}  // namespace
