// Animations and players: frames found by file-name prefix, stepping in both
// directions with and without looping, the end of a run told to GUI and
// other owners, single pictures, sub-animations that freeze the player, the
// properties read through to the current picture, and drawing.
#include <gtest/gtest.h>

#include <set>

#include "../gui/gui_widget_fixture.h"

namespace {

// Helpers on top of GuiWidgetTest: Run builds a five-frame animation from pictures it writes
// first, Player makes a player by type ID, and FrameName turns one of an animation's frame slots
// back into the file it came from.
class AnimationTest : public GuiWidgetTest {
protected:
    // anim/run.anm: five one-pixel frames run0 .. run4 in the letters A .. E.
    static Animation *Run()
    {
        // The pictures must exist before the .anm is allocated, since the animation collects its
        // frames from the files whose names begin with its prefix; for i = 2 this writes
        // anim/run2.pcx holding the single letter C.
        for (int i = 0; i < 5; i++)
            Picture("anim/run" + std::to_string(i) + ".pcx", {std::string(1, (char)('A' + i))});
        return (Animation *)ResAlloc("anim/run.anm", 0);
    }

    // Created by type ID with no property file, so the player starts from its defaults, which the
    // step test checks before each case overrides them.
    static AnimationPlayer *Player(const char *name = "player")
    {
        return (AnimationPlayer *)ResCreateWithPropFileByTypeID(AnimationPlayerTypeID(), 0, name, nullptr);
    }

