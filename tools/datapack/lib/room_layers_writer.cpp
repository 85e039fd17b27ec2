// Writes a room's layer list: each layer record with its effect entries, then its type data;
// assets layers refer to lists of tile, sprite, sequence and particle-system records.
#include "tools/datapack/lib/room_layers_writer.h"

#include "tools/datapack/lib/chunk_builder.h"

namespace datapack {

namespace {

void text_or_zero(ChunkBuilder& c, const std::string& text)
{
    if (text.empty()) c.u32(0);
    else c.string_ref(text);
}

template <typename T, typename Write> void list_after(ChunkBuilder& c, size_t field, const std::vector<T>& items,
                                                     Write write)
{
    c.set_self_ref(field, c.size());
    c.u32(uint32_t(items.size()));
    std::vector<size_t> refs;
    for (size_t i = 0; i < items.size(); ++i) refs.push_back(c.self_ref());
    for (size_t i = 0; i < items.size(); ++i) {
        c.set_self_ref(refs[i], c.size());
        write(items[i]);
    }
}

void write_asset(ChunkBuilder& c, const RoomLayerAssetSpec& s)
{
    text_or_zero(c, s.name);
    c.i32(s.index);
    c.i32(s.x);
    c.i32(s.y);
    c.f32(s.xscale);
    c.f32(s.yscale);
    c.u32(s.colour);
    c.f32(s.speed);
    c.i32(s.speed_type);
    c.f32(s.frame);
    c.f32(s.rotation);
}

void write_layer(ChunkBuilder& c, const RoomLayerSpec& l)
{
    text_or_zero(c, l.name);
    c.i32(l.id);
    c.i32(l.type);
    c.i32(l.depth);
    c.f32(l.xoffset);
    c.f32(l.yoffset);
    c.f32(l.hspeed);
    c.f32(l.vspeed);
    c.u32(l.visible ? 1 : 0);
    c.u32(l.effect_enabled ? 1 : 0);
    text_or_zero(c, l.effect_type);
    c.i32(int32_t(l.effect_params.size()));
    for (const RoomLayerEffectParamSpec& p : l.effect_params) {
        c.i32(p.type);
        text_or_zero(c, p.name);
        text_or_zero(c, p.value);
    }
    switch (l.type) {
    case 1:
        for (uint32_t v : {uint32_t(l.bg_visible), uint32_t(l.bg_foreground), uint32_t(l.bg_sprite),
                           uint32_t(l.bg_htiled), uint32_t(l.bg_vtiled), uint32_t(l.bg_stretch), l.bg_colour})
            c.u32(v);
        c.f32(l.bg_first_frame);
        c.f32(l.bg_speed);
        c.i32(l.bg_speed_type);
        break;
    case 2:
        c.u32(uint32_t(l.instances.size()));
        for (int32_t id : l.instances) c.i32(id);
        break;
    case 3: {
        const bool any[4] = {!l.tiles.empty() || l.write_empty_lists, !l.sprites.empty() || l.write_empty_lists,
                             !l.sequences.empty() || l.write_empty_lists, !l.particles.empty() || l.write_empty_lists};
        size_t fields[4];
        for (int k = 0; k < 4; ++k) fields[k] = any[k] ? c.self_ref() : (c.u32(0), 0);
        if (any[0])
            list_after(c, fields[0], l.tiles, [&](const RoomLayerTileSpec& t) {
                for (int32_t v : {t.x, t.y, t.index, t.left, t.top, t.width, t.height, t.depth, t.id}) c.i32(v);
                c.f32(t.xscale);
                c.f32(t.yscale);
                c.u32(t.colour);
            });
        if (any[1]) list_after(c, fields[1], l.sprites, [&](const RoomLayerAssetSpec& s) { write_asset(c, s); });
        if (any[2]) list_after(c, fields[2], l.sequences, [&](const RoomLayerAssetSpec& s) { write_asset(c, s); });
        if (any[3])
            list_after(c, fields[3], l.particles, [&](const RoomLayerParticleSpec& p) {
                text_or_zero(c, p.name);
                c.i32(p.index);
                c.i32(p.x);
                c.i32(p.y);
                c.f32(p.xscale);
                c.f32(p.yscale);
                c.u32(p.colour);
                c.f32(p.rotation);
            });
        break;
    }
    case 4: {
        c.i32(l.tileset);
        c.i32(l.width);
        c.i32(l.height);
        const std::vector<uint8_t> runs = l.raw_cells.empty() ? encode_tile_runs(l.cells) : l.raw_cells;
        c.bytes(runs.data(), runs.size());
        break;
    }
    default: break;
    }
}

}  // namespace

std::vector<uint8_t> encode_tile_runs(const std::vector<uint32_t>& cells)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    size_t i = 0;
    while (i < cells.size()) {
        size_t same = 1;
        while (i + same < cells.size() && same < 128 && cells[i + same] == cells[i]) ++same;
        if (same >= 2) {
            out.push_back(uint8_t(0x80 | (same - 1)));
            word(cells[i]);
            i += same;
            continue;
        }
        size_t n = 1;
        while (i + n < cells.size() && n < 127 && !(i + n + 1 < cells.size() && cells[i + n + 1] == cells[i + n])) ++n;
        out.push_back(uint8_t(n));
        for (size_t k = 0; k < n; ++k) word(cells[i + k]);
        i += n;
    }
    return out;
}

void write_room_layers(ChunkBuilder& c, const std::vector<RoomLayerSpec>& layers)
{
    c.u32(uint32_t(layers.size()));
    std::vector<size_t> refs;
    for (size_t i = 0; i < layers.size(); ++i) refs.push_back(c.self_ref());
    for (size_t i = 0; i < layers.size(); ++i) {
        c.set_self_ref(refs[i], c.size());
        write_layer(c, layers[i]);
    }
}

}  // namespace datapack
