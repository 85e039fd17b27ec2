// Drawing a room's frame: the application surface, the eight views with their cameras and the
// draw-type events, the copy to the back buffer inside the aspect-keeping rectangle, the GUI
// events under their own projection and the cursor sprite; the view camera set-up for a
// rectangle, the GUI transform and the sizing of the render area at room start.
#pragma once

#include <cstdint>

#include "engine/gfx/matrix.h"
#include "engine/layer/layer_world.h"

class CCamera;
struct SurfaceHooks;

void Room_DrawFrame();
void Room_DrawView(const LayerViewExtents& extents);
// Draws the surface stretched over (x, y, w, h), inside the aspect-keeping rectangle when asked.
// With frame_transform (the frame pass's world-view-projection) a surface that would land
// unchanged on every pixel of the frame is copied instead; clear_first is a window-colour clear
// still owed to the frame, done before drawing and dropped when the copy covers it.
void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keep_aspect,
                                 bool reset_states, const gfx::Matrix* frame_transform = nullptr,
                                 bool clear_first = false);
void Room_UpdateApplicationSurfaceSize();
void Views_UpdateCameras();
CCamera* Views_SetActiveCamera(float x, float y, float w, float h, float angle);
void Views_ApplyCamera(float x, float y, float w, float h, float angle, CCamera* camera);
void Views_ComputeGuiMatrices(gfx::Matrix* view, gfx::Matrix* window_to_gui, float* scale_x, float* scale_y,
                              float* offset_x, float* offset_y);
void Views_SetupGuiProjection();
void Display_SetGuiTransform();
// display_set_gui_size and display_set_gui_maximise (arguments given: 0 to 4).
void Display_SetGuiSize(int32_t width, int32_t height);
void Display_SetGuiMaximise(int32_t argc, const float* args);
// The GUI size display_set_gui_size set; -1 for each while it follows the display.
void Display_GetGuiSize(int32_t* width, int32_t* height);
// display_get_gui_width and display_get_gui_height: the GUI size over its scale (a scale of 0
// counting as 1), the fraction dropped. While it follows the display the size is the back
// buffer's when maximised or without an application surface, else the application surface's.
int32_t Display_GetGuiWidth();
int32_t Display_GetGuiHeight();
// application_surface_enable: while the surface is enabled its size is first kept as the size
// to recreate it with, then the flag is set.
void Display_SetApplicationSurfaceEnabled(bool on);

int32_t Views_CurrentView();
bool Views_DrawingGui();
void Views_GetPortScale(float* x, float* y);
const gfx::Matrix& Views_WindowToGuiMatrix();
// The application surface's current size.
void RoomFrame_AppSurfaceSize(int32_t* width, int32_t* height);
// Every frame-drawing setting back to its start value (a new game, tests).
void RoomFrame_Reset();
// Fills the surface stack's hooks with the views' camera set-up and the GUI projection.
void RoomFrame_FillSurfaceHooks(SurfaceHooks* hooks);
