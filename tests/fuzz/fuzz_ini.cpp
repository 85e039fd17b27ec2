// libFuzzer target: ini text parsed with the format's quirks, every section and key read back,
// changed and written out, and the written text parsed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/io/ini_file.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_console();
    IniFile ini;
    ini.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    size_t keys = 0;
    for (const auto& [name, section] : ini.Sections()) {
        for (const auto& [key, value] : section.keys) {
            if (ini.GetValue(name, key) == nullptr) std::abort();
            ++keys;
        }
    }
    // A key and a section added and one deleted, then the text written out.
    ini.SetValue("fuzz", "key", "value");
    if (!ini.Sections().empty()) ini.DeleteSection(ini.Sections().begin()->first);
    const std::string written = ini.Serialise();
    // The written text parses again (its own quirks may read it differently: a value holding
    // a quote, a key that looks like a section).
    IniFile again;
    again.LoadFromText(written);
    for (const auto& [name, section] : again.Sections())
        for (const auto& [key, value] : section.keys) keys += value.value.size();
    (void)keys;
    return 0;
}
