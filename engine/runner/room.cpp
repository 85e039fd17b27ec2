// The room list, the instance lists, the views the object area reads, and the reading of
// "ROOM" records.
#include "engine/runner/room.h"

#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/game_data.h"
#include "engine/core/instance.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"

namespace {

RoomWorldHooks g_room_hooks;
UpdateHooks g_update_hooks;

struct RoomListState {
    std::vector<CRoom*> rooms;
    std::vector<std::string> names;
    std::vector<bool> named;  // false for an empty slot
    std::vector<int32_t> order;
    std::vector<CRoom*> replaced;  // definitions room_assign replaced, kept until the list goes
};
RoomListState g_list;

CRoom* g_current_room = nullptr;

uint32_t g_saved_id_counter = 0;

}  // namespace

RoomWorldHooks& RoomHooks() { return g_room_hooks; }
UpdateHooks& Update_Hooks() { return g_update_hooks; }
void RoomHooks_Reset() {
    g_room_hooks = RoomWorldHooks{};
    g_update_hooks = UpdateHooks{};
}

// ---- instance lists ----

void RoomInstanceList::PushBack(CInstance* inst) {
    if (!m_members.insert(inst).second) return;
    Instance_MotionMayStart();
    inst->m_room_prev = m_tail;
    inst->m_room_next = nullptr;
    if (m_tail != nullptr) m_tail->m_room_next = inst; else m_head = inst;
    m_tail = inst;
    ++m_count;
    if (m_order_kept) m_order.push_back(inst);
}

void RoomInstanceList::PushFront(CInstance* inst) {
    if (!m_members.insert(inst).second) return;
    Instance_MotionMayStart();
    inst->m_room_prev = nullptr;
    inst->m_room_next = m_head;
    if (m_head != nullptr) m_head->m_room_prev = inst; else m_tail = inst;
    m_head = inst;
    ++m_count;
    m_order_kept = false;
}

bool RoomInstanceList::Remove(CInstance* inst) {
    if (m_members.erase(inst) == 0) return false;
    if (inst->m_room_prev != nullptr) inst->m_room_prev->m_room_next = inst->m_room_next; else m_head = inst->m_room_next;
    if (inst->m_room_next != nullptr) inst->m_room_next->m_room_prev = inst->m_room_prev; else m_tail = inst->m_room_prev;
    inst->m_room_next = inst->m_room_prev = nullptr;
    --m_count;
    m_order_kept = false;
    return true;
}

CInstance* RoomInstanceList::Next(CInstance* inst) const {
    return Contains(inst) ? inst->m_room_next : nullptr;
}

namespace {
// Buffers of finished snapshots, kept with their room for the next ones.
// The pool lives as long as the process: snapshots may end during static destruction.
std::vector<std::vector<CInstance*>*>& spare_snapshots() {
    static auto* spare = new std::vector<std::vector<CInstance*>*>();
    return *spare;
}
}  // namespace

InstanceSnapshot::InstanceSnapshot() {
    auto& spare = spare_snapshots();
    if (spare.empty()) {
        m_items = new std::vector<CInstance*>();
    } else {
        m_items = spare.back();
        spare.pop_back();
        m_items->clear();
    }
}

InstanceSnapshot::~InstanceSnapshot() {
    if (m_items == nullptr) return;
    // A handful of buffers covers the nested walks of a frame; more are freed.
    if (spare_snapshots().size() < 8) spare_snapshots().push_back(m_items);
    else delete m_items;
}

const std::vector<CInstance*>& RoomInstanceList::Ordered() const {
    if (!m_order_kept) {
        m_order.clear();
        m_order.reserve(size_t(m_count));
        for (CInstance* i = m_head; i != nullptr; i = i->m_room_next) m_order.push_back(i);
        m_order_kept = true;
    }
    return m_order;
}

InstanceSnapshot RoomInstanceList::Snapshot() const {
    InstanceSnapshot out;
    const std::vector<CInstance*>& order = Ordered();
    out.m_items->assign(order.begin(), order.end());
    return out;
}

void RoomInstanceList::Clear() {
    // The instances may already be freed, so their links are left as they are.
    m_head = m_tail = nullptr;
    m_count = 0;
    m_members.clear();
    m_order.clear();
    m_order_kept = true;
}

