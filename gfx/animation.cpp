// Animations and their players: finding the frames of an animation by file
// name prefix, stepping a player forwards or backwards with or without
// looping, telling its owner when a run ends, and the player's properties
// that read through to the picture it shows.
//
// The end of a run is told to the owner, whose script may release anything,
// the player included: nothing of the player is touched after that.
#include "gfx/animation.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "gfx/image.h"
#include "gui/gui.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"

static int animationTypeID = -1;
static int animationPlayerTypeID = -1;

// Players may show players; a chain that comes back to itself stops here.
enum { ANIMATION_NESTING_MAX = 8 };
static int animationNesting;

const ResPropConst animationStateConsts[] = {
    {"STOPPED", ANIMATION_STOPPED}, {"PLAYING", ANIMATION_PLAYING}, {nullptr, 0}};
const ResPropConst animationDirectionConsts[] = {
    {"FORWARD", ANIMATION_FORWARD}, {"REVERSE", ANIMATION_REVERSE}, {nullptr, 0}};

#define ANIMATION_FIELD(record, name, field, type, def, flags)                                            \
    {.pdName = name, .pdOffset = offsetof(record, field), .pdSize = 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}

static ResPropDesc animationProps[] = {
    ANIMATION_FIELD(Animation, "FrameCount", anFrameCount, RESPROP_TYPE_INT, 0,
                    RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT),
    ANIMATION_FIELD(Animation, "DefaultAnimationStrID", anDefaultStrID, RESPROP_TYPE_RESID, -1,
                    RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(Animation, "OffsetX", anOffsetX, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(Animation, "OffsetY", anOffsetY, RESPROP_TYPE_INT, 0, RESPROP_FLAG_STREAM),
    {},
};

static int AnimationPlayerGetImageIntProp(Res *r, const char *name, void *out, int arg);

#define ANIMATION_PLAYER_READ(name, proc) \
    {.pdName = name, .pdGetProc = proc, .pdType = RESPROP_TYPE_INT, .pdFlags = RESPROP_FLAG_DERIVED}

static ResPropDesc animationPlayerProps[] = {
    {.pdName = "State",
     .pdOffset = offsetof(AnimationPlayer, apState),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = animationStateConsts,
     .pdFlags = RESPROP_FLAG_STREAM},
    {.pdName = "Direction",
     .pdOffset = offsetof(AnimationPlayer, apDirection),
     .pdSize = 4,
     .pdType = RESPROP_TYPE_INT,
     .pdConsts = animationDirectionConsts,
     .pdDefault = ANIMATION_FORWARD,
     .pdFlags = RESPROP_FLAG_STREAM},
    ANIMATION_FIELD(AnimationPlayer, "OwnerID", apOwnerID, RESPROP_TYPE_RESID, -1,
                    RESPROP_FLAG_DERIVED | RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(AnimationPlayer, "AnimationID", apAnimationID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(AnimationPlayer, "AnimationStrID", apSubAnimationID, RESPROP_TYPE_RESID, -1,
                    RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(AnimationPlayer, "Loop", apLoop, RESPROP_TYPE_BOOL, 0, RESPROP_FLAG_STREAM),
    ANIMATION_FIELD(AnimationPlayer, "CurrentFrame", apCurrentFrame, RESPROP_TYPE_INT, 0, 0),
    ANIMATION_PLAYER_READ("FrameCount", AnimationPlayerGetAnimationIntProp),
    ANIMATION_PLAYER_READ("Width", AnimationPlayerGetImageIntProp),
    ANIMATION_PLAYER_READ("Height", AnimationPlayerGetImageIntProp),
    ANIMATION_PLAYER_READ("OffsetX", AnimationPlayerGetImageIntProp),
    ANIMATION_PLAYER_READ("OffsetY", AnimationPlayerGetImageIntProp),
    {},
};

// ---- the types ----

static Res *AnimationPlayerAllocProc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(AnimationPlayer));
}

static void AnimationTypesUnInit()
{
    animationTypeID = animationPlayerTypeID = -1;
}

int AnimationTypeID()
{
    if (animationTypeID < 0) {
        animationTypeID = ResTypeCreate("Animation", 0, animationProps, AnimationAllocProc, nullptr,
                                        AnimationInitProc, nullptr, nullptr, nullptr, ResBaseType());
        ResTypeExtRegister("anm", animationTypeID);
        ResTypeSetUnInitProc(animationTypeID, AnimationTypesUnInit);
    }
    return animationTypeID;
}

int AnimationPlayerTypeID()
{
    if (animationPlayerTypeID < 0) {
        animationPlayerTypeID =
            ResTypeCreate("AnimationPlayer", RESTYPE_VIRTUAL, animationPlayerProps, AnimationPlayerAllocProc,
                          nullptr, AnimationPlayerInitProc, nullptr, AnimationPlayerDraw, nullptr, ResBaseType());
        ResTypeSetUnInitProc(animationPlayerTypeID, AnimationTypesUnInit);
    }
    return animationPlayerTypeID;
}

// The Animation with that identifier, or null (none, or another type).
static Animation *AnimationByID(ResID id)
{
    return (Animation *)ResOfType(ResByID(id), animationTypeID);
}

AnimationPlayer *AnimationPlayerByID(ResID id)
{
    return (AnimationPlayer *)ResOfType(ResByID(id), animationPlayerTypeID);
}

// ---- animations ----

// The frame files of an animation, as resource names; prefix receives the
// file-name prefix they share.
static std::vector<std::string> AnimationFrameFiles(const char *name, std::string *prefix)
{
    std::string directory;
    std::vector<std::string> files, paths;
    ImageFilesByPrefix(name, &directory, prefix, &files);
    for (const std::string &file : files) {
        std::string path = ImagePathIn(directory, file);
        // An alias file names its target itself.
        if (StrEndsWithI(path.c_str(), ".a"))
            path.resize(path.size() - 2);
        paths.push_back(path);
    }
    return paths;
}

Res *AnimationAllocProc(const char *name, ResID id, int flags)
{
    Animation *animation = (Animation *)ResRecordAlloc((int)sizeof(Animation));
    if (!name)
        name = "";
    std::string prefix;
    int count = (int)AnimationFrameFiles(name, &prefix).size();
    if (count == 0)
        ResFatal("AnimationAllocProc: No matching image files for animation %s (prefix is %s)\n", name,
                 prefix.c_str());
    animation->anFrames = (ResID *)ResDataAlloc((unsigned)count * sizeof(ResID), 4);
    // A listing that shrank before the frames load leaves no frame at all, not resource 0.
    for (int i = 0; i < count; i++)
        animation->anFrames[i] = -1;
    animation->anFrameCount = count;
    return &animation->anRes;
}

void AnimationInitProc(Res *r, int flags)
{
    Animation *animation = (Animation *)r;
    ResBaseInit(r, flags);
    animation->anDefaultStrID = -1;
    std::string prefix;
    int frame = 0;
    // The names are gathered first: loading a frame may list directories itself.
    for (const std::string &path : AnimationFrameFiles(ResNameOf(r), &prefix)) {
        if (frame >= animation->anFrameCount)
            ResFatal("AnimationInitProc: Frame count exceeded. Totally Bogus! Committing sepukku...\n");
        animation->anFrames[frame++] = ResAlloc(path.c_str(), 0)->rID;
    }
    if (!(flags & RES_LOAD_PROPS_FOLLOW))
        ResPropLoadCompanion(r, flags);
}

// ---- players ----

void AnimationPlayerInitProc(Res *r, int flags)
{
    AnimationPlayer *player = (AnimationPlayer *)r;
    ResBaseInit(r, flags);
    player->apState = ANIMATION_PLAYING;
    player->apDirection = ANIMATION_FORWARD;
    player->apOwnerID = -1;
    player->apAnimationID = -1;
    player->apSubAnimationID = -1;
    player->apLoop = 1;
}

void AnimationPlayerSetAnimation(AnimationPlayer *player, ResID id, ResID sub)
{
    player->apAnimationID = id;
    if (sub < 0) {
        Animation *animation = AnimationByID(id);
        sub = animation ? animation->anDefaultStrID : -1;
    }
    player->apSubAnimationID = sub;
    if (sub < 0)
        player->apCurrentFrame = 0;
}

ResID AnimationPlayerCurrentImage(AnimationPlayer *player)
{
    Res *r = ResByID(player->apAnimationID);
    if (!r)
        return -1;
    Animation *animation = AnimationByID(r->rID);
    if (!animation)
        return r->rID;
    int frame = player->apCurrentFrame;
    return frame >= 0 && frame < animation->anFrameCount ? animation->anFrames[frame] : -1;
}

void AnimationPlayerDraw(Res *r, int x, int y, int width, int height)
{
    Res *picture = ResByID(AnimationPlayerCurrentImage((AnimationPlayer *)r));
    if (!picture || animationNesting >= ANIMATION_NESTING_MAX)
        return;
    animationNesting++;
    ResCallDraw(picture, x, y, width, height);
    animationNesting--;
}

// The run has ended: stop, then tell the owner, a GUI node through its event
// procedure, any other resource through its script.
static void AnimationPlayerEnd(AnimationPlayer *player)
{
    player->apState = ANIMATION_STOPPED;
    ResID ownerID = player->apOwnerID;
    if (ownerID < 0)
        return;
    if (Gui *node = GuiByID(ownerID))
        GuiSend(node, GUI_EVENT_ANIMATE_END, 0);
    else if (Res *owner = ResByID(ownerID))
        ResCallEvent(owner, "@ANIMATEEND", 0x200);
}

// a modulo n in 0 .. n - 1, for a of any sign.
static int AnimationWrap(int a, int n)
{
    int m = a % n;
    return m < 0 ? m + n : m;
}

void AnimationPlayerAnimate(AnimationPlayer *player)
{
    Animation *animation = AnimationByID(player->apAnimationID);
    if (!animation || animation->anFrameCount < 1 || player->apState != ANIMATION_PLAYING ||
        player->apSubAnimationID >= 0)
        return;
    int f = player->apCurrentFrame, n = animation->anFrameCount;
    bool ended = false;
    if (player->apDirection == ANIMATION_FORWARD) {
        if (player->apLoop) {
            player->apCurrentFrame = AnimationWrap(f + 1, n);
        } else if (f + 1 >= n - 1) {
            // The run stops on the last frame; a frame already past it stays
            // as it is (and shows nothing).
            player->apCurrentFrame = f + 1 >= n ? f : f + 1;
            ended = true;
        } else {
            player->apCurrentFrame = f + 1;
        }
    } else {
        if (player->apLoop) {
            player->apCurrentFrame = f - 1 < 0 ? n - 1 : AnimationWrap(f - 1, n);
        } else if (f - 1 <= 0) {
            // Likewise on the first frame, or before it.
            player->apCurrentFrame = f - 1 < 0 ? f : f - 1;
            ended = true;
        } else {
            player->apCurrentFrame = f - 1;
        }
    }
    if (ended)
        AnimationPlayerEnd(player);
}

// ---- the player's derived properties ----

int AnimationPlayerGetAnimationIntProp(Res *r, const char *name, void *out, int arg)
{
    AnimationPlayer *player = (AnimationPlayer *)r;
    if (player->apAnimationID < 0) {
        *(int *)out = 0;
        return 1;
    }
    Res *shown = ResByID(player->apAnimationID);
    if (!shown)
        return 0;
    Animation *animation = AnimationByID(shown->rID);
    *(int *)out = animation ? animation->anFrameCount : 1;
    return 1;
}

// "Width", "Height", "OffsetX" and "OffsetY": the current picture's, the
// offsets with the animation's own added; 0 without a picture.
static int AnimationPlayerGetImageIntProp(Res *r, const char *name, void *out, int arg)
{
    AnimationPlayer *player = (AnimationPlayer *)r;
    int value = 0;
    Res *picture = ResByID(AnimationPlayerCurrentImage(player));
    if (picture && animationNesting < ANIMATION_NESTING_MAX) {
        animationNesting++;
        if (!ResPropGetInt(picture, name, &value, arg))
            value = 0;
        animationNesting--;
        if (Animation *animation = AnimationByID(player->apAnimationID)) {
            if (!strcmp(name, "OffsetX"))
                value += animation->anOffsetX;
            else if (!strcmp(name, "OffsetY"))
                value += animation->anOffsetY;
        }
    }
    *(int *)out = value;
    return 1;
}
