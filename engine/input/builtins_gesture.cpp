// The gesture settings' built-ins: eleven setters, then their eleven getters, the last rows of
// the interaction group.
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/input/gestures.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

// Times are set in seconds and kept in whole microseconds.
template <int64_t GestureSettings::*Field>
void F_SetTime(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gesture_Settings().*Field = TruncToInt64(QJGR(a.get(), 0) * 1000000.0);
}

template <int64_t GestureSettings::*Field>
void F_GetTime(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&r, double(Gesture_Settings().*Field) / 1000000.0);
}

template <float GestureSettings::*Field>
void F_SetFloat(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gesture_Settings().*Field = a.f(0);
}

template <float GestureSettings::*Field>
void F_GetFloat(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&r, double(Gesture_Settings().*Field));
}

void F_SetTapCount(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gesture_Settings().tap_count = a.b(0);
}

void F_GetTapCount(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&r, Gesture_Settings().tap_count ? 1 : 0);
}

using S = GestureSettings;
constexpr BuiltinSupply k_supplies[] = {
    {"gesture_drag_time", F_SetTime<&S::drag_time>},
    {"gesture_drag_distance", F_SetFloat<&S::drag_distance>},
    {"gesture_flick_speed", F_SetFloat<&S::flick_speed>},
    {"gesture_double_tap_time", F_SetTime<&S::double_tap_time>},
    {"gesture_double_tap_distance", F_SetFloat<&S::double_tap_distance>},
    {"gesture_pinch_distance", F_SetFloat<&S::pinch_distance>},
    {"gesture_pinch_angle_towards", F_SetFloat<&S::pinch_angle_towards>},
    {"gesture_pinch_angle_away", F_SetFloat<&S::pinch_angle_away>},
    {"gesture_rotate_angle", F_SetFloat<&S::rotate_angle>},
    {"gesture_rotate_time", F_SetTime<&S::rotate_time>},
    {"gesture_tap_count", F_SetTapCount},
    {"gesture_get_drag_time", F_GetTime<&S::drag_time>},
    {"gesture_get_drag_distance", F_GetFloat<&S::drag_distance>},
    {"gesture_get_flick_speed", F_GetFloat<&S::flick_speed>},
    {"gesture_get_double_tap_time", F_GetTime<&S::double_tap_time>},
    {"gesture_get_double_tap_distance", F_GetFloat<&S::double_tap_distance>},
    {"gesture_get_pinch_distance", F_GetFloat<&S::pinch_distance>},
    {"gesture_get_pinch_angle_towards", F_GetFloat<&S::pinch_angle_towards>},
    {"gesture_get_pinch_angle_away", F_GetFloat<&S::pinch_angle_away>},
    {"gesture_get_rotate_angle", F_GetFloat<&S::rotate_angle>},
    {"gesture_get_rotate_time", F_GetTime<&S::rotate_time>},
    {"gesture_get_tap_count", F_GetTapCount},
};

} // namespace

void Gesture_RegisterBuiltins() { Builtin_SupplyAll(k_supplies); }
