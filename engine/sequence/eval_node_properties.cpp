// The script properties of evaluation nodes ("SequenceEvalNode"): the evaluated values a
// script may read and overwrite until the node is evaluated again (transforms, colours, gains,
// image index and speed, text settings and effects), the per-kind results and the links to
// the track, the parent and the child nodes.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/ref_array.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/property_helpers.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_track.h"

using namespace seqprop;

namespace {

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }
TrackEvalNode* node_of(CInstance* self) { return self_as<TrackEvalNode>(self, SequenceObjectKind::EvalNode); }
bool is_kind(const TrackEvalNode* n, SequenceType t) { return n->track != nullptr && n->track->m_type == int32_t(t); }
bool is_text(const TrackEvalNode* n) { return is_kind(n, SequenceType::Text); }
uint64_t bit(int k) { return uint64_t(1) << k; }

void return_array(RValue* result, const float* values, int32_t count)
{
    RefArray* array = RefArray_Create();
    RefArray_EnsureLength(array, count);
    for (int32_t i = 0; i < count; ++i) value_from_real(&array->m_items[i], values[i]);
    free_value(result);
    result->arr = array;
    result->kind = uint32_t(RValueKind::Array);
}

// ---- scalar rows: one descriptor per row ----

enum class Row {
    PosX, PosY, Rotation, ScaleX, ScaleY, XOrigin, YOrigin, Gain, Pitch, Falloff, ImageIndex, ImageSpeed,
    SpriteIndex, EmitterIndex, SoundIndex, InstanceID, SequenceID, FrameSizeX, FrameSizeY, CharacterSpacing,
    LineSpacing, ParagraphSpacing, Thickness, GlowStart, GlowEnd, OutlineDist, ShadowSoftness, ShadowOffsetX,
    ShadowOffsetY, EffectsEnabled, GlowEnabled, OutlineEnabled, DropShadowEnabled
};

double read_row(TrackEvalNode* n, Row r)
{
    TrackEvalValues& v = n->values;
    const TextEffectParams* e = is_text(n) ? v.textEffects : nullptr;
    auto text = [&](float x) { return is_text(n) ? double(x) : -1.0; };
    auto effect = [&](auto get) { return e != nullptr ? double(get(*e)) : 0.0; };
    switch (r) {
    case Row::PosX: return v.posx;
    case Row::PosY: return v.posy;
    case Row::Rotation: return v.rotation;
    case Row::ScaleX: return v.scalex;
    case Row::ScaleY: return v.scaley;
    case Row::XOrigin: return v.xorigin;
    case Row::YOrigin: return v.yorigin;
    case Row::Gain: return v.gain;
    case Row::Pitch: return v.pitch;
    case Row::Falloff: return v.falloff;
    case Row::ImageIndex: return v.imageindex;
    case Row::ImageSpeed: return v.imagespeed;
    case Row::SpriteIndex: return is_kind(n, SequenceType::Graphic) ? v.spriteIndex : -1;
    case Row::EmitterIndex: return is_kind(n, SequenceType::Audio) ? v.emitterIndex : -1;
    case Row::SoundIndex: return is_kind(n, SequenceType::Audio) ? v.soundIndex : -1;
    case Row::InstanceID: return is_kind(n, SequenceType::Instance) ? v.instanceID : -4;
    case Row::SequenceID: return is_kind(n, SequenceType::Sequence) ? v.sequenceID : -1;
    case Row::FrameSizeX: return text(v.frameSizeX);
    case Row::FrameSizeY: return text(v.frameSizeY);
    case Row::CharacterSpacing: return text(v.characterSpacing);
    case Row::LineSpacing: return text(v.lineSpacing);
    case Row::ParagraphSpacing: return text(v.paragraphSpacing);
    case Row::Thickness: return effect([](const TextEffectParams& p) { return p.thickness; });
    case Row::GlowStart: return effect([](const TextEffectParams& p) { return p.glowStart; });
    case Row::GlowEnd: return effect([](const TextEffectParams& p) { return p.glowEnd; });
    case Row::OutlineDist: return effect([](const TextEffectParams& p) { return p.outlineDist; });
    case Row::ShadowSoftness: return effect([](const TextEffectParams& p) { return p.shadowSoftness; });
    case Row::ShadowOffsetX: return effect([](const TextEffectParams& p) { return p.shadowOffsetX; });
    case Row::ShadowOffsetY: return effect([](const TextEffectParams& p) { return p.shadowOffsetY; });
    case Row::EffectsEnabled: return effect([](const TextEffectParams& p) { return p.effectsEnabled ? 1 : 0; });
    case Row::GlowEnabled: return effect([](const TextEffectParams& p) { return p.glowEnabled ? 1 : 0; });
    case Row::OutlineEnabled: return effect([](const TextEffectParams& p) { return p.outlineEnabled ? 1 : 0; });
    case Row::DropShadowEnabled:
        return effect([](const TextEffectParams& p) { return p.dropShadowEnabled ? 1 : 0; });
    }
    return 0;
}

