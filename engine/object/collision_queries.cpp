// Collision and position queries over the collision tree or the instance lists, the trial
// placement of the caller, distances, snapping and the ordering of list results.
#include "engine/object/collision_queries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_iterator.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_index.h"
#include "engine/object/object_world.h"
#include "engine/object/rtree.h"
#include "engine/object/sprite_shapes.h"
#include "engine/script/profile_sections.h"

namespace {

CollisionTilemapHooks g_tilemaps;
CollisionListHooks g_lists;

bool is_instance(const CInstance* self) { return Instance_IsInstance(self); }

bool alive(const CInstance* inst) { return (inst->m_inst_flags & k_IfSkipMask) == 0; }

// Whether Instance_InstancesCollide(a, b, true) answers no at its first look at the boxes, with
// nothing worked out before it: neither box is out of date (the test would refresh it, which
// refiles it), and the boxes lie apart as the test finds them apart (with whole-pixel boxes,
// touching edges keep them apart). The test is then not made: its answer and its effects are
// the same. While the profiler runs, which counts the test, it is always made. A place query
// walks every instance of a small target this way, and most lie nowhere near the caller.
[[gnu::always_inline]] inline bool surely_apart(const CInstance* a, const CInstance* b)
{
    if (ProfilerActive || ((a->m_inst_flags | b->m_inst_flags) & k_IfBoxDirty) != 0) return false;
    const float m = g_IntegerBoundingBoxes ? 1.0f : 0.0f;
    const float* ab = a->m_bbox;
    const float* bb = b->m_bbox;
    return bb[0] >= ab[2] + m || ab[0] >= bb[2] + m || bb[1] >= ab[3] + m || ab[1] >= bb[3] + m;
}

bool matches_target(const CInstance* inst, int32_t target)
{
    if (target == -3) return true;
    if (target >= 100000) return inst->m_id == target;
    if (target < 0) return false;
    if (inst->m_object_index == target) return true;
    ObjectDef* def = Instance_ObjectDef(inst);
    return def != nullptr && def->HasAncestor(target);
}

// Walks the instances a target names by list, calling visit until it answers false.
template <class Visit>
void walk_lists(int32_t target, Visit&& visit)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    if (target == -3) {
        for (CInstance* inst = room->first_active(); inst != nullptr;) {
            CInstance* next = inst->m_room_next;
            if (!visit(inst)) return;
            inst = next;
        }
    } else if (target >= 100000) {
        if (CInstance* inst = FindInstanceByIdObject(target)) visit(inst);
    } else if (target >= 0) {
        ObjectDef* def = ObjectDef_FindInline(target);
        if (def == nullptr) return;
        for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr;) {
            InstanceList::Node* next = n->next;
            if (!visit(n->inst)) return;
            n = next;
        }
    }
}

// A search of the tree. Candidates are tested as the search meets them, in tree order; from
// the first candidate whose box is out of date on, the rest are kept and tested after the
// search, because refreshing a box re-indexes it and the tree must not change under a search.
struct TreeQuery {
    int32_t target;
    int32_t also_target;  // a second target (noone for none)
    bool (*test)(CInstance* inst, void* context);
    void* context;
    std::vector<CInstance*>* out;  // every hit; null: stop at the first
    std::vector<CInstance*>* later;
    bool deferring;
    CInstance* found;
};

bool tree_visit(CInstance* inst, void* context)
{
    auto* q = static_cast<TreeQuery*>(context);
    if (!alive(inst) || !(matches_target(inst, q->target) || matches_target(inst, q->also_target))) return true;
    if (q->deferring || (inst->m_inst_flags & k_IfBoxDirty) != 0) {
        q->deferring = true;
        q->later->push_back(inst);
        return true;
    }
    if (!q->test(inst, q->context)) return true;
    if (q->out != nullptr) {
        q->out->push_back(inst);
        return true;
    }
    q->found = inst;
    return false;
}

// Queries do not nest, but a shape test of another subsystem might start one: the deferred
// list is shared only by the outermost query.
int32_t g_depth = 0;
std::vector<CInstance*> g_later;

class LaterList {
public:
    LaterList() : m_list(g_depth++ == 0 ? g_later : m_local) { m_list.clear(); }
    ~LaterList() { --g_depth; }
    std::vector<CInstance*>& list() { return m_list; }

private:
    std::vector<CInstance*> m_local;
    std::vector<CInstance*>& m_list;
};

// Runs a box search (line null) or a segment search (line = x1, y1, x2, y2).
CInstance* tree_query(const float* box, const float* line, int32_t target, bool (*test)(CInstance*, void*),
                      void* context, std::vector<CInstance*>* out, int32_t also_target = -4)
{
    LaterList later;
    TreeQuery q{target, also_target, test, context, out, &later.list(), false, nullptr};
    RTree& tree = CollisionTree_Ensure();
    if (line != nullptr) {
        tree.SearchSegment(line[0], line[1], line[2], line[3], tree_visit, &q);
    } else {
        RTreeRect r = RTreeRect_FromBox(box);
        const float lo[2] = {r.min_x, r.min_y}, hi[2] = {r.max_x, r.max_y};
        tree.Search(lo, hi, tree_visit, &q);
    }
    if (q.found != nullptr) return q.found;
    for (CInstance* inst : later.list()) {
        if (!test(inst, context)) continue;
        if (out == nullptr) return inst;
        out->push_back(inst);
    }
    return nullptr;
}

// A target with no more instances than this is answered from its own instance list when only a
// yes or no is asked: a walk over a handful of boxes costs less than a descent through a tree
// that holds every card on the board.
constexpr int32_t k_small_family = 8;

