// The pre-graphics options of the engine's own options.ini.
#include "engine/io/pre_graphics.h"

#include <cstdint>
#include <cstdlib>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/io/ini_file.h"
#include "engine/io/path_routines.h"

namespace {

PreGraphicsSettings g_settings;
PreGraphicsHooks g_hooks;

// A library the file may name: one plain file name, no directory, no way up.
bool plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void start_first_library(const std::string& list, const std::string& argument, const std::string& program_directory)
{
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find('|', start);
        const std::string piece = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() + 1 : end + 1;
        if (!plain_name(piece) || program_directory.empty()) continue;
        const std::string path = program_directory + (program_directory.back() == '/' ? "" : "/") + piece;
        if (!File_IsPlainFile(path)) continue;
        if (g_hooks.start_library != nullptr && g_hooks.start_library(path, "PreGraphicsInitialisation", argument))
            return;
        break;
    }
    DebugConsole().Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
}

// The key's number by the C library's decimal text-to-integer rules; false when absent.
bool read_int(const IniFile& ini, const char* key, long* out)
{
    const IniKey* k = ini.GetValue("Windows", key);
    if (k == nullptr) return false;
    *out = std::strtol(k->value.c_str(), nullptr, 10);
    return true;
}

}  // namespace

PreGraphicsSettings& PreGraphics_Settings() { return g_settings; }
PreGraphicsHooks& PreGraphics_Hooks() { return g_hooks; }

void PreGraphics_Reset(const PreGraphicsCommandLine& command_line)
{
    g_settings = PreGraphicsSettings{};
    if (command_line.multi_vb) g_settings.single_vertex_buffer = false;
    if (command_line.no_vb) g_settings.no_vertex_buffer = true;
    if (command_line.manual_vsync) g_settings.manual_vsync = true;
}

void PreGraphicsInit(const IniFile* ini, const PreGraphicsCommandLine& command_line, const std::string& program_directory)
{
    if (ini == nullptr) return;
    for (const auto& [name, section] : ini->Sections()) {
        auto file = section.keys.find("PreGraphicsInitFile");
        if (file == section.keys.end()) continue;
        auto argument = section.keys.find("PreGraphicsInitArg");
        start_first_library(file->second.value, argument != section.keys.end() ? argument->second.value : std::string(),
                            program_directory);
    }
    long n = 0;
    if (!command_line.multi_vb && !command_line.no_vb && read_int(*ini, "VertexBufferMethod", &n)) {
        if (n == 0) {
            g_settings.single_vertex_buffer = true;
            g_settings.no_vertex_buffer = false;
        } else if (n == 1) {
            g_settings.single_vertex_buffer = false;
            g_settings.no_vertex_buffer = false;
        } else if (n == 2) {
            g_settings.single_vertex_buffer = false;
            g_settings.no_vertex_buffer = true;
        }
    }
    if (!g_settings.manual_vsync && read_int(*ini, "AlternateSyncMethod", &n)) g_settings.manual_vsync = n != 0;
    if (!command_line.sleep_margin_given && read_int(*ini, "SleepMargin", &n))
        Timing_SetSleepMargin(int32_t(n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : n));
}
