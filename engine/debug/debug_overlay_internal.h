// What the overlay's own files share: the window base, the six window makers, the renderer
// back end and the overlay state. Only engine/debug includes this (it brings in ImGui).
#pragma once

#include <imgui.h>

#include <cstdint>

#include "engine/debug/debug_overlay.h"

struct DebugOverlayState;
DebugOverlayState& Overlay_State();

// The base of the six built-in windows: a singly linked list in menu order.
class KNDebugWindowBase {
public:
    KNDebugWindowBase(const char* title, uint32_t flag_bit);
    virtual ~KNDebugWindowBase();
    // open = the window's bit of the flag word (the open bit aside).
    virtual void SyncFromFlags();
    // Collapsed state from the collapsed word; background alpha from the overlay alpha.
    virtual void SetupWindow();
    virtual void Draw() = 0;
    virtual void AfterDraw() {}
    // Inside the window, before its End: its bit of the collapsed word follows the UI.
    virtual void RecordCollapsed();
    // Its open flag back into the flag word.
    virtual void StoreToFlags();

    KNDebugWindowBase* next = nullptr;
    char* title = nullptr;
    bool open = false;
    uint32_t flag_bit = 0;
};

KNDebugWindowBase* DebugWindow_MakeFps();
KNDebugWindowBase* DebugWindow_MakeAudio();
KNDebugWindowBase* DebugWindow_MakeMemory();
KNDebugWindowBase* DebugWindow_MakeTexture();
KNDebugWindowBase* DebugWindow_MakeLog();
KNDebugWindowBase* DebugWindow_MakeViewHost();

// The frame-timing bar's span in microseconds and the frame's start.
double DebugOverlay_TimingSpan();
int64_t DebugOverlay_FrameStart();

// The renderer back end.
void DebugOverlay_RenderDrawData(ImDrawData* data);
void DebugOverlay_CreateFontTexture();
void DebugOverlay_ReleaseFontTexture();
bool DebugOverlay_HasFontTexture();