// Whether the target's own instance list can stand in for the tree when only a yes or no is
// asked: the family is small enough for a walk to pay, and none of its members in the tree has a
// box out of date (a search refreshes such a box, which re-indexes it, and only the tree search
// knows which ones it reaches). After a flush of the moved instances that always holds.
bool family_answers(int32_t target)
{
    if (target < 0 || target >= 100000) return false;
    ObjectDef* def = ObjectDef_FindInline(target);
    if (def == nullptr || def->m_family_instances.count > k_small_family) return false;
    for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr; n = n->next) {
        const CInstance* inst = n->inst;
        if (alive(inst) && (inst->m_inst_flags & (k_IfInTree | k_IfBoxDirty)) == (k_IfInTree | k_IfBoxDirty))
            return false;
    }
    return true;
}

// Whether any instance a tree search over box would hand to test passes it, worked out from the
// target's instance list (family_answers must hold). The tree holds exactly the family's
// instances that carry the in-tree flag, filed under their current boxes while those are clean,
// so testing every such instance whose box overlaps the query box (closed intervals, as the tree
// compares) gives the tree's yes or no. Only a yes or no may be taken from here: which instance
// a search meets first depends on the tree's order.
bool family_any(const float* box, int32_t target, bool (*test)(CInstance*, void*), void* context)
{
    const RTreeRect query = RTreeRect_FromBox(box);
    for (InstanceList::Node* n = ObjectDef_FindInline(target)->m_family_instances.head; n != nullptr; n = n->next) {
        CInstance* inst = n->inst;
        if (!alive(inst) || (inst->m_inst_flags & k_IfInTree) == 0) continue;
        if (!RTreeRect_FromBox(inst->m_bbox).Overlaps(query)) continue;
        if (test(inst, context)) return true;
    }
    return false;
}

// What a tree search over box would answer, worked out from the target's instance list
// (family_answers must hold), when that list can tell: the instances that pass test are counted,
// up to two. None: the search meets nothing. One: the search meets that one and no other, whatever
// the tree's order, so it is both the first instance met and the whole list of hits. Two or more:
// which comes first is the tree's to say, and false is answered (the caller searches the tree).
// A walk over a handful of walls or blockers costs the same wherever they lie, where a search of
// the tree meets every card whose box overlaps the query's: on a pile of cards, every card.
bool family_decides(const float* box, int32_t target, bool (*test)(CInstance*, void*), void* context,
                    CInstance** only)
{
    const RTreeRect query = RTreeRect_FromBox(box);
    CInstance* hit = nullptr;
    for (InstanceList::Node* n = ObjectDef_FindInline(target)->m_family_instances.head; n != nullptr; n = n->next) {
        CInstance* inst = n->inst;
        if (!alive(inst) || (inst->m_inst_flags & k_IfInTree) == 0) continue;
        if (!RTreeRect_FromBox(inst->m_bbox).Overlaps(query)) continue;
        if (!test(inst, context)) continue;
        if (hit != nullptr) return false;
        hit = inst;
    }
    *only = hit;
    return true;
}

// tree_query for a box search of one target, answered from the target's own list where
// family_decides can, else through the tree.
CInstance* box_query(const float* box, int32_t target, bool (*test)(CInstance*, void*), void* context,
                     std::vector<CInstance*>* out)
{
    CInstance* only = nullptr;
    if (!family_answers(target) || !family_decides(box, target, test, context, &only))
        return tree_query(box, nullptr, target, test, context, out);
    if (out == nullptr) return only;
    if (only != nullptr) out->push_back(only);
    return nullptr;
}

struct Shape {
    QueryShape kind;
    float x1, y1, x2, y2;
    bool prec;
};

bool shape_hit(CInstance* inst, const Shape& s)
{
    switch (s.kind) {
    case QueryShape::Point: return Instance_CollisionPoint(inst, s.x1, s.y1, s.prec);
    case QueryShape::Rectangle: return Instance_CollisionRectangle(inst, s.x1, s.y1, s.x2, s.y2, s.prec);
    case QueryShape::Ellipse: return Instance_CollisionEllipse(inst, s.x1, s.y1, s.x2, s.y2, s.prec);
    case QueryShape::Line: return Instance_CollisionLine(inst, s.x1, s.y1, s.x2, s.y2, s.prec);
    }
    return false;
}

CInstance* shape_query(CInstance* self, const Shape& s, int32_t target, bool notme, bool may_use_tree,
                       std::vector<CInstance*>* out)
{
    if (Room_Current() == nullptr) return nullptr;
    CInstance* left_out = notme && is_instance(self) ? self : nullptr;
    QuerySource source = may_use_tree ? Collision_PrepareTree(target) : QuerySource::Lists;
    if (source == QuerySource::Nothing) return nullptr;
    if (source == QuerySource::Tree) {
        CollisionTree_FlushMoved();
        struct Ctx {
            const Shape* s;
            CInstance* left_out;
        } ctx{&s, left_out};
        auto test = [](CInstance* inst, void* c) {
            auto* x = static_cast<Ctx*>(c);
            return inst != x->left_out && shape_hit(inst, *x->s);
        };
        const float box[4] = {s.x1, s.y1, s.x2, s.y2};
        if (s.kind == QueryShape::Line) return tree_query(box, box, target, test, &ctx, out);
        return box_query(box, target, test, &ctx, out);
    }
    CInstance* found = nullptr;
    walk_lists(target, [&](CInstance* inst) {
        if (!alive(inst) || inst == left_out || !shape_hit(inst, s)) return true;
        if (out == nullptr) {
            found = inst;
            return false;
        }
        out->push_back(inst);
        return true;
    });
    return found;
}

