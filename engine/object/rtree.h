// RTree: the two-dimensional R-tree of instances keyed by their bounding boxes (6 entries a
// node, at least 2 after a removal, quadratic split), with its pool of nodes.
#pragma once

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

// The normalised rectangle of a box given as left, top, right, bottom.
RTreeRect RTreeRect_FromBox(const float box[4]);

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
    // The same for an entry filed under exactly rect: only subtrees whose rectangle contains rect
    // are looked into (every rectangle on the way down to the entry covers it), which reaches the
    // same entry as Remove over far fewer subtrees and leaves the tree exactly as Remove would.
    // False when the entry was not reached (as may happen when it was filed under another
    // rectangle); the tree is then unchanged.
    bool RemoveFiled(const RTreeRect& rect, CInstance* item);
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
    // entry's rectangle covers its child. False with a reason when something is off.
    bool Validate(std::string* why) const;
    // Nodes handed out and not released (the pool's live count).
    int32_t LiveNodes() const { return m_live; }

private:
    Node* alloc_node();
    void free_node(Node* node);
    bool insert_rec(const Entry& e, Node* node, Node** split_out, int32_t level);
    void insert_at(const Entry& e, int32_t level);
    bool add_entry(const Entry& e, Node* node, Node** split_out);
    void split(Node* node, const Entry& e, Node** split_out);
    struct Reinsert;
    template <bool Filed>
    bool remove_rec(const RTreeRect& rect, CInstance* item, Node* node, Reinsert** list);
    void remove_finish(Reinsert* list, bool found);
    int32_t search_rec(const Node* node, const RTreeRect& q, Callback cb, void* ctx, bool* stop) const;
    int32_t search_segment_rec(const Node* node, const float* seg, Callback cb, void* ctx, bool* stop) const;

    int32_t m_per_block;
    std::vector<Node*> m_blocks;
    int32_t m_used_in_last = 0;
    Node* m_free = nullptr;  // released nodes, chained through entries[0].child
    int32_t m_live = 0;
    Node* m_root = nullptr;
};
