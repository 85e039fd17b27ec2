// A datapack-built fixture game run through the whole app in this process: the manifest is
// written into a data file, the game's compiled functions are bound by name, and the restart
// loop runs it as kilnary would (headless unless a display is wanted). Also small helpers to
// read built-in variables and call built-ins by name, as game code does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/rvalue.h"
#include "engine/datafile/compiled_game_info.h"
#include "tools/datapack/lib/manifest.h"

class CInstance;

namespace app_test {

// An object event or script as the table binds it.
template <class F>
KnlFunction fn(F f)
{
    return reinterpret_cast<KnlFunction>(f);
}

class FixtureGame {
public:
    FixtureGame() = default;
    ~FixtureGame();
    FixtureGame(const FixtureGame&) = delete;
    FixtureGame& operator=(const FixtureGame&) = delete;

    // Builds the data file; the manifest's functions are bound to functions by name (the
    // others stay unbound). False with *error on a bad manifest.
    bool Build(const char* manifest, const std::map<std::string, KnlFunction>& functions, std::string* error);
    // Runs the restart loop on the game with these extra options; answers the exit code.
    int32_t Run(const std::string& options = "-noerrors");
    const std::string& Path() const { return m_path; }
    // A scratch file beside the data file, removed with it.
    std::string Scratch(const std::string& name);

private:
    datapack::Manifest m_manifest;
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
    std::vector<std::string> m_scratch;
};

// Installs the app once and keeps the run headless: no display is used.
void InstallHeadless();

// A built-in variable of self by name (array index for name[i]); fails the test when no
// variable has that name.
RValue Var(CInstance* self, const char* name, int32_t index = INT32_MIN);
double VarReal(CInstance* self, const char* name, int32_t index = INT32_MIN);
void SetVar(CInstance* self, const char* name, double value);
// A built-in function by name with self as self and other.
RValue Call(const char* name, CInstance* self, std::vector<RValue> args = {});
double CallReal(const char* name, CInstance* self, std::vector<RValue> args = {});
RValue Real(double d);
RValue Text(const char* text);
std::string TextOf(const RValue& v);

// RGBA (red in the low byte) of the application surface at a point.
uint32_t AppSurfacePixel(int32_t x, int32_t y);

}  // namespace app_test
