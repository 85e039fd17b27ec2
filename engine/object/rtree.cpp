// The instance R-tree: insertion by least enlargement, the quadratic split, removal with the
// re-insertion of under-full nodes, rectangle and segment searches, the node pool, and the
// parents and leaves kept so that a removal walks up from the item's leaf.
#include "engine/object/rtree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <xmmintrin.h>

#include "engine/core/memory_manager.h"

namespace {

// These two run for every entry a descent or a split weighs; they are forced inline, as the
// compiler otherwise leaves them calls.
[[gnu::always_inline]] inline float area(const RTreeRect& r) { return (r.max_x - r.min_x) * (r.max_y - r.min_y); }

[[gnu::always_inline]] inline RTreeRect combine(const RTreeRect& a, const RTreeRect& b)
{
    return RTreeRect{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
                     std::max(a.max_y, b.max_y)};
}

// The entries' rectangles combined in order, as combine(combine(e0, e1), e2)... gives it, worked
// four lanes at a time: std::min(r, e) answers e only when e < r, as _mm_min_ps(e, r) does, and
// std::max likewise, so the corners come out the same to the bit. Every removal and refile
// works the covers of the nodes on its way.
RTreeRect cover(const RTree::Node* node)
{
    const __m128 first = _mm_loadu_ps(&node->entries[0].rect.min_x);
    __m128 lo = first, hi = first;
    for (int32_t i = 1; i < node->count; ++i) {
        const __m128 e = _mm_loadu_ps(&node->entries[i].rect.min_x);
        lo = _mm_min_ps(e, lo);
        hi = _mm_max_ps(e, hi);
    }
    RTreeRect r;
    _mm_storeu_ps(&r.min_x, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 1, 0)));
    return r;
}

// area(combine(a, b)), worked four lanes at a time: the same single-precision operations, to the
// bit (std::min(a, b) answers b only when b < a, as _mm_min_ps(b, a) does; std::max likewise).
[[gnu::always_inline]] inline float combined_area(const RTreeRect& a, const RTreeRect& b)
{
    const __m128 ea = _mm_loadu_ps(&a.min_x), eb = _mm_loadu_ps(&b.min_x);
    const __m128 lo = _mm_min_ps(eb, ea), hi = _mm_max_ps(eb, ea);
    const __m128 c = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 d = _mm_sub_ps(_mm_movehl_ps(c, c), c);
    return _mm_cvtss_f32(_mm_mul_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 2, 0, 1))));
}

// For four entries from first on: the area of each entry's rectangle e, and how much combining e
// with the rectangle q grows it, as area(e) and area(combine(q, e)) - area(e) give them. The
// rectangles are laid out corner by corner (four minimum x, four minimum y, ...) and worked in
// lanes with the same single-precision operations, so every answer is the same to the bit. Lanes
// past the node's count repeat its first entry and are not read.
[[gnu::always_inline]] inline void areas_four(const RTree::Node* node, int32_t first, const RTreeRect& q, float* own,
                                              float* growth)
{
    const int32_t n = node->count;
    const auto rect_at = [&](int32_t i) { return _mm_loadu_ps(&node->entries[i < n ? i : 0].rect.min_x); };
    __m128 min_x = rect_at(first), min_y = rect_at(first + 1), max_x = rect_at(first + 2), max_y = rect_at(first + 3);
    _MM_TRANSPOSE4_PS(min_x, min_y, max_x, max_y);
    // std::min(q, e) answers e only when e < q, as _mm_min_ps(e, q) does; std::max likewise.
    const __m128 lo_x = _mm_min_ps(min_x, _mm_set1_ps(q.min_x)), lo_y = _mm_min_ps(min_y, _mm_set1_ps(q.min_y));
    const __m128 hi_x = _mm_max_ps(max_x, _mm_set1_ps(q.max_x)), hi_y = _mm_max_ps(max_y, _mm_set1_ps(q.max_y));
    const __m128 area = _mm_mul_ps(_mm_sub_ps(max_x, min_x), _mm_sub_ps(max_y, min_y));
    _mm_storeu_ps(own, area);
    _mm_storeu_ps(growth, _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(hi_x, lo_x), _mm_sub_ps(hi_y, lo_y)), area));
}

