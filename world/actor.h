// Actors: animated sprites that live on a tile map, move in thousandths of a
// pixel under velocity and gravity, stop at the edges of tiles and collide
// with each other. Each map owns one ActorList: the actors in insertion
// order and a quad tree over the map's region.
//
// Stepping and drawing run scripts between actors. Releasing resources is
// refused meanwhile, so records stay put; but a handler may take any actor
// off the list or re-add it, so every walk re-checks its bounds and each
// actor's membership after every event.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/animation.h"
#include "res/res.h"

struct QuadTreeNode;
struct TileMap;
struct ActorList;

// Flag bits: collision results of the last step, then the internal ones.
enum : uint32_t {
    AF_COLLISIONTILE = 0x1,
    AF_COLLISIONTILELEFT = 0x2,
    AF_COLLISIONTILERIGHT = 0x4,
    AF_COLLISIONTILEUP = 0x8,
    AF_COLLISIONTILEDOWN = 0x10,
    AF_COLLISIONACTOR = 0x20,
    AF_INDEXED = 0x800,  // in its list's actor array
    AF_COLLIDED = 0x1000 // its actor collisions were handled in this step
};
enum : int32_t { ACTOR_SET_RELATIVE = 0x40000000 };

struct Actor {
    AnimationPlayer aPlayer;
    ActorList *aList;  // the list the actor is on; null off any map
    uint32_t Flag;
    int32_t MX, MY;    // top-left, milli-pixels
    int32_t Hidden;
    int32_t DontAnimate;
    int32_t CollisionTile;
    int32_t CollisionActor;
    int32_t UseGravity;
    int32_t Solid;
    int32_t ScreenX, ScreenY;
    int32_t CollisionRectMX, CollisionRectMY, CollisionRectMWidth, CollisionRectMHeight;
    int32_t MaxWidth, MaxHeight;  // pixels
    int32_t ZOrder;               // draw layer 0 .. 2
    int32_t VelMX, VelMY;
    int32_t aMovedX, aMovedY;     // whole pixels moved in this step
    Actor *aNext;                 // next actor of its quad-tree node
    QuadTreeNode *aNode;
    ResID aSizedAnimationID;
};

struct ActorList {
    ResID alOwnerID;                // the tile map
    std::vector<Actor *> *alIndex;  // null until the list is created
    QuadTreeNode *alTree;
};

int ActorType();
Actor *ActorByID(ResID id);

// The working arrays of the step and the draw.
void ActorListsInit();
void ActorListsUnInit();

void ActorListCreate(ActorList *list, ResID owner, int x1, int y1, int x2, int y2, int expected);
void ActorListFree(ActorList *list);

void ActorAdd(ActorList *list, Actor *actor);
void ActorRemove(ActorList *list, Actor *actor);
// mx, my may carry ACTOR_SET_RELATIVE (bit 30 unlike bit 31): then they are offsets.
void ActorSetMXMY(Actor *actor, int32_t mx, int32_t my);
void ActorUpdateSize(Actor *actor);
// The id of the map whose list holds the actor, -1 when none.
ResID ActorTileMapID(const Actor *actor);

void ActorListAnimate(TileMap *map, ActorList *list);
void ActorListDraw(ActorList *list, int scrollX, int scrollY, int x, int y);
Actor *ActorListHitTest(ActorList *list, int scrollX, int scrollY, int x, int y);
void ActorListBroadcastEvent(ActorList *list, const char *label);
