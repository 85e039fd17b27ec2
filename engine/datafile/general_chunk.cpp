// The general chunk ("GEN8", also "GEN7" and "GENL" in the first pass): its fields by version.
#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/script/variable_names.h"

using namespace datafile;

bool DataFile_InAWindow(); // game_data.cpp

bool General_Parse(DataReader& r, bool in_a_window, GeneralHeader& out)
{
    out = GeneralHeader{};
    out.quiet = r.u8_at(gen::k_quiet);
    out.version = r.u8_at(gen::k_version);
    const uint8_t v = out.version;
    if (const char* config = r.string_at(r.u32_at(gen::k_config_name))) out.config_name = config;
    out.instance_id_counter = r.u32_at(gen::k_instance_id_counter);
    out.saved_id_counter = r.u32_at(gen::k_saved_id_counter);
    out.game_id = r.u32_at(gen::k_game_id);
    for (uint32_t i = 0; i < 4; ++i) out.reserved_words[i] = r.u32_at(gen::k_reserved_words + 4 * i);
    out.project_name = r.string_at(r.u32_at(gen::k_project_name));
    if (v >= 8) {
        out.window_width = r.u32_at(gen::k_window_width);
        out.window_height = r.u32_at(gen::k_window_height);
        out.info_flags = r.u32_at(gen::k_info_flags);
        if (in_a_window) out.info_flags &= ~gen::k_flag_fullscreen;
        for (uint32_t i = 0; i < gen::k_unused_block_size; ++i)
            out.unused_block[i] = r.u8_at(gen::k_unused_block + i);
        out.unused_u64 = r.u64_at(gen::k_unused_u64);
    }
    if (v >= 10) out.display_name = r.string_at(r.u32_at(gen::k_display_name));
    if (v >= 11) out.field_68 = r.u64_at(gen::k_field_68);
    if (v >= 12) out.target_flags = int64_t(r.u64_at(gen::k_target_flags));
    if (v >= 13) out.field_78 = r.u32_at(gen::k_field_78);
    if (v >= 14) out.field_7c = r.u32_at(gen::k_field_7c);

    const uint32_t order_at = gen::room_order_offset(v);
    if (!r.ok() || !r.seek(order_at)) return false;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return false;
    out.room_order.resize(count);
    for (uint32_t i = 0; i < count; ++i) out.room_order[i] = r.i32();
    if (v >= 14) {
        r.skip(gen::k_speed_gap);
        out.game_speed = r.f32();
        out.has_game_speed = r.ok();
    }
    return r.ok();
}

namespace {

// The window size the header asks for is bounded before anything uses it: a side past 16384
// (a negative one read as unsigned among them), which no window or texture can have and whose
// sums overflow, is cut to 16384.
constexpr uint32_t k_max_window_side = 16384;

void bound_window_size(GeneralHeader& h, bool report)
{
    const uint32_t w = h.window_width, ht = h.window_height;
    h.window_width = std::min(w, k_max_window_side);
    h.window_height = std::min(ht, k_max_window_side);
    if (report && (h.window_width != w || h.window_height != ht))
        DebugConsole().Output("The game's window size %u x %u is out of range; %u x %u is used\n", w, ht,
                              h.window_width, h.window_height);
}

// First pass: the fields the window needs, the code layout, then the built-ins' registration.
void header_first_pass(ChunkContext& chunk)
{
    TConsole* trace = DataFile_TraceConsole();
    if (trace) trace->Output("Get Header Information\n");
    if (!General_Parse(chunk.payload, DataFile_InAWindow(), chunk.game.header)) return;
    bound_window_size(chunk.game.header, true);
    chunk.game.new_code_layout = chunk.game.header.version >= k_new_code_layout_version;
    Variable_SetCodeFormatFlag(chunk.game.new_code_layout);
    if (trace) trace->Output("InitKNLFunctions\n");
    if (DataFile_Hooks().init_knl_functions) DataFile_Hooks().init_knl_functions();
}

// Second pass (General_Load): everything, handed to the areas that keep it.
void General_Load(ChunkContext& chunk)
{
    GeneralHeader& h = chunk.game.header;
    if (!General_Parse(chunk.payload, DataFile_InAWindow(), h)) return;
    bound_window_size(h, false);
    DataFileHooks& hooks = DataFile_Hooks();
    if (hooks.instance_id_set_last) hooks.instance_id_set_last(h.instance_id_counter);
    if (hooks.saved_id_counter_set) hooks.saved_id_counter_set(h.saved_id_counter);
    if (hooks.room_order_load) hooks.room_order_load(h);
    if (h.has_game_speed && hooks.game_speed_set_fps) hooks.game_speed_set_fps(h.game_speed);
}

} // namespace

void DataFile_RegisterHeaderReaders()
{
    RegisterChunkReader("GEN7", ChunkPass::First, header_first_pass);
    RegisterChunkReader("GEN8", ChunkPass::First, header_first_pass);
    RegisterChunkReader("GENL", ChunkPass::First, header_first_pass);
    RegisterChunkReader("GEN8", ChunkPass::Second, General_Load);
}
