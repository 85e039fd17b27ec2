// SDL2 message boxes.
#pragma once

#include "platform/dialogs/dialogs.h"

namespace platform {
// The SDL back end; falls back to the headless one per call when SDL cannot show a box.
IDialogs& SdlDialogs();
}
