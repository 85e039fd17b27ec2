// The instance built-in variables: position and motion, sprite and image state, bounding
// box, path and timeline state, flags, layer and the physics body's properties. The setters
// hand the couplings (speed and direction, collision tree, simple drawing) to instance
// behaviour through InstanceVar_Hooks.
#include <cmath>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_box.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtin_vars_values.h"

InstanceVarHooks g_InstanceVarHooks;

namespace {

using namespace builtin_vars;

InstanceVarHooks& g_hooks = g_InstanceVarHooks;

constexpr uint32_t k_FlagBoundsStale = 0x8;
constexpr uint32_t k_FlagVisible = 0x10;
constexpr uint32_t k_FlagSolid = 0x20;
constexpr uint32_t k_FlagPersistent = 0x40;
constexpr uint32_t k_FlagTimelineRunning = 0x800;
constexpr uint32_t k_FlagTimelineLoops = 0x1000;
constexpr uint32_t k_FlagInTree = 0x8000;
constexpr uint32_t k_FlagInSequence = 0x20000;
constexpr uint32_t k_FlagManaged = 0x200000;
constexpr uint32_t k_FlagDrawnBySequence = 0x1000000;
constexpr uint32_t k_ObjectCollisionFlags = 0x08 | 0x20;

bool is_instance(const CInstance* self) { return self != nullptr && self->Kind() == ObjectKind::Instance; }

// "Rounded through a float": the number narrowed to single precision, then rounded.
int32_t rounded_float(const RValue* v) { return TruncToInt32(std::nearbyint(double(float(number_of(v))))); }

void mark_moved(CInstance* inst)
{
    inst->m_inst_flags |= k_FlagBoundsStale;
    if (g_hooks.update_collision_tree) g_hooks.update_collision_tree(inst);
}

// ---- plain float fields ----

template <float CInstance::*Field>
bool get_field(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->*Field);
}

template <float CInstance::*Field>
bool set_field(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    self->*Field = float(number_of(value));
    if constexpr (Field == &CInstance::m_friction || Field == &CInstance::m_gravity) Instance_MotionMayStart();
    return true;
}

// A setter that hands the value to a coupling hook, or stores it when none is installed.
template <float CInstance::*Field, void (*InstanceVarHooks::*Hook)(CInstance*, float)>
bool set_coupled(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    float v = float(number_of(value));
    if (g_hooks.*Hook) {
        (g_hooks.*Hook)(self, v);
    } else if (self->*Field != v) {
        self->*Field = v;
        Instance_MotionMayStart();
        mark_moved(self);
    }
    return true;
}

bool set_x(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    BuiltinVar_StoreX(self, float(number_of(value)));
    return true;
}

bool set_y(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    BuiltinVar_StoreY(self, float(number_of(value)));
    return true;
}

// ---- flags ----

template <uint32_t Flag>
bool get_flag(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, (self->m_inst_flags & Flag) != 0 ? 1 : 0);
}

void set_bit(CInstance* self, uint32_t flag, bool on)
{
    if (on) self->m_inst_flags |= flag;
    else self->m_inst_flags &= ~flag;
}

// visible and persistent: set when the number rounded through a float is non-zero.
template <uint32_t Flag>
bool set_flag_nonzero(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    set_bit(self, Flag, rounded_float(value) != 0);
    return true;
}

template <uint32_t Flag>
bool set_flag_half(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    set_bit(self, Flag, rounded(value) > 0.5);
    return true;
}

bool set_solid(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    if (rounded(value) != 0) {
        self->m_inst_flags |= k_FlagSolid | k_FlagBoundsStale;
        if (g_hooks.update_collision_tree) g_hooks.update_collision_tree(self);
        return true;
    }
    self->m_inst_flags &= ~k_FlagSolid;
    bool all_mode = g_hooks.collision_all_mode && g_hooks.collision_all_mode();
    uint32_t object_flags = g_hooks.object_flags ? g_hooks.object_flags(self->m_object_index) : 0;
    if (!all_mode && (object_flags & k_ObjectCollisionFlags) == 0 && g_hooks.remove_from_collision_tree)
        g_hooks.remove_from_collision_tree(self);
    return true;
}

bool set_drawn_by_sequence(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    set_bit(self, k_FlagDrawnBySequence, QJGB(value, 0));
    return true;
}

// ---- identity ----

bool get_object_index(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_ref(out, k_RefObject, self->m_object_index);
}

