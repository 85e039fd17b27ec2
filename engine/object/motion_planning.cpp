// Linear and potential-field planning. The planners move the real instance while they work, so
// every free test sees it at its trial position; the path forms put it back where it was.
#include "engine/object/motion_planning.h"

#include <algorithm>
#include <cmath>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/collision_queries.h"
#include "engine/object/instance_state.h"
#include "engine/object/path_asset.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_deg = k_pi / 180.0;
constexpr int32_t k_all = -3;

PotentialSettings g_settings;

bool is_free(CInstance* inst, const PlanningTarget& t, double x, double y)
{
    if (!t.by_target)
        return t.check_all ? Instance_PlaceEmpty(inst, float(x), float(y), k_all)
                           : Instance_PlaceFree(inst, float(x), float(y));
    RValue met{};
    Collision_PlaceFirst(met, inst, float(x), float(y), t.target);
    const bool found = !(met.Is(RValueKind::Number) && met.real == -4.0);
    free_value(&met);
    return !found;
}

bool at(const CInstance* inst, double x, double y) { return double(inst->m_x) == x && double(inst->m_y) == y; }

double distance(const CInstance* inst, double x, double y) { return std::hypot(x - inst->m_x, y - inst->m_y); }

void move_to(CInstance* inst, double x, double y)
{
    Instance_SetDirection(inst, float(Planning_Direction(inst->m_x, inst->m_y, x, y)));
    Instance_SetPosition(inst, float(x), float(y));
}

// The linear candidate: the goal when it lies within one step (answer true), else the point
// one step toward it (answer false).
bool linear_candidate(const CInstance* inst, double xg, double yg, double step, double* cx, double* cy)
{
    const double d = distance(inst, xg, yg);
    if (d <= step) {
        *cx = xg;
        *cy = yg;
        return true;
    }
    *cx = inst->m_x + (xg - inst->m_x) * step / d;
    *cy = inst->m_y + (yg - inst->m_y) * step / d;
    return false;
}

double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

bool try_direction(CInstance* inst, double a, double step, const PlanningTarget& t)
{
    double diff = std::fabs(wrap360(a) - wrap360(inst->m_direction));
    if (diff > 180.0) diff = 360.0 - diff;
    if (diff > g_settings.max_rotation) return false;
    const double ux = std::cos(a * k_deg), uy = -std::sin(a * k_deg);
    const double ahead = step * g_settings.ahead;
    if (!is_free(inst, t, inst->m_x + ux * ahead, inst->m_y + uy * ahead)) return false;
    if (!is_free(inst, t, inst->m_x + ux * step, inst->m_y + uy * step)) return false;
    Instance_SetDirection(inst, float(a));
    Instance_SetPosition(inst, float(inst->m_x + ux * step), float(inst->m_y + uy * step));
    return true;
}

// Steps 3 and 4 of a potential step: directions turned ever further from the goal's, within
// the largest turn; a turn on the spot when none is free.
void potential_search(CInstance* inst, double xg, double yg, double step, const PlanningTarget& t)
{
    const double g = Planning_Direction(inst->m_x, inst->m_y, xg, yg);
    for (double d = 0.0; d < 180.0; d += g_settings.rotation_step) {
        if (try_direction(inst, g - d, step, t) || try_direction(inst, g + d, step, t)) return;
    }
    if (g_settings.on_spot) Instance_SetDirection(inst, inst->m_direction + g_settings.max_rotation);
}

// Puts the instance back where a path planner found it.
struct Remembered {
    CInstance* inst;
    float x, y, direction;
    explicit Remembered(CInstance* i) : inst(i), x(i->m_x), y(i->m_y), direction(i->m_direction) {}
    ~Remembered()
    {
        Instance_SetPosition(inst, x, y);
        Instance_SetDirection(inst, direction);
    }
};

void start_path(CPathAsset* path, const CInstance* inst)
{
    path->ClearPoints();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(inst->m_x, inst->m_y, 100.0f);
}

}  // namespace

PotentialSettings& Planning_Settings() { return g_settings; }

void Planning_SetSettings(double max_rotation, double rotation_step, double ahead, bool on_spot)
{
    g_settings.max_rotation = float(std::max(max_rotation, 1.0));
    g_settings.rotation_step = float(std::max(rotation_step, 1.0));
    g_settings.ahead = float(std::max(ahead, 1.0));
    g_settings.on_spot = on_spot;
}

double Planning_Direction(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0) {
        if (dy > 0.0) return 270.0;
        if (dy < 0.0) return 90.0;
        return 0.0;
    }
    const double a = std::atan2(dy, dx) / k_deg;
    return a <= 0.0 ? -a : 360.0 - a;
}

bool Instance_LinearStep(CInstance* inst, double xg, double yg, double step, const PlanningTarget& t)
{
    if (at(inst, xg, yg)) return true;
    double cx = 0.0, cy = 0.0;
    const bool answer = linear_candidate(inst, xg, yg, step, &cx, &cy);
    if (is_free(inst, t, cx, cy)) move_to(inst, cx, cy);
    return answer;
}

bool Instance_LinearPath(CInstance* inst, CPathAsset* path, double xg, double yg, double step,
                         const PlanningTarget& t)
{
    if (path == nullptr || step <= 0.0) return false;
    Remembered back(inst);
    start_path(path, inst);
    for (;;) {
        if (at(inst, xg, yg)) {
            path->AddPoint(float(xg), float(yg), 100.0f);
            return true;
        }
        double cx = 0.0, cy = 0.0;
        const bool goal = linear_candidate(inst, xg, yg, step, &cx, &cy);
        const float ox = inst->m_x, oy = inst->m_y;
        if (is_free(inst, t, cx, cy)) move_to(inst, cx, cy);
        if (goal) {
            path->AddPoint(float(xg), float(yg), 100.0f);
            return true;
        }
        if (inst->m_x == ox && inst->m_y == oy) return false;
        path->AddPoint(inst->m_x, inst->m_y, 100.0f);
    }
}

