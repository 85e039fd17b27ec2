// Script file __folio_config_default_template: the settings every new text element starts
// from, applied through the element's own setters (self is the element).
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn folio_config_default_template{"__folio_config_default_template"};
Var v_folio_config_default_template{"__folio_config_default_template"};
Var v_default_font{"__folio_default_font"};

Var starting_format{"starting_format"};
Var align{"align"};
Var blend{"blend"};
Var transform{"transform"};
Var origin{"origin"};
Var wrap{"wrap"};
Var line_height{"line_height"};
Var typewriter_off{"typewriter_off"};
Var page{"page"};
Var fog{"fog"};
Var ignore_command_tags{"ignore_command_tags"};
Var animation_wave{"animation_wave"};
Var animation_shake{"animation_shake"};
Var animation_rainbow{"animation_rainbow"};
Var animation_wobble{"animation_wobble"};
Var animation_pulse{"animation_pulse"};
Var animation_wheel{"animation_wheel"};
Var animation_cycle{"animation_cycle"};
Var animation_jitter{"animation_jitter"};

} // namespace

KNL_SCRIPT(__folio_config_default_template)
{
    const double white = c_white;
    f[starting_format](global[v_default_font].get(), white);
    f[align](0, 0);
    f[blend](white, 1);
    f[transform](1, 1, 0);
    f[origin](0, 0);
    f[wrap](-1, -1, false);
    f[line_height](-1, -1);
    f[typewriter_off]();
    f[page](0);
    f[fog](white, 0);
    f[ignore_command_tags](false);
    f[animation_wave](4, 50, 0.2);
    f[animation_shake](2, 0.4);
    f[animation_rainbow](0.5, 0.01);
    f[animation_wobble](40, 0.15);
    f[animation_pulse](0.4, 0.1);
    f[animation_wheel](1, 0.5, 0.2);
    f[animation_cycle](0.3, 180, 255);
    f[animation_jitter](0.8, 1.2, 0.4);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_config_default_template)
{
    global[v_folio_config_default_template] = Bind(folio_config_default_template.method(), f.self());
}
