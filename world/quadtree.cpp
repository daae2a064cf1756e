// The quad tree of a map's actors. Insertion pushes a lone actor one level
// down before a second one joins its leaf, so leaves hold one actor unless
// the actors share a spot; a node one pixel wide or high keeps whatever
// reaches it, which ends insertion for boxes of a pixel or less at one spot.
// Removal returns the nodes left empty on the way up.
#include "world/quadtree.h"

#include <cstdint>
#include <cstring>

#include "core/balloc.h"
#include "core/log.h"
#include "gfx/video.h"
#include "world/actor.h"

// The indices put bit 0 for the right half and bit 1 for the bottom half. QuadTreeQuadrant adds 1
// for right and QuadTreeChild tests q & 1 and q & 2, so both depend on this layout.
enum { QUADTREE_BLOCK_HINT = 4096 };
enum { QT_TOP_LEFT = 0, QT_TOP_RIGHT = 1, QT_BOTTOM_LEFT = 2, QT_BOTTOM_RIGHT = 3 };

static BAlloc quadTreePool;
static bool quadTreeReady;
static bool quadTreeClosing;   // shut down with nodes in use: free at the last one

void QuadTreeInit()
{
    // A second call keeps the existing pool and its nodes.
    if (quadTreeReady)
        return;
    BAllocInit(&quadTreePool, "quadTreeBAlloc", (int)sizeof(QuadTreeNode), QUADTREE_BLOCK_HINT,
               BALLOC_FLAG_NO_DATA_INDEX, nullptr, nullptr, nullptr);
    quadTreeReady = true;
    quadTreeClosing = false;
}

void QuadTreeUnInit()
{
    if (!quadTreeReady)
        return;
    // While nodes are still out, the pool is only marked as closing. QuadTreeNodeReturn frees it
    // when the count of used nodes drops to zero.
    if (quadTreePool.used > 0) {
        quadTreeClosing = true;
        return;
    }
    BAllocFree(&quadTreePool);
    quadTreeReady = false;
}

int QuadTreeNodesInUse()
{
    // With no pool the count is zero.
    return quadTreeReady ? quadTreePool.used : 0;
}

static QuadTreeNode *QuadTreeNodeAlloc(QuadTreeNode *parent, int x1, int y1, int x2, int y2)
{
    // Each allocation makes sure the pool exists, so QuadTreeCreate works without an earlier
    // QuadTreeInit.
    QuadTreeInit();
    QuadTreeNode *node = (QuadTreeNode *)BAllocDataAlloc(&quadTreePool, nullptr);
    // Zeroing leaves the node with no children, a child count of 0 and no actors.
    memset(node, 0, sizeof(*node));
    node->qtParent = parent;
    node->x1 = x1;
    node->y1 = y1;
    node->x2 = x2;
    node->y2 = y2;
    // The sum is taken in 64 bits so that x1 + x2 cannot overflow int. For a node over 0..100, cx
    // is 50; over 0..5, cx is 2.
    node->cx = (int)(((int64_t)x1 + x2) / 2);
    node->cy = (int)(((int64_t)y1 + y2) / 2);
    return node;
}

static void QuadTreeNodeReturn(QuadTreeNode *node)
{
    BAllocDataFree(&quadTreePool, node, -1);
    // This completes the deferred shutdown that QuadTreeUnInit asked for.
    if (quadTreeClosing && quadTreePool.used == 0) {
        BAllocFree(&quadTreePool);
        quadTreeReady = quadTreeClosing = false;
    }
}

QuadTreeNode *QuadTreeCreate(int x1, int y1, int x2, int y2)
{
    QuadTreeNode *node = QuadTreeNodeAlloc(nullptr, x1, y1, x2, y2);
    LogPrintf(LOG_DEBUG, "QuadTreeCreate: Quadtree created top node is (%d..%d, %d..%d)\n", x1, x2, y1, y2);
    return node;
}

// An actor's pixel box.
struct QuadTreeBox {
    int64_t x, y, w, h;
};

static QuadTreeBox QuadTreeBoxOf(const Actor *a)
{
    // Milli-pixels become pixels by C++ division, which truncates toward zero: MX 1500 gives 1 and
    // MX -1500 gives -1. The box size is MaxWidth by MaxHeight.
    return {a->MX / 1000, a->MY / 1000, a->MaxWidth, a->MaxHeight};
}