// Least area enlargement; ties to the smaller area, then to the earlier entry. Every refile goes
// down the whole tree through here, so the entries' areas are worked four at a time.
int32_t pick_branch(const RTreeRect& rect, const RTree::Node* node)
{
    static_assert(RTree::k_MaxEntries <= 8, "pick_branch works at most two runs of four entries");
    float own[8], growths[8];
    areas_four(node, 0, rect, own, growths);
    if (node->count > 4) areas_four(node, 4, rect, own + 4, growths + 4);
    int32_t best = 0;
    float best_growth = growths[0], best_area = own[0];
    for (int32_t i = 1; i < node->count; ++i) {
        const float a = own[i];
        const float growth = growths[i];
        if (growth < best_growth || (growth == best_growth && a < best_area)) {
            best = i;
            best_growth = growth;
            best_area = a;
        }
    }
    return best;
}

// Whether two rectangles are the same to the bit (two words compared, where a comparison of the
// bytes would be a library call).
[[gnu::always_inline]] inline bool same_bits(const RTreeRect& a, const RTreeRect& b)
{
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1];
}

// Removes entry i by moving the last entry into its place (a node moved so learns its new place).
void disconnect(RTree::Node* node, int32_t i)
{
    node->entries[i] = node->entries[node->count - 1];
    --node->count;
    if (node->level > 0 && i < node->count) node->entries[i].child->slot = i;
}

} // namespace

bool RTreeRect_SegmentCrosses(const RTreeRect& r, float x1, float y1, float x2, float y2)
{
    float left = r.min_x, right = r.max_x + 1.0f, top = r.min_y, bottom = r.max_y + 1.0f;
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (x2 < left || x1 > right) return false;
    if (x1 < left && x2 != x1) {
        y1 = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
        x1 = left;
    }
    if (x2 > right && x2 != x1) {
        y2 = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
        x2 = right;
    }
    if (y1 < top && y2 < top) return false;
    if (y1 >= bottom && y2 >= bottom) return false;
    return true;
}

// The nodes to re-insert after a removal: a singly linked list, newest first. Records are
// reused from removal to removal.
struct RTree::Reinsert {
    Reinsert* next;
    Node* node;
};

// ---- the node pool ----

RTree::RTree(int32_t nodes_per_block) : m_per_block(std::max(1, nodes_per_block))
{
    m_blocks.push_back(static_cast<Node*>(MemoryManager_AllocCount(size_t(m_per_block), sizeof(Node))));
    m_root = alloc_node();
    m_root->level = 0;
}

RTree::~RTree()
{
    for (Node* block : m_blocks) MemoryManager_Free(block);
    while (m_spare != nullptr) {
        Reinsert* next = m_spare->next;
        delete m_spare;
        m_spare = next;
    }
}

RTree::Node* RTree::alloc_node()
{
    Node* node;
    if (m_free != nullptr) {
        node = m_free;
        m_free = node->entries[0].child;
    } else {
        if (m_used_in_last == m_per_block) {
            m_blocks.push_back(static_cast<Node*>(MemoryManager_AllocCount(size_t(m_per_block), sizeof(Node))));
            m_used_in_last = 0;
        }
        node = m_blocks.back() + m_used_in_last++;
    }
    node->count = 0;
    node->level = -1;
    node->parent = nullptr;
    node->slot = 0;
    ++m_live;
    return node;
}

void RTree::free_node(Node* node)
{
    node->count = 0;
    node->entries[0].child = m_free;
    m_free = node;
    --m_live;
}

// ---- insertion ----

void RTree::Insert(const RTreeRect& rect, CInstance* item) { insert_at(Entry{rect, nullptr, item}, 0); }

