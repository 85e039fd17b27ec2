// libFuzzer target: an archive in memory unpacked with the engine's rules (names that would
// leave the folder refused, links and directories skipped, entries read under the size caps,
// too many entries refused whole); nothing is written, the entries are only counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/zip_archive.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small caps, so that an entry claiming much is cut quickly.
    static const ZipLimits previous = Zip_SetLimits({1u << 20, 4u << 20, 4096});
    (void)previous;
    fuzz_quiet_console();
    const std::vector<uint8_t> copy(data, data + size);
    uint64_t total = 0;
    const ZipScan scan = Zip_ExtractFromMemory(copy.data(), copy.size(), "/fuzz",
                                               [&total](const std::string& path, std::vector<uint8_t>&& bytes) {
                                                   // Every path handed on stays inside the folder.
                                                   if (path.compare(0, 6, "/fuzz/") != 0) std::abort();
                                                   total += bytes.size();
                                               });
    if (total > (4u << 20)) std::abort();
    (void)scan;
    return 0;
}
