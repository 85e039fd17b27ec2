// Drawing a room's layers: the draw event walk over the layers in depth order with each
// element drawn by its kind, the other draw-type event passes, and the per-layer hooks
// (effect begin and end, shader, begin and end scripts).
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/layer/layer_world.h"

class CLayer;
struct CLayerBackgroundElement;

// Instance flags read by the drawing.
constexpr uint32_t k_InstSequenceControlled = 0x800000;
constexpr uint32_t k_InstDrawnBySequence = 0x1000000;

void Room_DrawLayers(const LayerViewExtents& extents);
void Room_PerformDrawEvent(const LayerViewExtents& extents, int32_t type, int32_t subtype);
// Like Room_PerformDrawEvent with layer scripts on both paths; clears the target to the window
// colour before the first event when clear is set, and answers whether it did.
bool Room_PerformPreDrawEvent(const LayerViewExtents& extents, int32_t type, int32_t subtype, bool clear);
// Room_PerformDrawEvent that, when clear is set, clears the target to the window colour just
// before the first event that runs (before all, when layer scripts run): true when it cleared.
bool Room_PerformDrawEventClearing(const LayerViewExtents& extents, int32_t type, int32_t subtype, bool clear);
void Layer_RunScript(int32_t layer_id, const RValue& script, int32_t type, int32_t subtype);
void Layer_CallEffectMethod(CLayer* layer, const char* method, int32_t type, int32_t subtype);
void Layer_SetShader(int32_t shader);
void Layer_DrawBackground(const LayerViewExtents& extents, CLayer* layer, CLayerBackgroundElement* element);
// Draws a visible instance as the layer walk does: its draw event (as the current drawing
// instance) or else its sprite.
void Layer_DrawInstance(CInstance* inst);
// The instance whose draw event runs in the layer walk (null otherwise).
CInstance* Layer_CurrentDrawingInstance();
// The extents of the pass being drawn.
const LayerViewExtents& Layer_CurrentExtents();
