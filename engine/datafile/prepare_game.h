// PrepareGame: readies scripts, timelines, objects, rooms and sequences before the first room.
#pragma once

// The steps PrepareGame runs, each owned by another area; a null step is passed over.
struct PrepareGameSteps {
    void (*audio_init)() = nullptr;          // AudioInterface_Init, then XInput_Load
    void (*game_prepare)() = nullptr;        // Game_Prepare
    int (*script_prepare)() = nullptr;       // Script_Prepare: 1 on success
    bool (*timeline_prepare)() = nullptr;    // TimeLine_Prepare
    bool (*object_prepare)() = nullptr;      // Object_Prepare
    void (*room_prepare)() = nullptr;        // Room_Prepare
    bool (*sequence_bind)() = nullptr;       // Sequence_BindEventFunctions
    void (*push_render_state)() = nullptr;   // RenderStateManager::PushState
    void (*show_message)(const char* text) = nullptr; // ShowMessageBox
};
PrepareGameSteps& PrepareGame_Steps();

// Runs the steps in order, printing each step's text on the main console first. False after
// a failing step's message box.
bool PrepareGame();