static bool QuadTreeSpans(const QuadTreeNode *n, const QuadTreeBox &b)
{
    // The box's far edge x + w counts as reaching the line. With cx 50, a box at x 40 with w 10
    // ends at 50 and so spans.
    return (b.x < n->cx && b.x + b.w >= n->cx) || (b.y < n->cy && b.y + b.h >= n->cy);
}

// The quadrant that holds the whole box; the box must not span a centre line.
static int QuadTreeQuadrant(const QuadTreeNode *n, const QuadTreeBox &b)
{
    int q = b.y >= n->cy ? QT_BOTTOM_LEFT : QT_TOP_LEFT;
    return b.x >= n->cx ? q + 1 : q;
}

static bool QuadTreeSplittable(const QuadTreeNode *n)
{
    // A node one pixel wide or high is never split, which bounds the depth of descent.
    return n->x2 - n->x1 > 1 && n->y2 - n->y1 > 1;
}

static QuadTreeNode *QuadTreeChild(QuadTreeNode *n, int q)
{
    if (!n->qtChild[q]) {
        bool right = q & 1, bottom = q & 2;
        // A child shares the centre line as its edge. For a parent over 0..100, q 1 gets 50..100
        // and q 0 gets 0..50.
        n->qtChild[q] = QuadTreeNodeAlloc(n, right ? n->cx : n->x1, bottom ? n->cy : n->y1, right ? n->x2 : n->cx,
                                          bottom ? n->y2 : n->cy);
        // The count tracks the non-null children; QuadTreeRemove decrements it when it prunes one.
        n->qtChildCount++;
    }
    return n->qtChild[q];
}

static void QuadTreeLink(QuadTreeNode *n, Actor *a)
{
    a->aNode = n;
    // The actor is pushed on the front, so each node's list is newest first.
    a->aNext = n->qtActors;
    n->qtActors = a;
}

void QuadTreeInsert(QuadTreeNode *tree, Actor *actor)
{
    if (!tree || !actor)
        return;
    QuadTreeBox box = QuadTreeBoxOf(actor);
    QuadTreeNode *node = tree;
    for (;;) {
        bool splittable = QuadTreeSplittable(node);
        // A lone actor in a childless node is first pushed into its quadrant, unless it spans a
        // centre line. Example: A at (10,10) size 5x5 sits at root 0..100. When B arrives at
        // (60,60), A moves to the top-left child 0..50. B then descends into a new bottom-right
        // child 50..100, and the loop stops there because that child is empty.
        if (node->qtChildCount == 0 && node->qtActors && !node->qtActors->aNext && splittable) {
            Actor *lone = node->qtActors;
            QuadTreeBox own = QuadTreeBoxOf(lone);
            if (!QuadTreeSpans(node, own)) {
                node->qtActors = nullptr;
                QuadTreeLink(QuadTreeChild(node, QuadTreeQuadrant(node, own)), lone);
            }
        }
        // An empty leaf takes the new actor without splitting further.
        if (node->qtChildCount == 0 && !node->qtActors)
            break;
        // An unsplittable node, or a box that crosses a centre line, keeps the actor here,
        // whatever else is linked at this node.
        if (!splittable || QuadTreeSpans(node, box))
            break;
        // This creates the child when it is missing.
        node = QuadTreeChild(node, QuadTreeQuadrant(node, box));
    }
    QuadTreeLink(node, actor);
}

bool QuadTreeFits(Actor *actor)
{
    QuadTreeNode *node = actor->aNode;
    if (!node)
        return false;
    QuadTreeBox b = QuadTreeBoxOf(actor);
    // For a node below the root, the box must lie strictly inside the node's bounds. The root has
    // no bound test, so a box outside the map still fits there.
    if (node->qtParent && (b.x < node->x1 || b.y < node->y1 || b.x + b.w >= node->x2 || b.y + b.h >= node->y2))
        return false;
    // A lone actor in a leaf fits without further checks.
    if (node->qtChildCount == 0 && node->qtActors == actor && !actor->aNext)
        return true;
    // Otherwise the actor fits only while its box still crosses one of the node's centre lines.
    return (b.x < node->cx && node->cx <= b.x + b.w) || (b.y < node->cy && node->cy <= b.y + b.h);
}

