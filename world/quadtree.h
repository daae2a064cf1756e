// QuadTree: the index of a map's actors by position. Each node covers a
// rectangle of map pixels split at its centre into four quadrants; an actor
// sits at the deepest node whose quadrant holds its whole box, or at the node
// whose centre lines it spans. Nodes come from one block pool.
#pragma once
#include <vector>

struct Actor;

struct QuadTreeNode {
    QuadTreeNode *qtParent;
    int qtChildCount;
    int x1, y1, cx, cy, x2, y2;  // pixels; cx, cy the centre
    QuadTreeNode *qtChild[4];    // top-left, top-right, bottom-left, bottom-right
    Actor *qtActors;             // linked through Actor::aNext
};

// The node pool ("quadTreeBAlloc"). Shutting it down while nodes are still in
// use defers the release until the last node comes back.
void QuadTreeInit();
void QuadTreeUnInit();

QuadTreeNode *QuadTreeCreate(int x1, int y1, int x2, int y2);
void QuadTreeInsert(QuadTreeNode *tree, Actor *actor);
void QuadTreeRemove(Actor *actor);
bool QuadTreeFits(Actor *actor);
// Appends the actors of every node the rectangle (inclusive) touches; no
// per-actor test.
void QuadTreeQuery(QuadTreeNode *node, std::vector<Actor *> *out, int x1, int y1, int x2, int y2);
void QuadTreeQueryPoint(QuadTreeNode *node, std::vector<Actor *> *out, int x, int y);
void QuadTreeFree(QuadTreeNode *tree);
// Outlines every node, shifted by (dx, dy), on the primary surface.
void QuadTreeDrawOutline(QuadTreeNode *tree, int dx, int dy);
// Nodes in use, for the tests and statistics.
int QuadTreeNodesInUse();
