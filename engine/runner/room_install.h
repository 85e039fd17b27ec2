// Plugs rooms, backgrounds, the frame loop and the update order into start-up.
#pragma once

// Registers the "ROOM", "BGND" and "TMLN" readers, the general chunk's room-order,
// instance-id and game-speed calls, the runner's main loop, game start and end, and shutdown
// frees; points the room and update hooks at the object area (Rooms_LinkObjectArea).
void Rooms_Install();
// Empties the asset tables before the chunks are read (rooms, backgrounds, timelines).
void Rooms_ResetTables();
