// The general chunk's layout by version: fields appear as the version grows and the room
// order moves behind them.
#include "tools/datapack/lib/general_writer.h"

#include "tools/datapack/lib/chunk_builder.h"

namespace datapack {

using namespace datafile;

static void text_or_none(ChunkBuilder& c, const std::string& text)
{
    if (text.empty())
        c.u32(0);
    else
        c.string_ref(text);
}

void write_general_chunk(DataFileWriter& file, const GeneralInfo& info, const char* tag)
{
    ChunkBuilder& c = file.add_chunk(tag);
    const uint32_t v = info.version;
    c.u8(info.quiet);
    c.u8(info.version);
    c.u16(0);
    c.u32(0);
    text_or_none(c, info.config_name);
    c.u32(info.instance_id_counter);
    c.u32(info.saved_id_counter);
    c.u32(info.game_id);
    for (uint32_t w : info.reserved_words) c.u32(w);
    text_or_none(c, info.project_name);
    if (v >= 8) {
        c.zeros(16);
        c.u32(info.window_width);
        c.u32(info.window_height);
        c.u32(info.info_flags);
        c.zeros(gen::k_unused_block_size);
        c.u64(0);
        if (v >= 10) text_or_none(c, info.display_name);
        if (v >= 11) c.u64(info.field_68);
        if (v >= 12) c.u64(uint64_t(info.target_flags));
        if (v >= 13) c.u32(info.field_78);
        if (v >= 14) c.u32(info.field_7c);
    }
    // The readers find the room order by version alone, so the fields above must end exactly
    // where the version puts it.
    c.zeros(gen::room_order_offset(v) - c.size());
    c.u32(uint32_t(info.room_order.size()));
    for (int32_t room : info.room_order) c.i32(room);
    if (v >= 14) {
        c.zeros(gen::k_speed_gap);
        c.f32(info.game_speed);
    }
}

} // namespace datapack