    // anFrames holds resource IDs; ResByID and ResNameOf map one back to the file name it was
    // loaded from.
    static const char *FrameName(Animation *animation, int i)
    {
        return ResNameOf(ResByID(animation->anFrames[i]));
    }
};

// walk1.pcx, walk2.bmp and Walking.pcx all match the prefix walk, whatever the case of its letters
// or the picture format; walk.txt is no picture and run1.pcx has another prefix, so three frames
// remain. A set is compared because the order of the frames is not checked.
TEST_F(AnimationTest, FramesAreThePicturesWhoseNamesBeginWithThePrefix)
{
    Picture("anim/walk1.pcx", {"A"});
    Put("anim/walk2.bmp", Bmp24({{0xFF0000}}));
    Picture("anim/Walking.pcx", {"B"});
    Put("anim/walk.txt", "not a picture");
    Picture("anim/run1.pcx", {"C"});
    Put("anim/walk.anm.p", "{ OffsetX = 3; OffsetY = -2; }");
    Animation *walk = (Animation *)ResAlloc("anim/walk.anm", 0);
    // ASSERT rather than EXPECT: the loop below reads three slots of anFrames and must not run on
    // a shorter list.
    ASSERT_EQ(walk->anFrameCount, 3);
    std::set<std::string> frames;
    for (int i = 0; i < 3; i++)
        frames.insert(FrameName(walk, i));
    EXPECT_EQ(frames, (std::set<std::string>{"anim/walk1.pcx", "anim/walk2.bmp", "anim/Walking.pcx"}));
    EXPECT_EQ(walk->anOffsetX, 3);
    EXPECT_EQ(walk->anOffsetY, -2);
    // With no DefaultAnimationStrID in the property file the default sub-animation stays -1.
    EXPECT_EQ(walk->anDefaultStrID, -1);
    int count = 0;
    // The frame count can also be read as the integer property FrameCount.
    EXPECT_TRUE(ResPropGetInt(&walk->anRes, "FrameCount", &count, 0));
    EXPECT_EQ(count, 3);
}

// Only run1.pcx exists, so the prefix walk matches nothing and allocation ends the program.
// ExitedWithCode is given the low byte of 314 because a process exit status keeps only eight bits,
// and the parentheses are escaped because the message is matched as a regular expression.
TEST_F(AnimationTest, AnAnimationWithoutFramesEndsTheProgram)
{
    Picture("anim/run1.pcx", {"C"});
    EXPECT_EXIT(ResAlloc("anim/walk.anm", 0), ::testing::ExitedWithCode(314 & 0xFF),
                "AnimationAllocProc: No matching image files for animation anim/walk.anm \\(prefix is walk\\)");
}

// Each case sets loop, direction and start frame, then steps five times. A looping player wraps:
// forward from 3 gives 4, 0, 1, 2, 3, and a looping start of -3 comes out as 3, the same as frame
// 2 stepped forward. A non-looping run stops on reaching its last frame and sends one end event;
// reverse from 7 is still above 0 after five steps, so it keeps playing.
TEST_F(AnimationTest, PlayersStepWrapAndStopAtTheEndsOfARun)
{
    Animation *run = Run();
    // The owner is a Gui; when a run ends the player sends the lowercase @animateend to the
    // resource whose ID is in apOwnerID.
    Gui *owner = GuiByID(ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "owner", nullptr)->rID);
    struct {
        int loop, direction, start;
        std::vector<int> frames; // after each of five steps
        int state, ends;
    } cases[] = {
        {0, ANIMATION_FORWARD, 0, {1, 2, 3, 4, 4}, ANIMATION_STOPPED, 1},
        {0, ANIMATION_REVERSE, 4, {3, 2, 1, 0, 0}, ANIMATION_STOPPED, 1},
        {1, ANIMATION_REVERSE, 0, {4, 3, 2, 1, 0}, ANIMATION_PLAYING, 0},
        {1, ANIMATION_FORWARD, 3, {4, 0, 1, 2, 3}, ANIMATION_PLAYING, 0},
        {1, 7, 2, {1, 0, 4, 3, 2}, ANIMATION_PLAYING, 0}, // any other direction plays backwards
        // Started again on the last frame: the run ends again at once.
        {0, ANIMATION_FORWARD, 4, {4, 4, 4, 4, 4}, ANIMATION_STOPPED, 1},
        // A frame a script set past the end of a run stays there (and shows
        // nothing); a looping player wraps it into range.
        {0, ANIMATION_FORWARD, 9, {9, 9, 9, 9, 9}, ANIMATION_STOPPED, 1},
        {0, ANIMATION_FORWARD, 5, {5, 5, 5, 5, 5}, ANIMATION_STOPPED, 1},
        {0, ANIMATION_REVERSE, -3, {-3, -3, -3, -3, -3}, ANIMATION_STOPPED, 1},
        {0, ANIMATION_REVERSE, 7, {6, 5, 4, 3, 2}, ANIMATION_PLAYING, 0},
        {1, ANIMATION_FORWARD, -3, {3, 4, 0, 1, 2}, ANIMATION_PLAYING, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " direction " << c.direction << " from " << c.start);
        AnimationPlayer *player = Player();
        // A new player's defaults, checked before each case overrides them: playing and looping.
        EXPECT_EQ(player->apState, ANIMATION_PLAYING);
        EXPECT_EQ(player->apLoop, 1);
        player->apOwnerID = owner->gRes.rID;
        // The animation is set before the overrides because setting one restarts the player at
        // frame 0, as the sub-animation test shows, which would undo c.start.
        AnimationPlayerSetAnimation(player, run->anRes.rID, -1);
        player->apLoop = c.loop;
        player->apDirection = c.direction;
        player->apCurrentFrame = c.start;
        std::vector<int> frames;
        for (int i = 0; i < 5; i++) {
            AnimationPlayerAnimate(player);
            frames.push_back(player->apCurrentFrame);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(player->apState, c.state);
        // One end event for a run that stopped, none for one still playing; the event text names
        // the owner.
        std::vector<std::string> expected((size_t)c.ends, "owner @animateend");
        EXPECT_EQ(Take(), expected);
    }
    // guitest::bits must hold 0x200 for the lowercase event name that the cases produced.
    EXPECT_EQ(guitest::bits["@animateend"], 0x200u);
}

// A plain resource owner receives the uppercase @ANIMATEEND, while an owner ID of -1 or of a
// released resource receives nothing; in all three cases the run still stops.
TEST_F(AnimationTest, TheEndOfARunGoesToWhateverOwnerStillExists)
{
    Animation *run = Run();
    // Everything created after the mark is freed by the release, so goneID refers to a resource
    // that no longer exists.
    ResMark("later");
    Res *gone = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "gone", nullptr);
    ResID goneID = gone->rID;
    ResRelease("later");
    Res *actor = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "actor", nullptr);
    struct {
        ResID owner;
        std::vector<std::string> events;
    } cases[] = {
        {actor->rID, {"actor @ANIMATEEND"}},
        {-1, {}},
        {goneID, {}},
    };
    for (const auto &c : cases) {
        AnimationPlayer *player = Player();
        player->apOwnerID = c.owner;
        AnimationPlayerSetAnimation(player, run->anRes.rID, -1);
        player->apLoop = 0;
        // With looping off, one step from frame 3 reaches the last frame, 4, which ends the run.
        player->apCurrentFrame = 3;
        AnimationPlayerAnimate(player);
        EXPECT_EQ(player->apState, ANIMATION_STOPPED);
        EXPECT_EQ(Take(), c.events) << c.owner;
    }
    // The uppercase event name has its own entry in guitest::bits, with the same value as the GUI
    // event.
    EXPECT_EQ(guitest::bits["@ANIMATEEND"], 0x200u);
}

