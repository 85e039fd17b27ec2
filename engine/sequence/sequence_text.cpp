// The text-track drawer: font, colour and alpha of the track, the paragraph layout of the key's
// text in the node's frame, and the stencil box that clips overflowing wrapped text.
#include "engine/sequence/sequence_text.h"

#include <algorithm>

#include "engine/draw/draw_state.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_types.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"

namespace {

// The nine states a clipped text box saves and restores, in the order they are put back.
constexpr int k_saved_states[9] = {gfx::k_rs_stencilref,        gfx::k_rs_stencilenable,   gfx::k_rs_stencilfunc,
                                   gfx::k_rs_stencilpass,       gfx::k_rs_colorwriteenable, gfx::k_rs_zwriteenable,
                                   gfx::k_rs_alphatestenable,   gfx::k_rs_alphatestref,     gfx::k_rs_alphatestfunc};

void set(int index, uint32_t value) { gfx::RenderStates().SetRenderState(index, value); }

// The frame (0, 0)-(W + 1, H + 1) as an untextured strip in the track's space.
void draw_box(int32_t W, int32_t H)
{
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    auto* v = reinterpret_cast<ColourVertex*>(Batch_AllocVerts(k_prim_triangle_strip, nullptr, k_format_colour, 4));
    if (v == nullptr) return;
    const float z = Draw_GetDepth();
    const float r = float(W + 1), b = float(H + 1);
    v[0] = {0, 0, z, 0xFFFFFFFFu};
    v[1] = {0, b, z, 0xFFFFFFFFu};
    v[2] = {r, 0, z, 0xFFFFFFFFu};
    v[3] = {r, b, z, 0xFFFFFFFFu};
    Batch_Flush();
}

FontEffectParams effects_of(const TextEffectParams& e)
{
    FontEffectParams p;
    p.enabled = e.effectsEnabled;
    p.thickness = e.thickness;
    p.coreColour = e.coreColour;
    p.coreAlpha = e.coreAlpha;
    p.glowEnable = e.glowEnabled;
    p.glowStart = e.glowStart;
    p.glowEnd = e.glowEnd;
    p.glowColour = e.glowColour;
    p.glowAlpha = e.glowAlpha;
    p.outlineEnable = e.outlineEnabled;
    p.outlineDistance = e.outlineDist;
    p.outlineColour = e.outlineColour;
    p.outlineAlpha = e.outlineAlpha;
    p.dropShadowEnable = e.dropShadowEnabled;
    p.dropShadowSoftness = e.shadowSoftness;
    p.dropShadowOffsetX = e.shadowOffsetX;
    p.dropShadowOffsetY = e.shadowOffsetY;
    p.dropShadowColour = e.shadowColour;
    p.dropShadowAlpha = e.shadowAlpha;
    return p;
}

}  // namespace

void Sequence_DrawTextTrack(CLayerSequenceElement* element, TrackEvalNode* node, CSequenceBaseTrack* track, float h,
                            CSequence* seq)
{
    CKeyFrameStore* store = track->EffectiveStore();
    if (store == nullptr || seq == nullptr) return;
    auto* key = static_cast<CTextTrackKey*>(
        Keyframe_DataOf(store->At(store->FindKeyAt(h, seq->m_length)), int32_t(SequenceType::Text)));
    if (key == nullptr || key->m_text.c_str() == nullptr) return;
    const TrackEvalValues& v = node->values;
    const int32_t saved_font = Draw_GetFont();
    const uint32_t saved_colour = Draw_GetColour();
    const float saved_alpha = Draw_GetAlpha();
    const uint32_t blend = uint32_t(element->image_blend);
    uint32_t colour = 0;
    for (int n = 0; n < 3; ++n) {
        float c = (v.colormultiply[n] + v.coloradd[n]) * float((blend >> (8 * n)) & 0xFF);
        colour |= uint32_t(int32_t(std::max(0.0f, std::min(255.0f, c)))) << (8 * n);
    }
    const float alpha = std::min(1.0f, (v.colormultiply[3] + v.coloradd[3]) * element->image_alpha);
    Font_SetCurrent(key->m_font_index);
    Draw_SetColour(colour);
    Draw_SetAlpha(alpha);
    auto has = [&](int b) { return (v.setMask & (uint64_t(1) << b)) != 0; };
    const int32_t W = has(20) ? int32_t(v.frameSizeX) : -1, H = has(20) ? int32_t(v.frameSizeY) : -1;
    const float ls = has(21) ? v.characterSpacing : 0.0f;
    const float lsp = has(22) ? v.lineSpacing : 0.0f;
    const float psp = has(23) ? v.paragraphSpacing : 0.0f;
    Text_PrepareFont();
    TextLineList list;
    float out_w = 0.0f, out_h = 0.0f;
    Text_LayoutParagraphs(key->m_text.c_str(), list, float(W), float(H), key->m_alignment, key->m_wrap, ls, lsp, psp,
                          &out_w, &out_h);
    const bool clip = key->m_wrap && (out_w > float(W + 2) || out_h > float(H + 2));
    gfx::RenderStateManager& rs = gfx::RenderStates();
    uint32_t saved[9];
    const int alphatest = 6;  // index of "alphatestenable" in the saved block
    if (clip) {
        Batch_Flush();
        for (int i = 0; i < 9; ++i) saved[i] = rs.GetRenderState(k_saved_states[i]);
        set(gfx::k_rs_stencilenable, 1);
        set(gfx::k_rs_stencilref, 1);
        set(gfx::k_rs_stencilfunc, 5);
        set(gfx::k_rs_stencilpass, 3);
        set(gfx::k_rs_colorwriteenable, 0);
        set(gfx::k_rs_zwriteenable, 0);
        if (saved[alphatest] == 0) {
            set(gfx::k_rs_alphatestenable, 1);
            set(gfx::k_rs_alphatestref, 0);
            set(gfx::k_rs_alphatestfunc, 5);
        }
        draw_box(W, H);
        set(gfx::k_rs_stencilpass, 7);
        set(gfx::k_rs_stencilfunc, 4);
        set(gfx::k_rs_colorwriteenable, saved[4]);
        set(gfx::k_rs_zwriteenable, saved[5]);
        if (saved[alphatest] == 0) {
            set(gfx::k_rs_alphatestenable, 0);
            set(gfx::k_rs_alphatestref, saved[7]);
            set(gfx::k_rs_alphatestfunc, saved[8]);
        }
    }
    if (v.textEffects != nullptr) {
        const FontEffectParams p = effects_of(*v.textEffects);
        Text_DrawLayout(0, 0, list, ls, &p);
    } else {
        Text_DrawLayout(0, 0, list, ls, nullptr);
    }
    if (clip) {
        Batch_Flush();
        if (saved[alphatest] == 0) {
            set(gfx::k_rs_alphatestenable, 1);
            set(gfx::k_rs_alphatestref, 0);
            set(gfx::k_rs_alphatestfunc, 5);
        }
        set(gfx::k_rs_stencilpass, 2);
        set(gfx::k_rs_stencilfunc, 3);
        set(gfx::k_rs_colorwriteenable, 0);
        set(gfx::k_rs_zwriteenable, 0);
        draw_box(W, H);
        for (int i = 0; i < 9; ++i) set(k_saved_states[i], saved[i]);
    }
    Font_SetCurrent(saved_font);
    Draw_SetColour(saved_colour);
    Draw_SetAlpha(saved_alpha);
    list.Free();
}
