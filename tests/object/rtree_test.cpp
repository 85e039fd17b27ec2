// The instance R-tree against a brute-force list on random boxes: insertion, searches,
// removal with re-insertion, the quadratic split and the segment search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/object/rtree.h"

namespace {

// The tree never looks at its items, so small numbers stand in for instances.
CInstance* item(int i) { return reinterpret_cast<CInstance*>(uintptr_t(i + 1) * 16); }

struct Box {
    RTreeRect rect;
    CInstance* who;
};

RTreeRect random_rect(std::mt19937& rng, float world, float size)
{
    std::uniform_real_distribution<float> pos(0.0f, world), len(0.0f, size);
    float x = pos(rng), y = pos(rng);
    return RTreeRect{x, y, x + len(rng), y + len(rng)};
}

bool collect(CInstance* inst, void* ctx)
{
    static_cast<std::vector<CInstance*>*>(ctx)->push_back(inst);
    return true;
}

std::set<CInstance*> search(const RTree& t, const RTreeRect& q)
{
    std::vector<CInstance*> found;
    const float lo[2] = {q.min_x, q.min_y}, hi[2] = {q.max_x, q.max_y};
    int32_t n = t.Search(lo, hi, collect, &found);
    EXPECT_EQ(size_t(n), found.size());
    return std::set<CInstance*>(found.begin(), found.end());
}

std::set<CInstance*> brute(const std::vector<Box>& boxes, const RTreeRect& q)
{
    std::set<CInstance*> out;
    for (const Box& b : boxes)
        if (b.rect.Overlaps(q)) out.insert(b.who);
    return out;
}

void expect_valid(const RTree& t)
{
    std::string why;
    EXPECT_TRUE(t.Validate(&why)) << why;
}

TEST(RTree, RandomInsertRemoveAndSearchMatchBruteForce)
{
    for (uint32_t seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        RTree tree(16);  // small blocks, so the pool grows and reuses nodes
        std::vector<Box> boxes;
        for (int i = 0; i < 600; ++i) {
            boxes.push_back(Box{random_rect(rng, 1000.0f, 40.0f), item(i)});
            tree.Insert(boxes.back().rect, boxes.back().who);
        }
        expect_valid(tree);
        EXPECT_GE(tree.RootLevel(), 3);
        for (int q = 0; q < 200; ++q) {
            RTreeRect r = random_rect(rng, 1000.0f, 120.0f);
            ASSERT_EQ(search(tree, r), brute(boxes, r));
        }
        // Remove two thirds in random order; under-full nodes are re-inserted.
        std::shuffle(boxes.begin(), boxes.end(), rng);
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(tree.Remove(boxes.back().rect, boxes.back().who));
            boxes.pop_back();
            if (i % 50 == 0) expect_valid(tree);
        }
        expect_valid(tree);
        std::vector<CInstance*> items;
        tree.Items(items);
        EXPECT_EQ(items.size(), boxes.size());
        for (int q = 0; q < 200; ++q) {
            RTreeRect r = random_rect(rng, 1000.0f, 120.0f);
            ASSERT_EQ(search(tree, r), brute(boxes, r));
        }
        // Move some: remove under the old box, insert under a new one.
        for (int i = 0; i < 100; ++i) {
            Box& b = boxes[size_t(i)];
            ASSERT_TRUE(tree.Remove(b.rect, b.who));
            b.rect = random_rect(rng, 1000.0f, 40.0f);
            tree.Insert(b.rect, b.who);
        }
        expect_valid(tree);
        for (int q = 0; q < 100; ++q) {
            RTreeRect r = random_rect(rng, 1000.0f, 120.0f);
            ASSERT_EQ(search(tree, r), brute(boxes, r));
        }
        for (const Box& b : boxes) ASSERT_TRUE(tree.Remove(b.rect, b.who));
        EXPECT_EQ(tree.RootLevel(), 0);
        EXPECT_EQ(tree.Root()->count, 0);
        EXPECT_EQ(tree.LiveNodes(), 1);
    }
}

