// Script file __input_config: the library's configuration constants. They are compile-time
// constants (input_library.h), so the file's top-level code does nothing.
#include "engine/script/knl/knl.h"

KNL_GLOBAL_SCRIPT(__input_config) { (void)f; }
