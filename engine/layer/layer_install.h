// What the layer system plugs into the rooms and the frame: the app calls these with the
// runner's hook tables, so the runner reaches layers only through its hooks.
#pragma once

struct RoomWorldHooks;
struct FrameHooks;

// The room's layer entries: reading layers, rebuilding them at room start, placing and moving
// instances, depth changes, room end, the per-step layer update.
void Layers_FillRoomHooks(RoomWorldHooks* hooks);
// room_draw: Room_DrawFrame.
void Layers_FillFrameHooks(FrameHooks* hooks);
