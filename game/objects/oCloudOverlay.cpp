// oCloudOverlay: the near layer of cloud shadows over the board, drifting 0.5 px a step.
#include "engine/script/knl/knl.h"
#include "game/objects/cloud_drift.h"

using namespace knl;

KNL_EVENT(oCloudOverlay, Create, 0) { game::clouds::create(f, 0.5); }
KNL_EVENT(oCloudOverlay, Step, 0) { game::clouds::step(f); }
KNL_EVENT(oCloudOverlay, Draw, 0) { game::clouds::draw(f); }
