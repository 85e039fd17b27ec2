// Script adapters of the instance commands (create, copy, change, destroy, activate,
// deactivate, count, find) and their rows of the game-function group.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/object/instance_commands.h"
#include "engine/object/instance_iterator.h"
#include "engine/object/instance_state.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

// An object-or-instance argument: a reference gives its index, anything else its integer.
int32_t target_arg(const RValue& v)
{
    if (v.Is(RValueKind::Ref)) return Ref_Index(v.v64);
    RValue copy = v;
    return RValue_ToInt32(&copy);
}

void instance_result(RValue& result, CInstance* inst, int32_t none)
{
    value_from_ref(&result, k_RefInstance, inst != nullptr ? inst->m_id : none);
}

void noone_or(RValue& result, CInstance* inst)
{
    if (inst != nullptr) value_from_ref(&result, k_RefInstance, inst->m_id);
    else value_from_real(&result, -4);
}

// The optional fifth argument of the creation built-ins.
QJObjectBase* var_struct(int argc, RValue* args)
{
    if (argc < 5) return nullptr;
    if (!args[4].Is(RValueKind::Object) || args[4].obj == nullptr) {
        RaiseError("argument 5 needs to be a struct");
        return nullptr;
    }
    return args[4].obj;
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    noone_or(result, Command_InstanceFind(self, other, target_arg(a[0]), QJGI32(a, 1)));
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    bool usable = !a[0].Is(RValueKind::Undefined) && !a[0].Is(RValueKind::Array) &&
                  (!a[0].Is(RValueKind::Ref) || Ref_Type(a[0].v64) == k_RefInstance || Ref_Type(a[0].v64) == k_RefObject);
    value_from_bool(&result, usable && Instance_AnyExists(self, other, target_arg(a[0])));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    value_from_real(&result, Instance_Exists(self, other, target_arg(a[0])));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    noone_or(result, Command_InstanceNearest(QJGF(a, 0), QJGF(a, 1), target_arg(a[2])));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    noone_or(result, Command_InstanceFurthest(QJGF(a, 0), QJGF(a, 1), target_arg(a[2])));
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* a)
{
    QJObjectBase* vars = var_struct(argc, a);
    instance_result(result, Command_CreateInstanceDepth(target_arg(a[3]), QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), nullptr, vars),
                    -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* a)
{
    QJObjectBase* vars = var_struct(argc, a);
    int32_t object = target_arg(a[3]);
    CInstance* made = a[2].Is(RValueKind::String)
                          ? Command_CreateInstanceLayerName(object, QJGF(a, 0), QJGF(a, 1), QJGS(a, 2), nullptr, vars)
                          : Command_CreateInstanceLayerId(object, QJGF(a, 0), QJGF(a, 1), target_arg(a[2]), nullptr, vars);
    instance_result(result, made, -4);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    CInstance* copy = Command_InstanceCopy(self, QJGB(a, 0));
    if (copy != nullptr) value_from_ref(&result, k_RefInstance, copy->m_id);
    else value_from_real(&result, -1);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    Command_InstanceChange(self, target_arg(a[0]), QJGB(a, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* a)
{
    // A struct as self or other is passed on: destroying it raises "not an instance".
    RValue* pointers[2] = {argc > 0 ? &a[0] : nullptr, argc > 1 ? &a[1] : nullptr};
    Instance_DestroyArgs(self, other, argc, pointers);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* a) { Command_PositionDestroy(QJGF(a, 0), QJGF(a, 1)); }

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Command_PositionChange(QJGF(a, 0), QJGF(a, 1), target_arg(a[2]), QJGB(a, 3));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Command_InstanceIdGet(QJGI32(a, 0)));
}

void F_DeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    Command_DeactivateAll(self, QJGB(a, 0));
}

void F_DeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    Command_DeactivateObject(self, other, target_arg(a[0]));
}

void F_DeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OrNull(self);
    Command_DeactivateRegion(self, QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 4), QJGB(a, 5));
}

void F_ActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) { Command_ActivateAll(); }

void F_ActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* a)
{
    self = Instance_OrNull(self);
    other = Instance_OrNull(other);
    Instance_ActivateTarget(self, other, target_arg(a[0]));
}

void F_ActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Command_ActivateRegion(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGB(a, 4));
}

const BuiltinFunction k_rows[] = {
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_create_depth", F_InstanceCreateDepth, 4},
    {"instance_create_layer", F_InstanceCreateLayer, 4},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, -1},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_id_get", F_InstanceIdGet, 1},
    {"instance_deactivate_all", F_DeactivateAll, 1},
    {"instance_deactivate_object", F_DeactivateObject, 1},
    {"instance_deactivate_region", F_DeactivateRegion, 6},
    {"instance_activate_all", F_ActivateAll, 0},
    {"instance_activate_object", F_ActivateObject, 1},
    {"instance_activate_region", F_ActivateRegion, 5},
};

} // namespace

void Instance_DestroyArgs(CInstance* self, CInstance* other, int argc, RValue** args)
{
    if (argc <= 0) {
        Instance_Destroy(self, other, -1, true, false);
        return;
    }
    bool events = argc < 2 || RValue_ToBool(args[1]);
    Instance_Destroy(self, other, target_arg(*args[0]), events, false);
}

void Instance_SupplyBuiltins()
{
    Builtin_SupplyAll(k_rows);
}
