// The event passes of the frame's update.
#include "engine/object/event_passes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/instance.h"
#include "engine/object/bounding_box.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/sprite_shapes.h"
#include "engine/object/timeline.h"
#include "engine/script/dispatch.h"
#include "engine/script/dispatch_inline.h"

namespace {

void (*g_sequence_hook)(int32_t, int32_t) = nullptr;

int64_t take_stamp() { return g_EventPassCounter++; }

bool skipped(const CInstance* inst, int64_t stamp)
{
    return (inst->m_inst_flags & k_IfSkipMask) != 0 || inst->m_creation_step > stamp;
}

// Visits the own instances of every object on list (t, s) that the stage does not skip, each
// with the object whose list holds it; each object is handed to begin before its instances,
// and end is called after them.
template <typename Begin, typename F, typename End>
void walk_each_object(int32_t t, int32_t s, int64_t stamp, Begin&& begin, F&& f, End&& end)
{
    const std::vector<int32_t>* list = EventList_Get(t, s);
    if (list == nullptr) return;
    // An event may create objects' instances but never objects, so the list stays put.
    for (size_t i = 0; i < list->size(); ++i) {
        ObjectDef* def = ObjectDef_Find((*list)[i]);
        if (def == nullptr) continue;
        begin(def);
        const CInstance* prev = nullptr;
        for (InstanceList::Node* n = def->m_instances.head; n != nullptr;) {
            InstanceList::Node* next = n->next;
            CInstance* inst = n->inst;
            Instance_PrefetchAhead(inst, prev);
            prev = inst;
            if (!skipped(inst, stamp)) f(inst, def);
            n = next;
        }
        end();
    }
}

template <typename F> void walk_objects(int32_t t, int32_t s, int64_t stamp, F&& f)
{
    walk_each_object(t, s, stamp, [](ObjectDef*) {}, f, [] {});
}

template <typename F> void walk_list(int32_t t, int32_t s, int64_t stamp, F&& f)
{
    walk_objects(t, s, stamp, [&](CInstance* inst, ObjectDef*) { f(inst); });
}

bool has_shape(CInstance* inst) { return Sprite_Exists(inst->m_sprite_index) || Sprite_Exists(inst->m_mask_index); }

void fresh_box(CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, true);
}

struct ViewGeometry {
    bool used = false;
    bool camera = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    float cx[4] = {}, cy[4] = {}, ex[4] = {}, ey[4] = {};

    float side(int m, float px, float py) const { return (py - cy[m]) * ex[m] - (px - cx[m]) * ey[m]; }
    bool wholly_outside_bounds(const float* bb) const
    {
        return left > bb[2] || bb[0] > right || top > bb[3] || bb[1] > bottom;
    }
    // Some edge has all four box corners on its outer side (or on it).
    bool corners_outside(const float* bb) const
    {
        const float px[4] = {bb[0], bb[2], bb[2], bb[0]}, py[4] = {bb[1], bb[1], bb[3], bb[3]};
        for (int m = 0; m < 4; ++m) {
            bool all = true;
            for (int k = 0; k < 4 && all; ++k) all = side(m, px[k], py[k]) >= 0.0f;
            if (all) return true;
        }
        return false;
    }
    bool corners_inside(const float* bb) const
    {
        const float px[4] = {bb[0], bb[2], bb[2], bb[0]}, py[4] = {bb[1], bb[1], bb[3], bb[3]};
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < 4; ++k)
                if (side(m, px[k], py[k]) > 0.0f) return false;
        return true;
    }
};

} // namespace

void Run_DeliverStepEvent(int32_t subtype) { Run_PerformEventOnAll(int32_t(EventType::Step), subtype); }