void write_row(TrackEvalNode* n, Row r, RValue* value)
{
    TrackEvalValues& v = n->values;
    auto transform = [&](float& field, int mask, uint8_t flag = 0) {
        field = float(RValue_ToReal(value));
        v.valueFlags |= flag;
        v.RebuildMatrix();
        v.setMask |= bit(mask);
    };
    auto plain = [&](float& field, int mask, uint8_t flag = 0) {
        field = float(RValue_ToReal(value));
        v.valueFlags |= flag;
        v.setMask |= bit(mask);
    };
    auto text = [&](float& field, int mask) {
        if (is_text(n)) plain(field, mask);
    };
    auto effect = [&](float TextEffectParams::*field, int mask) {
        if (!is_text(n)) return;
        v.EnsureTextEffects()->*field = float(RValue_ToReal(value));
        v.setMask |= bit(mask);
    };
    auto flag = [&](bool TextEffectParams::*field) {
        if (is_text(n)) v.EnsureTextEffects()->*field = RValue_ToBool(value);
    };
    switch (r) {
    case Row::PosX: transform(v.posx, 14); break;
    case Row::PosY: transform(v.posy, 14); break;
    case Row::Rotation: transform(v.rotation, 8); break;
    case Row::ScaleX: transform(v.scalex, 15); break;
    case Row::ScaleY: transform(v.scaley, 15); break;
    case Row::XOrigin: transform(v.xorigin, 16, k_ValXOriginSet); break;
    case Row::YOrigin: transform(v.yorigin, 16, k_ValYOriginSet); break;
    case Row::Gain: plain(v.gain, 5); break;
    case Row::Pitch: plain(v.pitch, 6); break;
    case Row::Falloff: plain(v.falloff, 7); break;
    case Row::ImageIndex: plain(v.imageindex, 18, k_ValImageIndexSet); break;
    case Row::ImageSpeed: plain(v.imagespeed, 17, k_ValImageSpeedSet); break;
    case Row::FrameSizeX: text(v.frameSizeX, 20); break;
    case Row::FrameSizeY: text(v.frameSizeY, 20); break;
    case Row::CharacterSpacing: text(v.characterSpacing, 21); break;
    case Row::LineSpacing: text(v.lineSpacing, 22); break;
    case Row::ParagraphSpacing: text(v.paragraphSpacing, 23); break;
    case Row::Thickness: effect(&TextEffectParams::thickness, 24); break;
    case Row::GlowStart: effect(&TextEffectParams::glowStart, 26); break;
    case Row::GlowEnd: effect(&TextEffectParams::glowEnd, 27); break;
    case Row::OutlineDist: effect(&TextEffectParams::outlineDist, 29); break;
    case Row::ShadowSoftness: effect(&TextEffectParams::shadowSoftness, 31); break;
    case Row::ShadowOffsetX: effect(&TextEffectParams::shadowOffsetX, 32); break;
    case Row::ShadowOffsetY: effect(&TextEffectParams::shadowOffsetY, 32); break;
    case Row::EffectsEnabled: flag(&TextEffectParams::effectsEnabled); break;
    case Row::GlowEnabled: flag(&TextEffectParams::glowEnabled); break;
    case Row::OutlineEnabled: flag(&TextEffectParams::outlineEnabled); break;
    case Row::DropShadowEnabled: flag(&TextEffectParams::dropShadowEnabled); break;
    default: break;
    }
}

