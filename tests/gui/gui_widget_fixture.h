// Fixture for animations and widgets that show pictures: the image fixture
// (files, a 16-bit screen, resources with the picture and font types), the
// animation, layer and widget types, and the GUI fixture's recorder of the
// script events each resource receives ("name label", in order).
#pragma once
#include <string>
#include <vector>

#include "../gfx/image_fixture.h"
#include "core/system.h"
#include "gfx/animation.h"
#include "gui/gui.h"
#include "gui/gui_animation.h"
#include "gui/gui_layer.h"
#include "gui_fixture.h"

// The GUI fixture's pointer helpers (Move, Press, Release), for widget tests.
struct GuiPointer : GuiTest {
    using GuiTest::Move;
    using GuiTest::Press;
    using GuiTest::Release;
};

class GuiWidgetTest : public ImageResTest {
protected:
    void SetUp() override
    {
        ImageResTest::SetUp();
        Screen(2);
        // Every widget looks for a font when it draws, text or none.
        BlockFont("font/default_aliased.tf");
        savedSys_ = sys;
        // Whatever the clock said when a resource loaded, it is active now.
        sys.sysTime = 1 << 30;
        sys.sysFrames = 1;
        AnimationTypeID();
        AnimationPlayerTypeID();
        GuiLayerTypeID();
        GuiAnimationTypeID();
        guitest::StartRecording({"@LOADED", "@unload", "@input", "@preanimate", "@animate", "@predraw", "@draw"});
    }

    void TearDown() override
    {
        resParseEventProc = nullptr;
        sys = savedSys_;
        ImageResTest::TearDown();
    }

    static std::vector<std::string> Take()
    {
        return guitest::Take();
    }

    // A picture of letters of the test palette; 'k' is the transparent key.
    static void Picture(const std::string &path, const std::vector<std::string> &rows)
    {
        Put(path, LetterPcx(rows));
    }

    // A font whose glyphs are solid blocks of white ink: 'i' 1 x 2 and
    // 'W' 3 x 2 pixels, and a space of 1.
    static void BlockFont(const std::string &name)
    {
        std::string picture = name.substr(0, name.find('.')) + ".pcx";
        Put(picture, Sheet({{{"#", "#"}, {"###", "###"}, {".", "."}}}));
        Put(name + ".p", "{ GlyphStr = \"iW \"; }");
    }

    // A window of the screen in letters, the white ink of text as '#'.
    std::vector<std::string> Shot(int x, int y, int w, int h)
    {
        std::vector<std::string> rows = Window(VideoGetPrimary(), x, y, w, h);
        uint32_t white = VideoColorToPixel(0xFFFFFF);
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                if (Pixel(VideoGetPrimary(), x + i, y + j) == white)
                    rows[j][i] = '#';
        return rows;
    }

    // A top-level layer loaded by name from the given property block.
    static Gui *Layer(const std::string &name, const std::string &block)
    {
        Put(name + ".p", block);
        return GuiByID(ResAlloc(name.c_str(), 0)->rID);
    }

    static Gui *Named(const std::string &name)
    {
        Res *r = ResAlloc(name.c_str(), RES_LOAD_FIND_ONLY);
        return r ? GuiByID(r->rID) : nullptr;
    }

    static int Prop(Gui *node, const char *name)
    {
        int value = -12345;
        EXPECT_TRUE(ResPropGetInt(&node->gRes, name, &value, 0)) << name;
        return value;
    }

    // One frame as the main loop runs it: the animate pass, then position and draw.
    static void Frame()
    {
        sys.sysFrames++;
        GuiAnimateAll();
        GuiDrawAll();
    }

private:
    System savedSys_;
};