// The caller moved to a trial position with its box recomputed; put back exactly on leaving.
class TrialMove {
public:
    TrialMove(CInstance* inst, float x, float y)
        : m_inst(inst), m_x(inst->m_x), m_y(inst->m_y), m_flags(inst->m_inst_flags),
          m_box{inst->m_bbox[0], inst->m_bbox[1], inst->m_bbox[2], inst->m_bbox[3]}
    {
        // A trial at the very place the instance stands, with its box up to date, would work out
        // the box it already holds: the board's cards ask where they stand some ten times each a
        // frame (place_meeting(x, y, ...)), and their boxes are fresh after the flush before the
        // query. The box is then left as it is, which is what the computation would leave. (A box
        // with an edge that is not finite is worked out again, as the computation reports it.)
        const bool same_place = std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(inst->m_x) &&
                                std::bit_cast<uint32_t>(y) == std::bit_cast<uint32_t>(inst->m_y);
        const float* bb = inst->m_bbox;
        if (same_place && (inst->m_inst_flags & k_IfBoxDirty) == 0 && std::isfinite(bb[0]) && std::isfinite(bb[1]) &&
            std::isfinite(bb[2]) && std::isfinite(bb[3]))
            return;
        inst->m_x = x;
        inst->m_y = y;
        Instance_ComputeBoundingBox(inst, false);
    }
    ~TrialMove()
    {
        constexpr uint32_t kept = k_IfBoxDirty | k_IfPrecise;
        m_inst->m_x = m_x;
        m_inst->m_y = m_y;
        for (int i = 0; i < 4; ++i) m_inst->m_bbox[i] = m_box[i];
        m_inst->m_inst_flags = (m_inst->m_inst_flags & ~kept) | (m_flags & kept);
    }

private:
    CInstance* m_inst;
    float m_x, m_y;
    uint32_t m_flags;
    float m_box[4] = {};
};

// instance_place and place_empty: the first instance of the target the moved caller meets.
// Through the lists, place_empty's candidates face the instance test alone. When only whether
// anything is met matters (any_only), an answer that is not null stands for "met" and need not
// be the instance the tree would have met first.
CInstance* place_query(CInstance* self, float x, float y, int32_t target, std::vector<CInstance*>* out,
                       bool lists_check_alive, bool any_only = false)
{
    QuerySource source = Collision_PrepareTree(target);
    if (source == QuerySource::Nothing) return nullptr;
    if (source == QuerySource::Tree) CollisionTree_FlushMoved();
    TrialMove move(self, x, y);
    if (source == QuerySource::Tree) {
        auto test = [](CInstance* inst, void* c) {
            auto* me = static_cast<CInstance*>(c);
            return inst != me && inst->m_id != me->m_id && Instance_InstancesCollide(me, inst, true);
        };
        const float box[4] = {self->m_bbox[0], self->m_bbox[1], self->m_bbox[2], self->m_bbox[3]};
        if (any_only && out == nullptr && family_answers(target))
            return family_any(box, target, test, self) ? self : nullptr;
        return box_query(box, target, test, self, out);
    }
    CInstance* found = nullptr;
    walk_lists(target, [&](CInstance* inst) {
        if (lists_check_alive && !alive(inst)) return true;
        if (surely_apart(self, inst) || !Instance_InstancesCollide(self, inst, true)) return true;
        if (out == nullptr) {
            found = inst;
            return false;
        }
        out->push_back(inst);
        return true;
    });
    return found;
}

void mark_family(int32_t index)
{
    Object_ForEach(
        [](ObjectDef* def, void* user) {
            int32_t idx = *static_cast<int32_t*>(user);
            if (def->m_index == idx || def->HasAncestor(idx)) def->m_flags |= k_ObjTreeTracked;
        },
        &index);
}

float box_gap(float lo_a, float hi_a, float lo_b, float hi_b)
{
    // b's far edge before a's near edge, b's near edge past a's far edge, else overlapping.
    if (hi_b - lo_a < 0.0f) return hi_b - lo_a;
    if (lo_b - hi_a > 0.0f) return lo_b - hi_a;
    return 0.0f;
}

void fresh_box(CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, true);
}

} // namespace

CollisionTilemapHooks& Collision_TilemapHooks() { return g_tilemaps; }
CollisionListHooks& Collision_ListHooks() { return g_lists; }

QuerySource Collision_PrepareTree(int32_t target)
{
    if (target >= 100000) return QuerySource::Lists;
    RTree* const now = CollisionTree_Now();
    RTree& tree = now != nullptr ? *now : CollisionTree_Ensure();
    if (target == -3) {
        if (CollisionTree_AllInstances()) return QuerySource::Tree;
        Object_ForEach(
            [](ObjectDef* def, void*) {
                if (def->m_instances.count == 0) return;
                for (InstanceList::Node* n = def->m_instances.head; n != nullptr; n = n->next)
                    CollisionTree_InsertForQuery(n->inst);
                def->m_flags |= k_ObjTreeTracked;
            },
            nullptr);
        CollisionTree_AllInstances() = true;
        return QuerySource::Tree;
    }
    if (target < 0) return QuerySource::Nothing;
    ObjectDef* def = ObjectDef_FindInline(target);
    if (def == nullptr || def->m_family_instances.count == 0) return QuerySource::Nothing;
    if (def->Managed() && Collision_RollbackActive()) return QuerySource::Lists;
    if (def->m_family_instances.count < tree.RootLevel()) return QuerySource::Lists;
    if ((def->m_flags & k_ObjTreeTracked) != 0 || CollisionTree_AllInstances()) return QuerySource::Tree;
    mark_family(target);
    for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr; n = n->next)
        CollisionTree_InsertForQuery(n->inst);
    return QuerySource::Tree;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool prec, bool notme,
                                  std::vector<CInstance*>* out)
{
    return shape_query(self, Shape{QueryShape::Point, x, y, x, y, prec}, target, notme, false, out);
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool prec, bool notme, std::vector<CInstance*>* out)
{
    return shape_query(self, Shape{QueryShape::Rectangle, x1, y1, x2, y2, prec}, target, notme, true, out);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                                 bool notme, std::vector<CInstance*>* out)
{
    return shape_query(self, Shape{QueryShape::Line, x1, y1, x2, y2, prec}, target, notme, true, out);
}

