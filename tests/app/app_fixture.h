// A datapack-built fixture game for the whole-app tests: the data file written from a manifest,
// and the table of compiled functions that gives the named events their C++ bodies. Also a
// probe for tests whose events report back, a small fixture room, and helpers that read
// built-in variables and call built-ins by name as game code does.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/rvalue.h"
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
// A script's body as the table holds it.
KnlFunction Script(RValue& (*body)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args));

class FixtureGame {
public:
    FixtureGame() = default;
    ~FixtureGame();
    FixtureGame(const FixtureGame&) = delete;
    FixtureGame& operator=(const FixtureGame&) = delete;

    // Writes the data file of the manifest to path (and its audio-group files beside it) and
    // makes a row for every compiled function it names, with the body given in functions (null
    // for the rest). False with error set.
    bool Build(const char* manifest, const std::string& path, const std::map<std::string, KnlFunction>& functions,
               std::string* error);
    // The same into a temporary folder of its own that goes with the game; a function the
    // manifest does not name is an error too.
    bool Build(const char* manifest, const std::map<std::string, KnlFunction>& functions, std::string* error);
    // Makes the rows for a data file built elsewhere (by the datapack command) from the manifest.
    bool Adopt(const char* manifest, const std::string& path, const std::map<std::string, KnlFunction>& functions,
               std::string* error);
    // Hands the rows to the runner, as the game's code does before each pass.
    void Install();
    // Installs the rows and runs the restart loop on the file with these options before
    // "-game": its exit code.
    int Run(const std::vector<std::string>& options = {"-noerrors"});
    // The restart loop alone, for games that registered their tables. Each run stands for a
    // new process, which starts with exit code 0.
    int RunPasses(const std::vector<std::string>& options = {"-noerrors"});
    // The rows as a game registers them with its name.
    CompiledGameTables Tables(const char* game_name) const
    {
        return {game_name, m_rows.data(), int(m_rows.size()), nullptr, 0};
    }
    const std::string& path() const { return m_path; }
    // A scratch file beside a temporary data file, removed with it.
    std::string Scratch(const std::string& name);

private:
    std::string m_path;
    std::string m_folder;  // the temporary folder the data file was built in, removed with it
    bool m_owns_path = false;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
    std::vector<std::string> m_scratch;
};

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
// opaque black background (depth 1000, drawn first); texture entries 0-2 are 32 x 32 green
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
// The message of the script error that call raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& call);

// RGBA (red in the low byte) of the application surface at a point.
uint32_t AppSurfacePixel(int32_t x, int32_t y);
std::string ReadFile(const std::string& path);

}  // namespace app_test