void RTree::insert_at(const Entry& e, int32_t level)
{
    ++m_changes;
    Node* sibling = nullptr;
    if (!insert_rec(e, m_root, &sibling, level)) return;
    Node* root = alloc_node();
    root->level = m_root->level + 1;
    root->entries[0] = Entry{cover(m_root), m_root, nullptr};
    root->entries[1] = Entry{cover(sibling), sibling, nullptr};
    root->count = 2;
    m_root->parent = root;
    m_root->slot = 0;
    sibling->parent = root;
    sibling->slot = 1;
    m_root = root;
}

// True when node split; the new sibling is then in *split_out. The way down picks a branch at
// each level above the entry's own; the way back up widens each branch taken by the entry, or,
// below a node that split, gives the branch its child's cover and adds the new sibling beside it.
// It is walked as a loop over the branches taken, bottom first, rather than by recursion: every
// refile of a moved instance goes down the whole tree.
bool RTree::insert_rec(const Entry& e, Node* node, Node** split_out, int32_t level)
{
    Node* path[k_MaxDepth];
    int32_t taken[k_MaxDepth];
    int32_t depth = 0;
    while (node->level > level && depth < k_MaxDepth) {
        const int32_t i = pick_branch(e.rect, node);
        path[depth] = node;
        taken[depth] = i;
        ++depth;
        node = node->entries[i].child;
    }
    // A tree deeper than the path holds (never met in practice: a tree of k_MaxDepth levels holds
    // at least 2 to the power of that many items) goes on down by recursion.
    Node* other = nullptr;
    bool split = node->level > level ? insert_rec(e, node, &other, level) : add_entry(e, node, &other);
    while (depth > 0) {
        --depth;
        Node* const above = path[depth];
        Entry& branch = above->entries[taken[depth]];
        if (!split) {
            // No node splits above one that did not: the rest of the way up only widens.
            branch.rect = combine(e.rect, branch.rect);
            while (depth > 0) {
                --depth;
                Entry& b = path[depth]->entries[taken[depth]];
                b.rect = combine(e.rect, b.rect);
            }
            return false;
        }
        branch.rect = cover(branch.child);
        Node* next = nullptr;
        split = add_entry(Entry{cover(other), other, nullptr}, above, &next);
        other = next;
    }
    if (split) *split_out = other;
    return split;
}

bool RTree::add_entry(const Entry& e, Node* node, Node** split_out)
{
    if (node->count < k_MaxEntries) {
        adopt(e, node, node->count);
        node->entries[node->count++] = e;
        return false;
    }
    split(node, e, split_out);
    return true;
}

