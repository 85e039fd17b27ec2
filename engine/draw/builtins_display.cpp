// The window and display built-ins: thin adapters over the display functions, supplied to the
// graphics group's registrar. None checks its argument count; the registered counts are the
// registrar's.
#include <cmath>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/script/builtin_rows.h"
#include "engine/draw/display.h"
#include "engine/gfx/graphics_device.h"
#include "platform/window/window.h"

namespace {

#define NUMBER_GETTER(fn_name, expr) \
    void fn_name(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, double(expr)); }

// The display the window is on (the primary one without a window), or null.
const platform::window::DisplayInfo* CurrentDisplay(std::vector<platform::window::DisplayInfo>* all)
{
    const DisplayServices& s = Display_Services();
    if (!s.window_system || !s.window_system()) return nullptr;
    *all = s.window_system()->Displays();
    std::vector<DisplayRect> rects;
    for (const auto& d : *all) rects.push_back({d.bounds.x, d.bounds.y, d.bounds.x + d.bounds.width, d.bounds.y + d.bounds.height});
    if (s.window && s.window()) {
        const platform::window::Rect c = s.window()->ClientRect();
        const int32_t i = Monitor_FindBest(c.x, c.y, c.width, c.height, rects, true);
        if (i >= 0) return &(*all)[size_t(i)];
    }
    for (const auto& d : *all)
        if (d.primary) return &d;
    return all->empty() ? nullptr : &all->front();
}

int32_t DisplaySize(bool width)
{
    const int32_t v = width ? gfx::Graphics_GetDisplayWidth() : gfx::Graphics_GetDisplayHeight();
    if (v > 0) return v;
    std::vector<platform::window::DisplayInfo> all;
    const platform::window::DisplayInfo* d = CurrentDisplay(&all);
    return d ? (width ? d->bounds.width : d->bounds.height) : 0;
}

int32_t DisplayFrequency()
{
    std::vector<platform::window::DisplayInfo> all;
    const platform::window::DisplayInfo* d = CurrentDisplay(&all);
    return d && d->refresh_hz > 0 ? int32_t(std::lround(d->refresh_hz)) : 0;
}

int32_t MouseScreen(bool x_axis)
{
    int32_t x, y;
    Display_GetMousePosition(&x, &y);
    return x_axis ? x : y;
}

NUMBER_GETTER(F_DisplayGetWidth, DisplaySize(true))
NUMBER_GETTER(F_DisplayGetHeight, DisplaySize(false))
NUMBER_GETTER(F_DisplayGetFrequency, DisplayFrequency())
NUMBER_GETTER(F_Zero, 0)
NUMBER_GETTER(F_One, 1)
NUMBER_GETTER(F_DisplayMouseGetX, MouseScreen(true))
NUMBER_GETTER(F_DisplayMouseGetY, MouseScreen(false))
NUMBER_GETTER(F_DisplayGetSleepMargin, Display_GetSleepMargin())
NUMBER_GETTER(F_DisplayGetTimingMethod, Display_GetTimingMethod())
NUMBER_GETTER(F_WindowGetFullscreen, Window_GetFullscreen() ? 1 : 0)
NUMBER_GETTER(F_WindowGetBorderless, Window_GetBorderlessFullscreen() ? 1 : 0)
NUMBER_GETTER(F_WindowGetShowBorder, Window_GetShowBorder() ? 1 : 0)
NUMBER_GETTER(F_WindowGetColour, Window_GetColour())
NUMBER_GETTER(F_WindowGetCursor, Window_GetCursor())
NUMBER_GETTER(F_WindowGetX, Window_GetClientX())
NUMBER_GETTER(F_WindowGetY, Window_GetClientY())
NUMBER_GETTER(F_WindowGetWidth, Window_GetClientWidth())
NUMBER_GETTER(F_WindowGetHeight, Window_GetClientHeight())
NUMBER_GETTER(F_WindowMouseGetX, Window_GetMouseX())
NUMBER_GETTER(F_WindowMouseGetY, Window_GetMouseY())
NUMBER_GETTER(F_WindowMouseGetDeltaX, Window_GetMouseDeltaX())
NUMBER_GETTER(F_WindowMouseGetDeltaY, Window_GetMouseDeltaY())
NUMBER_GETTER(F_WindowViewsMouseGetX, Window_DeviceMouseRoomX(0))
NUMBER_GETTER(F_WindowViewsMouseGetY, Window_DeviceMouseRoomY(0))

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Registered for one argument but reading two: a call with one keeps the vsync setting rather
// than reading past the arguments it was given.
void F_DisplayReset(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc < 1) return;
    Display_Reset(QJGI32(a, 0), argc > 1 ? QJGB(a, 1) : gfx::Graphics_Pacing().vsync);
}
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue* a) { Display_SetMousePosition(QJGI32(a, 0), QJGI32(a, 1)); }
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* a) { Display_SetSleepMargin(QJGI32(a, 0)); }
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* a) { Display_SetTimingMethod(QJGI32(a, 0)); }
void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetFullscreen(QJGB(a, 0)); }
void F_WindowEnableBorderless(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_EnableBorderlessFullscreen(QJGB(a, 0)); }
void F_WindowSetShowBorder(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetShowBorder(QJGB(a, 0)); }
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetCaption(QJGS(a, 0)); }
void F_WindowSetColour(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetColour(uint32_t(QJGI32(a, 0))); }
void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetCursor(QJGI32(a, 0)); }
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMinWidth(QJGI32(a, 0)); }
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMaxWidth(QJGI32(a, 0)); }
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMinHeight(QJGI32(a, 0)); }
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMaxHeight(QJGI32(a, 0)); }
void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetPosition(QJGI32(a, 0), QJGI32(a, 1)); }
void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetSize(QJGI32(a, 0), QJGI32(a, 1)); }
void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*) { Window_Center(); }
void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMousePos(QJGI32(a, 0), QJGI32(a, 1)); }
void F_WindowMouseSetLocked(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMouseLocked(QJGB(a, 0)); }

