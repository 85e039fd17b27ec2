// Stand-in for liquid_shader_create until the menu helpers' liquid shader is written: it only
// looks up the liquid shader's five uniforms and keeps their handles on the calling card, which
// is all a card's create event asks of it.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var liquidWaveSize{"liquidWaveSize"}, liquidSpeed{"liquidSpeed"}, liquidIntensity{"liquidIntensity"};
Var liquidCurrentTime{"liquidCurrentTime"}, liquidTexture{"liquidTexture"};

Fn shader_get_uniform{"shader_get_uniform"};

} // namespace

KNL_SCRIPT(liquid_shader_create)
{
    const Value shader = knl_asset::shader::shLiquid;
    f[liquidWaveSize] = shader_get_uniform(shader, "WaveSize");
    f[liquidSpeed] = shader_get_uniform(shader, "Speed");
    f[liquidIntensity] = shader_get_uniform(shader, "Intensity");
    f[liquidCurrentTime] = shader_get_uniform(shader, "time");
    f[liquidTexture] = shader_get_uniform(shader, "Texture");
    return f.ret();
}
