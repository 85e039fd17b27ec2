// Path following and the motion built-ins.
#include "engine/object/motion.h"

#include <cmath>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/random.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_queries.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "engine/object/path_asset.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {
constexpr double k_deg = 3.14159265358979323846 / 180.0;
}

void Instance_StartPath(CInstance* inst, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t end_action)
{
    PathRecord& p = Instance_EnsurePathRecord(inst);
    p.path_index = path;
    if (path < 0) return;
    CPathAsset* asset = Path_AtIndex(path);
    if (asset == nullptr || !(asset->GetLength() > 0.0f)) {
        p.path_index = -1;
        return;
    }
    p.path_speed = speed;
    p.path_position = speed >= 0.0f ? 0.0f : 1.0f;
    p.path_position_previous = p.path_position;
    p.path_scale = scale;
    if (scale < 0.0f) {
        p.path_index = -1;
        return;
    }
    p.path_orientation = orientation;
    p.path_end_action = end_action;
    if (relative) {
        p.path_start_x = inst->m_x;
        p.path_start_y = inst->m_y;
    } else {
        const PathPoint at = asset->GetPosition(p.path_position);
        Instance_SetPosition(inst, at.x, at.y);
        const PathPoint first = asset->GetPosition(0.0f);
        p.path_start_x = first.x;
        p.path_start_y = first.y;
    }
}

bool Instance_FollowsPath(CInstance* inst)
{
    const PathRecord* p = Instance_PathRecord(inst);
    return p != nullptr && p->path_index >= 0;
}

bool Instance_AdvancePath(CInstance* inst)
{
    PathRecord* p = Instance_PathRecord(inst);
    if (p == nullptr) return false;
    CPathAsset* path = Path_AtIndex(p->path_index);
    if (path == nullptr || !(path->GetLength() > 0.0f)) return false;
    // A scale of 0 (scripts may set one) would divide by zero: the instance stays where it is.
    if (p->path_scale == 0.0f) return false;

    const double a = double(p->path_orientation) * k_deg;
    const float f = path->GetSpeedAt(p->path_position);
    const float step = p->path_speed * f / (p->path_scale * 100.0f) / path->GetLength();
    Instance_SetPathField(inst, PathField::PathPosition, double(p->path_position + step));

    bool answer = false;
    float pos = p->path_position;
    if (pos >= 1.0f || pos <= 0.0f) {
        answer = p->path_speed != 0.0f;
        const bool at_start = pos < 0.0f || (pos == 0.0f && p->path_speed < 0.0f);
        const bool at_end = pos > 1.0f || (pos == 1.0f && p->path_speed > 0.0f);
        if (at_start || at_end) {
            switch (p->path_end_action) {
            case 0:
                pos = at_start ? 0.0f : 1.0f;
                p->path_index = -1;
                break;
            case 1: pos = at_start ? pos + 1.0f : pos - 1.0f; break;
            case 2: {
                const PathPoint e = path->GetPosition(1.0f), s = path->GetPosition(0.0f);
                const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
                const float ox = float((dx * std::cos(a) + dy * std::sin(a)) * p->path_scale);
                const float oy = float((dy * std::cos(a) - dx * std::sin(a)) * p->path_scale);
                if (at_start) {
                    p->path_start_x -= ox;
                    p->path_start_y -= oy;
                    pos += 1.0f;
                } else {
                    p->path_start_x += ox;
                    p->path_start_y += oy;
                    pos -= 1.0f;
                }
                break;
            }
            case 3:
                if (at_start) {
                    pos = -pos;
                    p->path_speed = std::fabs(p->path_speed);
                } else {
                    pos = 2.0f - pos;
                    p->path_speed = -std::fabs(p->path_speed);
                }
                break;
            default:
                pos = 1.0f;
                p->path_index = -1;
                break;
            }
            Instance_SetPathField(inst, PathField::PathPosition, pos);
        }
    }

    const PathPoint here = path->GetPosition(p->path_position), origin = path->GetPosition(0.0f);
    const double px = double(here.x) - origin.x, py = double(here.y) - origin.y;
    const float nx = float((px * std::cos(a) + py * std::sin(a)) * p->path_scale + p->path_start_x);
    const float ny = float((py * std::cos(a) - px * std::sin(a)) * p->path_scale + p->path_start_y);
    if (inst->m_hspeed != nx - inst->m_x) Instance_SetHSpeed(inst, nx - inst->m_x);
    if (inst->m_vspeed != ny - inst->m_y) Instance_SetVSpeed(inst, ny - inst->m_y);
    if (inst->m_speed != 0.0f) Instance_SetSpeed(inst, 0.0f);
    Instance_SetPosition(inst, nx, ny);
    return answer;
}

