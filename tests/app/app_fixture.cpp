// A datapack-built fixture game for the whole-app tests, the probe and the by-name helpers.
#include "tests/app/app_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/draw/surface.h"
#include "engine/script/calls.h"
#include "engine/runner/entry.h"
#include "engine/runner/launch.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/sond_writer.h"
#include "tools/datapack/lib/tgin_writer.h"

namespace app_test {

namespace {

int g_next_file = 0;

// Every game this program runs saves under a data home of its own, made when the program starts
// and removed when it ends: the games must not write into the user's ~/.local/share, nor find
// what an earlier run, or a test running beside this one, left in a save area there. Tests that
// need another data home (or none) set and restore XDG_DATA_HOME themselves.
struct PrivateDataHome {
    std::string path;
    PrivateDataHome()
    {
        std::error_code ec;
        path = (std::filesystem::temp_directory_path(ec) / ("kilnary_app_data_" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(path, ec);
        std::filesystem::create_directories(path, ec);
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~PrivateDataHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
PrivateDataHome g_private_data_home;

}  // namespace

void InstallHeadless()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Audio is on, over the library's null device: SDL is asked for a driver it does not have.
    // Runners started from the tests inherit the choice.
    setenv("SDL_AUDIODRIVER", k_no_audio_driver, 1);
    App_Install();
}

builtintest::Val CallBuiltin(CInstance* self, const char* name, std::vector<builtintest::Val> args)
{
    builtintest::Val result;
    const int32_t index = Builtin_IndexOf(name);
    EXPECT_GE(index, 0) << name << " is not registered";
    if (index < 0) return result;
    std::vector<RValue*> pointers;
    for (builtintest::Val& a : args) pointers.push_back(&a.v);
    Builtin_Call(self, self, result.v, int(pointers.size()), index, pointers.data());
    return result;
}

KnlFunction Event(void (*body)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(body); }
KnlFunction Script(RValue& (*body)(CInstance*, CInstance*, RValue&, int, RValue**))
{
    return reinterpret_cast<KnlFunction>(body);
}

FixtureGame::~FixtureGame()
{
    if (m_owns_path && !m_path.empty()) std::filesystem::remove(m_path);
    for (const std::string& f : m_scratch) std::filesystem::remove(f);
    std::error_code ec;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
}

bool FixtureGame::Build(const char* manifest, const std::string& path,
                        const std::map<std::string, KnlFunction>& functions, std::string* error)
{
    datapack::Manifest parsed;
    std::vector<uint8_t> bytes;
    if (!datapack::parse_manifest(manifest, parsed, error) || !datapack::build_data_file(parsed, &bytes, error))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        if (f != nullptr) std::fclose(f);
        *error = "cannot write " + path;
        return false;
    }
    std::fclose(f);
    if (!datapack::write_audio_group_files(parsed, path, error)) return false;
    if (!datapack::write_texture_group_files(parsed, path, error)) return false;
    return Adopt(manifest, path, functions, error);
}

bool FixtureGame::Adopt(const char* manifest, const std::string& path,
                        const std::map<std::string, KnlFunction>& functions, std::string* error)
{
    datapack::Manifest parsed;
    if (!datapack::parse_manifest(manifest, parsed, error)) return false;
    m_path = path;
    m_names.clear();
    m_rows.clear();
    for (const datapack::ManifestFunction& fn : parsed.functions) m_names.push_back(fn.name);
    for (const std::string& name : m_names) {
        auto it = functions.find(name);
        m_rows.push_back({name.c_str(), it != functions.end() ? it->second : nullptr});
    }
    return true;
}

bool FixtureGame::Build(const char* manifest, const std::map<std::string, KnlFunction>& functions, std::string* error)
{
    // Each game gets a folder of its own: what datapack writes beside the data file (audio
    // group files, texture page folders) must not meet another test's, nor another user's.
    const std::string stem = "kilnary_fixture_" + std::to_string(::getpid()) + "_" + std::to_string(g_next_file++);
    std::error_code ec;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    m_folder = (std::filesystem::temp_directory_path() / stem).string();
    std::filesystem::remove_all(m_folder, ec);
    if (!std::filesystem::create_directories(m_folder, ec)) {
        *error = "cannot make the folder " + m_folder;
        return false;
    }
    const std::string path = m_folder + "/" + stem + ".win";
    if (!Build(manifest, path, functions, error)) return false;
    m_owns_path = true;
    for (const auto& [name, function] : functions) {
        bool listed = false;
        for (const std::string& n : m_names) listed = listed || n == name;
        if (!listed) {
            *error = "the manifest names no function " + name;
            return false;
        }
    }
    return true;
}

void FixtureGame::Install() { CompiledGameInfo_Init(m_rows.data(), int(m_rows.size()), nullptr, 0, nullptr); }

int FixtureGame::Run(const std::vector<std::string>& options)
{
    Install();
    return RunPasses(options);
}

int FixtureGame::RunPasses(const std::vector<std::string>& options)
{
    // Each run is a player starting kilnary afresh: options an earlier game of this program was
    // started with ("-profiledump", "-debug", ...) must not reach this one.
    Launch_ResetProcessState();
    std::vector<std::string> args = {"kilnary"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-game");
    args.push_back(m_path);
    return Runner_RunPasses(args);
}

std::string FixtureGame::Scratch(const std::string& name)
{
    std::string path = m_path + "." + name;
    std::filesystem::remove(path);
    m_scratch.push_back(path);
    return path;
}

Probe& TheProbe()
{
    static Probe probe;
    return probe;
}

void ProbeStep(CInstance* self, CInstance*)
{
    Probe& p = TheProbe();
    ++p.frame;
    if (p.step) p.step(self, p.frame);
}

void ProbeCreate(CInstance* self, CInstance*)
{
    if (TheProbe().create) TheProbe().create(self);
}

void ProbeOther(CInstance* self, CInstance*)
{
    if (TheProbe().other) TheProbe().other(self);
}

RValue Var(CInstance* self, const char* name, int32_t index)
{
    RValue out{};
    const int32_t id = BuiltinVar_Find(name);
    EXPECT_GE(id, 0) << "no built-in variable " << name;
    if (id >= 0) {
        EXPECT_TRUE(BuiltinVar_Get(self, id, index, &out)) << name;
    }
    return out;
}

double VarReal(CInstance* self, const char* name, int32_t index)
{
    RValue v = Var(self, name, index);
    double d = RValue_ToReal(&v);
    free_value(&v);
    return d;
}

void SetVar(CInstance* self, const char* name, double value)
{
    const int32_t id = BuiltinVar_Find(name);
    ASSERT_GE(id, 0) << "no built-in variable " << name;
    RValue v = Real(value);
    EXPECT_TRUE(BuiltinVar_Set(self, id, k_NoArrayIndex, &v)) << name;
}

RValue Call(const char* name, CInstance* self, std::vector<RValue> args)
{
    RValue result{};
    value_from_undefined(&result);
    const BuiltinFunction* entry = Builtin_Entry(Builtin_IndexOf(name));
    EXPECT_NE(entry, nullptr) << "no built-in " << name;
    if (entry != nullptr) entry->function(result, self, self, int(args.size()), args.data());
    for (RValue& a : args) free_value(&a);
    return result;
}

double CallReal(const char* name, CInstance* self, std::vector<RValue> args)
{
    RValue v = Call(name, self, std::move(args));
    double d = RValue_ToReal(&v);
    free_value(&v);
    return d;
}

RValue Real(double d)
{
    RValue v{};
    value_from_real(&v, d);
    return v;
}

RValue Text(const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

std::string TextOf(const RValue& v) { return RValue_GetTextOrEmpty(&v); }

std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const QJKNLException& e) {
        return e.Message();
    }
    return "";
}

uint32_t AppSurfacePixel(int32_t x, int32_t y)
{
    const std::vector<uint8_t> p = Surface_ReadPixels(Surface_GetApplicationSurface(), x, y, 1, 1);
    if (p.size() < 4) return 0;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char k_BoxSprite[] =
    R"({"index": 0, "name": "sprBox", "frames": [0, 1, 2], "origin": [16, 8], "speed": 1, "speed_type": 1})";

std::string FixtureManifest(int speed, const std::string& sprites, const std::string& objects,
                            const std::string& instances, const std::string& scripts)
{
    const std::string rate = std::to_string(speed);
    return R"({"game": {"name": "wiring", "display_name": "Wiring Fixture", "game_id": 4321,
                        "window_width": 64, "window_height": 48, "speed": )" + rate + R"(},
  "textures": {
    "pages": [{"width": 96, "height": 32, "encoding": "png", "colour": [0, 255, 0, 255]},
              {"width": 8, "height": 8, "encoding": "png", "colour": [255, 0, 0, 255]},
              {"width": 8, "height": 8, "encoding": "png", "colour": [0, 0, 255, 255]}],
    "entries": [[0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0], [32, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0],
                [64, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1],
                [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 2]]
  },
  "sprites": [)" + sprites + R"(], "objects": [)" + objects + R"(], "scripts": [)" + scripts + R"(],
  "rooms": [{"index": 0, "name": "rmWiring", "width": 64, "height": 48, "speed": )" + rate + R"(, "colour": 0,
             "instances": [)" + instances + R"(],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]})";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace app_test