namespace {

// Run_PerformEventOnAll's pass, made once with a filter and once without: the pass without one
// (every Step) runs each instance's event inside the scope inline.
template <bool Filtered>
void perform_on_all(int32_t type, int32_t subtype, bool (*accept)(CInstance*, void*), void* user)
{
    int64_t stamp = take_stamp();
    // The event is looked up once per object, and the instances of an object that run it share
    // one scope (its nesting level and error context), set up at the first of them and kept
    // while nothing else runs between them. An instance whose object changed during the pass
    // (it stays on its old list until the relink) is dispatched by its new object, outside the
    // scope; with an accept filter, which may be any code, each instance takes Perform's own.
    std::optional<FoundEventRun> run;
    std::optional<FoundEventRun::Scope> scope;
    auto begin = [&](ObjectDef* def) {
        const CEvent* event = def->GetEvent(type, subtype);
        if (event != nullptr) run.emplace(event, type, subtype);
    };
    auto end = [&] {
        scope.reset();
        run.reset();
    };
    walk_each_object(type, subtype, stamp, begin, [&](CInstance* inst, ObjectDef* def) {
        // The filter is asked of every instance walked, as the pass has always asked it (a
        // hit test may freshen the instance's box); with a filter no scope is ever open.
        if constexpr (Filtered) {
            if (!accept(inst, user)) return;
        }
        if (inst->m_object_index != def->m_index) [[unlikely]] {
            scope.reset();
            TryPerformEvent(inst, inst, type, subtype);
            return;
        }
        if (!run) return;
        if constexpr (Filtered) {
            run->Perform(inst);
        } else {
            if (!scope) scope.emplace(*run);
            run->PerformInScopeInline(inst, *scope);
        }
    }, end);
}

} // namespace

void Run_PerformEventOnAll(int32_t type, int32_t subtype, bool (*accept)(CInstance*, void*), void* user)
{
    if (accept != nullptr) perform_on_all<true>(type, subtype, accept, user);
    else perform_on_all<false>(type, subtype, nullptr, nullptr);
}

void Run_VisitEventInstances(int32_t type, int32_t subtype, void (*visit)(CInstance*, void*), void* user)
{
    int64_t stamp = take_stamp();
    walk_list(type, subtype, stamp, [&](CInstance* inst) { visit(inst, user); });
}

void Run_DeliverAlarms()
{
    int64_t stamp = take_stamp();
    for (int32_t i = 0; i < 12; ++i) {
        walk_list(int32_t(EventType::Alarm), i, stamp, [i](CInstance* inst) {
            int32_t a = inst->GetAlarm(i);
            if (a < 0) return;
            inst->SetAlarm(i, a - 1);
            if (a - 1 == 0) TryPerformEvent(inst, inst, int32_t(EventType::Alarm), i);
        });
    }
}

void Run_StepTimeLines()
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    int64_t stamp = take_stamp();
    for (CInstance* inst = room->first_active(); inst != nullptr;) {
        CInstance* next = inst->m_room_next;
        PathRecord* p = Instance_PathRecord(inst);
        CTimeLine* t = p != nullptr ? TimeLine_AtIndex(p->timeline_index) : nullptr;
        if (skipped(inst, stamp) || (inst->m_inst_flags & k_IfTimelineRunning) == 0 || p == nullptr ||
            p->timeline_index < 0 || t == nullptr || t->GetMomentCount() == 0) {
            inst = next;
            continue;
        }
        int32_t index = p->timeline_index;
        float p0 = p->timeline_position;
        float v = p->timeline_speed;
        auto run = [&](int32_t m) { TimeLine_PerformMoment(inst, inst, index, m); };
        if (v == 0.0f) {
            int32_t to = t->FirstMomentAtOrAfter(p0);
            for (int32_t m = t->FirstMomentAtOrAfter(p->timeline_prev_position); m < to; ++m) run(m);
        } else if (v > 0.0f) {
            int32_t to = t->FirstMomentAtOrAfter(double(p0) + v);
            for (int32_t m = t->FirstMomentAtOrAfter(p0); m < to; ++m) run(m);
        } else {
            int32_t to = t->LastMomentAtOrBefore(double(p0) + v);
            for (int32_t m = t->LastMomentAtOrBefore(p0); m > to; --m) run(m);
        }
        // The moments may have freed the record's timeline; the record itself stays.
        if (p->timeline_position == p0) p->timeline_position = p0 + v;
        p->timeline_prev_position = p0;
        if ((inst->m_inst_flags & k_IfTimelineLoops) != 0 && t->GetMomentCount() > 0) {
            float last = float(t->GetMomentTime(t->GetMomentCount() - 1));
            if (v >= 0.0f && p->timeline_position > last) p->timeline_position = 0.0f;
            if (v < 0.0f && p->timeline_position < 0.0f) p->timeline_position = last;
        }
        inst = next;
    }
}

