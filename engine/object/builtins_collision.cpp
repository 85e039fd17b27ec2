// Script adapters of the collision and position queries: the target dispatch (numbers,
// references, tilemaps, arrays), the _list forms with their ordering, and their rows of the
// game-function group.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/object/collision_queries.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

// Per-built-in text for a handle of the wrong type.
const char* const k_shape_msg = "Collision test being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_line_msg = "collision_line being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_line_list_msg =
    "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_point_msg = "collision_point being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_point_list_msg =
    "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_rect_msg =
    "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_rect_list_msg =
    "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_place_list_msg =
    "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_position_msg =
    "instance_position being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_position_list_msg =
    "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n";
const char* const k_meeting_msg =
    "position_meeting being called with handle that isn't a tilemap, instance or object %d\n";

// One way of testing a target: instances of a target index, and a tilemap.
struct Tester {
    virtual ~Tester() = default;
    virtual CInstance* instances(int32_t target, std::vector<CInstance*>* out) = 0;
    virtual bool tilemap(int32_t tilemap) = 0;
};

// Tests one target value: a tilemap reference as a tilemap, an instance or object reference
// or a number as a target index. With hits, every hit is collected; without, the first one
// is answered in *first (an instance, or a tilemap with inst null). False when it hit nothing.
bool test_one(Tester& t, const RValue& v, bool in_array, const char* msg, std::vector<QueryHit>* hits, QueryHit* first)
{
    int32_t target;
    if (v.Is(RValueKind::Ref)) {
        int32_t type = Ref_Type(v.v64);
        if (type == k_RefTilemap) {
            int32_t tm = Ref_Index(v.v64);
            if (!t.tilemap(tm)) return false;
            if (hits != nullptr) hits->push_back(QueryHit{nullptr, tm});
            if (first != nullptr) *first = QueryHit{nullptr, tm};
            return true;
        }
        if (!in_array && type != k_RefInstance && type != k_RefObject) {
            RaiseError(msg, type);
            return false;
        }
        target = Ref_Index(v.v64);
    } else {
        RValue copy = v;
        target = RValue_ToInt32(&copy);
    }
    if (hits != nullptr) {
        std::vector<CInstance*> found;
        t.instances(target, &found);
        for (CInstance* inst : found) hits->push_back(QueryHit{inst, -1});
        return !found.empty();
    }
    CInstance* inst = t.instances(target, nullptr);
    if (inst != nullptr && first != nullptr) *first = QueryHit{inst, -1};
    return inst != nullptr;
}

// The single forms: the first hit over the target (or the array's elements in order).
void run_single(RValue& result, Tester& t, const RValue& target, const char* msg)
{
    QueryHit first{nullptr, -1};
    bool hit = false;
    if (target.Is(RValueKind::Array) && target.arr != nullptr) {
        for (int32_t i = 0; i < RefArray::Length(target.arr) && !hit; ++i)
            hit = test_one(t, *RefArray::Item(target.arr, i), true, msg, nullptr, &first);
    } else {
        hit = test_one(t, target, false, msg, nullptr, &first);
    }
    if (!hit) value_from_real(&result, -4);
    else if (first.inst != nullptr) value_from_ref(&result, k_RefInstance, first.inst->m_id);
    else value_from_ref(&result, k_RefTilemap, first.tilemap);
}

// The _list forms: every hit into the script's list; nothing at all when the list is missing.
void run_list(RValue& result, Tester& t, const RValue& target, const char* msg, RValue* list_arg, bool ordered,
              float rx, float ry)
{
    CollisionListHooks& lists = Collision_ListHooks();
    void* list = lists.get != nullptr ? lists.get(RValue_ToInt32(list_arg)) : nullptr;
    if (list == nullptr) return;
    std::vector<QueryHit> hits;
    if (target.Is(RValueKind::Array) && target.arr != nullptr) {
        for (int32_t i = 0; i < RefArray::Length(target.arr); ++i)
            test_one(t, *RefArray::Item(target.arr, i), true, msg, &hits, nullptr);
    } else {
        test_one(t, target, false, msg, &hits, nullptr);
    }
    value_from_real(&result, Collision_AppendResults(hits, list, rx, ry, ordered));
}

