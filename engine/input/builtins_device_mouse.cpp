// The platform group's rows of the input layer: on-screen virtual keys and the per-device mouse
// checks and positions.
#include <cmath>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/draw/display.h"
#include "engine/input/builtins_input.h"
#include "engine/input/io_state.h"
#include "engine/input/virtual_keys.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

void F_VirtualKeyAdd(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 5);
    value_from_real(&r, -1);
    VirtualKey* k = VirtualKey_FindFree();
    if (k == nullptr) return;
    k->x = a.i(0);
    k->y = a.i(1);
    k->width = a.i(2);
    k->height = a.i(3);
    k->key = a.i(4);
    k->right = k->x + k->width;
    k->bottom = k->y + k->height;
    k->flags = k_VirtualKeyInUse;
    k->reserved[0] = k->reserved[1] = 0;
    k->mouse_button = 0;
    value_from_real(&r, double(k->slot) + 1);
}

// The slot a handle names; raises the error for one outside the table.
VirtualKey* key_of_handle(int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    VirtualKey* k = VirtualKey_At(a.i(0) - 1);
    if (k == nullptr) RaiseError("Illegal virtual key handle");
    return k;
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (VirtualKey* k = key_of_handle(argc, args)) VirtualKey_Delete(k->slot);
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (VirtualKey* k = key_of_handle(argc, args)) k->flags |= k_VirtualKeyShown;
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (VirtualKey* k = key_of_handle(argc, args)) k->flags &= uint16_t(~k_VirtualKeyShown);
}

template <void (*Worker)(RValue&, CInstance*, CInstance*, int32_t, int32_t)>
void F_DeviceMouseCheck(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    Worker(r, self, other, a.i(1), a.i(0));
}

template <int32_t (*Position)(int32_t)>
void F_DevicePosition(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    value_from_real(&r, Position(a.i(0)));
}

// The raw position through the GUI transform, rounded down; undefined for a device out of range.
template <bool X>
void F_DeviceToGui(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const int32_t device = a.i(0);
    if (device < 0 || device > 9) return;
    float gx = 0, gy = 0;
    GuiTransform_Apply(float(IO_DeviceMouseX(device)), float(IO_DeviceMouseY(device)), &gx, &gy);
    value_from_real(&r, std::floor(X ? gx : gy));
}

const BuiltinSupply k_supplies[] = {
    {"virtual_key_add", F_VirtualKeyAdd},
    {"virtual_key_delete", F_VirtualKeyDelete},
    {"virtual_key_show", F_VirtualKeyShow},
    {"virtual_key_hide", F_VirtualKeyHide},
    {"device_mouse_check_button", F_DeviceMouseCheck<Mouse_CheckButton>},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheck<Mouse_CheckButtonPressed>},
    {"device_mouse_check_button_released", F_DeviceMouseCheck<Mouse_CheckButtonReleased>},
    {"device_mouse_x", F_DevicePosition<Window_DeviceMouseRoomX>},
    {"device_mouse_y", F_DevicePosition<Window_DeviceMouseRoomY>},
    {"device_mouse_raw_x", F_DevicePosition<IO_DeviceMouseX>},
    {"device_mouse_raw_y", F_DevicePosition<IO_DeviceMouseY>},
    {"device_mouse_x_to_gui", F_DeviceToGui<true>},
    {"device_mouse_y_to_gui", F_DeviceToGui<false>},
};

} // namespace

void DeviceMouse_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
