// Shared fixture of the miscellaneous-group tests: the group and the built-in variables
// registered on top of the maths group, variable reads and writes on an instance, and a small
// stand-in for the instance behaviour and room that the variables reach through their hooks.
#pragma once

#include <cmath>
#include <map>
#include <string>

#include "engine/core/errors_display.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_date.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/dispatch.h"
#include "engine/script/dispatch_objects.h"
#include "tests/script/builtins_fixture.h"

namespace misctest {

using builtintest::Val;

// The motion couplings as instance behaviour carries them out: speed and direction follow
// hspeed and vspeed and the other way round, snapped to whole numbers within 0.0001.
namespace motion {
constexpr float k_pi = 3.1415927f;
inline float snap(float v)
{
    float r = std::round(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}
inline void update_speed_direction(CInstance* i)
{
    if (i->m_hspeed != 0) {
        float d = std::atan2(i->m_vspeed, i->m_hspeed) * 180.0f / k_pi;
        i->m_direction = d <= 0 ? -d : 360.0f - d;
    } else {
        i->m_direction = i->m_vspeed > 0 ? 270.0f : (i->m_vspeed < 0 ? 90.0f : 0.0f);
    }
    i->m_direction = std::fmod(snap(i->m_direction), 360.0f);
    i->m_speed = snap(std::sqrt(i->m_hspeed * i->m_hspeed + i->m_vspeed * i->m_vspeed));
}
inline void update_hv_speed(CInstance* i)
{
    float r = i->m_direction * k_pi / 180.0f;
    i->m_hspeed = snap(i->m_speed * std::cos(r));
    i->m_vspeed = snap(-i->m_speed * std::sin(r));
}
inline void set_hspeed(CInstance* i, float v)
{
    if (v == i->m_hspeed) return;
    i->m_hspeed = v;
    update_speed_direction(i);
}
inline void set_vspeed(CInstance* i, float v)
{
    if (v == i->m_vspeed) return;
    i->m_vspeed = v;
    update_speed_direction(i);
}
inline void set_speed(CInstance* i, float v)
{
    if (v == i->m_speed) return;
    i->m_speed = v;
    update_hv_speed(i);
}
inline void set_direction(CInstance* i, float d)
{
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    i->m_direction = d;
    update_hv_speed(i);
}
} // namespace motion

// A room with views and a path record per instance, as the room and object areas keep them.
struct StandInRoom {
    bool exists = true;
    double fields[5] = {640, 480, 0, 0, -1};  // width, height, persistent, views enabled, view current
    double views[8][17] = {};
    std::map<CInstance*, std::map<int, double>> paths;
    double game_speed = 60;
};
inline StandInRoom*& CurrentStandIn()
{
    static StandInRoom* room = nullptr;
    return room;
}

class MiscTest : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Builtin_ClearSupplied();
        Misc_SetSteamMode(false);
        Misc_SetQuietMode(false);
        Misc_RegisterBuiltins();
        BuiltinVars_Init();
        BuiltinVars_ResetGameState();
        Date_SetUtc(false);
        CurrentStandIn() = &room;
        install_hooks();
        self_->m_image_xscale = self_->m_image_yscale = 1;
    }
    void TearDown() override
    {
        Misc_Hooks() = MiscBuiltinHooks{};
        GlobalVar_Hooks() = GlobalVarHooks{};
        InstanceVar_Hooks() = InstanceVarHooks{};
        CurrentStandIn() = nullptr;
        Object_ClearTable();
        EventDispatch_Reset();
        Error_ResetState();
        BuiltinsTest::TearDown();
    }

    static void install_hooks()
    {
        MiscBuiltinHooks& m = Misc_Hooks();
        m.game_speed_get = [] { return CurrentStandIn()->game_speed; };
        m.game_speed_set = [](double fps) { CurrentStandIn()->game_speed = fps; };
        GlobalVarHooks& g = GlobalVar_Hooks();
        g.room_get = [](RoomVar f, double* out) {
            if (!CurrentStandIn()->exists) return false;
            *out = CurrentStandIn()->fields[int(f)];
            return true;
        };
        g.room_set = [](RoomVar f, double v) { CurrentStandIn()->fields[int(f)] = v; };
        g.view_get = [](int32_t view, ViewVar f, double* out) {
            *out = CurrentStandIn()->views[view][int(f)];
            return CurrentStandIn()->exists;
        };
        g.view_set = [](int32_t view, ViewVar f, double v) { CurrentStandIn()->views[view][int(f)] = v; };
        InstanceVarHooks& h = InstanceVar_Hooks();
        h.set_hspeed = motion::set_hspeed;
        h.set_vspeed = motion::set_vspeed;
        h.set_speed = motion::set_speed;
        h.set_direction = motion::set_direction;
        h.path_get = [](CInstance* inst, PathVar f, double* out) {
            auto it = CurrentStandIn()->paths.find(inst);
            if (it == CurrentStandIn()->paths.end()) return false;
            *out = it->second[int(f)];
            return true;
        };
        h.path_set = [](CInstance* inst, PathVar f, double v) {
            auto& record = CurrentStandIn()->paths[inst];  // made on first write, fields 0
            record[int(f)] = v;
        };
    }

public:
    int32_t VarId(const char* name)
    {
        int32_t id = BuiltinVar_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    Val Get(const char* name, int32_t index = k_NoArrayIndex, CInstance* on = nullptr)
    {
        Val out;
        BuiltinVar_Get(on ? on : self_, VarId(name), index, &out.v);
        return out;
    }
    bool Set(const char* name, Val value, int32_t index = k_NoArrayIndex, CInstance* on = nullptr)
    {
        return BuiltinVar_Set(on ? on : self_, VarId(name), index, &value.v);
    }
    double Num(const char* name, int32_t index = k_NoArrayIndex) { return Get(name, index).Num(); }

    StandInRoom room;
};

} // namespace misctest
