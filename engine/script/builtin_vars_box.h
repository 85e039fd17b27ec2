// The read of an instance's bounding-box built-ins, for compiled code that knows its slot names
// one of them.
#pragma once

#include <cstdint>

class CInstance;

// bbox_left, bbox_top, bbox_right or bbox_bottom (edge 0 to 3) of an instance as every read of
// those built-ins gives it: a box gone stale is worked out first (which refiles the instance
// where the collision tree holds it), then the edge is read.
float BuiltinVar_BoxEdge(CInstance* self, int32_t edge);
