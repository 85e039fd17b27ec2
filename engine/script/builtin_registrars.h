// The one fixed order in which the built-in groups register: it decides every built-in's
// index, so it lives in one place (builtin_registrars.cpp) and a test pins it.
#pragma once

#include <cstdint>

// Every registrar, in registration order. Groups print their trace text before their first
// registrar. Areas above the script runtime install their registrar functions with
// BuiltinRegistrars_Install (the app does it before start-up), because the script runtime
// cannot call into them; registrars of the script runtime itself are called directly.
enum class BuiltinRegistrar : int32_t {
    Game,           // "Game.."        game, instance, collision and motion built-ins
    Math,           // "Math.."        arrays, strings, maths, random, type tests, methods
    Graphics,       // "Graphic.."     colour, display, drawing and text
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
// The trace text printed before which runs, or null when it continues the previous group.
const char* BuiltinRegistrars_GroupText(BuiltinRegistrar which);

// Runs every registrar in order, printing each group's text and "Fini\n" last on trace.
// A registrar that nobody installed is skipped (its group text is still printed).
class DummyConsole;
void InitKNLFunctions(DummyConsole* trace);
