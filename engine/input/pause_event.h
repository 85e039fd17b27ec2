// The pause signal: when another application takes the activation, the game is told for
// exactly one frame (os_is_paused reads it).
#pragma once

// The window saw the game deactivated in favour of another application.
void PauseEvent_Register();
// Once per frame: a registered pause becomes this frame's pause; the frame after, it ends.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
// Back to no pause (a new pass).
void PauseEvent_Reset();
