// oCloudOverlayBig: the far, slower layer of cloud shadows, drifting 0.2 px a step.
#include "engine/script/knl/knl.h"
#include "game/objects/cloud_drift.h"

using namespace knl;

KNL_EVENT(oCloudOverlayBig, Create, 0) { game::clouds::create(f, 0.2); }
KNL_EVENT(oCloudOverlayBig, Step, 0) { game::clouds::step(f); }
KNL_EVENT(oCloudOverlayBig, Draw, 0) { game::clouds::draw(f); }
