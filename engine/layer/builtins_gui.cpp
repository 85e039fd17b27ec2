// The GUI size and application surface built-ins of the platform group: thin adapters over the
// GUI settings that the frame's GUI pass and the mouse-to-GUI mapping read, and over the
// application surface's switches.
#include "engine/layer/builtins_gui.h"

#include <algorithm>

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/display.h"
#include "engine/draw/surface.h"
#include "engine/layer/room_draw.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

void F_SetGuiSize(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    Display_SetGuiSize(a.i(0), a.i(1));
    set_real(r, 0);
}

void F_GetGuiWidth(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, Display_GetGuiWidth()); }
void F_GetGuiHeight(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, Display_GetGuiHeight()); }

// Takes up to four numbers (x scale, y scale, x offset, y offset); the result stays undefined.
void F_SetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int n = std::clamp(argc, 0, 4);
    float values[4] = {};
    for (int i = 0; i < n; ++i) values[i] = QJGF(args, i);
    Display_SetGuiMaximise(n, values);
}

void F_AppSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Surface_SetApplicationDrawEnabled(QJGR(a.get(), 0) > 0.5);
}

void F_AppSurfaceEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Display_SetApplicationSurfaceEnabled(QJGR(a.get(), 0) > 0.5);
}

void F_AppSurfaceIsEnabled(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    set_real(r, Surface_ApplicationEnabled() ? 1 : 0);
}

// Left, top, right and bottom of the window rectangle the application surface is drawn in.
void F_AppGetPosition(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const DisplayRect rect = Window_GetAppSurfaceRect();
    const double values[4] = {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    Array_CreateFromReals(&r, 4, values);
}

const BuiltinSupply k_supplies[] = {
    {"display_set_gui_size", F_SetGuiSize},
    {"display_get_gui_width", F_GetGuiWidth},
    {"display_get_gui_height", F_GetGuiHeight},
    {"display_set_gui_maximise", F_SetGuiMaximise},
    {"display_set_gui_maximize", F_SetGuiMaximise},
    {"application_surface_draw_enable", F_AppSurfaceDrawEnable},
    {"application_get_position", F_AppGetPosition},
    {"application_surface_enable", F_AppSurfaceEnable},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled},
};

} // namespace

void Gui_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
