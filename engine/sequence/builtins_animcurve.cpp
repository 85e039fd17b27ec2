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
#include "engine/sequence/asset_rows.h"

namespace {

using asset_rows::AnswerObject;
using asset_rows::Preset;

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

// The curve table, for the rows curves share with sequences.
struct CurveRows {
    using Asset = CAnimCurve;
    static constexpr SequenceObjectKind k_kind = SequenceObjectKind::AnimCurve;
    static constexpr int32_t k_ref = k_RefAnimCurve;
    static CAnimCurve* Create() { return AnimCurveManager::CreateCurve(); }
    static void Destroy(CAnimCurve* c) { AnimCurveManager::DestroyCurve(c); }
    static bool Exists(const CAnimCurve* c) { return AnimCurveManager::Exists(c); }
    static CAnimCurve* At(int32_t id) { return AnimCurveManager::GetCurve(id); }
    static CAnimCurve* FromArg(RValue* args, int i) { return curve_from_arg(args, i); }
    static bool FromData(const CAnimCurve* c) { return c->m_from_data; }
    static constexpr const char* k_create_failed = "animcurve_create() - could not create new curve";
    static constexpr const char* k_get_count = "animcurve_get() - requires a curve ID";
    static constexpr const char* k_get_invalid = "animcurve_get() - specified curve not valid";
    static constexpr const char* k_destroy_count = "animcurve_destroy() - requires a curve ID or object";
    static constexpr const char* k_destroy_invalid = "animcurve_destroy() - specified curve not valid";
    static constexpr const char* k_destroy_from_data = "animcurve_destroy() - can't delete a curve created in the IDE";
    static constexpr const char* k_exists_count = "animcurve_exists() - requires an animcurve ID or struct";
};

void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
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
        if (k >= 0) AnswerObject(result, curve->m_channels[size_t(k)]);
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
    AnswerObject(result, curve->m_channels[size_t(k)]);
}

void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Preset(result);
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
    Preset(result);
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

void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AnswerObject(result, new CAnimCurveChannel());
}

void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AnswerObject(result, new CCurvePoint());
}

const BuiltinFunction k_rows[] = {
    {"animcurve_get", asset_rows::Get<CurveRows>, 1},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2},
    {"animcurve_create", asset_rows::Create<CurveRows>, 0},
    {"animcurve_destroy", asset_rows::Destroy<CurveRows>, 1},
    {"animcurve_exists", asset_rows::Exists<CurveRows>, 1},
    {"animcurve_channel_new", F_AnimcurveChannelNew, 0},
    {"animcurve_point_new", F_AnimcurvePointNew, 0},
};

}  // namespace

int32_t AnimCurve_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
