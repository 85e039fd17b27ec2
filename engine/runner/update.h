// The update order of a frame, room changes, and game start, end and restart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class CRoom;

// The one value through which any code asks for a room change (-1 none, a room index, -100
// end, -200 restart, -300 load the queued game, -400 end at once). The event dispatcher
// shares it.
extern int32_t PendingRoom;

void Run_Update();
void Run_ProcessDeferred();
// Acts on PendingRoom; true when the main loop is to stop.
bool Run_HandlePendingRoom();
void Run_Start();
void Run_StartGame();
void Run_EndGame();
// The end of a game that the process leaves at once (an uncaught exception): its rooms are
// deleted without room-end or game-end events.
void Run_DiscardGame();
void Room_Switch(int32_t index);
void Room_End(bool ending);
void Room_Start(int32_t index, bool first);

int32_t Runner_CurrentRoomIndex();
// The running room of an index (the room array of entered rooms), null when none.
CRoom* Room_RunningAt(int32_t index);

// The deferred lists that the update flushes after every stage: the object area's
// activation changes and object relinks (ActivationChangeList, ObjectChangeList), and these.
void Deferred_AddLayerMove(CInstance* inst);
void Deferred_AddParticleSystem(int32_t id);
void Deferred_RemoveLayerMove(CInstance* inst);
void Instance_RemoveFromDeferredLists(CInstance* inst);
void Instance_ClearDeferredLists();
void Room_EndUpdateLists();

// The persistent instances carried from the room that ended to the next one.
bool Room_CarriedHasId(int32_t id);
int32_t Room_CarriedCount();
void Room_FreeCarry();
// Frees the running rooms (the current one and those persistence keeps) with their instances
// and layers, running no event: shutdown's step for a pass that ended without ending its
// game, as a headless one does. The built-ins are gone by then, so no game code may run.
void Room_FreeRunning();
// Whether Room_FreeRunning is under way (a room freed now runs no clean-up event).
bool Room_FreeingRunning();
// The running rooms as a saved game holds them (null slots for rooms never entered).
int32_t Room_RunningCount();
// Frees the running rooms as Room_FreeRunning does, then takes these in their place with
// current as the current room (a loaded game).
void Room_ReplaceRunning(std::vector<CRoom*> rooms, int32_t current);

// The step counter of the motion stage (instances store it at creation).
int64_t Run_StepCounter();
// Whether a room has started since the game started.
bool Run_RoomStarted();

// Everything the update order keeps, back to its start values (tests, a new pass).
void Update_ResetState();