CInstance* Collision_EllipseQuery(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                  bool prec, bool notme, std::vector<CInstance*>* out)
{
    return shape_query(self, Shape{QueryShape::Ellipse, x1, y1, x2, y2, prec}, target, notme, false, out);
}

bool Collision_PointSurelyOff(const CInstance* inst, float x, float y)
{
    if (ProfilerActive || inst == nullptr || (inst->m_inst_flags & k_IfBoxDirty) != 0) return false;
    // Instance_CollisionPoint's first test, with the same comparisons (a NaN passes it, and is
    // left to the query).
    const float e = g_IntegerBoundingBoxes ? 1.0f : 0.0f;
    const float* bb = inst->m_bbox;
    return x >= bb[2] + e || x < bb[0] || y >= bb[3] + e || y < bb[1];
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, std::vector<CInstance*>* out)
{
    return shape_query(nullptr, Shape{QueryShape::Point, x, y, x, y, true}, target, false, false, out);
}

CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t target, std::vector<CInstance*>* out)
{
    if (!is_instance(self)) {
        RaiseError("current self is not an instance");
        return nullptr;
    }
    if (Room_Current() == nullptr) return nullptr;
    return place_query(self, x, y, target, out, true);
}

bool Instance_TilemapPlace(CInstance* self, float x, float y, int32_t tilemap)
{
    if (!is_instance(self) || g_tilemaps.instance == nullptr) return false;
    TrialMove move(self, x, y);
    return g_tilemaps.instance(tilemap, self, true);
}

bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    if (!is_instance(self)) {
        RaiseError("current self is not an instance");
        return false;
    }
    if (Room_Current() == nullptr) return false;
    return place_query(self, x, y, target, nullptr, true, true) != nullptr;
}

namespace {

// The caller's box swept over (x1, y1)-(x2, y2): the box at the two corners bounds the box at
// every place between them, give or take the rounding of integer boxes, which the margin covers
// with room to spare.
void swept_box(CInstance* self, float x1, float y1, float x2, float y2, float* box)
{
    constexpr float k_margin = 2.0f;
    const float places[4] = {x1, y1, x2, y2};
    float boxes[8];
    if (Instance_BoxesAt(self, places, 2, boxes)) {
        box[0] = std::min(boxes[0], boxes[4]) - k_margin;
        box[1] = std::min(boxes[1], boxes[5]) - k_margin;
        box[2] = std::max(boxes[2], boxes[6]) + k_margin;
        box[3] = std::max(boxes[3], boxes[7]) + k_margin;
        return;
    }
    {
        TrialMove move(self, x1, y1);
        std::copy(self->m_bbox, self->m_bbox + 4, box);
    }
    {
        TrialMove move(self, x2, y2);
        box[0] = std::min(box[0], self->m_bbox[0]);
        box[1] = std::min(box[1], self->m_bbox[1]);
        box[2] = std::max(box[2], self->m_bbox[2]);
        box[3] = std::max(box[3], self->m_bbox[3]);
    }
    box[0] -= k_margin;
    box[1] -= k_margin;
    box[2] += k_margin;
    box[3] += k_margin;
}

bool boxes_touch(const float* a, const float* b)
{
    return !(a[0] > b[2] || b[0] > a[2] || a[1] > b[3] || b[1] > a[3]);
}

// Whether the caller, swept over (x1, y1)-(x2, y2), might meet an instance of any of the
// targets (one or two). Targets searched in the tree are searched together, in one search.
bool sweep_may_meet(CInstance* self, float x1, float y1, float x2, float y2, const int32_t* targets, int count)
{
    if (!is_instance(self)) return true;
    if (Room_Current() == nullptr) return false;
    QuerySource sources[2] = {QuerySource::Nothing, QuerySource::Nothing};
    bool any = false, any_tree = false;
    for (int i = 0; i < count; ++i) {
        sources[i] = Collision_PrepareTree(targets[i]);
        any = any || sources[i] != QuerySource::Nothing;
        any_tree = any_tree || sources[i] == QuerySource::Tree;
    }
    if (!any) return false;
    if (any_tree) CollisionTree_FlushMoved();
    float box[4];
    swept_box(self, x1, y1, x2, y2, box);
    // Only the box is tested, as the full test starts with it: an instance whose box stays
    // clear of the swept box cannot meet the caller anywhere on the way.
    struct Ctx {
        CInstance* self;
        const float* box;
    } ctx{self, box};
    auto near = [](CInstance* inst, void* c) {
        auto* x = static_cast<Ctx*>(c);
        if (inst == x->self || inst->m_id == x->self->m_id) return false;
        fresh_box(inst);
        return boxes_touch(inst->m_bbox, x->box);
    };
    int32_t in_tree[2] = {-4, -4};
    int trees = 0;
    bool lists_answer = true;
    for (int i = 0; i < count; ++i) {
        if (sources[i] != QuerySource::Tree) continue;
        in_tree[trees++] = targets[i];
        lists_answer = lists_answer && family_answers(targets[i]);
    }
    // Small families are asked through their own lists, when every target searched in the tree
    // can be; otherwise the one search of the tree looks for all of them, as it always did.
    if (trees > 0 && lists_answer) {
        for (int i = 0; i < trees; ++i)
            if (family_any(box, in_tree[i], near, &ctx)) return true;
    } else if (trees > 0 && tree_query(box, nullptr, in_tree[0], near, &ctx, nullptr, in_tree[1]) != nullptr) {
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (sources[i] != QuerySource::Lists) continue;
        bool found = false;
        walk_lists(targets[i], [&](CInstance* inst) {
            if (!alive(inst) || !near(inst, &ctx)) return true;
            found = true;
            return false;
        });
        if (found) return true;
    }
    return false;
}

} // namespace