// ---- the built-ins ----
namespace {

constexpr int32_t k_all = -3;

// The calling instance, or null after raising "current self is not an instance".
CInstance* self_or_error(CInstance* self, const char* message = "current self is not an instance")
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr) RaiseError("%s", message);
    return inst;
}

bool free_at(CInstance* self, bool solid_only, float x, float y)
{
    return solid_only ? Instance_PlaceFree(self, x, y) : Instance_PlaceEmpty(self, x, y, k_all);
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr) return;
    const double d = QJGR(args, 0) * k_deg, s = QJGR(args, 1);
    inst->m_hspeed += float(std::cos(d) * s);
    inst->m_vspeed -= float(std::sin(d) * s);
    Instance_UpdateSpeedDirection(inst);
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr) return;
    double d = std::fmod(QJGR(args, 0), 360.0);
    if (d < 0.0) d += 360.0;
    Instance_SetDirection(inst, float(d));
    Instance_SetSpeed(inst, QJGF(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr) return;
    Instance_SetHSpeed(inst, QJGF(args, 0) - inst->m_x);
    Instance_SetVSpeed(inst, QJGF(args, 1) - inst->m_y);
    Instance_SetSpeed(inst, QJGF(args, 2));
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = self_or_error(self);
    if (inst == nullptr) return;
    const double hs = QJGR(args, 0), vs = QJGR(args, 1);
    float x = inst->m_x, y = inst->m_y;
    if (hs > 0.0) x = float(std::nearbyint(x / hs) * hs);
    if (vs > 0.0) y = float(std::nearbyint(y / vs) * vs);
    Instance_SetPosition(inst, x, y);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = Instance_OrNull(self);
    IObjectRoom* room = Room_Current();
    if (inst == nullptr || room == nullptr) return;
    const float margin = QJGF(args, 2);
    const float w = float(room->room_width()), h = float(room->room_height());
    if (QJGB(args, 0)) {
        if (inst->m_x < -margin) Instance_SetPosition(inst, inst->m_x + w + 2.0f * margin, inst->m_y);
        if (inst->m_x > w + margin) Instance_SetPosition(inst, inst->m_x - (w + 2.0f * margin), inst->m_y);
    }
    if (QJGB(args, 1)) {
        if (inst->m_y < -margin) Instance_SetPosition(inst, inst->m_x, inst->m_y + h + 2.0f * margin);
        if (inst->m_y > h + margin) Instance_SetPosition(inst, inst->m_x, inst->m_y - (h + 2.0f * margin));
    }
}

// A coordinate drawn from lower up to (not including) upper; a span of 0 keeps the lower bound.
float random_coordinate(double lower, double upper, double snap)
{
    const int32_t span = int32_t(upper - lower);
    double v = lower + double(Random_Below(span));
    if (snap > 0.0) v = std::floor(v / snap) * snap;
    return float(v);
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = Instance_OrNull(self);
    IObjectRoom* room = Room_Current();
    if (inst == nullptr || room == nullptr) return;
    const double w = room->room_width(), h = room->room_height();
    double x0 = 0.0, x1 = w, y0 = 0.0, y1 = h;
    if (inst->m_sprite_index >= 0 || inst->m_mask_index >= 0) {
        if (inst->m_inst_flags & k_IfBoxDirty) Instance_ComputeBoundingBox(inst, true);
        x0 = std::nearbyint(inst->m_x - inst->m_bbox[0]);
        x1 = std::nearbyint(w + inst->m_x - inst->m_bbox[2]);
        y0 = std::nearbyint(inst->m_y - inst->m_bbox[1]);
        y1 = std::nearbyint(h + inst->m_y - inst->m_bbox[3]);
    }
    const double hs = QJGR(args, 0), vs = QJGR(args, 1);
    for (int tries = 0; tries < 100; ++tries) {
        const float x = random_coordinate(x0, x1, hs);
        const float y = random_coordinate(y0, y1, vs);
        if (Instance_PlaceFree(inst, x, y)) {
            Instance_SetPosition(inst, x, y);
            return;
        }
    }
}

int32_t step_count(double max_distance) { return max_distance <= 0.0 ? 1000 : int32_t(std::nearbyint(max_distance)); }

