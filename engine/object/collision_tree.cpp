// The collision tree and its two instance lists, rebuilds and flushes, and the collision
// event pass with its solid put-back.
//
// Invariants: an instance carries flag 0x8000 exactly while the tree holds an entry for it,
// filed under its normalised box as it was when last indexed (the tree is dropped and rebuilt
// wholesale, so a rebuild clears stale marks). Boxes in the tree are refreshed lazily: every
// change that can move a tracked instance's box puts it on the moved-instance list, and that
// list is flushed before the tree is searched. Everything here belongs to the main thread.
#include "engine/object/collision_tree.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "engine/core/instance.h"
#include "engine/object/bounding_box.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/rtree.h"
#include "engine/object/sprite_shapes.h"
#include "engine/script/dispatch.h"

namespace {

constexpr uint32_t k_base_exclusion = k_IfDeleted | k_IfDeactivated | k_IfInTree | k_IfDestroyPending;
constexpr int32_t k_moved_link = 0;
constexpr int32_t k_check_link = 1;

struct Pair {
    CInstance* a;
    CInstance* b;
};

// A list through one of the instance's links: a ring around a sentinel head, newest at the
// head. The core record unlinks every link when an instance is deleted.
struct IntrusiveList {
    InstanceLink head;
    int32_t which;
};

CollisionServices g_services;
std::unique_ptr<RTree> g_tree;
// Counts the trees made and dropped, so that a tree at a reused address is not taken for its
// predecessor.
uint64_t g_tree_serial = 0;
IntrusiveList g_moved{{}, k_moved_link};
IntrusiveList g_check{{}, k_check_link};
bool g_lists_ready = false;
int32_t g_pass = 0;
bool g_all_instances = false;
uint32_t g_exclusion = k_base_exclusion;
std::vector<Pair> g_pairs;
std::ptrdiff_t g_link_offset[2] = {-1, -1};

void lists_ready()
{
    if (g_lists_ready) return;
    for (IntrusiveList* l : {&g_moved, &g_check}) {
        l->head.Reset();
        l->head.list = l;
    }
    g_lists_ready = true;
}

void unlink(InstanceLink& link)
{
    if (!link.Linked()) return;
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.Reset();
}

void push_front(IntrusiveList& l, CInstance* inst)
{
    lists_ready();
    InstanceLink& link = inst->m_links[l.which];
    g_link_offset[l.which] = reinterpret_cast<char*>(&link) - reinterpret_cast<char*>(inst);
    unlink(link);
    link.next = l.head.next;
    link.prev = &l.head;
    l.head.next->prev = &link;
    l.head.next = &link;
    link.list = &l;
}

CInstance* owner_of(const IntrusiveList& l, InstanceLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_link_offset[l.which]);
}

void clear_list(IntrusiveList& l)
{
    lists_ready();
    while (l.head.next != &l.head) unlink(*l.head.next);
}

void list_items(IntrusiveList& l, std::vector<CInstance*>& out)
{
    lists_ready();
    out.clear();
    for (InstanceLink* n = l.head.next; n != &l.head; n = n->next) out.push_back(owner_of(l, n));
}

bool skipped(const CInstance* inst) { return (inst->m_inst_flags & k_IfSkipMask) != 0; }

bool tracked(const CInstance* inst, const ObjectDef* def)
{
    return (def->m_flags & (k_ObjCollides | k_ObjTreeTracked)) != 0 || (inst->m_inst_flags & k_IfSolid) != 0;
}

bool has_shape(const CInstance* inst)
{
    return Sprite_Exists(inst->m_sprite_index) || (inst->m_mask_index >= 0 && Sprite_Exists(inst->m_mask_index));
}

// Removes the instance's entry, trying the box it was filed under and then the whole tree.
void remove_entry(CInstance* inst, const float box[4])
{
    if (!g_tree->RemoveFiled(RTreeRect_FromBox(box), inst)) g_tree->Remove(g_tree->RootCover(), inst);
}

void put_back(CInstance* inst)
{
    Instance_SetPosition(inst, inst->m_xprevious, inst->m_yprevious);
    if (PathRecord* p = Instance_PathRecord(inst)) p->path_position = p->path_position_previous;
}

} // namespace

RTree* g_CollisionTreeNow = nullptr;

