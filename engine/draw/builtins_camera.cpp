// The camera and view built-ins: scripts create, change, apply and destroy cameras and read or
// change the room's views. Camera arguments are ids; a camera that does not exist gives -1 and
// changes nothing, without an error.
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/camera.h"
#include "engine/gfx/matrix.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_services.h"

namespace {

// The registered count is the count a call must pass; otherwise "<name>() - wrong number of
// arguments" and the built-in returns with its result at -1.
bool count_is(int argc, int expected, const char* name)
{
    if (argc == expected) return true;
    RaiseError("%s() - wrong number of arguments", name);
    return false;
}

// The camera named by the first argument, or null (the result stays -1).
CCamera* camera_arg(RValue* args) { return CameraManager().Find(QJGI32(args, 0)); }

void minus_one(RValue& result) { value_from_real(&result, -1); }

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    minus_one(result);
    if (argc != 0) {
        RaiseError("camera_create() - doesn't take any arguments");
        return;
    }
    value_from_real(&result, CameraManager().CreateCamera()->GetID());
}

void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (argc < 4) {
        RaiseError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    auto opt = [&](int i, float fallback) { return i < argc ? QJGF(args, i) : fallback; };
    const int32_t target = argc > 5 ? QJGI32(args, 5) : -1;
    value_from_real(&result, CameraFn_CreateView(QJGF(args, 0), QJGF(args, 1), QJGF(args, 2), QJGF(args, 3),
                                                 opt(4, 0), target, opt(6, -1), opt(7, -1), opt(8, 0), opt(9, 0)));
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (count_is(argc, 1, "camera_destroy")) CameraFn_Destroy(QJGI32(args, 0));
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 1, "camera_apply")) return;
    if (CCamera* c = camera_arg(args)) c->Apply();
}

void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (count_is(argc, 2, "camera_copy_transforms")) CameraFn_CopyTransforms(QJGI32(args, 0), QJGI32(args, 1));
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    CCamera* c = CameraManager().GetActive();
    value_from_real(&result, c ? c->GetID() : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    CCamera* c = CameraManager().Find(CameraManager().DefaultCameraId());
    value_from_real(&result, c ? c->GetID() : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    if (CCamera* c = camera_arg(args)) CameraManager().SetDefaultCameraId(c->GetID());
}

// The matrix of camera_set_view_mat and camera_set_proj_mat; false after its error.
bool matrix_arg(RValue* args, const char* name, gfx::Matrix* m)
{
    if (!args[1].Is(RValueKind::Array) || args[1].arr == nullptr) {
        RaiseError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (!Array_ToMatrix(&args[1], m)) {
        RaiseError("%s() - must be 16 entries in array", name);
        return false;
    }
    return true;
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    gfx::Matrix m;
    if (count_is(argc, 2, "camera_set_view_mat") && matrix_arg(args, "camera_set_view_mat", &m))
        CameraFn_SetViewMat(QJGI32(args, 0), m);
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    gfx::Matrix m;
    if (count_is(argc, 2, "camera_set_proj_mat") && matrix_arg(args, "camera_set_proj_mat", &m))
        CameraFn_SetProjMat(QJGI32(args, 0), m);
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 1, "camera_get_view_mat")) return;
    if (auto m = CameraFn_GetViewMat(QJGI32(args, 0))) Array_FromMatrix(&result, *m);
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 1, "camera_get_proj_mat")) return;
    if (auto m = CameraFn_GetProjMat(QJGI32(args, 0))) Array_FromMatrix(&result, *m);
}

// The three script slots: which setter and getter, by name.
enum class Slot { Update, Begin, End };

template <Slot S>
void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr const char* k_names[] = {"camera_set_update_script", "camera_set_begin_script",
                                              "camera_set_end_script"};
    minus_one(result);
    if (!count_is(argc, 2, k_names[int(S)])) return;
    CCamera* c = camera_arg(args);
    if (!c) return;
    if (S == Slot::Update) c->SetUpdateScript(args[1]);
    if (S == Slot::Begin) c->SetBeginScript(args[1]);
    if (S == Slot::End) c->SetEndScript(args[1]);
}

