// The runner's version text.
#pragma once

const char* Kilnary_VersionString();
