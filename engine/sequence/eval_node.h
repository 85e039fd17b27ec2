// Evaluation nodes: one node per evaluated track of a playing sequence instance, holding the
// values the track's parameter tracks gave it, its local matrix and the results of its kind's
// evaluator. The nodes form a tree beside the track tree, reused from step to step; the layer
// drawing reads them and scripts see them as "SequenceEvalNode" objects.
#pragma once

#include <cstdint>

#include "engine/gfx/matrix.h"
#include "engine/sequence/sequence_base.h"

class CSequenceBaseTrack;
struct CSequence;

// The text effects of a text track's node (packed colours hold red in the low byte).
struct TextEffectParams {
    bool effectsEnabled = false;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    bool glowEnabled = false;
    float glowStart = 0.0f;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    bool outlineEnabled = false;
    float outlineDist = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1.0f;
    bool dropShadowEnabled = false;
    float shadowSoftness = 0.0f;
    float shadowOffsetX = 0.0f, shadowOffsetY = 0.0f;
    uint32_t shadowColour = 0xFF000000u;
    float shadowAlpha = 1.0f;
};

// valueFlags bits.
constexpr uint8_t k_ValXOriginSet = 1, k_ValYOriginSet = 2, k_ValImageSpeedSet = 4, k_ValImageIndexSet = 8;

struct TrackEvalValues {
    TrackEvalValues();
    ~TrackEvalValues();
    TrackEvalValues(const TrackEvalValues&) = delete;
    TrackEvalValues& operator=(const TrackEvalValues&) = delete;

    // matrix := matrix x (T(-origin) x S(scale) x Rz(rotation) x T(position)).
    static void ComposeLocalMatrix(gfx::Matrix& matrix, float posx, float posy, float scalex, float scaley,
                                   float rotation, float xorigin, float yorigin);
    // The local matrix rebuilt from the node's own values (no parent-origin term).
    void RebuildMatrix();
    TextEffectParams* EnsureTextEffects();

    gfx::Matrix matrix{};
    float evalHead = -1.0f;
    uint8_t valueFlags = 0;
    uint64_t inheritedMask = 0;
    uint64_t setMask = 0;
    float posx = 0, posy = 0;
    float rotation = 0;
    float scalex = 1, scaley = 1;
    float colormultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    float coloradd[4] = {0, 0, 0, 0};
    float xorigin = 0, yorigin = 0;
    float gain = 1, pitch = 1, falloff = 0;
    float imageindex = 0, imagespeed = 1, imagePosition = 0;
    TextEffectParams* textEffects = nullptr;
    // Per-kind results.
    int32_t spriteIndex = -1;
    int32_t emitterIndex = -1, soundIndex = -1;
    int32_t instanceID = -4;
    CSequence* sequence = nullptr;
    int32_t sequenceID = -1;
    float frameSizeX = 0, frameSizeY = 0;
    float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
};

class TrackEvalNode final : public CSequenceBaseClass {
public:
    TrackEvalNode();
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;

    CSequenceBaseTrack* track = nullptr;
    TrackEvalValues values;
    TrackEvalNode* next = nullptr;
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* firstChild = nullptr;
};

// Installs the node's 50 script properties.
void TrackEvalNode_InitProperties(TrackEvalNode* node);
