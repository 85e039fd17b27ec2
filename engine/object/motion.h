// Path following and the motion built-ins: friction and gravity live with the instance setters;
// this is the path step of the movement stage, starting and ending a path, and the script rows
// that steer an instance (motion_*, move_*, path_start, path_end).
#pragma once

#include <cstdint>

class CInstance;

// Starts following path (a negative path ends following). Relative starts put the path's first
// point where the instance stands; absolute ones move the instance onto the path.
void Instance_StartPath(CInstance* inst, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t end_action);
// One path step; true when the instance is at an end of its path with a nonzero path speed.
bool Instance_AdvancePath(CInstance* inst);
// Whether the instance has a path to follow.
bool Instance_FollowsPath(CInstance* inst);

// Supplies the motion and path rows of the game group.
void Motion_SupplyBuiltins();