bool Instance_PlaceSweepMayMeet(CInstance* self, float x1, float y1, float x2, float y2, int32_t target)
{
    return sweep_may_meet(self, x1, y1, x2, y2, &target, 1);
}

bool Instance_PlaceSweepMayMeetEither(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                     int32_t other_target)
{
    const int32_t targets[2] = {target, other_target};
    return sweep_may_meet(self, x1, y1, x2, y2, targets, 2);
}

bool SweepProbe::keep()
{
    m_kept = true;
    m_usable = false;
    m_kept_count = 0;
    for (int i = 0; i < 2; ++i) {
        const int32_t target = m_targets[i];
        if (target < 0 || target >= 100000) return false;
        ObjectDef* def = ObjectDef_FindInline(target);
        m_defs[i] = def;
        if (def == nullptr) continue;
        m_counts[i] = def->m_family_instances.count;
        m_ends[i][0] = def->m_family_instances.head;
        m_ends[i][1] = def->m_family_instances.tail;
        for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr; n = n->next) {
            if (m_kept_count == k_max_kept) return false;
            m_near[m_kept_count++] = n->inst;
        }
    }
    m_usable = true;
    return true;
}

[[gnu::always_inline]] inline QuerySource SweepProbe::prepared(int i)
{
    // A target whose family is filed in the tree already, or searched through its lists, is
    // decided as Collision_PrepareTree decides it, from the object kept, with nothing to do; a
    // target it would file for the first time, or any other, is handed to it.
    const int32_t target = m_targets[i];
    const RTree* tree = CollisionTree_Now();
    if (!m_kept || !m_usable || tree == nullptr || target < 0 || target >= 100000) return Collision_PrepareTree(target);
    const ObjectDef* def = m_defs[i];
    if (def == nullptr || def->m_family_instances.count == 0) return QuerySource::Nothing;
    if (def->Managed() && Collision_RollbackActive()) return QuerySource::Lists;
    if (def->m_family_instances.count < tree->RootLevel()) return QuerySource::Lists;
    if ((def->m_flags & k_ObjTreeTracked) != 0 || CollisionTree_AllInstances()) return QuerySource::Tree;
    return Collision_PrepareTree(target);
}

[[gnu::always_inline]] inline bool SweepProbe::skeleton_shape(int32_t sprite)
{
    // The pushes of a pile ask about cards of one sprite after another: the last answer is kept.
    if (m_shape_known && sprite == m_shape_sprite) return m_shape_skeleton;
    SpriteShape shape;
    m_shape_known = true;
    m_shape_sprite = sprite;
    m_shape_skeleton = Sprite_Shape(sprite, &shape) && shape.collision_kind == 3 && Object_SpriteShapes() != nullptr;
    return m_shape_skeleton;
}

bool SweepProbe::MayMeet(CInstance* self, float x1, float y1, float x2, float y2)
{
    // The first steps of the general question, with the same effects: each target prepared
    // (which may file its family in the tree) and the tree flushed when either is searched there.
    if (!is_instance(self)) return true;
    if (Room_Current() == nullptr) return false;
    bool any = false, any_tree = false;
    for (int i = 0; i < 2; ++i) {
        const QuerySource source = prepared(i);
        any = any || source != QuerySource::Nothing;
        any_tree = any_tree || source == QuerySource::Tree;
    }
    if (!any) return false;
    if (any_tree) CollisionTree_FlushMoved();
    // Whatever the general question would meet is an instance of a target's family, alive, not
    // the caller, whose box touches the caller's box swept over the rectangle (with its margin
    // of 2). The box at a place is the box where the caller stands moved by the difference, give
    // or take a pixel of rounding; 4 pixels more cover that and the rounding of the sums. Where
    // no such instance comes that near, the answer is no; otherwise the general question is
    // asked, so the answers are the same.
    if (!m_kept) keep();
    bool same = m_usable && (self->m_inst_flags & k_IfBoxDirty) == 0;
    for (int i = 0; same && i < 2; ++i) {
        const ObjectDef* def = m_defs[i];
        if (def == nullptr) continue;
        same = def->m_family_instances.count == m_counts[i] && def->m_family_instances.head == m_ends[i][0] &&
               def->m_family_instances.tail == m_ends[i][1];
    }
    if (same && skeleton_shape(self->m_mask_index >= 0 ? self->m_mask_index : self->m_sprite_index)) same = false;
    if (!same) {
        const int32_t targets[2] = {m_targets[0], m_targets[1]};
        return sweep_may_meet(self, x1, y1, x2, y2, targets, 2);
    }
    constexpr float k_slack = 2.0f + 4.0f;
    const RTreeRect mine = RTreeRect_FromBox(self->m_bbox);
    const float box[4] = {mine.min_x + (std::min(x1, x2) - self->m_x) - k_slack,
                          mine.min_y + (std::min(y1, y2) - self->m_y) - k_slack,
                          mine.max_x + (std::max(x1, x2) - self->m_x) + k_slack,
                          mine.max_y + (std::max(y1, y2) - self->m_y) + k_slack};
    for (int i = 0; i < m_kept_count; ++i) {
        CInstance* inst = m_near[i];
        if (!alive(inst) || inst == self || inst->m_id == self->m_id) continue;
        if ((inst->m_inst_flags & k_IfBoxDirty) != 0) {
            const int32_t targets[2] = {m_targets[0], m_targets[1]};
            return sweep_may_meet(self, x1, y1, x2, y2, targets, 2);
        }
        // Near enough to be met: the general question decides, as it would have.
        if (RTreeRect_FromBox(inst->m_bbox).Overlaps(RTreeRect_FromBox(box))) {
            const int32_t targets[2] = {m_targets[0], m_targets[1]};
            return sweep_may_meet(self, x1, y1, x2, y2, targets, 2);
        }
    }
    return false;
}