// A picture given in place of an animation is its own only image: stepping leaves frame 0, and the
// current image is the picture itself.
TEST_F(AnimationTest, ASinglePictureAndASubAnimationNeverAdvance)
{
    Animation *run = Run();
    Picture("still.pcx", {"AB", "CD", "EF"});
    Res *still = ResAlloc("still.pcx", 0);
    AnimationPlayer *player = Player();
    AnimationPlayerSetAnimation(player, still->rID, -1);
    AnimationPlayerAnimate(player);
    EXPECT_EQ(AnimationPlayerCurrentImage(player), still->rID);
    EXPECT_EQ(player->apCurrentFrame, 0);

    // An animation whose default sub-animation is set freezes the player on
    // its frame; one without it starts again from frame 0.
    Put("anim/pose.anm.p", "{ DefaultAnimationStrID = 0; }");
    Picture("anim/pose1.pcx", {"A"});
    Picture("anim/pose2.pcx", {"B"});
    Res *pose = ResAlloc("anim/pose.anm", 0);
    // Frame 1 is set before the switch so the test can see that it survives it; apSubAnimationID
    // then takes the 0 from pose's property file.
    player->apCurrentFrame = 1;
    AnimationPlayerSetAnimation(player, pose->rID, -1);
    EXPECT_EQ(player->apSubAnimationID, 0);
    AnimationPlayerAnimate(player);
    EXPECT_EQ(player->apCurrentFrame, 1);
    // Back on run, which names no default sub-animation, the sub-animation returns to -1 and the
    // next step goes from 0 to 1.
    AnimationPlayerSetAnimation(player, run->anRes.rID, -1);
    EXPECT_EQ(player->apSubAnimationID, -1);
    EXPECT_EQ(player->apCurrentFrame, 0);
    AnimationPlayerAnimate(player);
    EXPECT_EQ(player->apCurrentFrame, 1);
}

// Cases: nothing shown (-1) reads all zero; run gives five 1 x 1 frames; big's single frame big0
// is 3 x 2, its offsets 1, 2 plus the animation's 10, 20 giving 11 and 22; frame 4 of big is past
// its only frame, so sizes read 0 while FrameCount still reads 1; a released ID makes FrameCount
// unreadable while the other four still read 0.
TEST_F(AnimationTest, PropertiesReadThroughToTheCurrentPicture)
{
    Animation *run = Run();
    // big0.pcx begins with the prefix big, so it becomes big.anm's only frame; its own offsets
    // come from its property file.
    Picture("anim/big0.pcx", {"ABC", "ABC"});
    Put("anim/big0.pcx.p", "{ OffsetX = 1; OffsetY = 2; }");
    Put("anim/big.anm.p", "{ OffsetX = 10; OffsetY = 20; }");
    Res *big = ResAlloc("anim/big.anm", 0);
    Res *still = ResAlloc("anim/big0.pcx", 0);
    ResMark("later");
    // Created after the mark and freed by the release, so goneID names no resource.
    ResID goneID = ResCreateWithPropFileByTypeID(ResBaseType(), 0, "gone", nullptr)->rID;
    ResRelease("later");
    AnimationPlayer *player = Player();

    struct {
        ResID shows;
        int frame;
        bool frameCountReads;
        int frameCount, width, height, offsetX, offsetY;
    } cases[] = {
        {-1, 0, true, 0, 0, 0, 0, 0},
        {run->anRes.rID, 0, true, 5, 1, 1, 0, 0},
        {big->rID, 0, true, 1, 3, 2, 11, 22},    // the animation's offsets added
        {big->rID, 4, true, 1, 0, 0, 0, 0},      // no such frame: no picture
        {still->rID, 0, true, 1, 3, 2, 1, 2},    // a picture on its own
        {goneID, 0, false, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shows);
        // The fields are set directly rather than through AnimationPlayerSetAnimation, so nothing
        // resets the frame and each property read follows what the player shows at that moment.
        player->apAnimationID = c.shows;
        player->apCurrentFrame = c.frame;
        int value = -1;
        EXPECT_EQ(ResPropGetInt(&player->apRes, "FrameCount", &value, 0) != 0, c.frameCountReads);
        if (c.frameCountReads) {
            EXPECT_EQ(value, c.frameCount);
        }
        const char *names[] = {"Width", "Height", "OffsetX", "OffsetY"};
        int expected[] = {c.width, c.height, c.offsetX, c.offsetY};
        for (int i = 0; i < 4; i++) {
            // ASSERT because Width, Height, OffsetX and OffsetY must read in every case, even for
            // a released ID.
            ASSERT_TRUE(ResPropGetInt(&player->apRes, names[i], &value, 0));
            EXPECT_EQ(value, expected[i]) << names[i];
        }
    }
}

// Cleared makes a 6 x 3 two-byte screen filled with dots; frame 2 is the one-pixel picture C,
// drawn at (4, 1), so it lands in row 1, column 4. The -1 sizes draw the frame at its own size.
TEST_F(AnimationTest, APlayerDrawsItsCurrentFrameAndNeverItself)
{
    VideoSurface *screen = Cleared(2, '.', 6, 3);
    Animation *run = Run();
    AnimationPlayer *player = Player();
    AnimationPlayerSetAnimation(player, run->anRes.rID, -1);
    player->apCurrentFrame = 2;
    ResCallDraw(&player->apRes, 4, 1, -1, -1);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>{"......", "....C.", "......"}));

    // A player shown by itself, or by a player it shows, draws and measures nothing.
    AnimationPlayer *other = Player("other");
    player->apAnimationID = other->apRes.rID;
    other->apAnimationID = player->apRes.rID;
    VideoClear(screen, 0);
    ResCallDraw(&player->apRes, 0, 0, -1, -1);
    int width = -1;
    EXPECT_TRUE(ResPropGetInt(&player->apRes, "Width", &width, 0));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(Letters(screen), (std::vector<std::string>{"......", "......", "......"}));
}

}  // namespace
