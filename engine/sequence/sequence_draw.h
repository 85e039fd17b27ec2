// Drawing a sequence layer element: its placement, then its tracks walked beside the
// evaluation nodes, each drawn by kind (sprites, nested sequences, driven instances, particle
// systems, text boxes and clip masks through the stencil buffer).
#pragma once

#include "engine/layer/layer_world.h"

void Layer_DrawSequence(const LayerViewExtents& extents, CLayer* layer, CLayerSequenceElement* element);