// ---- views as the object area's outside-view pass sees them ----

bool CRoom::view(int32_t j, ViewArea* out) {
    if (j < 0 || j >= k_RoomViewCount) return false;
    const RoomView& v = views[j];
    *out = ViewArea{};
    out->visible = v.visible;
    out->has_camera = v.camera >= 0;
    if (out->has_camera) {
        // Bottom-left, bottom-right, top-right, top-left of the viewed rectangle: each edge
        // has the outside on its positive side, as the pass expects.
        const float x = v.view_x, y = v.view_y, w = v.view_w, h = v.view_h;
        const float c[8] = {x, y + h, x + w, y + h, x + w, y, x, y};
        for (int i = 0; i < 8; ++i) out->corners[i] = c[i];
    }
    return true;
}

void InstanceId_SetLast(uint32_t n) { InstanceId_Last() = int32_t(n); }
void SavedIdCounter_Set(uint32_t n) { g_saved_id_counter = n; }
uint32_t SavedIdCounter_Get() { return g_saved_id_counter; }

// ---- reading a room record ----

bool CRoom::LoadFromChunk(DataReader& file, uint32_t at) {
    Reset();
    DataReader r = file.window(at, 96);
    if (!r.ok()) return false;
    uint32_t name_at = r.u32_at(0), caption_at = r.u32_at(4);
    const char* text = r.string_at(name_at);
    name = text != nullptr ? text : "";
    text = r.string_at(caption_at);
    has_caption = text != nullptr;
    caption = text != nullptr ? text : "";
    width = r.i32_at(8);
    height = r.i32_at(12);
    speed = r.i32_at(16);
    persistent = r.u32_at(20) != 0;
    colour = r.u32_at(24);
    show_colour = r.u32_at(28) != 0;
    int32_t code_id = r.i32_at(32);
    uint16_t flags = r.u16_at(36);
    int16_t version = int16_t(r.u16_at(38));
    uint32_t backgrounds_at = r.u32_at(40), views_at = r.u32_at(44), instances_at = r.u32_at(48);
    uint32_t tiles_at = r.u32_at(52);
    if (!r.ok()) return false;

    RoomWorldHooks& h = RoomHooks();
    // A compiled game has its code in the script table; the id is the code-table index.
    creation_code_name.clear();
    creation_code = code_id == -1 ? -1 : (h.code_add ? h.code_add(code_id) : code_id);

    views_enabled = (flags & 1) != 0;
    clear_view_background = (flags & 2) != 0;
    clear_display_buffer = (flags & 4) == 0;

    if (GameData().header.version >= 6) {
        DataReader p = file.window(at + 56, 32);
        physics_world_enabled = p.u32_at(0) != 0;
        // A gravity that is no number, or past the int32 range, is cut to fit.
        const float gx = p.f32_at(20), gy = p.f32_at(24);
        bool cut_x = false, cut_y = false;
        gravity_x = DataFile_TruncToInt32(gx, &cut_x);
        gravity_y = DataFile_TruncToInt32(gy, &cut_y);
        if (cut_x || cut_y)
            DebugConsole().Output("Room %s: gravity %g, %g is out of range; %d, %d is used\n", name.c_str(),
                                  double(gx), double(gy), gravity_x, gravity_y);
        pixels_to_metres = p.f32_at(28);
        if (!p.ok()) return false;
        if (physics_world_enabled && h.physics_world_create) h.physics_world_create(this);
    }

    if (backgrounds_at != 0) {
        DataReader b = file.window(backgrounds_at, 4);
        uint32_t n = b.u32();
        if (!b.ok()) return false;
        if (n != 0) {
            RaiseError("Background found");
            return false;
        }
    }

    if (views_at != 0) {
        DataReader v = file.window(views_at, 4);
        uint32_t n = v.u32();
        DataReader list = file.window(views_at + 4, n * 4 > 32 ? 32 : n * 4);
        if (!v.ok() || n > 8) {
            if (v.errors() && n > 8) v.errors()->fail("room %s has %u views (at most 8)", name.c_str(), n);
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            DataReader rec = file.window(list.u32_at(i * 4), 56);
            if (!rec.ok()) return false;
            RoomView& view = views[i];
            view.visible = rec.u32_at(0) != 0;
            view.view_x = float(rec.i32_at(4));
            view.view_y = float(rec.i32_at(8));
            view.view_w = float(rec.i32_at(12));
            view.view_h = float(rec.i32_at(16));
            view.port_x = rec.i32_at(20);
            view.port_y = rec.i32_at(24);
            view.port_w = rec.i32_at(28);
            view.port_h = rec.i32_at(32);
            view.angle = 0;
            view.border_h = rec.i32_at(36);
            view.border_v = rec.i32_at(40);
            view.speed_h = rec.i32_at(44);
            view.speed_v = rec.i32_at(48);
            view.object = rec.i32_at(52);
            view.camera = h.camera_from_view ? h.camera_from_view(int32_t(i), &view) : -1;
        }
    }

    definition = std::make_shared<RoomDefinition>();
    definition->speed = speed;
    definition->version = version;
    if (instances_at != 0) {
        DataReader c = file.window(instances_at, 4);
        uint32_t n = c.u32();
        DataReader list = file.window(instances_at + 4, 0);
        if (!c.ok()) return false;
        list = file.window(instances_at + 4, 0);
        if (uint64_t(n) * 4 > file.file_size()) {
            c.errors()->fail("room %s instance count %u runs past the file", name.c_str(), n);
            return false;
        }
        list = file.window(instances_at + 4, n * 4);
        if (!list.ok()) return false;
        definition->instances.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            DataReader rec = file.window(list.u32_at(i * 4), 48);
            if (!rec.ok()) return false;
            RoomInstanceDefinition d;
            d.x = rec.i32_at(0);
            d.y = rec.i32_at(4);
            d.object = rec.i32_at(8);
            d.id = rec.i32_at(12);
            int32_t cc = rec.i32_at(16), pc = rec.i32_at(44);
            // Every code field becomes a code-table index; -1 in the file names a null entry.
            d.creation_code = h.code_add ? h.code_add(cc) : cc;
            d.pre_create_code = h.code_add ? h.code_add(pc) : pc;
            d.xscale = rec.f32_at(20);
            d.yscale = rec.f32_at(24);
            d.image_speed = rec.f32_at(28);
            d.image_index = rec.i32_at(32);
            d.colour = rec.u32_at(36);
            d.angle = rec.f32_at(40);
            definition->instances.push_back(d);
        }
    }

    if (tiles_at != 0) {
        DataReader t = file.window(tiles_at, 4);
        uint32_t n = t.u32();
        if (!t.ok()) return false;
        if (n != 0) {
            RaiseError("Room tiles found\n");
            return false;
        }
    }

    if (version >= 2) {
        DataReader l = file.window(at + 88, 8);
        layer_list_offset = l.u32_at(0);
        if (version >= 3) sequence_list_offset = l.u32_at(4);
        if (!l.ok()) return false;
        if (h.read_layers) {
            if (!h.read_layers(this, file, layer_list_offset)) return false;
        } else if (layer_list_offset != 0) {
            // Without the layer reader only rooms whose layer list is empty can be read.
            DataReader lc = file.window(layer_list_offset, 4);
            uint32_t n = lc.u32();
            if (!lc.ok()) return false;
            if (n != 0) {
                lc.errors()->fail("room %s has %u layers and no layer reader is installed", name.c_str(), n);
                return false;
            }
        }
        if (version >= 3 && h.read_sequences && !h.read_sequences(this, file, sequence_list_offset)) return false;
    }
    return true;
}

