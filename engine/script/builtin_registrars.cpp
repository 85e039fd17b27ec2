// The registration order of every built-in group. Built-in indices follow this order, so
// a registrar is added here, in its place, and nowhere else.
#include "engine/script/builtin_registrars.h"

#include <array>

#include "engine/core/common.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/intrinsics.h"
#include "engine/script/maths_group.h"

namespace {

constexpr int32_t k_count = int32_t(BuiltinRegistrar::Count);

struct RegistrarRow {
    BuiltinRegistrar which;
    const char* group_text;  // null: the same group as the row before
};

// The order itself. Script-runtime registrars are installed by default below.
constexpr RegistrarRow k_order[k_count] = {
    {BuiltinRegistrar::Game, "Game.."},
    {BuiltinRegistrar::Math, "Math.."},
    {BuiltinRegistrar::Graphics, "Graphic.."},
    {BuiltinRegistrar::Camera, nullptr},
    {BuiltinRegistrar::File, "File.."},
    {BuiltinRegistrar::Resource, "Resource.."},
    {BuiltinRegistrar::Interaction, "Interaction.."},
    {BuiltinRegistrar::Graphics3D, "3D.."},
    {BuiltinRegistrar::Particle, "Particle.."},
    {BuiltinRegistrar::Misc, "Misc.."},
    {BuiltinRegistrar::TimeSource, "Time.."},
    {BuiltinRegistrar::Ds, "DS.."},
    {BuiltinRegistrar::Sound, "Sound.."},
    {BuiltinRegistrar::Physics, "Physics.."},
    {BuiltinRegistrar::Gamepad, "Gamepad.."},
    {BuiltinRegistrar::Buffer, "Buffers.."},
    {BuiltinRegistrar::VertexBuffer, nullptr},
    {BuiltinRegistrar::Network, "Networking.."},
    {BuiltinRegistrar::Shader, "Shaders.."},
    {BuiltinRegistrar::VertexFormat, nullptr},
    {BuiltinRegistrar::Platform, "Vexo.."},
    {BuiltinRegistrar::PlatformStubs, nullptr},
    {BuiltinRegistrar::Layer, nullptr},
    {BuiltinRegistrar::Rollback, "Multiplayer.."},
    {BuiltinRegistrar::Wallpaper, nullptr},
};

constexpr bool order_matches_enum()
{
    for (int32_t i = 0; i < k_count; ++i) {
        if (int32_t(k_order[i].which) != i) return false;
    }
    return true;
}
static_assert(order_matches_enum(), "the order table follows the enum, row by row");

// The language's intrinsic built-ins have no group of their own: they follow the maths group,
// whose type-test and method built-ins they stand beside.
void Math_And_Intrinsics_RegisterBuiltins() {
    Math_RegisterBuiltins();
    Intrinsics_Register();
}

// The script runtime's own registrars are installed from the start; the resource group needs
// none, because its row list registers by itself with whatever the areas above supplied.
constexpr std::array<BuiltinRegistrarFn, k_count> installed_from_start()
{
    std::array<BuiltinRegistrarFn, k_count> installed{};
    installed[size_t(BuiltinRegistrar::Math)] = Math_And_Intrinsics_RegisterBuiltins;
    return installed;
}
constinit std::array<BuiltinRegistrarFn, k_count> g_installed = installed_from_start();

} // namespace

void BuiltinRegistrars_Install(BuiltinRegistrar which, BuiltinRegistrarFn fn)
{
    int32_t i = int32_t(which);
    if (i >= 0 && i < k_count) g_installed[i] = fn;
}

BuiltinRegistrarFn BuiltinRegistrars_Installed(BuiltinRegistrar which)
{
    int32_t i = int32_t(which);
    return i >= 0 && i < k_count ? g_installed[i] : nullptr;
}

const char* BuiltinRegistrars_GroupText(BuiltinRegistrar which)
{
    int32_t i = int32_t(which);
    return i >= 0 && i < k_count ? k_order[i].group_text : nullptr;
}

void InitKNLFunctions(DummyConsole* trace)
{
    for (const RegistrarRow& row : k_order) {
        if (row.group_text && trace) trace->Print(row.group_text);
        if (BuiltinRegistrarFn fn = g_installed[int32_t(row.which)]) fn();
        BuiltinRows_Register(row.which);
    }
    if (trace) trace->Print("Fini\n");
}