template <bool Solid>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = self_or_error(self);
    if (inst == nullptr) return;
    const double d = QJGR(args, 0) * k_deg;
    const float ux = float(std::cos(d)), uy = float(-std::sin(d));
    const int32_t n = step_count(QJGR(args, 1));
    if (!free_at(inst, Solid, inst->m_x, inst->m_y)) return;
    for (int32_t i = 0; i < n; ++i) {
        const float x = inst->m_x + ux, y = inst->m_y + uy;
        if (!free_at(inst, Solid, x, y)) return;
        Instance_SetPosition(inst, x, y);
    }
}

template <bool Solid>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = self_or_error(self);
    if (inst == nullptr) return;
    const double d = QJGR(args, 0) * k_deg;
    const float ux = float(std::cos(d)), uy = float(-std::sin(d));
    const int32_t n = step_count(QJGR(args, 1));
    if (free_at(inst, Solid, inst->m_x, inst->m_y)) return;
    for (int32_t i = 0; i < n; ++i) {
        Instance_SetPosition(inst, inst->m_x + ux, inst->m_y + uy);
        if (free_at(inst, Solid, inst->m_x, inst->m_y)) return;
    }
}

template <bool Solid>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = self_or_error(self);
    if (inst == nullptr) return;
    bool collided = false;
    if (!free_at(inst, Solid, inst->m_x, inst->m_y)) {
        Instance_SetPosition(inst, inst->m_xprevious, inst->m_yprevious);
        collided = true;
    }
    const float x = inst->m_x, y = inst->m_y;
    if (!QJGB(args, 0)) {
        const float hs = inst->m_hspeed, vs = inst->m_vspeed;
        const bool h_free = free_at(inst, Solid, x + hs, y);
        const bool v_free = free_at(inst, Solid, x, y + vs);
        const bool d_free = free_at(inst, Solid, x + hs, y + vs);
        if (!h_free) {
            Instance_SetHSpeed(inst, -hs);
            if (!v_free) Instance_SetVSpeed(inst, -vs);
        } else if (!v_free) {
            Instance_SetVSpeed(inst, -vs);
        } else if (!d_free) {
            Instance_SetHSpeed(inst, -hs);
            Instance_SetVSpeed(inst, -vs);
        }
        return;
    }
    const double speed = inst->m_speed;
    const double base = std::nearbyint(inst->m_direction / 10.0) * 10.0;
    auto search = [&](double sign) {
        for (int k = 1; k <= 35; ++k) {
            const double angle = base + sign * 10.0 * k;
            const double r = angle * k_deg;
            if (free_at(inst, Solid, float(x + std::cos(r) * speed), float(y - std::sin(r) * speed))) return angle;
            collided = true;
        }
        return base + sign * 350.0;
    };
    const double a1 = search(-1.0);
    const double a2 = search(1.0);
    if (collided) Instance_SetDirection(inst, float(a1 + a2 + 180.0 - base));
}

// ---- move_and_collide ----

bool met_anything(const RValue& r) { return !(r.Is(RValueKind::Number) && (r.real == -4.0 || r.real == -1.0)); }

void add_met(RefArray* list, const RValue& met)
{
    if (!met.Is(RValueKind::Ref)) return;
    for (int32_t i = 0; i < RefArray::Length(list); ++i) {
        const RValue* v = RefArray::Item(list, i);
        if (v->Is(RValueKind::Ref) && v->v64 == met.v64) return;
    }
    const int32_t n = RefArray::Length(list);
    RefArray_EnsureLength(list, n + 1);
    *RefArray::Item(list, n) = met;
}