template <Slot S>
void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr const char* k_names[] = {"camera_get_update_script", "camera_get_begin_script",
                                              "camera_get_end_script"};
    minus_one(result);
    if (!count_is(argc, 1, k_names[int(S)])) return;
    CCamera* c = camera_arg(args);
    if (!c) return;
    const RValue& slot = S == Slot::Update ? c->GetUpdateScript() : S == Slot::Begin ? c->GetBeginScript()
                                                                                      : c->GetEndScript();
    free_value(&result);
    value_copy_construct(&result, &slot);
}

// The setters of two numbers: position and size mark the camera dirty, speed and border do not.
enum class Pair { Pos, Size, Speed, Border };

template <Pair P>
void F_CameraSetPair(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr const char* k_names[] = {"camera_set_view_pos", "camera_set_view_size",
                                              "camera_set_view_speed", "camera_set_view_border"};
    minus_one(result);
    if (!count_is(argc, 3, k_names[int(P)])) return;
    CCamera* c = camera_arg(args);
    if (!c) return;
    const float a = QJGF(args, 1), b = QJGF(args, 2);
    switch (P) {
    case Pair::Pos: c->SetX(a); c->SetY(b); c->SetDirty(true); break;
    case Pair::Size: c->SetWidth(a); c->SetHeight(b); c->SetDirty(true); break;
    case Pair::Speed: c->SetSpeed(a, b); break;
    case Pair::Border: c->SetBorder(a, b); break;
    }
}

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 2, "camera_set_view_angle")) return;
    if (CCamera* c = camera_arg(args)) {
        c->SetAngle(QJGF(args, 1));
        c->SetDirty(true);
    }
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 2, "camera_set_view_target")) return;
    if (CCamera* c = camera_arg(args)) c->SetTarget(QJGI32(args, 1));
}

// The plain number getters, in their row order.
enum class Field { X, Y, Width, Height, SpeedX, SpeedY, BorderX, BorderY, Angle };

template <Field F>
void F_CameraGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    static constexpr const char* k_names[] = {
        "camera_get_view_x", "camera_get_view_y", "camera_get_view_width", "camera_get_view_height",
        "camera_get_view_speed_x", "camera_get_view_speed_y", "camera_get_view_border_x",
        "camera_get_view_border_y", "camera_get_view_angle"};
    minus_one(result);
    if (!count_is(argc, 1, k_names[int(F)])) return;
    CCamera* c = camera_arg(args);
    if (!c) return;
    const float values[] = {c->GetX(),      c->GetY(),      c->GetWidth(),   c->GetHeight(), c->GetSpeedX(),
                            c->GetSpeedY(), c->GetBorderX(), c->GetBorderY(), c->GetAngle()};
    value_from_real(&result, values[int(F)]);
}

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    minus_one(result);
    if (!count_is(argc, 1, "camera_get_view_target")) return;
    CCamera* c = camera_arg(args);
    if (!c) return;
    if (c->GetTarget() < 0) value_from_real(&result, c->GetTarget());
    else value_from_ref(&result, k_RefInstance, c->GetTarget());
}

// The view built-ins forward to the built-in view variables with the view as array index; an
// index outside 0..7 addresses view 0 (the variables' own rule).
enum class ViewField { Camera, Visible, XPort, YPort, WPort, HPort, SurfaceId };
constexpr const char* k_view_vars[] = {"view_camera", "view_visible", "view_xport", "view_yport",
                                       "view_wport",  "view_hport",   "view_surface_id"};

int32_t view_index(RValue* args)
{
    const int32_t v = QJGI32(args, 0);
    return v >= 0 && v < 8 ? v : 0;
}

bool have_room()
{
    const GlobalVarHooks& hooks = GlobalVar_Hooks();
    return hooks.room_index && hooks.room_index() >= 0;
}

template <ViewField F>
void F_ViewGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, F == ViewField::Camera ? 0 : -1);
    if (argc < 1) return;
    const int32_t view = view_index(args);
    if (!have_room()) return;
    const int32_t var = BuiltinVar_Find(k_view_vars[int(F)]);
    if (var >= 0) BuiltinVar_Get(self, var, view, &result);
}