void Run_DeliverOutsideEvents()
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    float w = float(room->room_width()), h = float(room->room_height());
    const int32_t other = int32_t(EventType::Other);

    int64_t stamp = take_stamp();
    walk_list(other, 0, stamp, [&](CInstance* inst) {
        bool outside;
        if (has_shape(inst)) {
            fresh_box(inst);
            const float* bb = inst->m_bbox;
            outside = bb[2] < 0.0f || bb[0] > w || bb[3] < 0.0f || bb[1] > h;
        } else {
            outside = inst->m_x < 0.0f || inst->m_x > w || inst->m_y < 0.0f || inst->m_y > h;
        }
        if (outside && (inst->m_inst_flags & k_IfWasOutside) == 0) TryPerformEvent(inst, inst, other, 0);
        inst->m_inst_flags = outside ? inst->m_inst_flags | k_IfWasOutside : inst->m_inst_flags & ~k_IfWasOutside;
    });

    stamp = take_stamp();
    walk_list(other, 1, stamp, [&](CInstance* inst) {
        bool crosses;
        if (has_shape(inst)) {
            fresh_box(inst);
            const float* bb = inst->m_bbox;
            crosses = bb[0] < 0.0f || bb[2] > w || bb[1] < 0.0f || bb[3] > h;
        } else {
            crosses = inst->m_x < 0.0f || inst->m_x > w || inst->m_y < 0.0f || inst->m_y > h;
        }
        if (crosses) TryPerformEvent(inst, inst, other, 1);
    });

    ViewGeometry views[8];
    for (int32_t j = 0; j < 8; ++j) {
        ViewArea area;
        if (!room->room_views_enabled() || !room->view(j, &area) || !area.visible) continue;
        ViewGeometry& g = views[j];
        g.used = true;
        g.camera = area.has_camera;
        if (!g.camera) continue;
        for (int k = 0; k < 4; ++k) g.cx[k] = area.corners[2 * k], g.cy[k] = area.corners[2 * k + 1];
        for (int k = 0; k < 4; ++k) g.ex[k] = g.cx[(k + 1) % 4] - g.cx[k], g.ey[k] = g.cy[(k + 1) % 4] - g.cy[k];
        g.left = std::trunc(*std::min_element(g.cx, g.cx + 4));
        g.right = std::trunc(*std::max_element(g.cx, g.cx + 4));
        g.top = std::trunc(*std::min_element(g.cy, g.cy + 4));
        g.bottom = std::trunc(*std::max_element(g.cy, g.cy + 4));
    }

    stamp = take_stamp();
    for (int32_t j = 0; j < 8; ++j) {
        const ViewGeometry& g = views[j];
        if (!g.used) continue;
        walk_list(other, 40 + j, stamp, [&](CInstance* inst) {
            bool outside;
            if (has_shape(inst)) {
                fresh_box(inst);
                outside = g.wholly_outside_bounds(inst->m_bbox) || (g.camera && g.corners_outside(inst->m_bbox));
            } else {
                float x = inst->m_x, y = inst->m_y;
                outside = x < g.left || x > g.right || y < g.top || y > g.bottom;
                for (int m = 0; m < 4 && g.camera && !outside; ++m) outside = g.side(m, x, y) > 0.0f;
            }
            if (outside) TryPerformEvent(inst, inst, other, 40 + j);
        });
    }

    stamp = take_stamp();
    for (int32_t j = 0; j < 8; ++j) {
        const ViewGeometry& g = views[j];
        if (!g.used) continue;
        walk_list(other, 50 + j, stamp, [&](CInstance* inst) {
            if (!has_shape(inst)) return;
            fresh_box(inst);
            const float* bb = inst->m_bbox;
            if (g.wholly_outside_bounds(bb)) return;
            bool straddles;
            if (!g.camera) {
                straddles = !(g.left < bb[0] && bb[2] < g.right && g.top < bb[1] && bb[3] < g.bottom);
            } else {
                straddles = !g.corners_outside(bb) && !g.corners_inside(bb);
            }
            if (straddles) TryPerformEvent(inst, inst, other, 50 + j);
        });
    }
}

void Run_DeliverAsyncEvent(int32_t subtype)
{
    bool delivered = (subtype >= 60 && subtype <= 64) || (subtype >= 66 && subtype <= 75) || subtype == 80;
    if (!delivered) return;
    if (g_sequence_hook != nullptr) g_sequence_hook(int32_t(EventType::Other), subtype);
    int64_t stamp = take_stamp();
    walk_list(int32_t(EventType::Other), subtype, stamp, [subtype](CInstance* inst) {
        PerformEventUnfiltered(inst, inst, inst->m_object_index, int32_t(EventType::Other), subtype);
    });
}

void Async_SetSequenceHook(void (*hook)(int32_t, int32_t)) { g_sequence_hook = hook; }
AsyncSequenceHook Async_SequenceHook() { return g_sequence_hook; }
