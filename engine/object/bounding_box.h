// An instance's bounding box and its hit tests against points, rectangles, segments,
// ellipses and other instances, in both box modes: exact half-open float boxes, or whole
// inclusive pixels under the integer-box option.
#pragma once

#include <cstdint>

class CInstance;

// The integer-box option (bit 27 of the options chunk's flags); start-up sets it.
void Object_SetIntegerBoundingBoxes(bool on);
bool IntegerBoundingBoxes();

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
// Recomputes the box when it is dirty (the shapes of this build have no skeleton poses).
void Instance_PoseCollisionSkeleton(CInstance* inst, bool update_tree);
RotatedBox Instance_BuildRotatedBox(CInstance* inst);

bool Instance_CollisionPoint(CInstance* inst, float x, float y, bool precise);
bool Instance_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_InstancesCollide(CInstance* a, CInstance* b, bool recompute);