template <ViewField F>
void F_ViewSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;
    const int32_t view = view_index(args);
    const int32_t var = BuiltinVar_Find(k_view_vars[int(F)]);
    if (var < 0) return;
    RValue value = args[1];
    if (F != ViewField::SurfaceId) value_from_real(&value, QJGR(args, 1));
    BuiltinVar_Set(self, var, view, &value);
}

const BuiltinSupply k_supplies[] = {
    {"camera_create", F_CameraCreate},
    {"camera_create_view", F_CameraCreateView},
    {"camera_destroy", F_CameraDestroy},
    {"camera_apply", F_CameraApply},
    {"camera_copy_transforms", F_CameraCopyTransforms},
    {"camera_get_active", F_CameraGetActive},
    {"camera_get_default", F_CameraGetDefault},
    {"camera_set_default", F_CameraSetDefault},
    {"camera_set_view_mat", F_CameraSetViewMat},
    {"camera_set_proj_mat", F_CameraSetProjMat},
    {"camera_set_update_script", F_CameraSetScript<Slot::Update>},
    {"camera_set_begin_script", F_CameraSetScript<Slot::Begin>},
    {"camera_set_end_script", F_CameraSetScript<Slot::End>},
    {"camera_set_view_pos", F_CameraSetPair<Pair::Pos>},
    {"camera_set_view_size", F_CameraSetPair<Pair::Size>},
    {"camera_set_view_speed", F_CameraSetPair<Pair::Speed>},
    {"camera_set_view_border", F_CameraSetPair<Pair::Border>},
    {"camera_set_view_angle", F_CameraSetViewAngle},
    {"camera_set_view_target", F_CameraSetViewTarget},
    {"camera_get_view_mat", F_CameraGetViewMat},
    {"camera_get_proj_mat", F_CameraGetProjMat},
    {"camera_get_update_script", F_CameraGetScript<Slot::Update>},
    {"camera_get_begin_script", F_CameraGetScript<Slot::Begin>},
    {"camera_get_end_script", F_CameraGetScript<Slot::End>},
    {"camera_get_view_x", F_CameraGetField<Field::X>},
    {"camera_get_view_y", F_CameraGetField<Field::Y>},
    {"camera_get_view_width", F_CameraGetField<Field::Width>},
    {"camera_get_view_height", F_CameraGetField<Field::Height>},
    {"camera_get_view_speed_x", F_CameraGetField<Field::SpeedX>},
    {"camera_get_view_speed_y", F_CameraGetField<Field::SpeedY>},
    {"camera_get_view_border_x", F_CameraGetField<Field::BorderX>},
    {"camera_get_view_border_y", F_CameraGetField<Field::BorderY>},
    {"camera_get_view_angle", F_CameraGetField<Field::Angle>},
    {"camera_get_view_target", F_CameraGetViewTarget},
    {"view_get_camera", F_ViewGet<ViewField::Camera>},
    {"view_get_visible", F_ViewGet<ViewField::Visible>},
    {"view_get_xport", F_ViewGet<ViewField::XPort>},
    {"view_get_yport", F_ViewGet<ViewField::YPort>},
    {"view_get_wport", F_ViewGet<ViewField::WPort>},
    {"view_get_hport", F_ViewGet<ViewField::HPort>},
    {"view_get_surface_id", F_ViewGet<ViewField::SurfaceId>},
    {"view_set_camera", F_ViewSet<ViewField::Camera>},
    {"view_set_visible", F_ViewSet<ViewField::Visible>},
    {"view_set_xport", F_ViewSet<ViewField::XPort>},
    {"view_set_yport", F_ViewSet<ViewField::YPort>},
    {"view_set_wport", F_ViewSet<ViewField::WPort>},
    {"view_set_hport", F_ViewSet<ViewField::HPort>},
    {"view_set_surface_id", F_ViewSet<ViewField::SurfaceId>},
};

}  // namespace

void Camera_ProvideBuiltins() { Builtin_SupplyAll(k_supplies); }
