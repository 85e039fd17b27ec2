// The "ROOM" chunk writer: 96-byte room records, 56-byte views and 48-byte instance records,
// each list a count and record offsets.
#include "tools/datapack/lib/room_writer.h"

#include "tools/datapack/lib/chunk_builder.h"

namespace datapack {

void write_room_chunk(DataFileWriter& file, const std::vector<RoomSpec>& rooms)
{
    ChunkBuilder& c = file.add_chunk("ROOM");
    c.u32(uint32_t(rooms.size()));
    std::vector<size_t> refs(rooms.size(), 0);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomSpec& r = rooms[i];
        if (!r.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(r.name);
        if (r.caption.empty()) c.u32(0); else c.string_ref(r.caption);
        c.u32(r.width);
        c.u32(r.height);
        c.u32(r.speed);
        c.u32(r.persistent ? 1 : 0);
        c.u32(r.colour);
        c.u32(r.show_colour ? 1 : 0);
        c.i32(r.creation_code);
        c.u16(r.flags);
        c.u16(uint16_t(r.version));
        c.u32(0);  // backgrounds: none
        size_t views_field = c.self_ref();
        size_t instances_field = c.self_ref();
        c.u32(0);  // legacy tiles: none
        c.zeros(32);  // physics (off) and the unread words
        size_t layers_field = r.version >= 2 ? c.self_ref() : (c.u32(0), 0);
        c.u32(0);  // sequences
        c.set_self_ref(views_field, c.size());
        c.u32(uint32_t(r.views.size()));
        std::vector<size_t> view_refs;
        for (size_t v = 0; v < r.views.size(); ++v) view_refs.push_back(c.self_ref());
        for (size_t v = 0; v < r.views.size(); ++v) {
            const RoomViewSpec& s = r.views[v];
            c.set_self_ref(view_refs[v], c.size());
            c.u32(s.visible ? 1 : 0);
            for (int32_t n : s.view) c.i32(n);
            for (int32_t n : s.port) c.i32(n);
            for (int32_t n : {s.border_h, s.border_v, s.speed_h, s.speed_v, s.object}) c.i32(n);
        }
        c.set_self_ref(instances_field, c.size());
        c.u32(uint32_t(r.instances.size()));
        std::vector<size_t> inst_refs;
        for (size_t k = 0; k < r.instances.size(); ++k) inst_refs.push_back(c.self_ref());
        for (size_t k = 0; k < r.instances.size(); ++k) {
            const RoomInstanceSpec& s = r.instances[k];
            c.set_self_ref(inst_refs[k], c.size());
            c.i32(s.x);
            c.i32(s.y);
            c.i32(s.object);
            c.i32(s.id);
            c.i32(s.creation_code);
            c.f32(s.xscale);
            c.f32(s.yscale);
            c.f32(s.image_speed);
            c.i32(s.image_index);
            c.u32(s.colour);
            c.f32(s.angle);
            c.i32(s.pre_create_code);
        }
        if (r.version >= 2) {
            c.set_self_ref(layers_field, c.size());
            c.u32(0);  // an empty layer list
        }
    }
}

} // namespace datapack