PlaceProbe::PlaceProbe(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, int32_t other_target)
    : m_self(self), m_rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}
{
    m_sides[0].target = target;
    m_sides[1].target = other_target;
    // Only an object's instances are kept; an instance id or every instance is asked the
    // general way.
    m_usable = is_instance(self) && target >= 0 && target < 100000 && other_target >= 0 && other_target < 100000;
}

void PlaceProbe::keep_near()
{
    // Made right after the general tests of a place: both targets are prepared (so asking how
    // they are searched changes nothing) and the tree was flushed for them, as it will be before
    // every later test.
    m_kept = true;
    m_self_shape = Instance_BoxShape(m_self);
    m_self_box = Instance_KeepBoxShape(m_self);
    m_defs[0] = ObjectDef_FindInline(m_sides[0].target);
    m_defs[1] = ObjectDef_FindInline(m_sides[1].target);
    float box[4];
    swept_box(m_self, m_rect[0], m_rect[1], m_rect[2], m_rect[3], box);
    for (Side& side : m_sides) {
        side.source = Collision_PrepareTree(side.target);
        side.usable = true;
        if (side.source == QuerySource::Nothing) continue;
        // The tree holds the family's instances that carry the in-tree flag, each filed under its
        // box while that is clean; the lists hand every live instance to the test. A box out of
        // date would be refreshed (and filed anew) by a test, so such a target is not kept.
        const bool tree = side.source == QuerySource::Tree;
        walk_lists(side.target, [&](CInstance* inst) {
            if (!alive(inst) || (tree && (inst->m_inst_flags & k_IfInTree) == 0)) return true;
            if ((inst->m_inst_flags & k_IfBoxDirty) != 0) {
                side.usable = false;
                return false;
            }
            if (boxes_touch(inst->m_bbox, box)) {
                side.near.push_back(inst);
                side.shapes.push_back(Instance_BoxShape(inst));
            }
            return true;
        });
    }
}

bool PlaceProbe::side_meets(const Side& side) const
{
    // The caller stands at the trial place; what place_query tests for a yes or no.
    if (side.source == QuerySource::Nothing) return false;
    if (side.source == QuerySource::Tree) {
        const RTreeRect mine = RTreeRect_FromBox(m_self->m_bbox);
        for (CInstance* inst : side.near) {
            if (!RTreeRect_FromBox(inst->m_bbox).Overlaps(mine)) continue;
            if (inst != m_self && inst->m_id != m_self->m_id && Instance_InstancesCollide(m_self, inst, true))
                return true;
        }
        return false;
    }
    for (CInstance* inst : side.near)
        if (Instance_InstancesCollide(m_self, inst, true)) return true;
    return false;
}

bool PlaceProbe::side_meets_box(const Side& side, const float box[4], bool* decided) const
{
    *decided = true;
    if (side.source == QuerySource::Nothing) return false;
    const bool tree = side.source == QuerySource::Tree;
    const RTreeRect mine = RTreeRect_FromBox(box);
    for (size_t i = 0; i < side.near.size(); ++i) {
        CInstance* inst = side.near[i];
        if (tree && (!RTreeRect_FromBox(inst->m_bbox).Overlaps(mine) || inst == m_self || inst->m_id == m_self->m_id))
            continue;
        bool known = false;
        const bool hit = Instance_BoxCollides(m_self, box, m_self_shape, inst, side.shapes[i], &known);
        if (!known) return *decided = false, false;
        if (hit) return true;
    }
    return false;
}

void PlaceProbe::side_meets_boxes(const Side& side, const float* boxes, int count, uint8_t* state) const
{
    // Box by box, side_meets_box tries the kept instances in order and stops at the first that
    // meets the box or leaves it undecided; each box's answer is that first one's. Trying each
    // instance over every box still open gives each box the same first one.
    if (side.source != QuerySource::Nothing) {
        const bool tree = side.source == QuerySource::Tree;
        for (size_t i = 0; i < side.near.size(); ++i) {
            CInstance* inst = side.near[i];
            if (tree && (inst == m_self || inst->m_id == m_self->m_id)) continue;
            Instance_BoxCollidesPending(m_self, boxes, count, m_self_shape, inst, side.shapes[i], tree, state);
        }
    }
    for (int j = 0; j < count; ++j)
        if (state[j] == k_BoxPending) state[j] = k_BoxNotMet;
}

bool PlaceProbe::unchanged_since_asked() const
{
    if (!m_asked.valid || CollisionTree_Version() != m_asked.tree || CollisionTree_HasMoved() ||
        CollisionTree_AllInstances() != m_asked.all_instances || Collision_RollbackActive() != m_asked.rollback)
        return false;
    for (int i = 0; i < 2; ++i)
        if (m_defs[i] == nullptr || m_defs[i]->m_family_instances.count != m_asked.counts[i]) return false;
    return true;
}