struct ShapeTester : Tester {
    enum Kind { Point, Rect, Ellipse, Line } kind;
    CInstance* self;
    float x1, y1, x2, y2;
    bool prec, notme;
    ShapeTester(Kind k, CInstance* s, float a, float b, float c, float d, bool p, bool n)
        : kind(k), self(s), x1(a), y1(b), x2(c), y2(d), prec(p), notme(n)
    {
    }
    CInstance* instances(int32_t target, std::vector<CInstance*>* out) override
    {
        switch (kind) {
        case Point: return Command_CollisionPoint(self, x1, y1, target, prec, notme, out);
        case Rect: return Command_CollisionRectangle(self, x1, y1, x2, y2, target, prec, notme, out);
        case Ellipse: return Collision_EllipseQuery(self, x1, y1, x2, y2, target, prec, notme, out);
        case Line: return Command_CollisionLine(self, x1, y1, x2, y2, target, prec, notme, out);
        }
        return nullptr;
    }
    bool tilemap(int32_t tm) override
    {
        CollisionTilemapHooks& h = Collision_TilemapHooks();
        switch (kind) {
        case Point: return h.point != nullptr && h.point(tm, x1, y1, prec);
        case Rect: return h.rectangle != nullptr && h.rectangle(tm, x1, y1, x2, y2, prec);
        case Ellipse: return h.ellipse != nullptr && h.ellipse(tm, x1, y1, x2, y2, prec);
        case Line: return h.line != nullptr && h.line(tm, x1, y1, x2, y2, prec);
        }
        return false;
    }
};

struct PlaceTester : Tester {
    CInstance* self;
    float x, y;
    // Only whether something is met counts (place_meeting): the instance answered then is any
    // one met, not necessarily the first, which lets a small target skip the tree.
    bool any_only;
    PlaceTester(CInstance* s, float px, float py, bool any = false) : self(s), x(px), y(py), any_only(any) {}
    CInstance* instances(int32_t target, std::vector<CInstance*>* out) override
    {
        if (any_only && out == nullptr) return Instance_PlaceMeeting(self, target, x, y) ? self : nullptr;
        return Instance_InstancePlace(self, x, y, target, out);
    }
    bool tilemap(int32_t tm) override { return Instance_TilemapPlace(self, x, y, tm); }
};

struct PositionTester : Tester {
    float x, y;
    PositionTester(float px, float py) : x(px), y(py) {}
    CInstance* instances(int32_t target, std::vector<CInstance*>* out) override
    {
        return Command_InstancePosition(x, y, target, out);
    }
    bool tilemap(int32_t tm) override
    {
        return Collision_TilemapHooks().point != nullptr && Collision_TilemapHooks().point(tm, x, y, true);
    }
};

bool found_something(const RValue& r) { return !(r.Is(RValueKind::Number) && r.real == -4.0); }

// ---- place and distance ----

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    value_from_bool(&result, Instance_PlaceFree(self, QJGF(a, 0), QJGF(a, 1)));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    RValue target = a[2];
    if (target.Is(RValueKind::Number) || target.Is(RValueKind::Int32) || target.Is(RValueKind::Int64)) {
        int32_t t = RValue_ToInt32(&target);
        if (t == -1 && self != nullptr) value_from_real(&target, self->m_id);
        if (t == -2) value_from_real(&target, other != nullptr ? other->m_id : -4);
    }
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        value_from_bool(&result, false);
        return;
    }
    PlaceTester t(self, QJGF(a, 0), QJGF(a, 1), true);
    RValue found;
    run_single(found, t, target, k_shape_msg);
    value_from_bool(&result, found_something(found));
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int argc, RValue* a)
{
    self = Instance_OrNull(self);
    if (argc < 3) {
        value_from_bool(&result, Instance_PlaceEmpty(self, QJGF(a, 0), QJGF(a, 1), -3));
        return;
    }
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        value_from_bool(&result, true);
        return;
    }
    PlaceTester t(self, QJGF(a, 0), QJGF(a, 1));
    RValue found;
    run_single(found, t, a[2], k_shape_msg);
    value_from_bool(&result, !found_something(found));
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        value_from_bool(&result, false);
        return;
    }
    value_from_bool(&result, Instance_PlaceSnapped(self, QJGR(a, 0), QJGR(a, 1)));
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        value_from_real(&result, 0);
        return;
    }
    value_from_real(&result, Instance_DistanceToPoint(self, QJGR(a, 0), QJGR(a, 1)));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        value_from_real(&result, 0);
        return;
    }
    other = Instance_OrNull(other);
    RValue v = a[0];
    int32_t target = v.Is(RValueKind::Ref) ? Ref_Index(v.v64) : RValue_ToInt32(&v);
    value_from_real(&result, Instance_DistanceToObject(self, other, target));
}

// ---- shape queries ----

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Point, self, QJGF(a, 0), QJGF(a, 1), 0, 0, QJGB(a, 3), QJGB(a, 4));
    run_single(result, t, a[2], k_point_msg);
}

