// Linear and potential-field planning: moving the calling instance toward a goal one step a call,
// or planning a whole route into a path asset and putting the instance back afterwards.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

class CInstance;
class CPathAsset;

// The potential-field planner's settings, shared by every instance.
struct PotentialSettings {
    float max_rotation = 30.0f;  // largest turn in one step, in degrees
    float rotation_step = 10.0f;  // how far each candidate direction turns further from the goal
    float ahead = 3.0f;           // multiple of the step at which the way ahead must be free
    bool on_spot = true;          // turn by the largest turn when no direction is free
};
PotentialSettings& Planning_Settings();
// mp_potential_settings: the three numbers raised to at least 1, and the flag.
void Planning_SetSettings(double max_rotation, double rotation_step, double ahead, bool on_spot);

// What counts as a free position: for the object forms (by_target), a position where the
// instance meets nothing of target (an object, instance, tilemap or array of them); for the
// plain forms, one where it meets no instance at all (check_all) or no solid instance.
struct PlanningTarget {
    RValue target{};
    bool by_target = false;
    bool check_all = false;
};

// The direction (degrees, y down) from one point to another; 0 when they are the same.
double Planning_Direction(double x1, double y1, double x2, double y2);

bool Instance_LinearStep(CInstance* inst, double xgoal, double ygoal, double step, const PlanningTarget& free);
bool Instance_LinearPath(CInstance* inst, CPathAsset* path, double xgoal, double ygoal, double step,
                         const PlanningTarget& free);
bool Instance_PotentialStep(CInstance* inst, double xgoal, double ygoal, double step, const PlanningTarget& free);
bool Instance_PotentialPath(CInstance* inst, CPathAsset* path, double xgoal, double ygoal, double step, double factor,
                            const PlanningTarget& free);

// Supplies the linear and potential rows of the game group.
void Planning_SupplyBuiltins();