bool optional(int argc, RValue* args, int i) { return argc > i && !args[i].Is(RValueKind::Undefined); }

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RefArray* list = RefArray_Create();
    free_value(&result);
    result.arr = list;
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
    CInstance* inst = self_or_error(self, "Error:: move_and_collide::current self is not an instance");
    if (inst == nullptr) return;

    RValue target = args[2];
    if (target.Is(RValueKind::Number) || target.Is(RValueKind::Int32) || target.Is(RValueKind::Int64)) {
        const int32_t t = RValue_ToInt32(&target);
        if (t == -4) return;
        if (t == -1) value_from_ref(&target, k_RefInstance, inst->m_id);
        if (t == -2) {
            CInstance* o = Instance_OrNull(other);
            if (o == nullptr) return;
            value_from_ref(&target, k_RefInstance, o->m_id);
        }
    }
    const double dx = QJGR(args, 0), dy = QJGR(args, 1);
    const int32_t iterations = optional(argc, args, 3) ? QJGI32(args, 3) : 4;
    const double xoff = optional(argc, args, 4) ? QJGR(args, 4) : 0.0;
    const double yoff = optional(argc, args, 5) ? QJGR(args, 5) : 0.0;
    const double max_x = optional(argc, args, 6) ? QJGR(args, 6) : -1.0;
    const double max_y = optional(argc, args, 7) ? QJGR(args, 7) : -1.0;

    auto meets = [&](double x, double y, RValue* met) {
        Collision_PlaceFirst(*met, inst, float(x), float(y), target);
        return met_anything(*met);
    };
    RValue met;
    value_from_real(&met, -4);
    if (meets(inst->m_x, inst->m_y, &met)) return;
    if (std::fabs(dx) < 0.00001 && std::fabs(dy) < 0.00001) return;
    if (iterations <= 0) return;

    const double sx = inst->m_x, sy = inst->m_y;
    auto clamp_x = [&](double x) {
        return max_x >= 0.0 ? std::fmin(std::fmax(x, sx - max_x), sx + max_x) : x;
    };
    auto clamp_y = [&](double y) {
        return max_y >= 0.0 ? std::fmin(std::fmax(y, sy - max_y), sy + max_y) : y;
    };
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length, uy = dy / length;
    double remaining = length;
    const double step = length / iterations;
    const bool slide = !(xoff == 0.0 && yoff == 0.0);
    double sux = 0.0, suy = 0.0;
    if (slide) {
        const double l = std::sqrt(xoff * xoff + yoff * yoff);
        sux = xoff / l;
        suy = yoff / l;
    }
    int32_t k_limit = iterations + 1;
    for (int32_t it = 0; it < iterations; ++it, --k_limit) {
        const double s = std::fmin(step, remaining);
        if (s <= 0.0) return;
        double px = clamp_x(inst->m_x + s * ux), py = clamp_y(inst->m_y + s * uy);
        if (!meets(px, py, &met)) {
            Instance_SetPosition(inst, float(px), float(py));
            remaining -= s;
            continue;
        }
        add_met(list, met);
        bool moved = false;
        for (int32_t k = 1; k < k_limit && !moved; ++k) {
            const double c = 0.70710677 * s;
            double cands[2][2];
            int count = 0;
            if (slide) {
                cands[count][0] = inst->m_x + c * (ux + k * sux);
                cands[count++][1] = inst->m_y + c * (uy + k * suy);
            } else {
                cands[count][0] = inst->m_x + c * (ux + k * uy);
                cands[count++][1] = inst->m_y + c * (uy - k * ux);
                cands[count][0] = inst->m_x + c * (ux - k * uy);
                cands[count++][1] = inst->m_y + c * (uy + k * ux);
            }
            for (int j = 0; j < count && !moved; ++j) {
                px = clamp_x(cands[j][0]);
                py = clamp_y(cands[j][1]);
                if (meets(px, py, &met)) {
                    add_met(list, met);
                    continue;
                }
                Instance_SetPosition(inst, float(px), float(py));
                remaining -= k * s;
                moved = true;
            }
        }
        if (!moved) return;
    }
}

// ---- paths ----

void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* inst = self_or_error(self, "path_start :: function cannot be called from outside the scope of an instance");
    if (inst == nullptr) return;
    bool ok = true;
    const int32_t path = AssetArg_Index(args, 0, k_AssetPath, AssetArgMode::Name, &ok);
    if (!ok) return;
    Instance_StartPath(inst, path, QJGF(args, 1), 1.0f, 0.0f, !QJGB(args, 3), QJGI32(args, 2));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    CInstance* inst = self_or_error(self, "path_end :: function cannot be called from outside the scope of an instance");
    if (inst == nullptr) return;
    Instance_StartPath(inst, -1, 0.0f, 1.0f, 0.0f, true, 0);
}

const BuiltinFunction k_rows[] = {
    {"move_random", F_MoveRandom, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_contact_solid", F_MoveContact<true>, 2},
    {"move_contact_all", F_MoveContact<false>, 2},
    {"move_outside_solid", F_MoveOutside<true>, 2},
    {"move_outside_all", F_MoveOutside<false>, 2},
    {"move_and_collide", F_MoveAndCollide, 5},
    {"move_bounce_solid", F_MoveBounce<true>, 1},
    {"move_bounce_all", F_MoveBounce<false>, 1},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
};

}  // namespace

void Motion_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
