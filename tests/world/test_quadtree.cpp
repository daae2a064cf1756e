// The quad tree on its own: actors of a pixel or less piled on one spot end
// insertion (the one-pixel nodes keep them), queries find every actor whose
// box meets the rectangle wherever the actors are spread, a moved actor is
// found at its new place, and removal gives every node but the root back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "world/actor.h"
#include "world/quadtree.h"

namespace {

struct QuadTreeFixture : testing::Test {
    std::vector<Actor> actors;
    QuadTreeNode *tree = nullptr;
    int before = 0;

    void SetUp() override
    {
        QuadTreeInit();
        before = QuadTreeNodesInUse();
        tree = QuadTreeCreate(0, 0, 640, 480);
    }
    void TearDown() override
    {
        QuadTreeFree(tree);
        EXPECT_EQ(QuadTreeNodesInUse(), before);
    }
    void Make(int n)
    {
        actors.assign((size_t)n, Actor{});
        for (Actor &a : actors)
            memset((void *)&a, 0, sizeof(a));
    }
    std::set<const Actor *> Query(int x1, int y1, int x2, int y2)
    {
        std::vector<Actor *> out;
        QuadTreeQuery(tree, &out, x1, y1, x2, y2);
        return std::set<const Actor *>(out.begin(), out.end());
    }
};

TEST_F(QuadTreeFixture, TinyActorsOnOneSpotEndInsertion)
{
    for (int size : {0, 1}) {
        Make(300);
        for (Actor &a : actors) {
            a.MX = a.MY = 123456;
            a.MaxWidth = a.MaxHeight = size;
            QuadTreeInsert(tree, &a);
        }
        EXPECT_EQ(Query(123, 123, 123, 123).size(), 300u);
        for (Actor &a : actors)
            QuadTreeRemove(&a);
        EXPECT_EQ(QuadTreeNodesInUse(), before + 1);
    }
}

TEST_F(QuadTreeFixture, QueriesFindEveryOverlappingActorOfASpreadCrowd)
{
    Make(2000);
    std::mt19937 random(7);
    for (Actor &a : actors) {
        a.MX = (int)(random() % 630000);
        a.MY = (int)(random() % 470000);
        a.MaxWidth = 1 + (int)(random() % 12);
        a.MaxHeight = 1 + (int)(random() % 12);
        QuadTreeInsert(tree, &a);
    }
    for (int q = 0; q < 50; q++) {
        int x1 = (int)(random() % 600), y1 = (int)(random() % 440);
        int x2 = x1 + (int)(random() % 60), y2 = y1 + (int)(random() % 60);
        std::set<const Actor *> found = Query(x1, y1, x2, y2);
        for (const Actor &a : actors) {
            int ax = a.MX / 1000, ay = a.MY / 1000;
            bool meets = ax <= x2 && ax + a.MaxWidth - 1 >= x1 && ay <= y2 && ay + a.MaxHeight - 1 >= y1;
            if (meets)
                EXPECT_TRUE(found.count(&a)) << q;
        }
    }
    // Moved across the map, an actor that no longer fits is found where it is.
    Actor &mover = actors[0];
    mover.MX = 600500;
    mover.MY = 5500;
    if (!QuadTreeFits(&mover)) {
        QuadTreeRemove(&mover);
        QuadTreeInsert(tree, &mover);
    }
    EXPECT_TRUE(Query(600, 5, 600, 5).count(&mover));
    for (Actor &a : actors)
        QuadTreeRemove(&a);
    EXPECT_EQ(QuadTreeNodesInUse(), before + 1);
}

}  // namespace
