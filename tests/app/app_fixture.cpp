// A datapack-built fixture game for the whole-app tests.
#include "tests/app/app_fixture.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"

#include "engine/runner/entry.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/sond_writer.h"

namespace app_test {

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

void FixtureGame::Install() { CompiledGameInfo_Init(m_rows.data(), int(m_rows.size()), nullptr, 0, nullptr); }

int FixtureGame::Run()
{
    Install();
    return RunPasses();
}

int FixtureGame::RunPasses() { return Runner_RunPasses({"kilnary", "-noerrors", "-game", m_path}); }

}  // namespace app_test