// Whether two trees have the same shape: the same levels, entries in the same order under the
// same rectangles, the same items in the leaves.
bool same_shape(const RTree::Node* a, const RTree::Node* b)
{
    if (a->level != b->level || a->count != b->count) return false;
    for (int32_t i = 0; i < a->count; ++i) {
        const RTree::Entry& ea = a->entries[i];
        const RTree::Entry& eb = b->entries[i];
        if (ea.rect.min_x != eb.rect.min_x || ea.rect.min_y != eb.rect.min_y || ea.rect.max_x != eb.rect.max_x ||
            ea.rect.max_y != eb.rect.max_y)
            return false;
        if (a->level == 0 ? ea.item != eb.item : !same_shape(ea.child, eb.child)) return false;
    }
    return true;
}

// Removing an entry by the rectangle it was filed under leaves the very tree that the search by
// overlap leaves (the order of later searches depends on it), through moves, removals with
// re-insertion and root changes; a rectangle away from the entry reaches nothing.
TEST(RTree, RemovalByTheFiledRectangleLeavesTheSameTree)
{
    for (uint32_t seed : {3u, 99u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        RTree by_overlap(16), by_filed(16);
        std::vector<Box> boxes;
        // Crowded, heavily overlapping boxes, as cards on a board are.
        for (int i = 0; i < 500; ++i) {
            boxes.push_back(Box{random_rect(rng, 300.0f, 60.0f), item(i)});
            by_overlap.Insert(boxes.back().rect, boxes.back().who);
            by_filed.Insert(boxes.back().rect, boxes.back().who);
        }
        ASSERT_TRUE(same_shape(by_overlap.Root(), by_filed.Root()));
        std::uniform_int_distribution<size_t> pick(0, boxes.size() - 1);
        for (int i = 0; i < 2000; ++i) {
            Box& b = boxes[pick(rng)];
            ASSERT_TRUE(by_overlap.Remove(b.rect, b.who));
            ASSERT_TRUE(by_filed.RemoveFiled(b.rect, b.who));
            b.rect = random_rect(rng, 300.0f, 60.0f);
            by_overlap.Insert(b.rect, b.who);
            by_filed.Insert(b.rect, b.who);
            ASSERT_TRUE(same_shape(by_overlap.Root(), by_filed.Root())) << "after move " << i;
            // The parents and leaves the removal walks up by stay true through splits,
            // re-insertions and root changes.
            std::string why;
            ASSERT_TRUE(by_filed.Validate(&why)) << why << " after move " << i;
        }
        std::shuffle(boxes.begin(), boxes.end(), rng);
        for (const Box& b : boxes) {
            if (by_filed.RootLevel() > 0) { EXPECT_FALSE(by_filed.RemoveFiled(RTreeRect{400, 400, 401, 401}, b.who)); }
            ASSERT_TRUE(by_overlap.Remove(b.rect, b.who));
            ASSERT_TRUE(by_filed.RemoveFiled(b.rect, b.who));
            ASSERT_TRUE(same_shape(by_overlap.Root(), by_filed.Root()));
        }
        EXPECT_EQ(by_filed.Root()->count, 0);
        EXPECT_EQ(by_filed.LiveNodes(), 1);
        expect_valid(by_filed);
    }
}

// A fingerprint of the whole tree, node by node in tree order: each node's level and count and
// each entry's rectangle (its bits) and item. Two trees with one fingerprint are the same tree
// for every search made of them.
void fingerprint(const RTree::Node* node, uint64_t* h)
{
    const auto mix = [h](uint64_t v) {
        for (int i = 0; i < 8; ++i) *h = (*h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    mix(uint64_t(uint32_t(node->level)) << 32 | uint32_t(node->count));
    for (int32_t i = 0; i < node->count; ++i) {
        const RTree::Entry& e = node->entries[i];
        uint32_t bits[4];
        std::memcpy(bits, &e.rect, sizeof bits);
        mix(uint64_t(bits[0]) << 32 | bits[1]);
        mix(uint64_t(bits[2]) << 32 | bits[3]);
        if (node->level == 0) mix(reinterpret_cast<uintptr_t>(e.item));
        else fingerprint(e.child, h);
    }
}

// The tree a long run of refiles leaves: a crowd of card-sized boxes, most of them moved a pixel
// or two at a time, a few thrown across the board, some taken out for good and new ones filed.
// Which entry a search meets first, and so which card a card on the board pushes against, comes
// from this shape: the descent's choices, the quadratic split and the re-insertions after a
// removal. The fingerprints were taken from the tree as first written; a faster way of making
// the same choices must leave the same trees (a different tree gives a different fingerprint).
TEST(RTree, ARunOfRefilesLeavesTheTreeItAlwaysHas)
{
    const struct {
        uint32_t seed;
        uint64_t want;
    } cases[] = {{7u, 9404237702518969222ull}, {2024u, 4254269624926795351ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<float> place(0.0f, 2000.0f), step(-2.0f, 2.0f), coin(0.0f, 1.0f);
        // The same run on two trees: one takes each card out and files it again in two calls, the
        // other refiles it in one (a card that is gone and replaced is taken out and filed anew in
        // both). Both must come out as the tree the run has always left.
        RTree tree(64), refiled(64);
        std::vector<Box> boxes;
        const auto card_at = [](float x, float y) { return RTreeRect{x, y, x + 100.0f, y + 140.0f}; };
        for (int i = 0; i < 400; ++i) {
            boxes.push_back(Box{card_at(std::floor(place(rng) * 0.3f), std::floor(place(rng) * 0.2f)), item(i)});
            tree.Insert(boxes.back().rect, boxes.back().who);
            refiled.Insert(boxes.back().rect, boxes.back().who);
        }
        int next = 400;
        std::uniform_int_distribution<size_t> pick(0, boxes.size() - 1);
        for (int i = 0; i < 20000; ++i) {
            const size_t k = pick(rng);
            Box& b = boxes[k];
            const RTreeRect filed = b.rect;
            ASSERT_TRUE(tree.RemoveFiled(b.rect, b.who));
            const float r = coin(rng);
            const bool replaced = r < 0.01f;
            if (replaced) {
                // Gone, and a new card made in its place in the list.
                ASSERT_TRUE(refiled.RemoveFiled(b.rect, b.who));
                b = Box{card_at(place(rng), place(rng)), item(next++)};
            } else if (r < 0.05f) {
                b.rect = card_at(place(rng), place(rng));
            } else {
                const float dx = std::round(step(rng)), dy = std::round(step(rng));
                b.rect = RTreeRect{b.rect.min_x + dx, b.rect.min_y + dy, b.rect.max_x + dx, b.rect.max_y + dy};
            }
            tree.Insert(b.rect, b.who);
            if (replaced) refiled.Insert(b.rect, b.who);
            else ASSERT_TRUE(refiled.Refile(filed, b.rect, b.who));
        }
        for (const RTree* t : {&tree, &refiled}) {
            expect_valid(*t);
            uint64_t h = 14695981039346656037ull;
            fingerprint(t->Root(), &h);
            EXPECT_EQ(h, c.want);
        }
        EXPECT_EQ(refiled.Changes(), tree.Changes());
    }
}

// A refile under a rectangle the item was not filed under finds nothing, as RemoveFiled would:
// the tree stays as it was and nothing is filed. A rectangle wider than the filed one reaches the
// leaf by containment only when every cover on the way holds it.
TEST(RTree, ARefileUnderAnotherRectangleLeavesTheTreeAlone)
{
    RTree tree(16);
    for (int i = 0; i < 40; ++i) tree.Insert(RTreeRect{float(i * 30), 0, float(i * 30 + 20), 20}, item(i));
    uint64_t before = 14695981039346656037ull;
    fingerprint(tree.Root(), &before);
    const uint64_t changes = tree.Changes();
    const struct {
        const char* what;
        RTreeRect filed;
        CInstance* who;
    } cases[] = {
        {"a box far from the filed one", RTreeRect{5000, 5000, 5020, 5020}, item(3)},
        {"a box wider than every cover", RTreeRect{-10, -10, 2000, 40}, item(3)},
        {"an item never filed", RTreeRect{90, 0, 110, 20}, item(99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(tree.Refile(c.filed, RTreeRect{0, 100, 20, 120}, c.who));
        uint64_t after = 14695981039346656037ull;
        fingerprint(tree.Root(), &after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(tree.Changes(), changes);
        expect_valid(tree);
    }
    // Under its own box the item moves, and a search finds it at its new place only.
    EXPECT_TRUE(tree.Refile(RTreeRect{90, 0, 110, 20}, RTreeRect{0, 100, 20, 120}, item(3)));
    expect_valid(tree);
    EXPECT_EQ(search(tree, RTreeRect{5, 105, 6, 106}), std::set<CInstance*>{item(3)});
    EXPECT_TRUE(search(tree, RTreeRect{95, 5, 96, 6}).empty());
}

TEST(RTree, TouchingRectanglesOverlapAndSearchCanStopEarly)
{
    RTree tree;
    tree.Insert(RTreeRect{0, 0, 10, 10}, item(0));
    tree.Insert(RTreeRect{10, 0, 20, 10}, item(1));
    tree.Insert(RTreeRect{30, 30, 40, 40}, item(2));
    EXPECT_EQ(search(tree, RTreeRect{10, 10, 10, 10}), (std::set<CInstance*>{item(0), item(1)}));
    EXPECT_TRUE(search(tree, RTreeRect{20.5f, 0, 29.5f, 50}).empty());

    int calls = 0;
    const float lo[2] = {0, 0}, hi[2] = {50, 50};
    int32_t n = tree.Search(lo, hi, [](CInstance*, void* c) { return ++*static_cast<int*>(c) < 2; }, &calls);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(n, 2);
}

TEST(RTree, RemovalNeedsAnOverlappingBoxAndFallsBackToTheRootCover)
{
    RTree tree;
    for (int i = 0; i < 30; ++i) tree.Insert(RTreeRect{float(i * 10), 0, float(i * 10 + 5), 5}, item(i));
    // A box far from the entry does not reach it; the tree is left as it was.
    EXPECT_FALSE(tree.Remove(RTreeRect{1000, 1000, 1001, 1001}, item(3)));
    EXPECT_FALSE(tree.Remove(RTreeRect{0, 0, 300, 5}, item(99)));
    std::vector<CInstance*> items;
    tree.Items(items);
    EXPECT_EQ(items.size(), 30u);
    // Any box that overlaps the path works: the leaf compares items, not rectangles.
    EXPECT_TRUE(tree.Remove(tree.RootCover(), item(3)));
    EXPECT_TRUE(tree.Remove(RTreeRect{40, 0, 41, 1}, item(4)));
    items.clear();
    tree.Items(items);
    EXPECT_EQ(items.size(), 28u);
    expect_valid(tree);
}

// The change count moves with every insertion and every removal that takes an entry out, by
// either way of removal, and with nothing else: searches and removals that reach nothing leave it.
TEST(RTree, ChangesCountInsertionsAndRemovalsOnly)
{
    RTree tree;
    for (int i = 0; i < 30; ++i) tree.Insert(RTreeRect{float(i * 10), 0, float(i * 10 + 5), 5}, item(i));
    const uint64_t filled = tree.Changes();
    EXPECT_EQ(filled, 30u);
    search(tree, RTreeRect{0, 0, 100, 5});
    EXPECT_FALSE(tree.Remove(RTreeRect{1000, 1000, 1001, 1001}, item(3)));
    EXPECT_FALSE(tree.RemoveFiled(RTreeRect{1000, 1000, 1001, 1001}, item(3)));
    EXPECT_EQ(tree.Changes(), filled);
    EXPECT_TRUE(tree.RemoveFiled(RTreeRect{30, 0, 35, 5}, item(3)));
    EXPECT_GT(tree.Changes(), filled);
    const uint64_t after_filed = tree.Changes();
    EXPECT_TRUE(tree.Remove(tree.RootCover(), item(4)));
    EXPECT_GT(tree.Changes(), after_filed);
}

TEST(RTree, SeventhEntrySplitsTheLeafByTheQuadraticRule)
{
    RTree tree;
    // A cluster on the left, one on the right, and one far below the middle.
    const RTreeRect rects[7] = {
        {0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}, {100, 0, 101, 1}, {101, 0, 102, 1}, {100, 1, 101, 2}, {50, 50, 51, 51},
    };
    for (int i = 0; i < 6; ++i) tree.Insert(rects[i], item(i));
    EXPECT_EQ(tree.RootLevel(), 0);
    tree.Insert(rects[6], item(6));
    ASSERT_EQ(tree.RootLevel(), 1);
    ASSERT_EQ(tree.Root()->count, 2);
    // Seeds: the entry at (101, 0) and the new one waste the most. Growth is measured in
    // area, so the right cluster and then the left squares join group 0 (each grows it less
    // than the far seed's group) until group 0 holds 5; the last square goes to group 1.
    auto leaf_items = [&](int e) {
        std::set<CInstance*> s;
        const RTree::Node* n = tree.Root()->entries[e].child;
        for (int i = 0; i < n->count; ++i) s.insert(n->entries[i].item);
        return s;
    };
    EXPECT_EQ(leaf_items(0), (std::set<CInstance*>{item(0), item(1), item(3), item(4), item(5)}));
    EXPECT_EQ(leaf_items(1), (std::set<CInstance*>{item(2), item(6)}));
    // Both nodes are refilled in entry order.
    const RTree::Node* old_node = tree.Root()->entries[0].child;
    const CInstance* order[5] = {item(0), item(1), item(3), item(4), item(5)};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(old_node->entries[i].item, order[i]);
    expect_valid(tree);
}

TEST(RTree, SplitGivesEachGroupAtLeastTwoEntries)
{
    RTree tree;
    // Six identical boxes and a distant one: without the fill rule the distant one would sit alone.
    for (int i = 0; i < 6; ++i) tree.Insert(RTreeRect{0, 0, 1, 1}, item(i));
    tree.Insert(RTreeRect{500, 500, 501, 501}, item(6));
    ASSERT_EQ(tree.RootLevel(), 1);
    for (int e = 0; e < 2; ++e) EXPECT_GE(tree.Root()->entries[e].child->count, 2);
    expect_valid(tree);
}

TEST(RTree, InsertionPrefersLeastEnlargementThenSmallerArea)
{
    RTree tree;
    // A big box and a small one inside it, three of each: the split leaves one leaf covering
    // the big box and another covering only the small one.
    for (int i = 0; i < 3; ++i) tree.Insert(RTreeRect{0, 0, 40, 40}, item(i));
    for (int i = 3; i < 7; ++i) tree.Insert(RTreeRect{10, 10, 12, 12}, item(i));
    ASSERT_EQ(tree.RootLevel(), 1);
    const RTree::Node* root = tree.Root();
    int big = root->entries[0].rect.max_x == 40 ? 0 : 1;
    ASSERT_EQ(root->entries[1 - big].rect.max_x, 12);
    auto holds = [&](int e, CInstance* who) {
        const RTree::Node* n = root->entries[e].child;
        for (int i = 0; i < n->count; ++i)
            if (n->entries[i].item == who) return true;
        return false;
    };
    // Inside both covers: no enlargement either way, so the smaller cover takes it.
    tree.Insert(RTreeRect{11, 11, 11.5f, 11.5f}, item(7));
    EXPECT_TRUE(holds(1 - big, item(7)));
    // Inside the big cover only: the least enlargement wins.
    tree.Insert(RTreeRect{30, 30, 31, 31}, item(8));
    EXPECT_TRUE(holds(big, item(8)));
}

// Whether the subtree under node holds the item.
bool subtree_holds(const RTree::Node* node, CInstance* who)
{
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->level == 0 ? node->entries[i].item == who : subtree_holds(node->entries[i].child, who)) return true;
    }
    return false;
}

// The branch a descent takes below a node, weighed entry by entry as the rule reads: the entry
// whose cover grows least to take the rectangle, of those the smaller cover, of those the first.
int32_t rule_branch(const RTree::Node* node, const RTreeRect& q)
{
    int32_t best = 0;
    float best_growth = 0, best_area = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeRect& e = node->entries[i].rect;
        const float own = (e.max_x - e.min_x) * (e.max_y - e.min_y);
        const float lo_x = std::min(q.min_x, e.min_x), lo_y = std::min(q.min_y, e.min_y);
        const float hi_x = std::max(q.max_x, e.max_x), hi_y = std::max(q.max_y, e.max_y);
        const float growth = (hi_x - lo_x) * (hi_y - lo_y) - own;
        if (i == 0 || growth < best_growth || (growth == best_growth && own < best_area)) {
            best = i;
            best_growth = growth;
            best_area = own;
        }
    }
    return best;
}

// The descent from the root goes where the rule says, ties included: boxes on a whole-pixel grid
// (so that many covers grow alike, or not at all), zeros of both signs, and a box with a NaN edge,
// whose comparisons answer by the order the entries are weighed in.
TEST(RTree, TheDescentTakesTheBranchTheRuleNames)
{
    const float nan = std::nanf("");
    for (uint32_t seed : {5u, 61u, 4242u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> cell(0, 12), span(0, 3);
        RTree tree(16);
        for (int i = 0; i < 120; ++i) {
            const float x = float(cell(rng) * 10), y = float(cell(rng) * 10);
            tree.Insert(RTreeRect{x, y, x + float(span(rng) * 10), y + float(span(rng) * 10)}, item(i));
        }
        ASSERT_GE(tree.RootLevel(), 2);
        std::vector<RTreeRect> placed;
        for (int i = 0; i < 300; ++i) {
            const float x = float(cell(rng) * 10), y = float(cell(rng) * 10);
            placed.push_back(RTreeRect{x, y, x + float(span(rng) * 10), y + float(span(rng) * 10)});
        }
        placed.push_back(RTreeRect{-0.0f, -0.0f, 0.0f, 0.0f});
        placed.push_back(RTreeRect{0.0f, 0.0f, -0.0f, -0.0f});
        placed.push_back(RTreeRect{nan, 20, 30, 40});
        placed.push_back(RTreeRect{20, nan, nan, 40});
        int next = 1000;
        for (const RTreeRect& q : placed) {
            SCOPED_TRACE(std::to_string(q.min_x) + "," + std::to_string(q.min_y) + " " + std::to_string(q.max_x) + "," +
                         std::to_string(q.max_y));
            const RTree::Node* root = tree.Root();
            const int32_t levels = tree.RootLevel();
            const int32_t want = rule_branch(root, q), count = root->count;
            CInstance* who = item(next++);
            tree.Insert(q, who);
            // A split of the root makes a new root over it: the rule was for the root as it stood.
            if (tree.RootLevel() != levels) continue;
            // The branch taken may have split, its new sibling put last in the root.
            const bool split = root->count > count;
            ASSERT_TRUE(subtree_holds(root->entries[want].child, who) ||
                        (split && subtree_holds(root->entries[root->count - 1].child, who)))
                << "filed under another branch than entry " << want;
        }
    }
}

TEST(RTree, SegmentSearchWidensRightAndBottomEdges)
{
    RTreeRect r{10, 10, 20, 20};
    struct Case {
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {0, 15, 30, 15, true},     // straight through
        {20.5f, 0, 20.5f, 30, true},  // along the widened right edge
        {21.5f, 0, 21.5f, 30, false},
        {0, 20.5f, 30, 20.5f, true},  // inside the widened bottom band
        {0, 21, 30, 21, false},       // at the widened bottom: refused
        {0, 9, 30, 9, false},         // above
        {0, 0, 9.5f, 30, false},      // ends left of the box
        {0, 0, 30, 30, true},         // diagonal
        {30, 0, 0, 30, true},         // the other diagonal, given right to left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(RTreeRect_SegmentCrosses(r, c.x1, c.y1, c.x2, c.y2), c.hit);
    }
    RTree tree;
    std::vector<Box> boxes;
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        boxes.push_back(Box{random_rect(rng, 500.0f, 30.0f), item(i)});
        tree.Insert(boxes.back().rect, boxes.back().who);
    }
    std::uniform_real_distribution<float> pos(0.0f, 500.0f);
    for (int q = 0; q < 100; ++q) {
        float x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
        std::vector<CInstance*> found;
        tree.SearchSegment(x1, y1, x2, y2, collect, &found);
        std::set<CInstance*> want;
        for (const Box& b : boxes)
            if (RTreeRect_SegmentCrosses(b.rect, x1, y1, x2, y2)) want.insert(b.who);
        ASSERT_EQ(std::set<CInstance*>(found.begin(), found.end()), want);
    }
}

} // namespace