// The quadratic split of a full node and one more entry over the node (group 0) and a new
// node of its level (group 1).
//
// The seven rectangles are also laid out corner by corner (seven minimum x, ..., the eighth lane
// a copy of the first), so the areas the split weighs are worked eight lanes at a time: each
// entry's own, each pair's combined (the seeds), and each entry combined with either group's
// cover (the choice of the next entry). The operations are the scalar ones, lane by lane, in the
// same single precision (std::min(a, b) answers b only when b < a, as _mm_min_ps(b, a) does;
// std::max likewise), so every area comes out the same to the bit; the comparisons that choose
// are still made one entry after another, in the order they always were. A split works some
// three hundred areas, and a pushed card's refile splits a node about one time in seven.
void RTree::split(Node* node, const Entry& extra, Node** split_out)
{
    constexpr int32_t n = k_MaxEntries + 1;
    constexpr int32_t fill_limit = n - k_MinEntries;
    static_assert(n <= 8, "the split works its entries in two runs of four lanes");
    Entry all[n];
    for (int32_t i = 0; i < k_MaxEntries; ++i) all[i] = node->entries[i];
    all[k_MaxEntries] = extra;

    // Corner by corner: lanes 0-3 and 4-7 of each corner.
    __m128 min_x[2], min_y[2], max_x[2], max_y[2];
    for (int32_t h = 0; h < 2; ++h) {
        const auto rect_at = [&](int32_t i) { return _mm_loadu_ps(&all[i < n ? i : 0].rect.min_x); };
        __m128 a = rect_at(4 * h), b = rect_at(4 * h + 1), c = rect_at(4 * h + 2), d = rect_at(4 * h + 3);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        min_x[h] = a, min_y[h] = b, max_x[h] = c, max_y[h] = d;
    }
    // For every lane's rectangle e, combined_area(q, e) (q_first) or combined_area(e, q), with the
    // operands of each minimum and maximum in the order combined_area puts them.
    const auto combined_with = [&](const RTreeRect& q, bool q_first, float* out) {
        const __m128 qx0 = _mm_set1_ps(q.min_x), qy0 = _mm_set1_ps(q.min_y);
        const __m128 qx1 = _mm_set1_ps(q.max_x), qy1 = _mm_set1_ps(q.max_y);
        for (int32_t h = 0; h < 2; ++h) {
            __m128 lo_x, lo_y, hi_x, hi_y;
            if (q_first) {
                lo_x = _mm_min_ps(min_x[h], qx0), lo_y = _mm_min_ps(min_y[h], qy0);
                hi_x = _mm_max_ps(max_x[h], qx1), hi_y = _mm_max_ps(max_y[h], qy1);
            } else {
                lo_x = _mm_min_ps(qx0, min_x[h]), lo_y = _mm_min_ps(qy0, min_y[h]);
                hi_x = _mm_max_ps(qx1, max_x[h]), hi_y = _mm_max_ps(qy1, max_y[h]);
            }
            _mm_storeu_ps(out + 4 * h, _mm_mul_ps(_mm_sub_ps(hi_x, lo_x), _mm_sub_ps(hi_y, lo_y)));
        }
    };

    RTreeRect whole = all[0].rect;
    for (int32_t i = 1; i < n; ++i) whole = combine(whole, all[i].rect);
    float areas[8];
    for (int32_t h = 0; h < 2; ++h)
        _mm_storeu_ps(areas + 4 * h, _mm_mul_ps(_mm_sub_ps(max_x[h], min_x[h]), _mm_sub_ps(max_y[h], min_y[h])));

    int32_t group[n];
    bool taken[n] = {};
    int32_t count[2] = {0, 0};
    RTreeRect gcover[2] = {};
    float garea[2] = {0.0f, 0.0f};
    auto classify = [&](int32_t i, int32_t g) {
        taken[i] = true;
        group[i] = g;
        gcover[g] = count[g] == 0 ? all[i].rect : combine(all[i].rect, gcover[g]);
        garea[g] = area(gcover[g]);
        ++count[g];
    };

    // Seeds: the first pair with the greatest waste.
    float worst = -area(whole) - 1.0f;
    int32_t seed0 = 0, seed1 = 1;
    bool chosen = false;
    for (int32_t i = 0; i < n - 1; ++i) {
        // combined_area(all[i], all[j]) for every j at once, less areas[i] and then areas[j].
        float waste[8];
        combined_with(all[i].rect, true, waste);
        const __m128 own_i = _mm_set1_ps(areas[i]);
        for (int32_t h = 0; h < 2; ++h)
            _mm_storeu_ps(waste + 4 * h,
                          _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(waste + 4 * h), own_i), _mm_loadu_ps(areas + 4 * h)));
        for (int32_t j = i + 1; j < n; ++j) {
            if (waste[j] > worst || (waste[j] == worst && !chosen)) {
                worst = waste[j];
                seed0 = i;
                seed1 = j;
                chosen = true;
            }
        }
    }
    classify(seed0, 0);
    classify(seed1, 1);

    while (count[0] + count[1] < n && count[0] < fill_limit && count[1] < fill_limit) {
        // combined_area(all[i].rect, gcover[g]) - garea[g] for every entry and both groups.
        float growth0[8], growth1[8];
        combined_with(gcover[0], false, growth0);
        combined_with(gcover[1], false, growth1);
        const __m128 area0 = _mm_set1_ps(garea[0]), area1 = _mm_set1_ps(garea[1]);
        for (int32_t h = 0; h < 2; ++h) {
            _mm_storeu_ps(growth0 + 4 * h, _mm_sub_ps(_mm_loadu_ps(growth0 + 4 * h), area0));
            _mm_storeu_ps(growth1 + 4 * h, _mm_sub_ps(_mm_loadu_ps(growth1 + 4 * h), area1));
        }
        float biggest = -1.0f;
        int32_t pick = -1, pick_group = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (taken[i]) continue;
            float diff = growth1[i] - growth0[i];
            int32_t g = 0;
            if (diff < 0.0f) {
                g = 1;
                diff = -diff;
            }
            if (pick < 0 || diff > biggest) {
                biggest = diff;
                pick = i;
                pick_group = g;
            } else if (diff == biggest && count[g] < count[pick_group]) {
                pick = i;
                pick_group = g;
            }
        }
        classify(pick, pick_group);
    }
    if (count[0] + count[1] < n) {
        int32_t rest = count[0] >= fill_limit ? 1 : 0;
        for (int32_t i = 0; i < n; ++i)
            if (!taken[i]) classify(i, rest);
    }

    Node* sibling = alloc_node();
    sibling->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < n; ++i) {
        Node* to = group[i] == 0 ? node : sibling;
        // An item of the leaf that stays in it is filed under that leaf already.
        if (to != node || i == k_MaxEntries || node->level > 0) adopt(all[i], to, to->count);
        to->entries[to->count++] = all[i];
    }
    *split_out = sibling;
}

