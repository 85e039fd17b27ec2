// The "TMLN" chunk reader: the timeline table and its names from the game data file.
#include "engine/runner/timeline_load.h"

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/object/timeline.h"

void TimeLine_Load(ChunkContext& chunk) {
    DataReader& r = chunk.payload;
    uint32_t n = r.u32();
    if (!r.fits(n, 4)) return;
    TimeLine_SetCount(int32_t(n));
    DataReader file = r.from(0);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        uint32_t at = r.u32();
        if (at == 0) continue;
        DataReader record = file.from(at);
        const char* name = record.string_at(record.u32_at(0));
        auto* timeline = new CTimeLine();
        if (!record.ok() || !timeline->LoadFromChunk(record)) {
            delete timeline;
            if (file.errors() && !file.errors()->failed()) file.errors()->fail("timeline %u is malformed", i);
            return;
        }
        TimeLine_Store(int32_t(i), timeline, name);
    }
}