void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetRectangle(QJGI32(a, 0), QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3));
}

void F_DisplaySetUiVisibility(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, 0); }

void F_WindowGetCaption(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_AssignString(&r, Window_GetCaption().c_str());
}

void F_WindowMouseGetLocked(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_bool(&r, Window_GetMouseLocked() ? 1 : 0);
}

void F_WindowViewMouseGetX(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Window_ViewMouseX(QJGI32(a, 0))); }
void F_WindowViewMouseGetY(RValue& r, CInstance*, CInstance*, int, RValue* a) { value_from_real(&r, Window_ViewMouseY(QJGI32(a, 0))); }

void F_WindowGetVisibleRects(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    std::vector<MonitorRecord> monitors;
    Display_EnumMonitors(QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), QJGR(a, 3), &monitors);
    RefArray* array = RefArray_Create();
    const int32_t n = int32_t(monitors.size()) * 8;
    if (n > 0) RefArray_EnsureLength(array, n);
    for (size_t i = 0; i < monitors.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            value_from_real(&array->m_items[i * 8 + size_t(k)], monitors[i].visible[k]);
            value_from_real(&array->m_items[i * 8 + 4 + size_t(k)], monitors[i].monitor[k]);
        }
    }
    free_value(&r);
    r.arr = array;
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
}

const BuiltinSupply k_supplies[] = {
    {"display_get_width", F_DisplayGetWidth},
    {"display_get_height", F_DisplayGetHeight},
    {"display_get_frequency", F_DisplayGetFrequency},
    {"display_get_orientation", F_Zero},
    {"display_reset", F_DisplayReset},
    {"display_mouse_get_x", F_DisplayMouseGetX},
    {"display_mouse_get_y", F_DisplayMouseGetY},
    {"display_mouse_set", F_DisplayMouseSet},
    {"display_set_ui_visibility", F_DisplaySetUiVisibility},
    {"display_set_timing_method", F_DisplaySetTimingMethod},
    {"display_get_timing_method", F_DisplayGetTimingMethod},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin},
    {"window_set_visible", F_Nothing},
    {"window_get_visible", F_One},
    {"window_set_fullscreen", F_WindowSetFullscreen},
    {"window_get_fullscreen", F_WindowGetFullscreen},
    {"window_set_showicons", F_Nothing},
    {"window_get_showicons", F_Zero},
    {"window_set_stayontop", F_Nothing},
    {"window_get_stayontop", F_Zero},
    {"window_set_sizeable", F_Nothing},
    {"window_get_sizeable", F_Zero},
    {"window_set_showborder", F_WindowSetShowBorder},
    {"window_get_showborder", F_WindowGetShowBorder},
    {"window_set_caption", F_WindowSetCaption},
    {"window_get_caption", F_WindowGetCaption},
    {"window_set_cursor", F_WindowSetCursor},
    {"window_get_cursor", F_WindowGetCursor},
    {"window_set_color", F_WindowSetColour},
    {"window_set_colour", F_WindowSetColour},
    {"window_get_color", F_WindowGetColour},
    {"window_get_colour", F_WindowGetColour},
    {"window_enable_borderless_fullscreen", F_WindowEnableBorderless},
    {"window_get_borderless_fullscreen", F_WindowGetBorderless},
    {"window_set_min_width", F_WindowSetMinWidth},
    {"window_set_max_width", F_WindowSetMaxWidth},
    {"window_set_min_height", F_WindowSetMinHeight},
    {"window_set_max_height", F_WindowSetMaxHeight},
    {"window_set_position", F_WindowSetPosition},
    {"window_set_size", F_WindowSetSize},
    {"window_set_rectangle", F_WindowSetRectangle},
    {"window_center", F_WindowCenter},
    {"window_default", F_Nothing},
    {"window_get_x", F_WindowGetX},
    {"window_get_y", F_WindowGetY},
    {"window_get_width", F_WindowGetWidth},
    {"window_get_height", F_WindowGetHeight},
    {"window_get_visible_rects", F_WindowGetVisibleRects},
    {"window_mouse_get_x", F_WindowMouseGetX},
    {"window_mouse_get_y", F_WindowMouseGetY},
    {"window_mouse_set", F_WindowMouseSet},
    {"window_mouse_set_locked", F_WindowMouseSetLocked},
    {"window_mouse_get_locked", F_WindowMouseGetLocked},
    {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX},
    {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY},
    {"window_view_mouse_set", F_Nothing},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY},
    {"window_views_mouse_set", F_Nothing},
};

}  // namespace

void Display_ProvideBuiltins()
{
    Builtin_SupplyAll(k_supplies);
}