bool get_id(CInstance* self, int32_t, RValue* out)
{
    if (self != nullptr && !is_instance(self)) {
        if (self->m_class_name && std::strcmp(self->m_class_name, "Object") == 0) return put_real(out, -1);
        return false;
    }
    if (self == nullptr) return false;
    return put_ref(out, k_RefInstance, self->m_id);
}

// An alarm index outside 0..11 addresses alarm 0.
int32_t alarm_of(int32_t index) { return index >= 0 && index < k_InstanceAlarmCount ? index : 0; }

bool get_alarm(CInstance* self, int32_t index, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->GetAlarm(alarm_of(index)));
}

bool set_alarm(CInstance* self, int32_t index, RValue* value)
{
    if (!is_instance(self)) return false;
    self->SetAlarm(alarm_of(index), TruncToInt32(number_of(value)));
    return true;
}

bool set_depth(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    float depth = float(number_of(value));
    if (depth == self->m_depth) return true;
    self->m_depth = depth;
    if (g_hooks.depth_changed) g_hooks.depth_changed(self);
    return true;
}

template <int Edge>
bool get_bbox(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, BuiltinVar_BoxEdge(self, Edge));
}

// ---- sprite and image ----

int32_t sprite_argument(RValue* value)
{
    if (value->Is(RValueKind::Number) && value->real == -1) return -1;
    int32_t count = g_hooks.sprite_count ? g_hooks.sprite_count() : 0;
    return GetArgRefIndex(value, 0, k_RefSprite, count, nullptr, g_hooks.sprite_count == nullptr, false);
}

bool get_sprite_index(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_ref(out, k_RefSprite, self->m_sprite_index);
}

bool set_sprite_index(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    int32_t sprite = sprite_argument(value);
    if (g_hooks.set_sprite_index) {
        g_hooks.set_sprite_index(self, sprite);
    } else if (sprite != self->m_sprite_index) {
        self->m_sprite_index = sprite;
        self->m_frame_advance = 0;
        mark_moved(self);
    }
    return true;
}

bool get_mask_index(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_ref(out, k_RefSprite, self->m_mask_index);
}

bool set_mask_index(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    int32_t mask = sprite_argument(value);
    if (g_hooks.set_mask_index) {
        g_hooks.set_mask_index(self, mask);
    } else if (mask != self->m_mask_index) {
        self->m_mask_index = mask;
        mark_moved(self);
    }
    return true;
}

bool get_image_index(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->GetImageIndex());
}

bool set_image_index(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    self->m_image_index = float(number_of(value));
    self->m_frame_advance = 0;
    return true;
}

bool get_image_single(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->m_image_speed != 0 ? -1.0 : double(self->m_image_index));
}

bool set_image_single(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    double v = number_of(value);
    if (v < 0) {
        self->m_image_speed = 1;
        return true;
    }
    self->m_image_index = float(v);
    self->m_frame_advance = 0;
    self->m_image_speed = 0;
    return true;
}

bool get_image_number(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->GetImageNumber());
}

template <int Which>
bool get_sprite_metric(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    float w = 0, h = 0, xo = 0, yo = 0;
    if (!g_hooks.sprite_metrics || !g_hooks.sprite_metrics(self->m_sprite_index, &w, &h, &xo, &yo)) return put_real(out, 0);
    float values[4] = {w * self->m_image_xscale, h * self->m_image_yscale, xo * self->m_image_xscale,
                       yo * self->m_image_yscale};
    return put_real(out, values[Which]);
}

void update_simple_draw(CInstance* self)
{
    if (g_hooks.update_simple_draw) {
        g_hooks.update_simple_draw(self);
        return;
    }
    bool simple = self->m_image_xscale == 1 && self->m_image_yscale == 1 && self->m_image_angle == 0 &&
                  self->m_image_blend == 0xFFFFFF && self->m_image_alpha == 1;
    set_bit(self, k_InstSimpleDraw, simple);
}

// image_xscale, image_yscale and image_angle: the coupling hook, else store and recompute.
template <float CInstance::*Field, void (*InstanceVarHooks::*Hook)(CInstance*, float)>
bool set_transform(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    float v = float(number_of(value));
    if (g_hooks.*Hook) {
        (g_hooks.*Hook)(self, v);
    } else if (self->*Field != v) {
        self->*Field = v;
        update_simple_draw(self);
        mark_moved(self);
    }
    return true;
}

bool set_image_alpha(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    self->m_image_alpha = float(number_of(value));
    update_simple_draw(self);
    return true;
}

bool get_image_blend(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    return put_real(out, self->m_image_blend);
}