void QuadTreeRemove(Actor *actor)
{
    QuadTreeNode *node = actor->aNode;
    if (!node)
        return;
    // The pointer-to-pointer walk unlinks a head entry and a middle entry the same way. If the
    // actor is not found, the list is unchanged, but its links are still cleared below.
    for (Actor **at = &node->qtActors; *at; at = &(*at)->aNext)
        if (*at == actor) {
            *at = actor->aNext;
            break;
        }
    actor->aNode = nullptr;
    actor->aNext = nullptr;
    // Empty childless nodes are pruned upward; the root is never returned here.
    while (node->qtParent && node->qtChildCount == 0 && !node->qtActors) {
        QuadTreeNode *parent = node->qtParent;
        for (QuadTreeNode *&child : parent->qtChild)
            if (child == node)
                child = nullptr;
        parent->qtChildCount--;
        QuadTreeNodeReturn(node);
        node = parent;
    }
}

void QuadTreeQuery(QuadTreeNode *node, std::vector<Actor *> *out, int x1, int y1, int x2, int y2)
{
    if (!node)
        return;
    // Actors are appended without a box test; each actor sits in one node, so none is added twice.
    for (Actor *a = node->qtActors; a; a = a->aNext)
        out->push_back(a);
    if (!node->qtChildCount)
        return;
    // A side is visited when the rectangle reaches it. Left needs x1 < cx and right needs x2 >=
    // cx. A missing child is skipped by the null check at the top of the call.
    bool left = x1 < node->cx, right = x2 >= node->cx, top = y1 < node->cy, bottom = y2 >= node->cy;
    if (top && left)
        QuadTreeQuery(node->qtChild[QT_TOP_LEFT], out, x1, y1, x2, y2);
    if (top && right)
        QuadTreeQuery(node->qtChild[QT_TOP_RIGHT], out, x1, y1, x2, y2);
    if (bottom && left)
        QuadTreeQuery(node->qtChild[QT_BOTTOM_LEFT], out, x1, y1, x2, y2);
    if (bottom && right)
        QuadTreeQuery(node->qtChild[QT_BOTTOM_RIGHT], out, x1, y1, x2, y2);
}

void QuadTreeQueryPoint(QuadTreeNode *node, std::vector<Actor *> *out, int x, int y)
{
    while (node) {
        for (Actor *a = node->qtActors; a; a = a->aNext)
            out->push_back(a);
        // A point on a centre line goes right or down, which matches QuadTreeQuadrant. The walk
        // ends at the first missing child.
        int q = (y >= node->cy ? QT_BOTTOM_LEFT : QT_TOP_LEFT) + (x >= node->cx ? 1 : 0);
        node = node->qtChild[q];
    }
}

void QuadTreeFree(QuadTreeNode *tree)
{
    if (!tree)
        return;
    // Children are freed first. The node's actors are then detached so they hold no pointer to a
    // returned node; the actors themselves are not freed.
    for (QuadTreeNode *child : tree->qtChild)
        QuadTreeFree(child);
    for (Actor *a = tree->qtActors, *next; a; a = next) {
        next = a->aNext;
        a->aNext = nullptr;
        a->aNode = nullptr;
    }
    QuadTreeNodeReturn(tree);
}

static const uint32_t quadTreeColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0x00FFFF, 0xEF004F, 0xFFFFFF};

static void QuadTreeOutline(VideoSurface *s, QuadTreeNode *node, int dx, int dy, int depth)
{
    // The colours cycle by depth, modulo 7.
    uint32_t color = quadTreeColors[depth % 7];
    // The far edges are drawn at x2 - 1 and y2 - 1, so a left child over 0..50 stops at 49 and
    // does not overlap its right sibling, which starts at 50.
    VideoDrawRect(s, node->x1 + dx, node->y1 + dy, node->x2 - 1 + dx, node->y2 - 1 + dy, color, videoKeyColor, 1);
    for (QuadTreeNode *child : node->qtChild)
        if (child)
            QuadTreeOutline(s, child, dx, dy, depth + 1);
}

void QuadTreeDrawOutline(QuadTreeNode *tree, int dx, int dy)
{
    // Nothing is drawn when there is no primary surface.
    if (tree && VideoHasPrimary())
        QuadTreeOutline(VideoGetPrimary(), tree, dx, dy, 0);
}