CollisionServices& Collision_Services() { return g_services; }
bool Collision_RollbackActive() { return g_services.rollback_active != nullptr && g_services.rollback_active(); }

// ---- the tree ----

RTree* CollisionTree_Get() { return g_tree.get(); }

RTree& CollisionTree_Ensure()
{
    if (!g_tree) {
        g_tree = std::make_unique<RTree>(1024);
        g_CollisionTreeNow = g_tree.get();
        ++g_tree_serial;
    }
    return *g_tree;
}

bool CollisionTree_Exists() { return g_tree != nullptr; }

uint64_t CollisionTree_Version()
{
    return (g_tree_serial << 40) + (g_tree ? g_tree->Changes() : 0);
}

void CollisionTree_Destroy()
{
    g_tree.reset();
    g_CollisionTreeNow = nullptr;
    ++g_tree_serial;
}

void CollisionTree_Reset()
{
    g_tree = std::make_unique<RTree>(1024);
    g_CollisionTreeNow = g_tree.get();
    ++g_tree_serial;
    clear_list(g_moved);
    clear_list(g_check);
}

void CollisionTree_AddInstance(CInstance* inst)
{
    CollisionTree_Ensure();
    Instance_ComputeBoundingBox(inst, true);
    CollisionTree_QueueCheck(inst);
}

void CollisionTree_Rebuild(bool clear_query_marks)
{
    g_tree = std::make_unique<RTree>(1024);
    g_CollisionTreeNow = g_tree.get();
    ++g_tree_serial;
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    if (clear_query_marks)
        Object_ForEach([](ObjectDef* def, void*) { def->m_flags &= ~k_ObjTreeTracked; }, nullptr);
    for (CInstance* inst = room->first_active(); inst != nullptr;) {
        CInstance* next = inst->m_room_next;
        inst->m_inst_flags = (inst->m_inst_flags & ~k_IfInTree) | k_IfBoxDirty;
        ObjectDef* def = Instance_ObjectDef(inst);
        if (def != nullptr && tracked(inst, def)) {
            push_front(g_moved, inst);
            CollisionTree_QueueCheck(inst);
        }
        if ((inst->m_inst_flags & g_exclusion) == 0 && def != nullptr && (def->m_flags & k_ObjConstructed) != 0)
            Instance_ComputeBoundingBox(inst, true);
        inst = next;
    }
    for (CInstance* inst = room->first_deactivated(); inst != nullptr; inst = inst->m_room_next)
        inst->m_inst_flags &= ~k_IfInTree;
}

void CollisionTree_FlushMoved()
{
    lists_ready();
    while (g_moved.head.next != &g_moved.head) {
        InstanceLink* link = g_moved.head.next;
        CInstance* inst = owner_of(g_moved, link);
        unlink(*link);
        if (!skipped(inst)) Instance_ComputeBoundingBox(inst, true);
    }
}

bool CollisionTree_HasMoved() { return g_lists_ready && g_moved.head.next != &g_moved.head; }

// ---- per-instance calls ----

void CollisionTree_UpdateInstance(CInstance* inst)
{
    // Every change of a position, sprite or transform comes here (twice a frame for an
    // instance whose step sets x and y): the object is read once, where it lies, and an
    // instance that is neither tracked nor filed nor checked returns at the first test.
    const ObjectDef* def = static_cast<const ObjectDef*>(inst->m_object_def);
    if (def == nullptr) return;
    // An indexed instance is refreshed too, even when its object is no longer tracked (an
    // object first met in all-instances mode): otherwise its entry would go stale.
    if (!CollisionTree_Follows(inst->m_inst_flags, def->m_flags)) return;
    if (tracked(inst, def) || (inst->m_inst_flags & k_IfInTree) != 0) push_front(g_moved, inst);
    if ((def->m_flags & k_ObjCollides) != 0) push_front(g_check, inst);
}

static_assert(k_ObjCollides == 0x08 && k_ObjTreeTracked == 0x20 && k_IfSolid == 0x20 && k_IfInTree == 0x8000,
              "CollisionTree_Follows reads these flags by their values");

void CollisionTree_QueueCheck(CInstance* inst)
{
    ObjectDef* def = Instance_ObjectDef(inst);
    if (def != nullptr && (def->m_flags & k_ObjCollides) != 0) push_front(g_check, inst);
}