bool set_image_blend(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    self->m_image_blend = QJGU32(value, 0);
    update_simple_draw(self);
    return true;
}

// ---- path and timeline ----

template <PathVar F>
bool get_path(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    double value = 0;
    if (g_hooks.path_get && g_hooks.path_get(self, F, &value)) {
        if (F == PathVar::PathIndex) return put_ref(out, k_RefPath, int32_t(value));
        return put_real(out, value);
    }
    switch (F) {
    case PathVar::PathIndex: return put_ref(out, k_RefPath, -1);
    case PathVar::PathScale: return put_real(out, 1);
    case PathVar::TimelineIndex:
    case PathVar::TimelinePosition:
    case PathVar::TimelineSpeed: return put_real(out, -1);
    default: return put_real(out, 0);
    }
}

template <PathVar F>
bool set_path(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    double v = number_of(value);
    if (F == PathVar::PathEndAction || F == PathVar::TimelineIndex) v = rounded_float(value);
    if (F == PathVar::PathPosition || F == PathVar::PathPositionPrevious) v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (g_hooks.path_set) g_hooks.path_set(self, F, v);
    return true;
}

// ---- async, layer, sequence, engine values ----

bool get_async_load(CInstance*, int32_t, RValue* out)
{
    return put_ref(out, k_RefDsMap, g_hooks.async_load_map ? g_hooks.async_load_map() : -1);
}

bool get_event_data(CInstance*, int32_t, RValue* out)
{
    return put_ref(out, k_RefDsMap, g_hooks.event_data_map ? g_hooks.event_data_map() : -1);
}

bool get_display_aa(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.display_aa ? g_hooks.display_aa() : 0); }

bool get_delta_time(CInstance*, int32_t, RValue* out)
{
    value_assign_int64(out, g_hooks.delta_time ? g_hooks.delta_time() : 0);
    return true;
}

bool get_webgl_enabled(CInstance*, int32_t, RValue* out) { return put_real(out, 1); }

bool get_layer(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    int32_t id = -1;
    if (!(self->m_inst_flags & k_InstOnLayer) || !g_hooks.instance_layer || !g_hooks.instance_layer(self, &id)) id = -1;
    return put_ref(out, k_RefLayer, id);
}

bool set_layer(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    int32_t id = GetArgRefIndexChecked(value, 0, k_RefLayer, nullptr, true, false);
    if (g_hooks.move_to_layer) g_hooks.move_to_layer(self, id);
    else self->m_layer_id = id;
    return true;
}

bool get_sequence_instance(CInstance* self, int32_t, RValue* out)
{
    if (!is_instance(self)) return false;
    QJObjectBase* sequence = InstanceHooks().sequence_object ? InstanceHooks().sequence_object(self) : nullptr;
    if (sequence == nullptr) return put_undefined(out);
    free_value(out);
    value_from_object(out, sequence);
    out->flags = 0;
    return true;
}

// ---- physics ----

const char* object_name(const CInstance* self)
{
    const char* name = g_hooks.object_name ? g_hooks.object_name(self->m_object_index) : nullptr;
    return name ? name : "<undefined>";
}

bool has_body(CInstance* self) { return g_hooks.phy_has_body && g_hooks.phy_has_body(self); }
bool has_world() { return g_hooks.phy_has_world && g_hooks.phy_has_world(); }

// Reads through the physics layer; undefined without a body, or, for what needs the room's
// world, without one.
template <PhyVar F, bool NeedsWorld>
bool get_phy(CInstance* self, int32_t index, RValue* out)
{
    if (!is_instance(self)) return false;
    if (!has_body(self) || (NeedsWorld && !has_world()) || !g_hooks.phy_get) return put_undefined(out);
    return g_hooks.phy_get(self, F, index, out);
}

template <PhyVar F>
bool get_phy_contact(CInstance* self, int32_t index, RValue* out)
{
    static const char* const k_names[] = {"phy_collision_x", "phy_collision_y", "phy_col_normal_x",
                                          "phy_col_normal_y"};
    if (!is_instance(self)) return false;
    if (index < 0) {
        RaiseError("Invalid index passed to %s %d", k_names[int(F) - int(PhyVar::CollisionX)], index);
        return false;
    }
    if (!has_world() || !g_hooks.phy_get) return put_undefined(out);
    return g_hooks.phy_get(self, F, index, out);
}

