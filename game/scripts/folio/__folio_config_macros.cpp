// Script file __folio_config_macros: the library's build-time settings. They are constants
// folded into the code that reads them (the font directory in __folio_init, the glyph-box and
// redefinition switches where they act), so the file's start-up code has nothing to do.
#include "engine/script/knl/knl.h"

KNL_GLOBAL_SCRIPT(__folio_config_macros)
{
    (void)f;
}