// ---- removal ----

RTree::Reinsert* RTree::queue_reinsert(Reinsert* list, Node* node)
{
    Reinsert* r = m_spare;
    if (r != nullptr) m_spare = r->next;
    else r = new Reinsert;
    r->next = list;
    r->node = node;
    return r;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* item)
{
    Reinsert* list = nullptr;
    const bool found = remove_rec(rect, item, m_root, &list);
    if (found) {
        m_leaves.Erase(item);
        ++m_changes;
    }
    remove_finish(list, found);
    return found;
}

namespace {

// outer.min_x <= inner.min_x && outer.min_y <= inner.min_y && outer.max_x >= inner.max_x &&
// outer.max_y >= inner.max_y, the four comparisons made at once (each false with a NaN, as the
// scalar one is). A refile asks it at every level above the item's leaf.
bool contains(const RTreeRect& outer, const RTreeRect& inner)
{
    const __m128 o = _mm_loadu_ps(&outer.min_x), i = _mm_loadu_ps(&inner.min_x);
    const int below = _mm_movemask_ps(_mm_cmple_ps(o, i)), above = _mm_movemask_ps(_mm_cmpge_ps(o, i));
    return ((below & 0x3) | (above & 0xC)) == 0xF;
}

} // namespace

// The search by containment would go down the one way to the item's leaf, looking into a node
// only when the entry above it contains rect, and unwind from the leaf as Remove does: each
// node on the way up gets the cover of the node below, or, when that node fell under the minimum,
// drops it and queues its entries for re-insertion (the higher node ahead of the lower). The
// same is done here from the leaf upwards.
bool RTree::RemoveFiled(const RTreeRect& rect, CInstance* item) { return take_out_filed(rect, item, true); }

bool RTree::Refile(const RTreeRect& filed, const RTreeRect& rect, CInstance* item)
{
    // The item's slot in the leaf index is kept while it is out: the insertion gives it its leaf
    // again at once, and nothing looks the item up in between.
    if (!take_out_filed(filed, item, false)) return false;
    insert_at(Entry{rect, nullptr, item}, 0);
    return true;
}