template <Row R>
RValue* get_row(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n != nullptr && Property_CheckScalar(getter_index(argc, args))) Property_ReturnReal(result, read_row(n, R));
    return result;
}

template <Row R>
RValue* set_row(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    RValue* value = setter_value(argc, args);
    if (n != nullptr && value != nullptr && Property_CheckScalar(setter_index(argc, args))) write_row(n, R, value);
    return result;
}

// ---- matrix ----

RValue* get_matrix(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr) return result;
    const int64_t index = getter_index(argc, args);
    if (index == k_NoIndex) {
        return_array(result, n->values.matrix.m, 16);
    } else if (uint64_t(index) > 15) {
        RaiseError("trying to access index %d from an array with 16 elements", int32_t(index));
    } else {
        Property_ReturnReal(result, n->values.matrix.m[index]);
    }
    return result;
}

RValue* set_matrix(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    RValue* value = setter_value(argc, args);
    if (n == nullptr || value == nullptr) return result;
    const int64_t index = setter_index(argc, args);
    if (index != k_NoIndex) {
        const int32_t i = int32_t(index);
        if (uint32_t(i) > 15) {
            RaiseError("Trying to access index %d from an array with 16 elements", i);
            return result;
        }
        n->values.matrix.m[i] = float(RValue_ToReal(value));
    } else {
        const RefArray* a = array_of(value);
        if (a == nullptr || a->m_items == nullptr || a->m_length != 16) {
            RaiseError("Invalid array passed to matrix property");
            return result;
        }
        for (int32_t i = 0; i < 16; ++i) n->values.matrix.m[i] = float(RValue_ToReal(&a->m_items[i]));
    }
    n->values.setMask |= bit(8) | bit(14) | bit(15);
    return result;
}

// ---- colours: arrays of alpha, red, green, blue ----

template <bool Add>
RValue* get_colour(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr) return result;
    const float* c = Add ? n->values.coloradd : n->values.colormultiply;
    const float argb[4] = {c[3], c[0], c[1], c[2]};
    const int64_t index = getter_index(argc, args);
    if (index == k_NoIndex) return_array(result, argb, 4);
    else if (uint64_t(index) > 3) RaiseError("trying to access index %d from an array with 4 elements", int32_t(index));
    else Property_ReturnReal(result, argb[index]);
    return result;
}

template <bool Add>
RValue* set_colour(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    RValue* value = setter_value(argc, args);
    if (n == nullptr || value == nullptr) return result;
    float* c = Add ? n->values.coloradd : n->values.colormultiply;
    const int64_t index = setter_index(argc, args);
    static const int k_component[4] = {3, 0, 1, 2};  // alpha, red, green, blue
    if (index != k_NoIndex) {
        const int32_t i = int32_t(index);
        if (uint32_t(i) > 3) {
            RaiseError("Trying to access index %d from an array with 4 elements", i);
            return result;
        }
        c[k_component[i]] = float(RValue_ToReal(value));
        return result;
    }
    if (value->Is(RValueKind::Array)) {
        const RefArray* a = value->arr;
        if (a == nullptr || a->m_items == nullptr || a->m_length != 4) {
            RaiseError(Add ? "Invalid array passed to colorAdd property" : "Invalid array passed to colorMultiply property");
            return result;
        }
        for (int i = 0; i < 4; ++i) c[k_component[i]] = float(RValue_ToReal(&a->m_items[i]));
    } else {
        const uint32_t v = uint32_t(RValue_ToInt32(value));
        c[3] = float((v >> 24) & 0xFF) / 255.0f;
        c[0] = float((v >> 16) & 0xFF) / 255.0f;
        c[1] = float((v >> 8) & 0xFF) / 255.0f;
        c[2] = float(v & 0xFF) / 255.0f;
    }
    n->values.setMask |= bit(Add ? 9 : 10);
    return result;
}

