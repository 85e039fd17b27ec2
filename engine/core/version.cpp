// The runner's version text.
#include "engine/core/version.h"

const char* Kilnary_VersionString() { return "Kilnary runner 0.1.0"; }
