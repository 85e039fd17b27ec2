// A graphics device that forwards every call to the offscreen OpenGL device of a scenario, and
// drops the rasterising ones (draws, clears, presents) while the scenario's drawing is off; the
// program to bind, the programs' uniforms, the stages' textures and the render targets are then
// held until the next draw that goes through, a texture made then is made on the device only
// when something needs its pixels, and vertices written into a mapped vertex buffer then stay in
// the gate's copy of it until a draw goes through.
#pragma once

#include <memory>

#include "platform/gpu/gpu.h"

namespace scenario {

// `drawing` belongs to the scenario and outlives the device.
std::unique_ptr<platform::gpu::IDevice> GateDrawing(std::unique_ptr<platform::gpu::IDevice> device,
                                                    const bool* drawing);

}  // namespace scenario