void CollisionTree_UpdateEntry(CInstance* inst, const float old_box[4])
{
    uint32_t f = inst->m_inst_flags;
    if ((f & k_IfInTree) == 0 && (f & k_IfSkipMask) != 0) return;
    // The object and the tree are found where they lie (Instance_ObjectDef and
    // CollisionTree_Ensure read the same): every moved card comes here at every flush.
    const ObjectDef* def = static_cast<const ObjectDef*>(inst->m_object_def);
    if (def == nullptr || (def->m_flags & k_ObjConstructed) == 0) return;
    if (!g_all_instances && !tracked(inst, def)) return;
    if ((f & k_IfManaged) != 0 && Collision_RollbackActive()) return;
    RTree& tree = g_tree ? *g_tree : CollisionTree_Ensure();
    // An indexed instance is taken out and filed again in one call when it is found under the box
    // it was filed under (the usual case), else taken out by a search of the whole tree first.
    const RTreeRect now = RTreeRect_FromBox(inst->m_bbox);
    if ((f & k_IfInTree) == 0 || !tree.Refile(RTreeRect_FromBox(old_box), now, inst)) {
        if ((f & k_IfInTree) != 0) tree.Remove(tree.RootCover(), inst);
        tree.Insert(now, inst);
    }
    inst->m_inst_flags |= k_IfInTree;
}

void CollisionTree_RemoveInstance(CInstance* inst)
{
    if (g_tree && (inst->m_inst_flags & k_IfInTree) != 0) {
        remove_entry(inst, inst->m_bbox);
        inst->m_inst_flags &= ~k_IfInTree;
    }
    unlink(inst->m_links[k_moved_link]);
    unlink(inst->m_links[k_check_link]);
}

bool CollisionTree_InsertForQuery(CInstance* inst)
{
    if ((inst->m_inst_flags & g_exclusion) != 0 || !has_shape(inst)) return false;
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, false);
    CollisionTree_Ensure().Insert(RTreeRect_FromBox(inst->m_bbox), inst);
    inst->m_inst_flags |= k_IfInTree;
    return true;
}

bool& CollisionTree_AllInstances() { return g_all_instances; }
uint32_t CollisionTree_ExclusionMask() { return g_exclusion; }

void Run_BeginManagedInstances()
{
    g_exclusion |= k_IfManaged;
    CollisionTree_Rebuild(true);
}

void Run_EndManagedInstances()
{
    g_exclusion &= ~k_IfManaged;
    CollisionTree_Rebuild(true);
}

void CollisionTree_MovedList(std::vector<CInstance*>& out) { list_items(g_moved, out); }
void CollisionTree_CheckList(std::vector<CInstance*>& out) { list_items(g_check, out); }

// ---- the pass ----

namespace {

struct PassSearch {
    CInstance* inst;
    ObjectDef* def;
};

void record_pair(CInstance* a, CInstance* b)
{
    if (g_pairs.size() == g_pairs.capacity()) g_pairs.reserve(std::max<size_t>(g_pairs.capacity(), 32) * 2);
    g_pairs.push_back(Pair{a, b});
}

bool pass_visit(CInstance* found, void* context)
{
    auto* s = static_cast<PassSearch*>(context);
    if (found == s->inst || found->m_collision_stamp == g_pass) return true;
    ObjectDef* other = Instance_ObjectDef(found);
    if (s->def->GetEvent(int32_t(EventType::Collision), found->m_object_index) != nullptr ||
        (other != nullptr && other->GetEvent(int32_t(EventType::Collision), s->inst->m_object_index) != nullptr))
        record_pair(s->inst, found);
    return true;
}

// Whether the instance's shape can change without it moving: a precise mask of several frames.
bool animated_mask(const CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfPrecise) == 0) return false;
    SpriteShape s;
    int32_t sprite = inst->m_mask_index >= 0 ? inst->m_mask_index : inst->m_sprite_index;
    return Sprite_Shape(sprite, &s) && s.frames > 1;
}

void advance_path(CInstance* inst)
{
    if (g_services.advance_path != nullptr) g_services.advance_path(inst);
}