void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    float x = QJGF(a, 0), y = QJGF(a, 1);
    ShapeTester t(ShapeTester::Point, self, x, y, 0, 0, QJGB(a, 3), QJGB(a, 4));
    run_list(result, t, a[2], k_point_list_msg, &a[5], QJGB(a, 6), x, y);
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Rect, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_single(result, t, a[4], k_rect_msg);
}

void F_CollisionRectangleList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Rect, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_list(result, t, a[4], k_rect_list_msg, &a[7], QJGB(a, 8), (t.x1 + t.x2) / 2.0f, (t.y1 + t.y2) / 2.0f);
}

ShapeTester circle(CInstance* self, RValue* a)
{
    float x = QJGF(a, 0), y = QJGF(a, 1), r = QJGF(a, 2);
    return ShapeTester(ShapeTester::Ellipse, self, x - r, y - r, x + r, y + r, QJGB(a, 4), QJGB(a, 5));
}

void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t = circle(self, a);
    run_single(result, t, a[3], k_shape_msg);
}

void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t = circle(self, a);
    run_list(result, t, a[3], k_shape_msg, &a[6], QJGB(a, 7), (t.x1 + t.x2) / 2.0f, (t.y1 + t.y2) / 2.0f);
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Ellipse, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_single(result, t, a[4], k_shape_msg);
}

void F_CollisionEllipseList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Ellipse, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_list(result, t, a[4], k_shape_msg, &a[7], QJGB(a, 8), (t.x1 + t.x2) / 2.0f, (t.y1 + t.y2) / 2.0f);
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Line, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_single(result, t, a[4], k_line_msg);
}

void F_CollisionLineList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    ShapeTester t(ShapeTester::Line, self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 5), QJGB(a, 6));
    run_list(result, t, a[4], k_line_list_msg, &a[7], QJGB(a, 8), t.x1, t.y1);
}

void F_InstancePosition(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    PositionTester t(QJGF(a, 0), QJGF(a, 1));
    run_single(result, t, a[2], k_position_msg);
}

void F_InstancePositionList(RValue& result, CInstance*, CInstance*, int argc, RValue* a)
{
    PositionTester t(QJGF(a, 0), QJGF(a, 1));
    run_list(result, t, a[2], k_position_list_msg, &a[3], argc > 4 && QJGB(a, 4), t.x, t.y);
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        return;
    }
    PlaceTester t(self, QJGF(a, 0), QJGF(a, 1));
    run_single(result, t, a[2], k_shape_msg);
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    if (self == nullptr) {
        RaiseError("current self is not an instance");
        return;
    }
    PlaceTester t(self, QJGF(a, 0), QJGF(a, 1));
    run_list(result, t, a[2], k_place_list_msg, &a[3], QJGB(a, 4), t.x, t.y);
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_bool(&result, Command_PositionEmpty(QJGF(a, 0), QJGF(a, 1)));
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    RValue target = a[2];
    if (target.Is(RValueKind::Number) || target.Is(RValueKind::Int32) || target.Is(RValueKind::Int64)) {
        int32_t t = RValue_ToInt32(&target);
        if (t == -1) value_from_real(&target, self != nullptr ? self->m_id : -4);
        if (t == -2) value_from_real(&target, other != nullptr ? other->m_id : -4);
    }
    PositionTester t(QJGF(a, 0), QJGF(a, 1));
    RValue found;
    run_single(found, t, target, k_meeting_msg);
    value_from_bool(&result, found_something(found));
}

const BuiltinFunction k_place_rows[] = {
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
};

const BuiltinFunction k_query_rows[] = {
    {"collision_point", F_CollisionPoint, 5},
    {"collision_point_list", F_CollisionPointList, 7},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_rectangle_list", F_CollisionRectangleList, 9},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_circle_list", F_CollisionCircleList, 8},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_ellipse_list", F_CollisionEllipseList, 9},
    {"collision_line", F_CollisionLine, 7},
    {"collision_line_list", F_CollisionLineList, 9},
    {"instance_position", F_InstancePosition, 3},
    {"instance_position_list", F_InstancePositionList, 4},
    {"instance_place", F_InstancePlace, 3},
    {"instance_place_list", F_InstancePlaceList, 5},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
};

} // namespace

void Collision_SupplyPlaceBuiltins()
{
    Builtin_SupplyAll(k_place_rows);
}

void Collision_SupplyQueryBuiltins()
{
    Builtin_SupplyAll(k_query_rows);
}

void Collision_PlaceFirst(RValue& result, CInstance* self, float x, float y, const RValue& target)
{
    PlaceTester t(self, x, y);
    run_single(result, t, target, k_shape_msg);
}
