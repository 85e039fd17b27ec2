// The engine's own saved games: the run state, the globals, the cameras, every running room
// with its layers and instances, and the virtual keys, written to a file in the save area or a
// script buffer at once, and read back at the start of the next frame.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t k_GameSaveVersion = 852;

// Writes the five blocks at the buffer's position. False (nothing useful written) when a room
// refuses to be saved.
bool Game_WriteAll(IBuffer* buffer);
// Checks the five blocks from the buffer's start without changing anything; then, when they
// are whole, reads them into the game. False (with the game untouched) for a damaged buffer.
bool Game_ReadAll(IBuffer* buffer);

void Game_Save(const char* name);
// False when the buffer does not exist.
bool Game_SaveBuffer(int32_t buffer);
// Queue a load for the next frame start; one load waits at a time.
void Game_Load(const char* name);
bool Game_LoadBuffer(int32_t buffer);
// The frame's call: applies the queued load, if any. True when one was applied.
bool Game_ApplyQueuedLoad();
// Drops a queued load (a game that restarts or ends).
void Game_ForgetQueuedLoad();

// Supplies game_save, game_save_buffer, game_load and game_load_buffer.
void GameSave_SupplyBuiltins();