template <PhyVar F, bool NeedsWorld>
bool set_phy(CInstance* self, int32_t, RValue* value)
{
    if (!is_instance(self)) return false;
    if (!has_body(self)) {
        RaiseError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                   object_name(self));
        return false;
    }
    if (NeedsWorld && !has_world()) {
        RaiseError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (g_hooks.phy_set) g_hooks.phy_set(self, F, number_of(value));
    return true;
}

struct Row {
    const char* name;
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;
    BuiltinVarField field = nullptr;  // the float field a get_field getter reads
};

// A variable read by get_field: the row names its field too.
template <float CInstance::*Field>
constexpr Row float_row(const char* name, BuiltinVarSetter setter)
{
    return {name, get_field<Field>, setter, Field};
}

using H = InstanceVarHooks;
#define FIELD_ROW(name, field) float_row<&CInstance::field>(name, set_field<&CInstance::field>)
#define PATH_ROW(name, f) {name, get_path<PathVar::f>, set_path<PathVar::f>}
#define PHY_RW(name, f, world) {name, get_phy<PhyVar::f, world>, set_phy<PhyVar::f, world>}
#define PHY_R(name, f, world) {name, get_phy<PhyVar::f, world>, nullptr}

const Row k_rows[] = {
    float_row<&CInstance::m_x>("x", set_x),
    float_row<&CInstance::m_y>("y", set_y),
    FIELD_ROW("xprevious", m_xprevious),
    FIELD_ROW("yprevious", m_yprevious),
    FIELD_ROW("xstart", m_xstart),
    FIELD_ROW("ystart", m_ystart),
    float_row<&CInstance::m_hspeed>("hspeed", set_coupled<&CInstance::m_hspeed, &H::set_hspeed>),
    float_row<&CInstance::m_vspeed>("vspeed", set_coupled<&CInstance::m_vspeed, &H::set_vspeed>),
    float_row<&CInstance::m_direction>("direction", set_coupled<&CInstance::m_direction, &H::set_direction>),
    float_row<&CInstance::m_speed>("speed", set_coupled<&CInstance::m_speed, &H::set_speed>),
    FIELD_ROW("friction", m_friction),
    FIELD_ROW("gravity", m_gravity),
    FIELD_ROW("gravity_direction", m_gravity_direction),
    {"in_collision_tree", get_flag<k_FlagInTree>, nullptr},
    {"object_index", get_object_index, nullptr},
    {"id", get_id, nullptr},
    {"alarm", get_alarm, set_alarm},
    {"solid", get_flag<k_FlagSolid>, set_solid},
    {"visible", get_flag<k_FlagVisible>, set_flag_nonzero<k_FlagVisible>},
    {"managed", get_flag<k_FlagManaged>, nullptr},
    {"persistent", get_flag<k_FlagPersistent>, set_flag_nonzero<k_FlagPersistent>},
    float_row<&CInstance::m_depth>("depth", set_depth),
    {"bbox_left", get_bbox<0>, nullptr},
    {"bbox_right", get_bbox<2>, nullptr},
    {"bbox_top", get_bbox<1>, nullptr},
    {"bbox_bottom", get_bbox<3>, nullptr},
    {"sprite_index", get_sprite_index, set_sprite_index},
    {"image_index", get_image_index, set_image_index},
    {"image_single", get_image_single, set_image_single},
    {"image_number", get_image_number, nullptr},
    {"sprite_width", get_sprite_metric<0>, nullptr},
    {"sprite_height", get_sprite_metric<1>, nullptr},
    {"sprite_xoffset", get_sprite_metric<2>, nullptr},
    {"sprite_yoffset", get_sprite_metric<3>, nullptr},
    float_row<&CInstance::m_image_xscale>("image_xscale", set_transform<&CInstance::m_image_xscale, &H::set_image_xscale>),
    float_row<&CInstance::m_image_yscale>("image_yscale", set_transform<&CInstance::m_image_yscale, &H::set_image_yscale>),
    float_row<&CInstance::m_image_angle>("image_angle", set_transform<&CInstance::m_image_angle, &H::set_image_angle>),
    float_row<&CInstance::m_image_alpha>("image_alpha", set_image_alpha),
    {"image_blend", get_image_blend, set_image_blend},
    FIELD_ROW("image_speed", m_image_speed),
    {"mask_index", get_mask_index, set_mask_index},
    {"path_index", get_path<PathVar::PathIndex>, nullptr},
    PATH_ROW("path_position", PathPosition),
    PATH_ROW("path_positionprevious", PathPositionPrevious),
    PATH_ROW("path_speed", PathSpeed),
    PATH_ROW("path_orientation", PathOrientation),
    PATH_ROW("path_scale", PathScale),
    PATH_ROW("path_endaction", PathEndAction),
    PATH_ROW("timeline_index", TimelineIndex),
    PATH_ROW("timeline_position", TimelinePosition),
    PATH_ROW("timeline_speed", TimelineSpeed),
    {"timeline_running", get_flag<k_FlagTimelineRunning>, set_flag_half<k_FlagTimelineRunning>},
    {"timeline_loop", get_flag<k_FlagTimelineLoops>, set_flag_half<k_FlagTimelineLoops>},
    {"async_load", get_async_load, nullptr},
    {"event_data", get_event_data, nullptr},
    PHY_RW("phy_rotation", Rotation, false),
    PHY_RW("phy_position_x", PositionX, true),
    PHY_RW("phy_position_y", PositionY, true),
    PHY_RW("phy_angular_velocity", AngularVelocity, false),
    PHY_RW("phy_linear_velocity_x", LinearVelocityX, true),
    PHY_RW("phy_linear_velocity_y", LinearVelocityY, true),
    PHY_RW("phy_speed_x", SpeedX, true),
    PHY_RW("phy_speed_y", SpeedY, true),
    PHY_RW("phy_angular_damping", AngularDamping, false),
    PHY_RW("phy_linear_damping", LinearDamping, false),
    PHY_RW("phy_bullet", Bullet, false),
    PHY_RW("phy_fixed_rotation", FixedRotation, false),
    PHY_RW("phy_active", Active, false),
    PHY_R("phy_mass", Mass, false),
    PHY_R("phy_inertia", Inertia, false),
    PHY_R("phy_com_x", ComX, true),
    PHY_R("phy_com_y", ComY, true),
    PHY_R("phy_speed", Speed, true),
    PHY_R("phy_dynamic", Dynamic, false),
    PHY_R("phy_kinematic", Kinematic, false),
    PHY_R("phy_sleeping", Sleeping, false),
    PHY_R("phy_position_xprevious", PositionXPrevious, true),
    PHY_R("phy_position_yprevious", PositionYPrevious, true),
    PHY_R("phy_collision_points", CollisionPoints, true),
    {"phy_collision_x", get_phy_contact<PhyVar::CollisionX>, nullptr},
    {"phy_collision_y", get_phy_contact<PhyVar::CollisionY>, nullptr},
    {"phy_col_normal_x", get_phy_contact<PhyVar::NormalX>, nullptr},
    {"phy_col_normal_y", get_phy_contact<PhyVar::NormalY>, nullptr},
    {"display_aa", get_display_aa, nullptr},
    {"delta_time", get_delta_time, nullptr},
    {"webgl_enabled", get_webgl_enabled, nullptr},
    {"layer", get_layer, set_layer},
    {"in_sequence", get_flag<k_FlagInSequence>, nullptr},
    {"sequence_instance", get_sequence_instance, nullptr},
    {"drawn_by_sequence", get_flag<k_FlagDrawnBySequence>, set_drawn_by_sequence},
};

} // namespace

