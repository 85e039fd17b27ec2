// The hooks through which the graphics core reaches the drawing code above it.
#include "engine/gfx/gfx_hooks.h"

namespace gfx {

GfxHooks& Gfx_Hooks() {
    static GfxHooks hooks;
    return hooks;
}

void Batch_FlushHook() {
    if (Gfx_Hooks().flush_batch) Gfx_Hooks().flush_batch();
}

}  // namespace gfx
