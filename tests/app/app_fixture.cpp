// A datapack-built fixture game for the whole-app tests.
#include "tests/app/app_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "engine/app/app.h"

#include "engine/runner/entry.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace app_test {

void InstallHeadless()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    App_Install();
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

int FixtureGame::RunPasses() { return Runner_RunPasses("kilnary -noerrors -game \"" + m_path + "\""); }

}  // namespace app_test
