// Plugs rooms, backgrounds, the frame loop and the update order into start-up.
#pragma once

// Registers the "ROOM" and "BGND" readers, the general chunk's room-order, instance-id
// and game-speed calls, and the runner's main loop, game start and end, and shutdown frees.
void Rooms_Install();
// Empties the asset tables before the chunks are read (rooms and backgrounds).
void Rooms_ResetTables();