InstanceVarHooks& InstanceVar_Hooks() { return g_hooks; }

void BuiltinVars_RegisterInstance()
{
    for (const Row& row : k_rows)
        if (BuiltinVar_Add(row.name, row.getter, row.setter, false) && row.field != nullptr)
            BuiltinVar_SetField(BuiltinVar_Count() - 1, row.field);
}

float BuiltinVar_BoxEdge(CInstance* self, int32_t edge)
{
    if ((self->m_inst_flags & k_FlagBoundsStale) && g_hooks.compute_bbox) g_hooks.compute_bbox(self);
    return self->m_bbox[edge];
}

void BuiltinVar_StoreX(CInstance* self, float x)
{
    if (g_hooks.set_x) {
        g_hooks.set_x(self, x);
    } else if (g_hooks.set_position) {
        g_hooks.set_position(self, x, self->m_y);
    } else if (x != self->m_x) {
        self->m_x = x;
        if (x != x) Instance_MotionMayStart();
        mark_moved(self);
    }
}

void BuiltinVar_StoreY(CInstance* self, float y)
{
    if (g_hooks.set_y) {
        g_hooks.set_y(self, y);
    } else if (g_hooks.set_position) {
        g_hooks.set_position(self, self->m_x, y);
    } else if (y != self->m_y) {
        self->m_y = y;
        if (y != y) Instance_MotionMayStart();
        mark_moved(self);
    }
}
