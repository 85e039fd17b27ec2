// libFuzzer target of the vector sprite data block: any bytes are read into a sprite as a
// run-time vector file would be, drawn nowhere, and freed. A block that does not fit loads
// nothing; one that loads keeps every index inside its tables.
#include <cstddef>
#include <cstdint>

#include "engine/core/console.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/vector_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        DebugConsole().SetEcho(false);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    CSprite sprite;
    if (sprite.LoadVectorData(data, uint32_t(size), 0, 0) && sprite.vectorData) {
        // Every object names an item inside the table or none.
        for (const SWFFrame& f : sprite.vectorData->frames)
            for (const SWFFrameObject& o : f.objects)
                if (o.item >= sprite.vectorItemCount) __builtin_trap();
        // Masks stay inside their rows.
        for (int32_t m = 0; m < sprite.maskCount; ++m)
            if (sprite.GetCollisionMask(m) == nullptr && sprite.masks[m].size > 0) __builtin_trap();
    }
    return 0;
}
