// Animation: a sequence of pictures found by naming convention ("anim/walk.anm"
// stands for every picture file of anim whose name begins with "walk", in
// listing order). AnimationPlayer plays one animation, or shows any other
// drawable resource as a single picture: it keeps the current frame, whether
// it plays, its direction and whether it loops, and tells its owner when a
// run that does not loop ends.
#pragma once

#include "res/res.h"
#include "res/resprop.h"

// apState values.
enum { ANIMATION_STOPPED = 0, ANIMATION_PLAYING = 1 };
// apDirection values; any value other than FORWARD plays backwards.
enum { ANIMATION_REVERSE = -1, ANIMATION_FORWARD = 1 };

struct Animation {
    Res anRes;
    int anFrameCount;      // set by the allocation
    int anOffsetX;         // added to the offset of every frame picture
    int anOffsetY;
    ResID *anFrames;       // anFrameCount frame images, in the pool
    ResID anDefaultStrID;  // sub-animation a player selects by default; -1 for none
};

struct AnimationPlayer {
    Res apRes;
    int apState;           // ANIMATION_STOPPED or ANIMATION_PLAYING
    int apDirection;       // ANIMATION_FORWARD or backwards
    ResID apOwnerID;       // told when a run ends; -1 for none
    ResID apAnimationID;   // an Animation, or any drawable shown as one picture; -1 for none
    ResID apSubAnimationID; // while >= 0 the player does not advance
    int apCurrentFrame;
    int apLoop;            // 1: wrap around at the end
};

// The constants of "State" and "Direction".
extern const ResPropConst animationStateConsts[];
extern const ResPropConst animationDirectionConsts[];

// The type indexes, created on first use.
int AnimationTypeID();
int AnimationPlayerTypeID();

Res *AnimationAllocProc(const char *name, ResID id, int flags);
void AnimationInitProc(Res *r, int flags);
void AnimationPlayerInitProc(Res *r, int flags);

// The AnimationPlayer with that identifier, or null (none, or another type).
AnimationPlayer *AnimationPlayerByID(ResID id);
// The picture to show now, or -1.
ResID AnimationPlayerCurrentImage(AnimationPlayer *player);
void AnimationPlayerDraw(Res *r, int x, int y, int width, int height);
// One step; the owner's once-per-frame call.
void AnimationPlayerAnimate(AnimationPlayer *player);
// What the player shows; sub < 0 takes the animation's default sub-animation.
void AnimationPlayerSetAnimation(AnimationPlayer *player, ResID id, ResID sub);
// The procedure behind the player's "FrameCount".
int AnimationPlayerGetAnimationIntProp(Res *r, const char *name, void *out, int arg);