// ---- the room list ----

void Room_ClearAll() {
    for (CRoom* r : g_list.rooms) delete r;
    for (CRoom* r : g_list.replaced) delete r;
    g_list.rooms.clear();
    g_list.replaced.clear();
    g_list.names.clear();
    g_list.named.clear();
    g_list.order.clear();
}

void Room_FreeAll() {
    // The running rooms first: a headless pass never ended its first room.
    Room_FreeRunning();
    Room_ClearAll();
}

void Room_Load(ChunkContext& chunk) {
    DataReader& r = chunk.payload;
    uint32_t n = r.u32();
    if (!r.fits(n, 4)) return;
    for (CRoom* room : g_list.rooms) delete room;
    for (CRoom* room : g_list.replaced) delete room;
    g_list.replaced.clear();
    g_list.rooms.assign(n, nullptr);
    g_list.names.assign(n, std::string());
    g_list.named.assign(n, false);
    DataReader file = r.from(0);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        uint32_t at = r.u32();
        if (at == 0) continue;
        CRoom* room = new CRoom();
        g_list.rooms[i] = room;
        if (!room->LoadFromChunk(file, at)) {
            if (file.errors() && !file.errors()->failed()) file.errors()->stop();
            return;
        }
        g_list.names[i] = room->name;
        g_list.named[i] = true;
    }
}

