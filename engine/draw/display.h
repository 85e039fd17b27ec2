// The script-visible state of the game window and the display: size, place, style, caption,
// colour, cursor and mouse lock over the platform window, the view-port table, letterboxing and
// the conversion of window points to room points through the views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::window {
class IWindow;
class IWindowSystem;
}

// What the display needs from the areas around it. Every entry may be null; the defaults say:
// no window, no application surface, no keep-aspect, port scale 1, no mouse, no room.
struct DisplayServices {
    platform::window::IWindow* (*window)() = nullptr;
    platform::window::IWindowSystem* (*window_system)() = nullptr;
    // The application surface's size; false when it is not enabled. Left null, the surface
    // table's application surface is used.
    bool (*app_surface)(int32_t* width, int32_t* height) = nullptr;
    bool (*keep_aspect)() = nullptr;
    // The application surface size over the extent of all visible view ports.
    void (*port_scale)(float* x, float* y) = nullptr;
    // The mouse of device 0..9 in client coordinates; false when unknown.
    bool (*mouse_position)(int32_t device, int32_t* x, int32_t* y) = nullptr;
    void (*mouse_delta)(int32_t* x, int32_t* y) = nullptr;
    bool (*wallpaper_mode)() = nullptr;
    // The current room's size; false without a current room.
    bool (*room_size)(int32_t* width, int32_t* height) = nullptr;
    // View 0..7 of the current room is visible and draws to the screen (surface id -1).
    bool (*view_on_screen)(int32_t view) = nullptr;
    // The game's show-cursor option.
    bool (*show_cursor)() = nullptr;
    // The view being drawn (view_current).
    int32_t (*current_view)() = nullptr;
    // display_set_timing_method's method (0 sleep, 1 vertical blank, 2 no wait) for the frame
    // loop's wait and the presents.
    void (*timing_method_changed)(int32_t method) = nullptr;
};
void Display_SetServices(const DisplayServices& services);
// The surface table's application surface: its size, false when it is off or missing.
bool Display_ApplicationSurfaceSize(int32_t* width, int32_t* height);
const DisplayServices& Display_Services();

struct DisplayRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const DisplayRect&) const = default;
};

// One monitor of Display_EnumMonitors: the visible part of the asked rectangle (zeros when it
// misses the monitor), then the monitor's own rectangle.
struct MonitorRecord {
    double visible[4];
    double monitor[4];
};

// ---- window state ----
// Start-up of each game: view ports cleared, the application surface switched on.
void Window_InitViewPorts();
void Display_ResetState();
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
int32_t Window_GetClientX();
int32_t Window_GetClientY();
void Window_SetPosition(int32_t x, int32_t y);
// A client size larger than the display (less the window's decorations) shrinks to fit it, its
// shape kept; the size asked for is still what Window_GetRequestedSize reports.
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_KeepOnMonitor();
bool Window_GetFullscreen();
void Window_SetFullscreen(bool on);
void Window_EnableBorderlessFullscreen(bool on);
bool Window_GetBorderlessFullscreen();
bool Window_GetShowBorder();
void Window_SetShowBorder(bool show);
void Window_SetCaption(const char* text);
const std::string& Window_GetCaption();
void Window_ApplyCaption();
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
void Window_SetCursor(int32_t cursor);
int32_t Window_GetCursor();
// The cursor table index a constant chooses; -1 for constants that choose none.
int32_t Window_CursorIndex(int32_t cursor);
void Window_SetMouseLocked(bool locked);
bool Window_GetMouseLocked();
// Counted down by the input update; zero mouse deltas are reported until it reaches 0.
int32_t& Window_LockSettleCount();
void Window_SetMousePos(int32_t x, int32_t y);
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
void Window_GetSizeLimits(int32_t* min_width, int32_t* max_width, int32_t* min_height, int32_t* max_height);
void Window_SetDefaultSize(int32_t width, int32_t height);
int32_t Window_GetDefaultWidth();
int32_t Window_GetDefaultHeight();
// The size last asked for by Window_SetSize (0 x 0 before).
void Window_GetRequestedSize(int32_t* width, int32_t* height);
// Set when the program moves, sizes or re-styles the window; the reader clears it.
bool Window_TakeChangedFlag();

// ---- display ----
int32_t Display_GetSleepMargin();
void Display_SetSleepMargin(int32_t milliseconds);
int32_t Display_GetTimingMethod();
// Accepts 0, 1 and 2; other values change nothing.
void Display_SetTimingMethod(int32_t method);
// display_reset: antialias level and vsync, then a device reset at the next frame.
void Display_Reset(int32_t antialias, bool vsync);
int32_t Display_EnumMonitors(double x1, double y1, double x2, double y2, std::vector<MonitorRecord>* out);
// The monitor with the largest overlap (the first on a tie); without overlap and with
// allow_nearest the nearest one; else -1.
int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t width, int32_t height,
                         const std::vector<DisplayRect>& monitors, bool allow_nearest);
// The system cursor in screen coordinates; false when unknown.
bool Display_GetMousePosition(int32_t* x, int32_t* y);
// display_mouse_set: the cursor to a screen point while the window is active.
void Display_SetMousePosition(int32_t x, int32_t y);

// ---- view ports and conversions ----
void Window_SetViewPort(int32_t index, float port_x, float port_y, float port_width, float port_height, float view_x,
                        float view_y, float view_width, float view_height, float extra, int32_t extra_int,
                        int32_t camera);
void Window_ClearViewPort(int32_t index);
int32_t Window_ActiveViewPorts();
void Window_GetLetterboxOffsets(int32_t* x, int32_t* y);
DisplayRect Window_GetAppSurfaceRect();
// Writes room coordinates of a window point through one view; false (outputs untouched) when the
// view has no usable port.
bool Window_PointToRoom(int32_t view, int32_t x, int32_t y, int32_t* room_x, int32_t* room_y);
void Window_RoomToPort(int32_t view, float x, float y, int32_t* port_x, int32_t* port_y);
void Window_ToRoom(int32_t x, int32_t y, int32_t* room_x, int32_t* room_y);
int32_t Window_ViewAtPoint(int32_t x, int32_t y);
int32_t Window_DeviceMouseRoomX(int32_t device);
int32_t Window_DeviceMouseRoomY(int32_t device);
// Room coordinates of device 0's mouse through one view; 0 when the view cannot convert it.
int32_t Window_ViewMouseX(int32_t view);
int32_t Window_ViewMouseY(int32_t view);