// Text-effect colours: a packed colour (red low) and its alpha float.
struct EffectColour {
    uint32_t TextEffectParams::*packed;
    float TextEffectParams::*alpha;
    int mask;
};
constexpr EffectColour k_core{&TextEffectParams::coreColour, &TextEffectParams::coreAlpha, 25};
constexpr EffectColour k_glow{&TextEffectParams::glowColour, &TextEffectParams::glowAlpha, 28};
constexpr EffectColour k_outline{&TextEffectParams::outlineColour, &TextEffectParams::outlineAlpha, 30};
constexpr EffectColour k_shadow{&TextEffectParams::shadowColour, &TextEffectParams::shadowAlpha, 33};

template <const EffectColour& C>
RValue* get_effect_colour(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr) return result;
    float argb[4] = {0, 0, 0, 0};
    const TextEffectParams* e = is_text(n) ? n->values.textEffects : nullptr;
    const int64_t index = getter_index(argc, args);
    if (e != nullptr) {
        const uint32_t p = e->*C.packed;
        argb[0] = e->*C.alpha;
        argb[1] = float(p & 0xFF) / 255.0f;
        argb[2] = float((p >> 8) & 0xFF) / 255.0f;
        argb[3] = float((p >> 16) & 0xFF) / 255.0f;
        if (index != k_NoIndex && uint64_t(index) > 3) {
            RaiseError("trying to access index %d from an array with 4 elements", int32_t(index));
            return result;
        }
    }
    if (index == k_NoIndex) return_array(result, argb, 4);
    else Property_ReturnReal(result, uint64_t(index) <= 3 ? argb[index] : 0.0);
    return result;
}

template <const EffectColour& C>
RValue* set_effect_colour(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    RValue* value = setter_value(argc, args);
    if (n == nullptr || value == nullptr || !is_text(n)) return result;
    TextEffectParams* e = n->values.EnsureTextEffects();
    uint32_t& p = e->*C.packed;
    float& alpha = e->*C.alpha;
    const int64_t index = setter_index(argc, args);
    auto byte = [](double v) { return uint32_t(int32_t(v * 255.0)) & 0xFF; };
    if (index != k_NoIndex) {
        const int32_t i = int32_t(index);
        if (uint32_t(i) > 3) {
            RaiseError("Trying to access index %d from an array with 4 elements", i);
            return result;
        }
        if (i == 0) {
            alpha = float(RValue_ToReal(value));
        } else {
            const int shift = 8 * (i - 1);
            p = (p & ~(0xFFu << shift)) | byte(RValue_ToReal(value)) << shift;
        }
    } else if (value->Is(RValueKind::Array)) {
        const RefArray* a = value->arr;
        if (a == nullptr || a->m_items == nullptr || a->m_length != 4) {
            RaiseError("Invalid array passed to colorMultiply property");
            return result;
        }
        alpha = float(RValue_ToReal(&a->m_items[0]));
        p = byte(RValue_ToReal(&a->m_items[3])) << 16 | byte(RValue_ToReal(&a->m_items[2])) << 8 |
            byte(RValue_ToReal(&a->m_items[1]));
    } else {
        const uint32_t c = uint32_t(RValue_ToInt32(value));
        alpha = float((c >> 24) & 0xFF) / 255.0f;
        p = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
    }
    n->values.setMask |= bit(C.mask);
    return result;
}

// ---- references ----

RValue* get_track(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    if (n->track != nullptr) Property_ReturnObject(result, n->track);
    else Property_ReturnReal(result, -1);
    return result;
}
RValue* get_parent(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    if (n->parent != nullptr) Property_ReturnObject(result, n->parent);
    else Property_ReturnReal(result, -1);
    return result;
}
RValue* get_sequence(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr || !Property_CheckScalar(getter_index(argc, args))) return result;
    if (is_kind(n, SequenceType::Sequence)) Property_ReturnObject(result, n->values.sequence);
    else Property_ReturnReal(result, -1);
    return result;
}
RValue* get_children(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    TrackEvalNode* n = node_of(self);
    if (n == nullptr) return result;
    std::vector<TrackEvalNode*> children;
    for (TrackEvalNode* c = n->firstChild; c != nullptr; c = c->next) children.push_back(c);
    read_list(result, children, getter_index(argc, args));
    return result;
}

