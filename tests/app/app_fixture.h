// A datapack-built fixture game for the whole-app tests: the data file written from a manifest,
// and the table of compiled functions that gives the named events their C++ bodies.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/datafile/compiled_game_info.h"
#include "tests/script/builtins_fixture.h"

class CInstance;

namespace app_test {

// No display: the app falls back to the headless window and the offscreen GL device; no SDL
// audio driver: the audio library falls back to its null device. Installs the app as kilnary does.
void InstallHeadless();
// The SDL audio driver name InstallHeadless sets, which SDL does not have.
constexpr const char* k_no_audio_driver = "none";

// Calls a built-in by its name with self as self and other, as compiled code does; a name that
// is not registered fails the test and gives undefined.
builtintest::Val CallBuiltin(CInstance* self, const char* name, std::vector<builtintest::Val> args = {});

// An object event's body as the compiled-function table holds it.
KnlFunction Event(void (*body)(CInstance* self, CInstance* other));

class FixtureGame {
public:
    // Writes the data file of the manifest to path (and its audio-group files beside it) and makes a row for every compiled function
    // it names, with the body given in functions (null for the rest). False with error set.
    bool Build(const char* manifest, const std::string& path, const std::map<std::string, KnlFunction>& functions,
               std::string* error);
    // Makes the rows for a data file built elsewhere (by the datapack command) from the manifest.
    bool Adopt(const char* manifest, const std::string& path, const std::map<std::string, KnlFunction>& functions,
               std::string* error);
    // Hands the rows to the runner, as the game's code does before each pass.
    void Install();
    // Installs the rows and runs the restart loop on the file: its exit code.
    int Run();
    // The restart loop alone, for games that registered their tables.
    int RunPasses();
    // The rows as a game registers them with its name.
    CompiledGameTables Tables(const char* game_name) const
    {
        return {game_name, m_rows.data(), int(m_rows.size()), nullptr, 0};
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
};

}  // namespace app_test