// Steps 3 to 5 of a pair: put back, events both ways, then the solid step taken again.
void resolve(CInstance* a, CInstance* b, bool recompute)
{
    if (((a->m_inst_flags | b->m_inst_flags) & k_IfSolid) != 0) {
        put_back(a);
        put_back(b);
    }
    TryPerformEvent(a, b, int32_t(EventType::Collision), b->m_object_index);
    TryPerformEvent(b, a, int32_t(EventType::Collision), a->m_object_index);
    if (((a->m_inst_flags | b->m_inst_flags) & k_IfSolid) == 0) return;
    advance_path(a);
    advance_path(b);
    Instance_SetPosition(a, a->m_x + a->m_hspeed, a->m_y + a->m_vspeed);
    Instance_SetPosition(b, b->m_x + b->m_hspeed, b->m_y + b->m_vspeed);
    if (Instance_InstancesCollide(a, b, recompute)) {
        put_back(a);
        put_back(b);
    }
}

bool usable(const CInstance* inst) { return !skipped(inst); }

// The managed pairs of a rollback session: straight over the objects' instance lists.
void managed_pairs()
{
    for (uint64_t packed : CollisionPairs()) {
        int32_t lo = int32_t(uint32_t(packed >> 32)), hi = int32_t(uint32_t(packed));
        if (lo > hi) std::swap(lo, hi);
        ObjectDef* da = ObjectDef_Find(lo);
        ObjectDef* db = ObjectDef_Find(hi);
        if (da == nullptr || db == nullptr || (!da->Managed() && !db->Managed())) continue;
        for (InstanceList::Node* n = da->m_instances.head; n != nullptr; n = n->next) {
            CInstance* c = n->inst;
            if (!usable(c)) continue;
            for (InstanceList::Node* m = db->m_instances.head; m != nullptr; m = m->next) {
                CInstance* d = m->inst;
                if (d == c || !usable(d) || !usable(c)) continue;
                if (Instance_InstancesCollide(c, d, true)) resolve(c, d, true);
            }
        }
    }
}

} // namespace

void Run_PerformCollisions()
{
    lists_ready();
    g_pairs.clear();
    std::vector<CInstance*> keep;
    if (g_tree) {
        CollisionTree_FlushMoved();
        while (g_check.head.next != &g_check.head) {
            InstanceLink* link = g_check.head.next;
            CInstance* inst = owner_of(g_check, link);
            if (skipped(inst)) {
                unlink(*link);
                continue;
            }
            PassSearch s{inst, Instance_ObjectDef(inst)};
            if (s.def != nullptr) {
                RTreeRect r = RTreeRect_FromBox(inst->m_bbox);
                const float lo[2] = {r.min_x, r.min_y}, hi[2] = {r.max_x, r.max_y};
                g_tree->Search(lo, hi, pass_visit, &s);
            }
            unlink(*link);
            if (animated_mask(inst)) keep.push_back(inst);
            inst->m_collision_stamp = g_pass;
        }
    }
    ++g_pass;
    clear_list(g_check);
    for (CInstance* inst : keep) push_front(g_check, inst);
    // Events may record nothing new here, but they may queue instances; walk by index.
    for (size_t i = 0; i < g_pairs.size(); ++i) CollisionPair_Handle(g_pairs[i].a, g_pairs[i].b);
    if (Collision_RollbackActive()) managed_pairs();
}

void CollisionPair_Handle(CInstance* a, CInstance* b)
{
    if (!Instance_InstancesCollide(a, b, false)) return;
    if (((a->m_inst_flags | b->m_inst_flags) & k_IfDeactivated) != 0) return;
    CollisionTree_QueueCheck(b);
    resolve(a, b, false);
}

int32_t CollisionTree_PassNumber() { return g_pass; }

void CollisionTree_Install()
{
    CollisionTreeHooks& h = Object_CollisionTreeHooks();
    h.update = CollisionTree_UpdateInstance;
    h.remove = CollisionTree_RemoveInstance;
    h.update_entry = CollisionTree_UpdateEntry;
    h.all_instances_mode = [] { return g_all_instances; };
}

void CollisionTree_Shutdown()
{
    g_tree.reset();
    g_CollisionTreeNow = nullptr;
    ++g_tree_serial;
    clear_list(g_moved);
    clear_list(g_check);
    g_pass = 0;
    g_all_instances = false;
    g_exclusion = k_base_exclusion;
    g_pairs.clear();
    g_pairs.shrink_to_fit();
}
