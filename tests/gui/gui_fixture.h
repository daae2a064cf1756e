// Fixture for the GUI: the resource modules with console variables and the
// "Gui" type, a recorder of the script events each node receives ("name
// label", in order), handlers that answer or act for chosen "name label"
// keys, and helpers that build trees, read sibling orders and send input.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../res/res_fixture.h"
#include "console/cvar.h"
#include "core/system.h"
#include "gui/gui.h"
#include "input/input.h"

namespace guitest {

inline std::vector<std::string> events;                      // "name label", in order
inline std::set<std::string> ignored;                        // labels left out of events
inline std::map<std::string, int> answers;                   // "name label" -> the handler's result
inline std::map<std::string, std::function<void()>> actions; // "name label" -> run on delivery
inline std::map<std::string, uint32_t> bits;                 // label -> bit it was last sent with

inline int RecordGuiEvent(Res *r, const char *label, uint32_t bit)
{
    std::string key = std::string(ResNameOf(r)) + " " + label;
    bits[label] = bit;
    if (!ignored.count(label))
        events.push_back(key);
    auto action = actions.find(key);
    if (action != actions.end()) {
        std::function<void()> run = action->second; // the action may change the map
        run();
    }
    auto answer = answers.find(key);
    return answer == answers.end() ? 0 : answer->second;
}

// Starts recording the events of every resource, leaving out those labels.
inline void StartRecording(std::set<std::string> ignoredLabels)
{
    events.clear();
    ignored = std::move(ignoredLabels);
    answers.clear();
    actions.clear();
    bits.clear();
    resParseEventProc = RecordGuiEvent;
}

// What arrived since the last call.
inline std::vector<std::string> Take()
{
    std::vector<std::string> got;
    got.swap(events);
    return got;
}

}  // namespace guitest

class GuiTest : public ResTest {
protected:
    void SetUp() override
    {
        ResTest::SetUp();
        CVarInit();
        savedSys_ = sys;
        sys.sysTime = 1000;
        sys.sysFrames = 1;
        GuiTypeID();
        guitest::StartRecording({"@LOADED", "@unload", "@input"});
    }

    void TearDown() override
    {
        resParseEventProc = nullptr;
        guiLayerFocusProc = nullptr;
        sys = savedSys_;
        CVarUnInit();
        ResTest::TearDown();
    }

    // A loaded node with the given geometry, appended to parent or, without
    // one, to the top-level list (as a layer joins it when it loads).
    static Gui *Node(const char *name, Gui *parent = nullptr, int x = 0, int y = 0, int width = 0, int height = 0)
    {
        Gui *node = Make(name);
        node->gX = x;
        node->gY = y;
        node->gWidth = width;
        node->gHeight = height;
        if (parent)
            GuiAppendChild(parent, node);
        else
            AppendTop(node);
        return node;
    }

    // A loaded node, not linked anywhere yet.
    static Gui *Make(const char *name)
    {
        Gui *node = (Gui *)ResCreateWithPropFileByTypeID(GuiTypeID(), 0, name, nullptr);
        ResCallLoaded(&node->gRes, 0);
        return node;
    }

    static void AppendTop(Gui *node)
    {
        Gui *last = GuiByID(guiRootID);
        if (!last) {
            guiRootID = node->gRes.rID;
            return;
        }
        while (GuiByID(last->gNextID))
            last = GuiByID(last->gNextID);
        last->gNextID = node->gRes.rID;
        node->gPrevID = last->gRes.rID;
    }

    // Names of a sibling list from first on, "a,b,c"; every back link is checked.
    static std::string Order(ResID first)
    {
        std::string names;
        ResID prev = -1;
        for (Gui *n = GuiByID(first); n; n = GuiByID(n->gNextID)) {
            EXPECT_EQ(n->gPrevID, prev) << n->gRes.rName;
            names += (names.empty() ? "" : ",") + std::string(ResNameOf(&n->gRes));
            prev = n->gRes.rID;
        }
        return names;
    }

    static std::string Children(Gui *parent)
    {
        return Order(parent->gChildID);
    }

    static Gui *Named(const char *name)
    {
        Res *r = ResAlloc(name, RES_LOAD_FIND_ONLY);
        return r ? GuiByID(r->rID) : nullptr;
    }

    static std::vector<std::string> Take()
    {
        return guitest::Take();
    }

    static int Send(int device, int code, int flags, int x, int y)
    {
        InputEvent event = {device, code, flags, x, y};
        return GuiInput(&event);
    }
    static int Move(int x, int y)
    {
        return Send(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE_MOVE, 0, x, y);
    }
    static int Press(int x = 0, int y = 0)
    {
        return Send(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE1, INPUT_FLAG_PRESSED, x, y);
    }
    static int Release(int x = 0, int y = 0)
    {
        return Send(INPUT_DEVICE_MOUSE, INPUT_CODE_MOUSE1, INPUT_FLAG_RELEASED, x, y);
    }

    // Releases a resource in a handler, then takes the freed memory for a new,
    // unlinked GUI node: a walk that still held a pointer to the released
    // node would step onto this one.
    static std::function<void()> ReleaseAndReuse(const char *label, const char *newName)
    {
        return [label, newName] {
            ResRelease(label);
            ResCreateWithPropFileByTypeID(GuiTypeID(), 0, newName, nullptr);
        };
    }

private:
    System savedSys_;
};