bool RTree::take_out_filed(const RTreeRect& rect, CInstance* item, bool erase)
{
    Node* const leaf = m_leaves.Find(item);
    if (leaf == nullptr) return false;
    for (const Node* node = leaf; node->parent != nullptr; node = node->parent)
        if (!contains(node->parent->entries[node->slot].rect, rect)) return false;
    int32_t at = 0;
    while (leaf->entries[at].item != item) ++at;
    disconnect(leaf, at);
    if (erase) m_leaves.Erase(item);
    ++m_changes;
    Reinsert* list = nullptr;
    for (Node* node = leaf; node->parent != nullptr; node = node->parent) {
        Node* const parent = node->parent;
        const int32_t i = node->slot;
        if (node->count >= k_MinEntries) {
            // A cover that comes out as it was (to the bit) leaves every cover above as it was too:
            // no node above loses an entry, so the rest of the way up would write what is there.
            const RTreeRect r = cover(node);
            if (same_bits(r, parent->entries[i].rect)) break;
            parent->entries[i].rect = r;
        } else {
            list = queue_reinsert(list, node);
            disconnect(parent, i);
        }
    }
    remove_finish(list, true);
    return true;
}

// An item is filed once, so the search of either kind reaches the one leaf that holds it by the
// one path to it, and the removal leaves the same tree.
void RTree::remove_finish(Reinsert* list, bool found)
{
    while (list != nullptr) {
        Node* node = list->node;
        for (int32_t i = 0; i < node->count; ++i) insert_at(node->entries[i], node->level);
        Reinsert* next = list->next;
        free_node(node);
        list->next = m_spare;
        m_spare = list;
        list = next;
    }
    if (found && m_root->count == 1 && m_root->level > 0) {
        Node* old = m_root;
        m_root = old->entries[0].child;
        m_root->parent = nullptr;
        free_node(old);
    }
}

bool RTree::remove_rec(const RTreeRect& rect, CInstance* item, Node* node, Reinsert** list)
{
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!rect.Overlaps(node->entries[i].rect)) continue;
            Node* child = node->entries[i].child;
            if (!remove_rec(rect, item, child, list)) continue;
            if (child->count >= k_MinEntries) {
                node->entries[i].rect = cover(child);
            } else {
                *list = queue_reinsert(*list, child);
                disconnect(node, i);
            }
            return true;
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->entries[i].item != item) continue;
        disconnect(node, i);
        return true;
    }
    return false;
}

// ---- searches ----

int32_t RTree::Search(const float min[2], const float max[2], Callback callback, void* context) const
{
    bool stop = false;
    return search_rec(m_root, RTreeRect{min[0], min[1], max[0], max[1]}, callback, context, &stop);
}

int32_t RTree::search_rec(const Node* node, const RTreeRect& q, Callback cb, void* ctx, bool* stop) const
{
    int32_t hits = 0;
    for (int32_t i = 0; i < node->count && !*stop; ++i) {
        const Entry& e = node->entries[i];
        if (!q.Overlaps(e.rect)) continue;
        if (node->level > 0) {
            hits += search_rec(e.child, q, cb, ctx, stop);
        } else {
            ++hits;
            if (cb != nullptr && !cb(e.item, ctx)) *stop = true;
        }
    }
    return hits;
}

int32_t RTree::SearchSegment(float x1, float y1, float x2, float y2, Callback callback, void* context) const
{
    const float seg[4] = {x1, y1, x2, y2};
    bool stop = false;
    return search_segment_rec(m_root, seg, callback, context, &stop);
}

int32_t RTree::search_segment_rec(const Node* node, const float* seg, Callback cb, void* ctx, bool* stop) const
{
    int32_t hits = 0;
    for (int32_t i = 0; i < node->count && !*stop; ++i) {
        const Entry& e = node->entries[i];
        if (!RTreeRect_SegmentCrosses(e.rect, seg[0], seg[1], seg[2], seg[3])) continue;
        if (node->level > 0) {
            hits += search_segment_rec(e.child, seg, cb, ctx, stop);
        } else {
            ++hits;
            if (cb != nullptr && !cb(e.item, ctx)) *stop = true;
        }
    }
    return hits;
}

