// libFuzzer target of the game data file's container and general chunk: any input must give
// a result or a reported error, never a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"

namespace {

// Resolves every name, so the variable and function chains are walked and patched.
class AnyName : public IScriptLinks {
public:
    void init_variable_tables(int, int, int) override {}
    int find_or_add_instance_slot(const char*, int, int) override { return 100001; }
    int find_or_add_global_name(const char*) override { return 12; }
    void set_variable_name(int, const char*) override {}
    void insert_variable_name(const char*, int) override {}
    int find_function_id(const char* name) override { return name[0] ? 33 : -1; }
};

void setup_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    DebugConsole().SetEcho(false);
    MainConsole().SetEcho(false);
    SetRaiseErrorHandler([](const char*) {});
    static AnyName links;
    CompiledGame_SetLinks(&links);
}

void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    setup_once();
    if (size < 1 || size > (1u << 24)) return 0;
    // The first byte picks the shape: a whole data file, or the rest as a general chunk's
    // payload inside a container made here (so the header reader sees every version).
    const bool as_header = input[0] & 1;
    const uint8_t* body = input + 1;
    const size_t body_size = size - 1;
    size_t file_size = as_header ? body_size + 16 : body_size;
    // Exactly sized with malloc, so the sanitizer sees a read one byte past the end.
    auto* file = static_cast<uint8_t*>(std::malloc(file_size ? file_size : 1));
    if (as_header) {
        std::memcpy(file, "FORM", 4);
        put_u32(file + 4, uint32_t(file_size - 8));
        std::memcpy(file + 8, "GEN8", 4);
        put_u32(file + 12, uint32_t(body_size));
        if (body_size) std::memcpy(file + 16, body, body_size);
    } else if (body_size) {
        std::memcpy(file, body, body_size);
    }
    Code_Load(file, uint32_t(file_size));
    LoadGameChunks(file, uint32_t(file_size));
    Code_End();
    std::free(file);
    return 0;
}
