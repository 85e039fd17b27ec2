// The room's collision tree: one R-tree of instances for the whole process, the moved-instance
// and collision-check lists beside it, its rebuilds, and the collision event pass of the step.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class RTree;

// What the tree and the pass ask of areas not built here. Unset entries answer "no rollback
// session" and "the path did not end".
struct CollisionServices {
    // Whether a rollback session drives the game (managed instances stay out of the tree).
    bool (*rollback_active)() = nullptr;
    // CInstance::AdvancePath of the motion code; the answer is ignored here.
    bool (*advance_path)(CInstance* inst) = nullptr;
};
CollisionServices& Collision_Services();
bool Collision_RollbackActive();

// ---- the tree ----
RTree* CollisionTree_Get();     // null while there is none
// The same, inline: the queries ask for the tree several times a query.
extern RTree* g_CollisionTreeNow;
inline RTree* CollisionTree_Now() { return g_CollisionTreeNow; }
RTree& CollisionTree_Ensure();  // makes it on demand
bool CollisionTree_Exists();
// A number that stays the same exactly while the tree does: nothing filed, refiled or taken out,
// and the tree neither dropped nor replaced. While it holds, a search over the same box meets the
// same instances in the same order.
uint64_t CollisionTree_Version();
// Destroys the tree without making a new one (before a mass free; a rebuild follows).
void CollisionTree_Destroy();
// Replaces the tree by an empty one and empties both lists (room end, game end).
void CollisionTree_Reset();
// A new, copied or restored instance: box computed and indexed, then queued for the pass.
void CollisionTree_AddInstance(CInstance* inst);
// A fresh tree from the current room's active list; clear_query_marks drops flag 0x20 of
// every object first (room start, loaded game, rollback switch).
void CollisionTree_Rebuild(bool clear_query_marks);
// Recomputes the box of every instance on the moved-instance list and empties it, so every
// tree box is current (before each pass and each query that uses the tree).
void CollisionTree_FlushMoved();
// Whether the moved-instance list holds anything (a flush would then refile it).
bool CollisionTree_HasMoved();

// ---- the per-instance calls (CInstance::UpdateCollisionTree and friends) ----
// Whether a change of an instance's box is the tree's business, from the instance's flags and
// its object's: the instance is filed in the tree or solid, or its object collides or has been
// named by a query (k_IfInTree, k_IfSolid; k_ObjCollides, k_ObjTreeTracked). Any other
// instance is left alone by CollisionTree_UpdateInstance; a position write asks first, inline,
// so that an instance nothing collides with costs its steps no call into the tree.
constexpr bool CollisionTree_Follows(uint32_t instance_flags, uint32_t object_flags)
{
    return (object_flags & (0x08u | 0x20u)) != 0 || (instance_flags & (0x20u | 0x8000u)) != 0;
}
void CollisionTree_UpdateInstance(CInstance* inst);
void CollisionTree_QueueCheck(CInstance* inst);
void CollisionTree_UpdateEntry(CInstance* inst, const float old_box[4]);
void CollisionTree_RemoveInstance(CInstance* inst);
// Inserts an instance whose object a query has just named; skips instances the exclusion
// mask keeps out and instances with neither sprite nor mask. True when it was inserted.
bool CollisionTree_InsertForQuery(CInstance* inst);

// The all-instances flag (a query named every instance) and the exclusion mask (0x108003,
// plus the managed bit while a rollback session runs).
bool& CollisionTree_AllInstances();
uint32_t CollisionTree_ExclusionMask();
void Run_BeginManagedInstances();
void Run_EndManagedInstances();

// Test views of the two lists, head first.
void CollisionTree_MovedList(std::vector<CInstance*>& out);
void CollisionTree_CheckList(std::vector<CInstance*>& out);

// ---- the collision event pass ----
// Run_PerformCollisions: the collision stage of the update (no physics world in the room).
void Run_PerformCollisions();
inline void Collision_RunEvents() { Run_PerformCollisions(); }
// One recorded pair: a was examined from the list, b was found in the tree.
void CollisionPair_Handle(CInstance* a, CInstance* b);
int32_t CollisionTree_PassNumber();

// Points the instance state's collision-tree calls at this file's functions.
void CollisionTree_Install();
// Drops the tree, both lists, the pass number, the flags and the pair array (tests, restart).
void CollisionTree_Shutdown();
