// The effect built-ins of the resource group: FX objects made from effect types, their
// parameters, and the effects attached to room layers.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/effects/effects.h"
#include "engine/layer/layer_manager.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_rows.h"

namespace {

void real(RValue& r, double d)
{
    free_value(&r);
    value_from_real(&r, d);
}

bool count_is(int argc, int n, const char* message)
{
    if (argc == n) return true;
    RaiseErrorText(message);
    return false;
}

// The FX object of an argument; null after the message when it is none.
EffectInstance* fx_arg(RValue* args, int i, const char* message)
{
    EffectInstance* e = Value_AsEffectInstance(args[i]);
    if (e == nullptr) RaiseErrorText(message);
    return e;
}

// A layer named by text, else by reference or number, in the room the layer built-ins act on.
CLayer* layer_arg(RValue* args, int i)
{
    CRoom* room = CLayerManager::GetTargetRoom();
    if (room == nullptr) return nullptr;
    if (const char* name = RValue_GetTextOrNull(&args[i])) return CLayerManager::GetLayerFromName(room, name);
    const int32_t id = GetArgRefIndex(args, i, k_RefLayer, 0, nullptr, true, false);
    return CLayerManager::GetLayerFromID(room, id);
}

void F_FxCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "fx_create() - wrong number of arguments")) return;
    RValue made;
    EffectsManager::CreateEffectInstance(RValue_GetTextOrNull(&args[0]), &made);
    if (Value_IsEffectInstance(made)) {
        free_value(&r);
        r = made;
    }
}

void F_FxGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "fx_get_name() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_get_name() - parameter should be an FX object");
    if (e == nullptr || e->m_description == nullptr) return;
    free_value(&r);
    RValue_InitString(&r, e->m_description->name.c_str());
}

void F_FxGetParameterNames(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "fx_get_parameter_names() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_get_parameter_names() - parameter should be an FX object");
    if (e != nullptr) EffectInstance_GetParameterNames(e, &r);
}

void F_FxGetParameter(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 2, "fx_get_parameter() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (e == nullptr) return;
    if (RValue* v = EffectInstance_GetParameter(e, RValue_GetTextOrNull(&args[1]))) {
        free_value(&r);
        value_copy_construct(&r, v);
    }
}

void F_FxGetParameters(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "fx_get_parameters() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_get_parameters() - parameter should be an FX object");
    if (e != nullptr) EffectInstance_GetParameters(e, &r);
}

void F_FxGetSingleLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "fx_get_single_layer() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_get_single_layer() - parameter should be an FX object");
    if (e == nullptr) return;
    RValue* v = EffectInstance_GetSingleLayer(e);
    real(r, v != nullptr && RValue_ToBool(v) ? 1 : 0);
}

void F_FxSetParameter(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (argc < 3) {
        RaiseErrorText("fx_set_parameter() - wrong number of arguments");
        return;
    }
    EffectInstance* e = fx_arg(args, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (e == nullptr) return;
    const char* name = RValue_GetTextOrNull(&args[1]);
    if (argc == 3) {
        EffectInstance_SetParameter(e, name, args[2]);
        return;
    }
    // Several values go in as one array of copies.
    RValue list;
    list.arr = RefArray_Create();
    list.kind = uint32_t(RValueKind::Array);
    list.flags = 0;
    RefArray_EnsureLength(list.arr, argc - 2);
    for (int i = 2; i < argc; ++i) value_copy_construct(&list.arr->m_items[i - 2], &args[i]);
    EffectInstance_SetParameter(e, name, list);
    free_value(&list);
}

void F_FxSetParameters(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 2, "fx_set_parameters() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (e == nullptr) return;
    if (!args[1].Is(RValueKind::Object) || args[1].obj == nullptr) {
        RaiseErrorText("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    EffectInstance_SetParameters(e, args[1].obj);
}

void F_FxSetSingleLayer(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 2, "fx_set_single_layer() - wrong number of arguments")) return;
    EffectInstance* e = fx_arg(args, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (e != nullptr) EffectInstance_SetSingleLayer(e, RValue_ToBool(&args[1]));
}

void F_LayerSetFx(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 2, "layer_set_fx() - wrong number of arguments")) return;
    if (fx_arg(args, 1, "layer_set_fx() - second parameter should be an FX object") == nullptr) return;
    CLayer* layer = layer_arg(args, 0);
    if (layer == nullptr) return;
    layer->SetEffect(args[1]);
    if (CRoom* room = CLayerManager::GetTargetRoom()) room->AddFxLayer(layer->id);
}

void F_LayerGetFx(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "layer_get_fx() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(args, 0);
    if (layer == nullptr || !Value_IsEffectInstance(layer->effect)) return;
    free_value(&r);
    value_copy_construct(&r, &layer->effect);
}

void F_LayerClearFx(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 1, "layer_clear_fx() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(args, 0);
    if (layer == nullptr) return;
    RValue undefined;
    value_from_undefined(&undefined);
    layer->SetEffect(undefined);
    if (CRoom* room = CLayerManager::GetTargetRoom()) room->RemoveFxLayer(layer->id);
}

void F_LayerEnableFx(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (!count_is(argc, 2, "layer_enable_fx() - wrong number of arguments")) return;
    if (CLayer* layer = layer_arg(args, 0)) layer->effectToBeEnabled = RValue_ToBool(&args[1]);
}

void F_LayerFxIsEnabled(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, 1);
    if (!count_is(argc, 1, "layer_fx_is_enabled() - wrong number of arguments")) return;
    if (CLayer* layer = layer_arg(args, 0)) real(r, layer->effectToBeEnabled ? 1 : 0);
}

const BuiltinSupply k_rows[] = {
    {"fx_create", F_FxCreate},
    {"fx_get_name", F_FxGetName},
    {"fx_get_parameter_names", F_FxGetParameterNames},
    {"fx_get_parameter", F_FxGetParameter},
    {"fx_get_parameters", F_FxGetParameters},
    {"fx_get_single_layer", F_FxGetSingleLayer},
    {"fx_set_parameter", F_FxSetParameter},
    {"fx_set_parameters", F_FxSetParameters},
    {"fx_set_single_layer", F_FxSetSingleLayer},
    {"layer_set_fx", F_LayerSetFx},
    {"layer_get_fx", F_LayerGetFx},
    {"layer_clear_fx", F_LayerClearFx},
    {"layer_enable_fx", F_LayerEnableFx},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled},
};

}  // namespace

int32_t Effects_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
