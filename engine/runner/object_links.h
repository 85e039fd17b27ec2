// Points the rooms, the update order and the room commands at the object area, and the code
// table and game preparation at the compiled game.
#pragma once

// Fills the room, update and room-command hooks with the object area's event passes,
// instance setters, object instance lists and the code table's add and run.
void Rooms_LinkObjectArea();

// Code entries take their functions from the rows the game handed to CompiledGameInfo_Init;
// slot resolution goes through the script runtime's links; the asset tables are emptied
// before each load; PrepareGame prepares scripts, timelines, objects and rooms.
void Runner_LinkCompiledGame();
