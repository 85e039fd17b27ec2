// The script chunk ("SCPT"): one record per script, handed to the script table.
#include <vector>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/script/script_table.h"

// Words: count n, then n record offsets (0 leaves the entry empty); a record is {name
// offset, code index}. The code index, top bit cleared, is the row of the script's entry in
// the compiled script table.
void Script_LoadChunk(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    std::vector<ScriptRecord> records(count);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t at = r.u32();
        if (at == 0) {
            records[i] = {false, nullptr, 0};
            continue;
        }
        DataReader record = r.window(at, 8);
        const char* name = record.string_at(record.u32_at(0));
        records[i] = {true, name, record.i32_at(4)};
    }
    if (r.ok()) Script_Load(records.data(), int32_t(count));
}