bool Instance_PotentialStep(CInstance* inst, double xg, double yg, double step, const PlanningTarget& t)
{
    if (at(inst, xg, yg)) return true;
    if (distance(inst, xg, yg) <= step) {
        if (is_free(inst, t, xg, yg)) move_to(inst, xg, yg);
        return true;
    }
    potential_search(inst, xg, yg, step, t);
    return false;
}

bool Instance_PotentialPath(CInstance* inst, CPathAsset* path, double xg, double yg, double step, double factor,
                            const PlanningTarget& t)
{
    if (path == nullptr || factor < 1.0 || step <= 0.0) return false;
    const double longest = distance(inst, xg, yg) * factor;
    Remembered back(inst);
    start_path(path, inst);
    float previous = 0.0f;
    int32_t stalls = 0;
    for (;;) {
        if (at(inst, xg, yg)) {
            path->AddPoint(float(xg), float(yg), 100.0f);
            return true;
        }
        if (distance(inst, xg, yg) <= step) {
            if (is_free(inst, t, xg, yg)) move_to(inst, xg, yg);
            path->AddPoint(float(xg), float(yg), 100.0f);
            return true;
        }
        potential_search(inst, xg, yg, step, t);
        path->AddPoint(inst->m_x, inst->m_y, 100.0f);
        const float length = path->GetLength();
        if (length > longest) return false;
        if (length != previous) {
            previous = length;
            stalls = 0;
        } else if (++stalls > 100) {
            return false;
        }
    }
}

// ---- the built-ins ----
namespace {

CInstance* caller(CInstance* self)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr) RaiseError("current self is not an instance");
    return inst;
}

PlanningTarget plain_target(RValue* args, int i)
{
    PlanningTarget t;
    value_from_real(&t.target, k_all);
    t.check_all = QJGB(args, i);
    return t;
}

// The object forms' target: self and other name the calling instances.
PlanningTarget object_target(RValue* args, int i, CInstance* self, CInstance* other)
{
    PlanningTarget t;
    t.by_target = true;
    t.target = args[i];
    if (t.target.Is(RValueKind::Number) || t.target.Is(RValueKind::Int32) || t.target.Is(RValueKind::Int64)) {
        const int32_t n = RValue_ToInt32(&t.target);
        CInstance* o = Instance_OrNull(other);
        if (n == -1) value_from_ref(&t.target, k_RefInstance, self->m_id);
        if (n == -2) value_from_real(&t.target, o != nullptr ? o->m_id : -4);
    }
    return t;
}

CPathAsset* path_arg(RValue* args)
{
    CPathAsset* path = Path_AtIndex(Ref_Index(RValue_ToRefIndex(args, 0, k_RefPath, true)));
    if (path == nullptr) RaiseError("Trying to assign to a non-existing path.");
    return path;
}

template <bool Object>
void F_LinearStep(RValue& r, CInstance* self, CInstance* other, int, RValue* a)
{
    value_from_bool(&r, false);
    CInstance* inst = caller(self);
    if (inst == nullptr) return;
    const PlanningTarget t = Object ? object_target(a, 3, inst, other) : plain_target(a, 3);
    value_from_bool(&r, Instance_LinearStep(inst, QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), t));
}

template <bool Object>
void F_PotentialStep(RValue& r, CInstance* self, CInstance* other, int, RValue* a)
{
    value_from_bool(&r, false);
    CInstance* inst = caller(self);
    if (inst == nullptr) return;
    const PlanningTarget t = Object ? object_target(a, 3, inst, other) : plain_target(a, 3);
    value_from_bool(&r, Instance_PotentialStep(inst, QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), t));
}

template <bool Object>
void F_LinearPath(RValue& r, CInstance* self, CInstance* other, int, RValue* a)
{
    value_from_bool(&r, false);
    CInstance* inst = caller(self);
    if (inst == nullptr) return;
    CPathAsset* path = path_arg(a);
    if (path == nullptr) return;
    const PlanningTarget t = Object ? object_target(a, 4, inst, other) : plain_target(a, 4);
    value_from_bool(&r, Instance_LinearPath(inst, path, QJGR(a, 1), QJGR(a, 2), QJGR(a, 3), t));
}

template <bool Object>
void F_PotentialPath(RValue& r, CInstance* self, CInstance* other, int, RValue* a)
{
    value_from_bool(&r, false);
    CInstance* inst = caller(self);
    if (inst == nullptr) return;
    CPathAsset* path = path_arg(a);
    if (path == nullptr) return;
    const PlanningTarget t = Object ? object_target(a, 5, inst, other) : plain_target(a, 5);
    value_from_bool(&r, Instance_PotentialPath(inst, path, QJGR(a, 1), QJGR(a, 2), QJGR(a, 3), QJGR(a, 4), t));
}

void F_PotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Planning_SetSettings(QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), QJGB(a, 3));
}

const BuiltinFunction k_rows[] = {
    {"mp_linear_step", F_LinearStep<false>, 4},
    {"mp_linear_path", F_LinearPath<false>, 5},
    {"mp_linear_step_object", F_LinearStep<true>, 4},
    {"mp_linear_path_object", F_LinearPath<true>, 5},
    {"mp_potential_settings", F_PotentialSettings, 4},
    {"mp_potential_step", F_PotentialStep<false>, 4},
    {"mp_potential_path", F_PotentialPath<false>, 6},
    {"mp_potential_step_object", F_PotentialStep<true>, 4},
    {"mp_potential_path_object", F_PotentialPath<true>, 6},
};

}  // namespace

void Planning_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
