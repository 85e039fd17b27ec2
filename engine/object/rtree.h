// RTree: the two-dimensional R-tree of instances keyed by their bounding boxes (6 entries a
// node, at least 2 after a removal, quadratic split), with its pool of nodes, each node's parent
// and the leaf of each item.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class CInstance;

// An axis-aligned rectangle; intervals are closed, so rectangles that only touch overlap.
struct RTreeRect {
    float min_x, min_y, max_x, max_y;

    bool Overlaps(const RTreeRect& o) const
    {
        return !(min_x > o.max_x || o.min_x > max_x || min_y > o.max_y || o.min_y > max_y);
    }
};

// The normalised rectangle of a box given as left, top, right, bottom. Queries make one for every
// box they compare, so it is made where it is asked.
inline RTreeRect RTreeRect_FromBox(const float box[4])
{
    return RTreeRect{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                     std::max(box[1], box[3])};
}

// Whether the segment crosses the rectangle with its right and bottom edges widened by 1: the
// segment is clipped to the widened x range and refused when both clipped ends lie above the
// top or both at or below the widened bottom.
bool RTreeRect_SegmentCrosses(const RTreeRect& r, float x1, float y1, float x2, float y2);

class RTree {
public:
    static constexpr int32_t k_MaxEntries = 6;
    static constexpr int32_t k_MinEntries = 2;

    struct Node;
    struct Entry {
        RTreeRect rect;
        Node* child;     // internal nodes
        CInstance* item; // leaves
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 for a leaf; -1 until a fresh node is given one
        Node* parent;   // the node whose entry holds this one; null for the root
        int32_t slot;   // which of the parent's entries that is
        Entry entries[k_MaxEntries];
    };

    // A false answer ends the search at once.
    using Callback = bool (*)(CInstance* item, void* context);

    explicit RTree(int32_t nodes_per_block = 1024);
    ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* item);
    // Removes the leaf entry of item, looking only into subtrees that overlap rect; false when
    // no such entry was reached (the tree is then unchanged).
    bool Remove(const RTreeRect& rect, CInstance* item);
    // The same for an entry filed under exactly rect: the entry is reached as a search that looks
    // only into subtrees whose rectangle contains rect reaches it (every rectangle on the way
    // down to the entry covers it), and is removed leaving the tree exactly as Remove would.
    // The way down is not searched: it is the way up from the item's leaf, kept for every item.
    // False when the entry would not be reached (as may happen when it was filed under another
    // rectangle); the tree is then unchanged.
    bool RemoveFiled(const RTreeRect& rect, CInstance* item);
    // RemoveFiled(filed, item) and then Insert(rect, item), leaving the same tree; false, with the
    // tree unchanged and nothing inserted, when RemoveFiled would answer false. A moved instance
    // is refiled so, and its leaf is looked up once rather than three times.
    bool Refile(const RTreeRect& filed, const RTreeRect& rect, CInstance* item);
    // Visits every leaf entry overlapping the rectangle in tree order; returns how many were
    // handed to the callback.
    int32_t Search(const float min[2], const float max[2], Callback callback, void* context) const;
    // The same over the entries and branches a segment crosses (RTreeRect_SegmentCrosses).
    int32_t SearchSegment(float x1, float y1, float x2, float y2, Callback callback, void* context) const;

    // The cover of the root's entries (reaches every entry); an empty root gives a zero box.
    RTreeRect RootCover() const;
    int32_t RootLevel() const { return m_root->level; }
    const Node* Root() const { return m_root; }
    // Every leaf item in tree order.
    void Items(std::vector<CInstance*>& out) const;
    // Checks the shape: levels step down by one, non-root nodes hold 2 to 6 entries, every
    // entry's rectangle covers its child, every node names its parent and every item its leaf.
    // False with a reason when something is off.
    bool Validate(std::string* why) const;
    // Nodes handed out and not released (the pool's live count).
    int32_t LiveNodes() const { return m_live; }
    // How many insertions and removals the tree has seen: while it stays the same the tree is
    // the same, and so is everything a search of it answers, in the same order.
    uint64_t Changes() const { return m_changes; }

private:
    // The leaf of each item: an open-addressed table (linear probing, at most half full). An
    // item taken out keeps its slot with no leaf, as most come back at once (a moved instance is
    // taken out and filed again); such slots are dropped when the table is laid out afresh.
    class LeafIndex {
    public:
        // The item's leaf, or null for an item not in the tree.
        Node* Find(const CInstance* item) const;
        void Set(const CInstance* item, Node* leaf);
        void Erase(const CInstance* item);
        // Items with a leaf.
        size_t Size() const;

    private:
        struct Slot {
            const CInstance* item;
            Node* leaf;
        };
        size_t home(const CInstance* item) const
        {
            // Items are pointers to records aligned to at least 16 bytes: the low bits carry
            // nothing.
            const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(item)) >> 4) * 0x9E3779B97F4A7C15ull;
            return size_t(h >> 32) & (m_slots.size() - 1);
        }
        void rebuild();
        std::vector<Slot> m_slots;
        size_t m_used = 0;  // slots holding an item, with a leaf or not
    };

    Node* alloc_node();
    // Files the entry's item (a leaf) or child (a node above the leaves) under the node it now
    // lies in.
    void adopt(const Entry& e, Node* node, int32_t slot)
    {
        if (node->level == 0) {
            m_leaves.Set(e.item, node);
        } else {
            e.child->parent = node;
            e.child->slot = slot;
        }
    }
    void free_node(Node* node);
    bool insert_rec(const Entry& e, Node* node, Node** split_out, int32_t level);
    // The branches an insertion remembers on its way down before it goes on recursively.
    static constexpr int32_t k_MaxDepth = 32;
    void insert_at(const Entry& e, int32_t level);
    bool add_entry(const Entry& e, Node* node, Node** split_out);
    void split(Node* node, const Entry& e, Node** split_out);
    struct Reinsert;
    // Queues a node for re-insertion at the head of the list (from the spare records first).
    Reinsert* queue_reinsert(Reinsert* list, Node* node);
    bool remove_rec(const RTreeRect& rect, CInstance* item, Node* node, Reinsert** list);
    // RemoveFiled, with the item's slot in the leaf index dropped only when erase is set.
    bool take_out_filed(const RTreeRect& rect, CInstance* item, bool erase);
    void remove_finish(Reinsert* list, bool found);
    int32_t search_rec(const Node* node, const RTreeRect& q, Callback cb, void* ctx, bool* stop) const;
    int32_t search_segment_rec(const Node* node, const float* seg, Callback cb, void* ctx, bool* stop) const;

    int32_t m_per_block;
    std::vector<Node*> m_blocks;
    int32_t m_used_in_last = 0;
    Node* m_free = nullptr;  // released nodes, chained through entries[0].child
    int32_t m_live = 0;
    Node* m_root = nullptr;
    LeafIndex m_leaves;
    uint64_t m_changes = 0;
    // Re-insertion records of earlier removals, kept for the next ones.
    Reinsert* m_spare = nullptr;
};
