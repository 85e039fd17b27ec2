// A datapack-built fixture game run through the whole app in this process: the manifest is
// written into a data file, the game's compiled functions are bound by name, and the restart
// loop runs it as kilnary would (headless unless a display is wanted). Also small helpers to
// read built-in variables and call built-ins by name, as game code does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/rvalue.h"
#include <gtest/gtest.h>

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

// The events of a fixture's probe objects call what the running test set: step(self, n) with
// the probe's step count from 1, create(self), other(self) (any further event).
struct Probe {
    std::function<void(CInstance*, int)> step;
    std::function<void(CInstance*)> create;
    std::function<void(CInstance*)> other;
    int frame = 0;
};
Probe& TheProbe();
void ProbeStep(CInstance* self, CInstance* other);
void ProbeCreate(CInstance* self, CInstance* other);
void ProbeOther(CInstance* self, CInstance* other);

// A fixture room of 64 x 48 at the given speed: an instances layer (id 7, depth 100) over an
// opaque black background (depth -1000, drawn first); texture entries 0-2 are 32 x 32 green
// frames, 3 an 8 x 8 red one, 4 an 8 x 8 blue one. sprites, objects and instances are the
// JSON lists' contents; scripts, when given, the "scripts" list's.
std::string FixtureManifest(int speed, const std::string& sprites, const std::string& objects,
                            const std::string& instances, const std::string& scripts = "");
// A 3-frame 32 x 32 sprite, origin (16, 8), one frame per game frame.
extern const char k_BoxSprite[];

// A headless app with a fresh probe for every test.
class ProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallHeadless(); }
    void SetUp() override { TheProbe() = Probe{}; }
    void TearDown() override { TheProbe() = Probe{}; }
    void Build(FixtureGame& game, const std::string& manifest, const std::map<std::string, KnlFunction>& functions)
    {
        std::string error;
        ASSERT_TRUE(game.Build(manifest.c_str(), functions, &error)) << error;
    }
};

std::string ReadFile(const std::string& path);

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