void RoomOrder_Load(const std::vector<int32_t>& order) { g_list.order = order; }

CRoom* Room_AtIndex(int32_t index) {
    if (index < 0 || size_t(index) >= g_list.rooms.size()) return nullptr;
    return g_list.rooms[size_t(index)];
}
bool Room_Exists(int32_t index) { return Room_AtIndex(index) != nullptr; }
int32_t Room_Count() { return int32_t(g_list.rooms.size()); }
int32_t Room_CountExisting() {
    int32_t n = 0;
    for (CRoom* r : g_list.rooms) n += r != nullptr;
    return n;
}
const char* Room_GetName(int32_t index) {
    if (!Room_Exists(index) || !g_list.named[size_t(index)]) return "<undefined>";
    return g_list.names[size_t(index)].c_str();
}
int32_t Room_FindByName(const char* name) {
    for (size_t i = 0; i < g_list.rooms.size(); ++i)
        if (g_list.rooms[i] != nullptr && g_list.named[i] && g_list.names[i] == name) return int32_t(i);
    return -1;
}
void Room_GetIds(std::vector<int32_t>& out) {
    for (size_t i = 0; i < g_list.rooms.size(); ++i)
        if (g_list.rooms[i] != nullptr) out.push_back(int32_t(i));
}

int32_t Room_First() { return g_list.order.empty() ? -1 : g_list.order.front(); }
int32_t Room_Last() { return g_list.order.empty() ? -1 : g_list.order.back(); }
int32_t Room_Next(int32_t room) {
    const std::vector<int32_t>& o = g_list.order;
    if (o.size() < 2) return -1;
    for (size_t i = o.size() - 1; i-- > 0;)
        if (o[i] == room) return o[i + 1];
    return -1;
}
int32_t Room_Previous(int32_t room) {
    const std::vector<int32_t>& o = g_list.order;
    if (o.size() < 2) return -1;
    for (size_t i = 1; i < o.size(); ++i)
        if (o[i] == room) return o[i - 1];
    return -1;
}

static int32_t append_new_room(CRoom* room) {
    char name[32];
    std::snprintf(name, sizeof name, "__newroom%d", int(g_list.names.size()));
    room->name = name;
    g_list.rooms.push_back(room);
    g_list.names.push_back(name);
    g_list.named.push_back(true);
    return int32_t(g_list.rooms.size() - 1);
}

int32_t Room_Add() {
    CRoom* room = new CRoom();
    room->CreateEmptyDefinition();
    return append_new_room(room);
}

int32_t Room_Duplicate(int32_t index) {
    CRoom* source = Room_AtIndex(index);
    if (source == nullptr) return -1;
    CRoom* room = new CRoom();
    int32_t at = append_new_room(room);
    std::string name = room->name;
    room->owns_definition = true;
    room->InstantiateFromDefinition(source, false, false);
    room->name = name;
    return at;
}

bool Room_Assign(int32_t index, int32_t source_index) {
    CRoom* source = Room_AtIndex(source_index);
    if (!Room_Exists(index) || source == nullptr) return false;
    // The old definition is kept until the room list goes: whoever still holds it (a room
    // being made from it) reads it safely.
    CRoom* room = new CRoom();
    room->name = g_list.rooms[size_t(index)]->name;
    g_list.replaced.push_back(g_list.rooms[size_t(index)]);
    g_list.rooms[size_t(index)] = room;
    room->InstantiateFromDefinition(source, false, true);
    return true;
}

bool Room_Prepare() { return true; }

CRoom* Runner_CurrentRoom() { return g_current_room; }
void Runner_SetCurrentRoom(CRoom* room) {
    g_current_room = room;
    Room_SetCurrent(room);
}
