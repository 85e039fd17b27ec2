// The pre-graphics options: what the engine's own options.ini beside the game data file sets
// before the graphics device exists. Libraries that must run before graphics start, and in
// section "Windows" the vertex-buffer method, the alternate sync method and the frame loop's
// sleep margin. Settings given on the command line win over the file.
//
// Only the program directory is consulted: the file itself is read from there by start-up,
// never from the save area (which scripts can write), and the libraries it names must be plain
// file names found in the program directory.
#pragma once

#include <string>

class IniFile;

// The vertex-buffer and sync flags; the graphics back end reads them.
struct PreGraphicsSettings {
    bool single_vertex_buffer = true;
    bool no_vertex_buffer = false;
    bool manual_vsync = false;
};
PreGraphicsSettings& PreGraphics_Settings();

// What the command line fixed ("-multivb", "-novb", "-manualvsync", "-sleepmargin"): a setting
// given there is set from it and the file's key is not read.
struct PreGraphicsCommandLine {
    bool multi_vb = false;
    bool no_vb = false;
    bool manual_vsync = false;
    bool sleep_margin_given = false;
};

struct PreGraphicsHooks {
    // Loads the library at path and calls its function entry with the argument text; false
    // when it cannot. The extension packages install it.
    bool (*start_library)(const std::string& path, const char* entry, const std::string& argument) = nullptr;
};
PreGraphicsHooks& PreGraphics_Hooks();

// Resets the flags and applies the command line's.
void PreGraphics_Reset(const PreGraphicsCommandLine& command_line);
// Reads the file (null does nothing): for each section with "PreGraphicsInitFile", in section
// name order, the first library of its "|"-separated list found in program_directory is
// started with "PreGraphicsInitialisation" and the section's "PreGraphicsInitArg"; then the
// "Windows" keys that the command line did not fix.
void PreGraphicsInit(const IniFile* ini, const PreGraphicsCommandLine& command_line, const std::string& program_directory);
