// The animation-curve built-ins: thin adapters over the curve table that read and check their
// arguments with the exact messages. Every one but the two constructors answers -1 unless it
// gets further.
#include "engine/sequence/builtins_animcurve.h"

#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/script/builtin_rows.h"
#include "engine/sequence/anim_curve.h"

namespace {

void preset(RValue& result)
{
    free_value(&result);
    value_from_real(&result, -1.0);
}

void answer_object(RValue& result, QJObjectBase* object)
{
    free_value(&result);
    value_from_object(&result, object);
}

// A curve argument: a curve struct gives itself (another struct nothing); anything else is a
// curve reference or number, checked against the table's size, looked up in the table.
CAnimCurve* curve_from_arg(RValue* args, int i)
{
    if (args[i].Is(RValueKind::Object)) {
        return static_cast<CAnimCurve*>(SequenceObject_Of(&args[i], SequenceObjectKind::AnimCurve));
    }
    int32_t id = GetArgRefIndex(args, i, k_RefAnimCurve, AnimCurveManager::SlotCount(), nullptr, false, false);
    return AnimCurveManager::GetCurve(id);
}

int32_t channel_index_by_name(const CAnimCurve* curve, const char* name)
{
    for (size_t k = 0; k < curve->m_channels.size(); ++k) {
        const CAnimCurveChannel* c = curve->m_channels[k];
        if (c != nullptr && c->Name() != nullptr && std::strcmp(c->Name(), name) == 0) return int32_t(k);
    }
    return -1;
}

void F_AnimcurveGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 1) {
        RaiseError("animcurve_get() - requires a curve ID");
        return;
    }
    CAnimCurve* curve = curve_from_arg(args, 0);
    if (curve == nullptr) {
        RaiseError("animcurve_get() - specified curve not valid");
        return;
    }
    answer_object(result, curve);
}

void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 2) {
        RaiseError("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = nullptr;
    if (args[0].Is(RValueKind::Object)) {
        curve = static_cast<CAnimCurve*>(SequenceObject_Of(&args[0], SequenceObjectKind::AnimCurve));
        if (curve == nullptr) {
            RaiseError("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
            return;
        }
    } else {
        curve = AnimCurveManager::GetCurve(QJGI32(args, 0));
        if (curve == nullptr) return;
    }
    if (args[1].Is(RValueKind::String)) {
        int32_t k = channel_index_by_name(curve, QJGS(args, 1));
        if (k >= 0) answer_object(result, curve->m_channels[size_t(k)]);
        return;
    }
    const int32_t k = QJGI32(args, 1);
    if (k < 0 || size_t(k) >= curve->m_channels.size()) {
        RaiseError("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    if (curve->m_channels[size_t(k)] == nullptr) {
        RaiseError("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    answer_object(result, curve->m_channels[size_t(k)]);
}

void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 2) {
        RaiseError("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = curve_from_arg(args, 0);
    if (curve == nullptr) {
        RaiseError("animcurve_get_channel_index() - specified curve not valid");
        return;
    }
    if (!args[1].Is(RValueKind::String)) {
        RaiseError("animcurve_get_channel_index() - requires a channel name");
        return;
    }
    value_from_real(&result, channel_index_by_name(curve, QJGS(args, 1)));
}

void F_AnimcurveChannelEvaluate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 2) {
        RaiseError("animcurvechannel_evaluate() - wrong number of arguments");
        return;
    }
    auto* channel = static_cast<CAnimCurveChannel*>(SequenceObject_Of(&args[0], SequenceObjectKind::CurveChannel));
    if (channel == nullptr) {
        RaiseError("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    const float position = QJGF(args, 1);
    value_from_real(&result, AnimCurveChannel_Evaluate(channel, position));
}

void F_AnimcurveCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    preset(result);
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    if (curve == nullptr) {
        RaiseError("animcurve_create() - could not create new curve");
        return;
    }
    answer_object(result, curve);
}

void F_AnimcurveDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 1) {
        RaiseError("animcurve_destroy() - requires a curve ID or object");
        return;
    }
    CAnimCurve* curve = curve_from_arg(args, 0);
    if (curve == nullptr) {
        RaiseError("animcurve_destroy() - specified curve not valid");
        return;
    }
    if (curve->m_from_data) {
        RaiseError("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    AnimCurveManager::DestroyCurve(curve);
}

void F_AnimcurveExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    preset(result);
    if (argc != 1) {
        RaiseError("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    bool exists;
    if (args[0].Is(RValueKind::Object)) {
        auto* curve = static_cast<CAnimCurve*>(SequenceObject_Of(&args[0], SequenceObjectKind::AnimCurve));
        exists = curve != nullptr && AnimCurveManager::Exists(curve);
    } else {
        // The existence reading: wrong kinds give -1 silently and no range is checked.
        int32_t id = GetArgRefIndex(args, 0, k_RefAnimCurve, 0, nullptr, true, true);
        exists = AnimCurveManager::GetCurve(id) != nullptr;
    }
    value_from_real(&result, exists ? 1.0 : 0.0);
}

void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    answer_object(result, new CAnimCurveChannel());
}

void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    answer_object(result, new CCurvePoint());
}

const BuiltinFunction k_rows[] = {
    {"animcurve_get", F_AnimcurveGet, 1},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2},
    {"animcurve_create", F_AnimcurveCreate, 0},
    {"animcurve_destroy", F_AnimcurveDestroy, 1},
    {"animcurve_exists", F_AnimcurveExists, 1},
    {"animcurve_channel_new", F_AnimcurveChannelNew, 0},
    {"animcurve_point_new", F_AnimcurvePointNew, 0},
};

}  // namespace

int32_t AnimCurve_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
