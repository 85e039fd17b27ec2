// Script file folio_rgb_to_bgr: a colour written with red in the high byte, in the engine's
// colour order (red in the low byte).
#include <cstdint>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_rgb_to_bgr{"folio_rgb_to_bgr"};
Var v_folio_rgb_to_bgr{"folio_rgb_to_bgr"};
} // namespace

// The lowest and the third byte swap places; bits above the third byte are dropped.
KNL_SCRIPT(folio_rgb_to_bgr)
{
    const Value colour = f.arg(0);
    const int64_t c = int64_t(colour.real());
    const int64_t bgr = (c & 255) * 65536 + ((c >> 8) & 255) * 256 + ((c >> 16) & 255);
    return f.ret(Value(double(bgr)));
}

KNL_GLOBAL_SCRIPT(folio_rgb_to_bgr)
{
    global[v_folio_rgb_to_bgr] = Bind(folio_rgb_to_bgr.method(), f.self());
}