void PlaceProbe::note_asked()
{
    m_asked.valid = m_defs[0] != nullptr && m_defs[1] != nullptr;
    m_asked.tree = CollisionTree_Version();
    m_asked.all_instances = CollisionTree_AllInstances();
    m_asked.rollback = Collision_RollbackActive();
    for (int i = 0; i < 2; ++i) m_asked.counts[i] = m_defs[i] != nullptr ? m_defs[i]->m_family_instances.count : 0;
}

void PlaceProbe::Meets(float x, float y, bool* first, bool* second)
{
    Side& a = m_sides[0];
    Side& b = m_sides[1];
    // The first place is asked the general way, and what lies near is kept after it. Later
    // places are asked as Instance_PlaceMeeting asks them: the first target's way decided and the
    // tree flushed for it, then the same for the second. The way a target is searched can change
    // as the tree grows or shrinks; a target searched another way than when its instances were
    // kept is asked the general way, and so is a place outside the rectangle.
    // While nothing has been filed, refiled or moved since the last place asked (the usual case
    // in a search for a gap, where nothing moves), the two targets would be searched as then and
    // the flushes would do nothing: they are not asked again.
    const bool inside = x >= m_rect[0] && x <= m_rect[2] && y >= m_rect[1] && y <= m_rect[3];
    const bool kept = m_kept && m_usable && inside && a.usable && b.usable;
    const bool asked_before = kept && unchanged_since_asked();
    if (kept && (asked_before || Collision_PrepareTree(a.target) == a.source)) {
        if (!asked_before && a.source == QuerySource::Tree) CollisionTree_FlushMoved();
        if (asked_before || Collision_PrepareTree(b.target) == b.source) {
            // Nothing but the caller has moved since the instances were kept, and a flush
            // refiles only what moved, so the first target's answer is the same whether the
            // flush for the second comes before its test or after: one trial placement serves.
            if (!asked_before) {
                if (b.source == QuerySource::Tree) CollisionTree_FlushMoved();
                note_asked();
            }
            // Where only the boxes decide, the caller's box there is worked out without placing
            // it there; the tests change nothing, so a place left undecided is simply tried.
            const float place[2] = {x, y};
            float box[4];
            bool decided_a = false, decided_b = false;
            if (Instance_BoxesAtKept(m_self, m_self_box, place, 1, box)) {
                const bool meets_a = side_meets_box(a, box, &decided_a);
                const bool meets_b = decided_a && side_meets_box(b, box, &decided_b);
                if (decided_a && decided_b) {
                    *first = meets_a;
                    *second = meets_b;
                    return;
                }
            }
            TrialMove move(m_self, x, y);
            *first = side_meets(a);
            *second = side_meets(b);
            return;
        }
    }
    *first = Instance_PlaceMeeting(m_self, a.target, x, y);
    *second = Instance_PlaceMeeting(m_self, b.target, x, y);
    if (!m_kept && m_usable && inside && Room_Current() != nullptr) keep_near();
}

int PlaceProbe::MeetsKept(const float* places, int count, bool* first, bool* second, bool second_if_first_misses) const
{
    // The way Meets answers a place asked before, inside the rectangle, with nothing changed
    // since: from the caller's box there and the kept instances, when those decide.
    const Side& a = m_sides[0];
    const Side& b = m_sides[1];
    if (!m_kept || !m_usable || !a.usable || !b.usable || !unchanged_since_asked()) return 0;
    // The boxes of a run of places inside the rectangle are worked out together; a run with a box
    // that would not be finite is worked out place by place, to stop where that one lies.
    constexpr int k_run = 32;
    float boxes[4 * k_run];
    int i = 0;
    while (i < count) {
        int run = 0;
        while (run < k_run && i + run < count) {
            const float x = places[2 * (i + run)], y = places[2 * (i + run) + 1];
            if (!(x >= m_rect[0] && x <= m_rect[2] && y >= m_rect[1] && y <= m_rect[3])) break;
            ++run;
        }
        if (run == 0) return i;
        if (!Instance_BoxesAtKept(m_self, m_self_box, places + 2 * i, run, boxes)) {
            for (int j = 0; j < run; ++j)
                if (!Instance_BoxesAtKept(m_self, m_self_box, places + 2 * (i + j), 1, boxes + 4 * j)) {
                    run = j;
                    break;
                }
        }
        // Each target is tried over the whole run at once (the tests change nothing, so the
        // answers past a place that stops the run are worked out for nothing, and no harm).
        uint8_t state_a[k_run], state_b[k_run];
        for (int j = 0; j < run; ++j) state_a[j] = k_BoxPending;
        side_meets_boxes(a, boxes, run, state_a);
        bool any_b = false;
        for (int j = 0; j < run; ++j) {
            // The second target's answer, when the caller does not need it past a hit of the
            // first, is left false; otherwise it is worked out and must be decided too.
            const bool wanted = state_a[j] == k_BoxNotMet || (state_a[j] == k_BoxMet && !second_if_first_misses);
            state_b[j] = wanted ? k_BoxPending : k_BoxNotMet;
            any_b = any_b || wanted;
        }
        if (any_b) side_meets_boxes(b, boxes, run, state_b);
        for (int j = 0; j < run; ++j, ++i) {
            if (state_a[j] == k_BoxUndecided) return i;
            const bool meets_a = state_a[j] == k_BoxMet;
            first[i] = meets_a;
            second[i] = false;
            if (meets_a && second_if_first_misses) continue;
            if (state_b[j] == k_BoxUndecided) return i;
            second[i] = state_b[j] == k_BoxMet;
        }
        // A run stopped short of its length before the last place at a place outside the
        // rectangle or with a box that is not finite, which Meets asks the general way.
        if (i < count && run < k_run) return i;
    }
    return count;
}

bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t target)
{
    if (!is_instance(self)) {
        RaiseError("current self is not an instance");
        return true;
    }
    if (Room_Current() == nullptr) return true;
    return place_query(self, x, y, target, nullptr, false, true) == nullptr;
}

bool Instance_PlaceFree(CInstance* self, float x, float y)
{
    if (!is_instance(self)) {
        RaiseError("current self is not an instance");
        return true;
    }
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return true;
    auto blocks = [](CInstance* inst, void* c) {
        auto* me = static_cast<CInstance*>(c);
        return alive(inst) && inst->m_id != me->m_id && (inst->m_inst_flags & k_IfSolid) != 0 &&
               Instance_InstancesCollide(me, inst, true);
    };
    if (Collision_RollbackActive()) {
        TrialMove move(self, x, y);
        for (CInstance* inst = room->first_active(); inst != nullptr; inst = inst->m_room_next)
            if (blocks(inst, self)) return false;
        return true;
    }
    if (!CollisionTree_Exists()) return true;
    CollisionTree_FlushMoved();
    TrialMove move(self, x, y);
    const float box[4] = {self->m_bbox[0], self->m_bbox[1], self->m_bbox[2], self->m_bbox[3]};
    return tree_query(box, nullptr, -3, blocks, self, nullptr) == nullptr;
}

bool Command_PositionEmpty(float x, float y) { return Command_InstancePosition(x, y, -3, nullptr) == nullptr; }

float Instance_DistanceToObject(CInstance* self, CInstance* other, int32_t target)
{
    float best = 1000000.0f;
    bool any = false;
    fresh_box(self);
    const float* a = self->m_bbox;
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr; it.Next(), inst = it.Get()) {
        if (inst == self || inst->m_kind != int32_t(ObjectKind::Instance) || !alive(inst)) continue;
        fresh_box(inst);
        const float* b = inst->m_bbox;
        float dx = box_gap(a[0], a[2], b[0], b[2]);
        float dy = box_gap(a[1], a[3], b[1], b[3]);
        float d = std::sqrt(dx * dx + dy * dy);
        if (!any || d < best) best = d;
        any = true;
    }
    return any ? best : 1000000.0f;
}

double Instance_DistanceToPoint(CInstance* self, double x, double y)
{
    fresh_box(self);
    const float* b = self->m_bbox;
    double dx = x < b[0] ? b[0] - x : x > b[2] ? x - b[2] : 0.0;
    double dy = y < b[1] ? b[1] - y : y > b[3] ? y - b[3] : 0.0;
    return std::sqrt(dx * dx + dy * dy);
}

bool Instance_PlaceSnapped(CInstance* self, double hsnap, double vsnap)
{
    // nearbyint rounds halves to even in the default rounding mode.
    if (hsnap > 0.0 && std::fabs(double(self->m_x) - std::nearbyint(double(self->m_x) / hsnap) * hsnap) >= 0.001)
        return false;
    if (vsnap > 0.0 && std::fabs(double(self->m_y) - std::nearbyint(double(self->m_y) / vsnap) * vsnap) >= 0.001)
        return false;
    return true;
}

void Collision_NearState(int32_t target, const float rect[4], std::vector<double>& out)
{
    // The flags a place test looks at; the others (drawn, outside the room, ...) come and go.
    constexpr uint32_t k_tested = k_IfDeleted | k_IfDeactivated | k_IfPrecise | k_IfInTree | k_IfDestroying |
                                  k_IfDestroyPending;
    walk_lists(target, [&](CInstance* inst) {
        if (!alive(inst)) return true;
        const float* b = inst->m_bbox;
        // Closed intervals: a box that only touches the rectangle's edge is kept too. The box
        // itself follows from the rest, once brought up to date.
        const bool apart = b[2] < rect[0] || b[0] > rect[2] || b[3] < rect[1] || b[1] > rect[3];
        if ((inst->m_inst_flags & k_IfBoxDirty) == 0 && apart) return true;
        const double state[] = {double(inst->m_id),           double(inst->m_inst_flags & k_tested),
                                double(inst->m_mask_index),   double(inst->m_sprite_index),
                                double(int32_t(inst->m_image_index)), double(inst->m_x),
                                double(inst->m_y),            double(inst->m_image_xscale),
                                double(inst->m_image_yscale), double(inst->m_image_angle)};
        out.insert(out.end(), std::begin(state), std::end(state));
        return true;
    });
}

int32_t Collision_AppendResults(std::vector<QueryHit>& found, void* list, float x, float y, bool ordered)
{
    if (ordered) {
        std::vector<std::pair<float, size_t>> keyed;
        keyed.reserve(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            float px = 0.0f, py = 0.0f;
            float d = 0.0f;
            if (found[i].inst != nullptr) {
                px = found[i].inst->m_x, py = found[i].inst->m_y;
                d = (px - x) * (px - x) + (py - y) * (py - y);
            } else if (g_tilemaps.position != nullptr && g_tilemaps.position(found[i].tilemap, &px, &py)) {
                d = (px - x) * (px - x) + (py - y) * (py - y);
            }
            keyed.emplace_back(d, i);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<QueryHit> sorted;
        sorted.reserve(found.size());
        for (const auto& k : keyed) sorted.push_back(found[k.second]);
        found.swap(sorted);
    }
    for (const QueryHit& h : found) {
        RValue v;
        if (h.inst != nullptr) value_from_ref(&v, k_RefInstance, h.inst->m_id);
        else value_from_ref(&v, k_RefTilemap, h.tilemap);
        if (g_lists.add != nullptr) g_lists.add(list, &v);
    }
    return int32_t(found.size());
}