// ---- inspection ----

RTreeRect RTree::RootCover() const { return m_root->count > 0 ? cover(m_root) : RTreeRect{0, 0, 0, 0}; }

namespace {

void items_rec(const RTree::Node* node, std::vector<CInstance*>& out)
{
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->level > 0) items_rec(node->entries[i].child, out);
        else out.push_back(node->entries[i].item);
    }
}

bool validate_rec(const RTree::Node* node, bool is_root, std::string* why)
{
    if (!is_root && (node->count < RTree::k_MinEntries || node->count > RTree::k_MaxEntries)) {
        *why = "node of level " + std::to_string(node->level) + " holds " + std::to_string(node->count);
        return false;
    }
    if (is_root && node->parent != nullptr) return *why = "the root names a parent", false;
    if (node->level <= 0) return node->level == 0 || (*why = "negative level", false);
    for (int32_t i = 0; i < node->count; ++i) {
        const RTree::Node* child = node->entries[i].child;
        if (child->level != node->level - 1) return *why = "level does not step by one", false;
        if (child->parent != node || child->slot != i) return *why = "a node does not name its place above", false;
        RTreeRect c = cover(child), r = node->entries[i].rect;
        if (c.min_x < r.min_x || c.min_y < r.min_y || c.max_x > r.max_x || c.max_y > r.max_y)
            return *why = "entry does not cover its child", false;
        if (!validate_rec(child, false, why)) return false;
    }
    return true;
}

} // namespace

void RTree::Items(std::vector<CInstance*>& out) const { items_rec(m_root, out); }

bool RTree::Validate(std::string* why) const
{
    std::string dummy;
    std::string* reason = why != nullptr ? why : &dummy;
    if (!validate_rec(m_root, true, reason)) return false;
    // Every item is filed under the leaf that holds it, and nothing else is filed.
    size_t items = 0;
    const auto leaves_rec = [&](const auto& self, const Node* node) -> bool {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->level > 0) {
                if (!self(self, node->entries[i].child)) return false;
            } else {
                ++items;
                if (m_leaves.Find(node->entries[i].item) != node)
                    return *reason = "an item is not filed under its leaf", false;
            }
        }
        return true;
    };
    if (!leaves_rec(leaves_rec, m_root)) return false;
    if (items != m_leaves.Size()) return *reason = "the leaf index holds items the tree does not", false;
    return true;
}

// ---- the leaf index ----

RTree::Node* RTree::LeafIndex::Find(const CInstance* item) const
{
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(item);; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.item == item) return s.leaf;
        if (s.item == nullptr) return nullptr;
    }
}

void RTree::LeafIndex::Set(const CInstance* item, Node* leaf)
{
    if ((m_used + 1) * 2 > m_slots.size()) rebuild();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(item);; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.item == item) {
            s.leaf = leaf;
            return;
        }
        if (s.item == nullptr) {
            s = Slot{item, leaf};
            ++m_used;
            return;
        }
    }
}

void RTree::LeafIndex::Erase(const CInstance* item)
{
    if (m_slots.empty()) return;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(item);; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.item == item) {
            s.leaf = nullptr;
            return;
        }
        if (s.item == nullptr) return;
    }
}

size_t RTree::LeafIndex::Size() const
{
    size_t n = 0;
    for (const Slot& s : m_slots) n += s.leaf != nullptr ? 1 : 0;
    return n;
}

// Lays the table out afresh with only the items that have a leaf, at least four slots for each.
void RTree::LeafIndex::rebuild()
{
    const size_t live = Size();
    size_t size = 64;
    while (size < (live + 1) * 4) size *= 2;
    std::vector<Slot> old(size, Slot{nullptr, nullptr});
    old.swap(m_slots);
    m_used = 0;
    for (const Slot& s : old)
        if (s.leaf != nullptr) Set(s.item, s.leaf);
}
