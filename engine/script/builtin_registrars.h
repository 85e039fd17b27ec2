// The one fixed order in which the built-in groups register: it decides every built-in's
// index, so it lives in one place (builtin_registrars.cpp) and a test pins it.
#pragma once

#include <cstdint>

// Every registrar, in registration order. Groups print their trace text before their first
// registrar. Most registrars have a row list (builtin_rows.h) that registers in full, in order,
// whatever areas have supplied; an area may install a function with BuiltinRegistrars_Install
// that runs just before its registrar's rows register (to supply functions or prepare state).
// The maths, misc, shader and vertex-buffer registrars have no list: their installed function
// registers their complete table itself. (The high-score step that comes first is the runner's.)
enum class BuiltinRegistrar : int32_t {
    Game,           // "Game.."        game, instance, collision and motion built-ins
    Math,           // "Math.."        arrays, strings, maths, random, type tests, methods
    Graphics,       // "Graphic.."     colour, display, drawing and text
    Camera,         //                 (same group) cameras and views
    File,           // "File.."
    Resource,       // "Resource.."    asset and resource built-ins (sprites, fonts, paths...)
    Interaction,    // "Interaction.."
    Graphics3D,     // "3D.."          matrices, lights, graphics state
    Particle,       // "Particle.."
    Misc,           // "Misc.."        variables, structs, events, dates, collector, debug, GIF
    TimeSource,     // "Time.."
    Ds,             // "DS.."
    Sound,          // "Sound.."
    Physics,        // "Physics.."
    Gamepad,        // "Gamepad.."
    Buffer,         // "Buffers.."
    VertexBuffer,   //                 (same group, after the buffers)
    Network,        // "Networking.."
    Shader,         // "Shaders.."
    VertexFormat,   //                 (same group, after the shaders)
    Platform,       // "Vexo.."        operating system, encoding, web
    PlatformStubs,  //                 (same group)
    Layer,          //                 (same group)
    Rollback,       // "Multiplayer.."
    Wallpaper,      //                 (same group)
    Count
};

using BuiltinRegistrarFn = void (*)();

// Sets the function behind one registrar (null removes it).
void BuiltinRegistrars_Install(BuiltinRegistrar which, BuiltinRegistrarFn fn);
// The function behind one registrar (null when none), so that a host can run its own after it.
BuiltinRegistrarFn BuiltinRegistrars_Installed(BuiltinRegistrar which);
// The trace text printed before which runs, or null when it continues the previous group.
const char* BuiltinRegistrars_GroupText(BuiltinRegistrar which);

// Runs every registrar in order, printing each group's text and "Fini\n" last on trace: the
// installed function (if any), then the registrar's row list (if any).
class DummyConsole;
void InitKNLFunctions(DummyConsole* trace);