QJObjectBase* g_node_prototype = nullptr;

#define KNL_ROW(name, row) {name, fn(get_row<Row::row>), fn(set_row<Row::row>)}
#define KNL_READ(name, row) {name, fn(get_row<Row::row>), nullptr}

}  // namespace

void TrackEvalNode_InitProperties(TrackEvalNode* node)
{
    static const QJObjectBase::NativeProperty rows[] = {
        KNL_ROW("posx", PosX),
        KNL_ROW("posy", PosY),
        KNL_ROW("rotation", Rotation),
        KNL_ROW("scalex", ScaleX),
        KNL_ROW("scaley", ScaleY),
        KNL_ROW("xorigin", XOrigin),
        KNL_ROW("yorigin", YOrigin),
        KNL_ROW("gain", Gain),
        KNL_ROW("pitch", Pitch),
        KNL_ROW("falloff", Falloff),
        KNL_ROW("imageindex", ImageIndex),
        KNL_ROW("imagespeed", ImageSpeed),
        {"matrix", fn(get_matrix), fn(set_matrix)},
        {"colormultiply", fn(get_colour<false>), fn(set_colour<false>)},
        {"colourmultiply", fn(get_colour<false>), fn(set_colour<false>)},
        {"coloradd", fn(get_colour<true>), fn(set_colour<true>)},
        {"colouradd", fn(get_colour<true>), fn(set_colour<true>)},
        KNL_READ("spriteIndex", SpriteIndex),
        KNL_READ("emitterIndex", EmitterIndex),
        KNL_READ("soundIndex", SoundIndex),
        KNL_READ("instanceID", InstanceID),
        KNL_READ("sequenceID", SequenceID),
        {"sequence", fn(get_sequence), nullptr},
        KNL_ROW("frameSizeX", FrameSizeX),
        KNL_ROW("frameSizeY", FrameSizeY),
        KNL_ROW("characterSpacing", CharacterSpacing),
        KNL_ROW("lineSpacing", LineSpacing),
        KNL_ROW("paragraphSpacing", ParagraphSpacing),
        KNL_ROW("thickness", Thickness),
        {"coreColor", fn(get_effect_colour<k_core>), fn(set_effect_colour<k_core>)},
        {"coreColour", fn(get_effect_colour<k_core>), fn(set_effect_colour<k_core>)},
        KNL_ROW("glowStart", GlowStart),
        KNL_ROW("glowEnd", GlowEnd),
        {"glowColor", fn(get_effect_colour<k_glow>), fn(set_effect_colour<k_glow>)},
        {"glowColour", fn(get_effect_colour<k_glow>), fn(set_effect_colour<k_glow>)},
        KNL_ROW("outlineDist", OutlineDist),
        {"outlineColor", fn(get_effect_colour<k_outline>), fn(set_effect_colour<k_outline>)},
        {"outlineColour", fn(get_effect_colour<k_outline>), fn(set_effect_colour<k_outline>)},
        KNL_ROW("shadowSoftness", ShadowSoftness),
        KNL_ROW("shadowOffsetX", ShadowOffsetX),
        KNL_ROW("shadowOffsetY", ShadowOffsetY),
        {"shadowColor", fn(get_effect_colour<k_shadow>), fn(set_effect_colour<k_shadow>)},
        {"shadowColour", fn(get_effect_colour<k_shadow>), fn(set_effect_colour<k_shadow>)},
        KNL_ROW("effectsEnabled", EffectsEnabled),
        KNL_ROW("glowEnabled", GlowEnabled),
        KNL_ROW("outlineEnabled", OutlineEnabled),
        KNL_ROW("dropShadowEnabled", DropShadowEnabled),
        {"track", fn(get_track), nullptr},
        {"parent", fn(get_parent), nullptr},
        {"activeTracks", fn(get_children), nullptr},
    };
    QJObjectBase::InitNativeObject(node, &g_node_prototype, "SequenceEvalNode", "SequenceEvalNodePrototype", rows,
                                   int32_t(sizeof(rows) / sizeof(rows[0])));
}
