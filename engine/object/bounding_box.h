// An instance's bounding box and its hit tests against points, rectangles, segments,
// ellipses and other instances, in both box modes: exact half-open float boxes, or whole
// inclusive pixels under the integer-box option.
#pragma once

#include <cstdint>

#include "engine/object/sprite_shapes.h"

class CInstance;

// The integer-box option (bit 27 of the options chunk's flags); start-up sets it.
void Object_SetIntegerBoundingBoxes(bool on);
bool IntegerBoundingBoxes();
// The option as the box tests read it, for the tests made inline elsewhere.
extern bool g_IntegerBoundingBoxes;

// The four corners of the collision rectangle turned about the instance's position.
struct RotatedBox {
    float x[4];
    float y[4];

    bool ContainsPoint(float px, float py) const;
    // The query rectangle as the corner list (x1, y1), (x2, y1), (x1, y2), (x2, y2).
    bool OverlapsRect(float x1, float y1, float x2, float y2) const;
    bool OverlapsSegment(float x1, float y1, float x2, float y2) const;
    bool OverlapsEllipse(float cx, float cy, float rx, float ry) const;
    bool Overlaps(const RotatedBox& other) const;
};

void Instance_ComputeBoundingBox(CInstance* inst, bool update_tree);
// The boxes the instance would have at count places (x, y pairs), four edges each, exactly as
// Instance_ComputeBoundingBox would work them out there, without moving it. False, with the
// boxes unfinished, for a skeleton (whose pose decides its box) and for a box that would not be
// finite (which Instance_ComputeBoundingBox reports): the instance must then be placed there.
bool Instance_BoxesAt(const CInstance* inst, const float* places, int count, float* boxes);
// The instance's shape as the box at a place is worked out from it, kept by a caller that asks
// for boxes many times while the instance keeps its sprite, mask, scale and angle (which it
// records, so that Instance_BoxesAtKept can tell).
struct KeptBoxShape {
    bool ready = false;
    bool collapsed = false;
    bool skeleton = false;
    int32_t sprite = -1, mask = -1;
    float xscale = 0, yscale = 0, angle = 0;
    SpriteShape shape;
};
KeptBoxShape Instance_KeepBoxShape(const CInstance* inst);
// Instance_BoxesAt with the shape kept; when the instance no longer has what was kept, the
// shape is looked up again as Instance_BoxesAt looks it up. The same boxes, the same answer.
bool Instance_BoxesAtKept(const CInstance* inst, const KeptBoxShape& kept, const float* places, int count,
                          float* boxes);
// Recomputes the box when it is dirty (the shapes of this build have no skeleton poses).
void Instance_PoseCollisionSkeleton(CInstance* inst, bool update_tree);
RotatedBox Instance_BuildRotatedBox(CInstance* inst);

bool Instance_CollisionPoint(CInstance* inst, float x, float y, bool precise);
bool Instance_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_InstancesCollide(CInstance* a, CInstance* b, bool recompute);
// What the box test of a pair (below) needs of one instance's shape: whether it has one, and
// whether its collisions rest on its box alone (no precise, turned or skeleton shape). It holds
// while the instance keeps its sprite, mask and scale.
struct BoxShape {
    bool exists = false;
    bool box_only = false;
};
BoxShape Instance_BoxShape(const CInstance* inst);
// What Instance_InstancesCollide(a, b, true) would answer with a placed where its box would be
// a_box (Instance_BoxesAt), worked out from that box without moving a, when the answer rests on
// the two boxes alone; sa and sb are the two instances' shapes as Instance_BoxShape gives them.
// *decided is left false, and nothing is changed, when it would need more: a precise, turned or
// skeleton shape, or a box of b out of date (the general test refreshes it); a must then be
// placed there and asked the general way.
bool Instance_BoxCollides(const CInstance* a, const float a_box[4], BoxShape sa, const CInstance* b, BoxShape sb,
                          bool* decided);
// Instance_BoxCollides of b at many places of a at once (a_boxes holds four edges for each of
// count places), for the places whose state is k_BoxPending only: a place b is met at becomes
// k_BoxMet, one the test leaves undecided k_BoxUndecided, and one it answers no stays pending.
// With tree_overlap, a place whose box the box of b does not overlap (closed intervals, as the
// collision tree compares them) is passed over first, as a search of the tree passes b over.
// What does not change from place to place (the two instances' flags) is looked at once.
constexpr uint8_t k_BoxNotMet = 0, k_BoxMet = 1, k_BoxUndecided = 2, k_BoxPending = 3;
void Instance_BoxCollidesPending(const CInstance* a, const float* a_boxes, int count, BoxShape sa, const CInstance* b,
                                 BoxShape sb, bool tree_overlap, uint8_t* state);
