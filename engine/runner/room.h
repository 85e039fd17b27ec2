// Rooms: the room record (CRoom) with its views and instance lists, the room list read from
// the "ROOM" chunk, and instance creation and reaping. CRoom is the object area's room
// (IObjectRoom): its lists are the ones the event passes walk, and its instances live in the
// object area's one instance-id table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/object/object_world.h"

class CInstance;
class DataReader;
class IBuffer;
struct ChunkContext;

// Instance flags the room code reads beyond those of the instance record.
constexpr uint32_t k_InstDeactivated = 0x2;
constexpr uint32_t k_InstCreated = 0x4;
constexpr uint32_t k_InstCleanedUp = 0x80;
constexpr uint32_t k_InstCarriedIn = 0x100;
constexpr uint32_t k_InstRelink = 0x40000;
constexpr uint32_t k_InstInDeactivatedList = 0x80000;
constexpr uint32_t k_InstDestroyScheduled = 0x100000;
constexpr uint32_t k_InstDestroyByEvent = 0x400000;

constexpr int k_RoomViewCount = 8;

struct RoomView {
    bool visible = false;
    float view_x = 0, view_y = 0, view_w = 640, view_h = 480;
    int32_t port_x = 0, port_y = 0, port_w = 640, port_h = 480;
    float angle = 0;
    int32_t border_h = 32, border_v = 32, speed_h = -1, speed_v = -1, object = -1;
    int32_t reserved = -1;
    int32_t camera = -1;
};

// One instance definition of a room (the 48-byte record), with its code fields already
// turned into code-table indices.
struct RoomInstanceDefinition {
    int32_t x = 0, y = 0;
    int32_t object = -1;
    int32_t id = 0;
    int32_t creation_code = -1;
    float xscale = 1, yscale = 1, image_speed = 1;
    int32_t image_index = 0;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha x 255
    float angle = 0;
    int32_t pre_create_code = -1;
};

// A room's definition: the record's speed and instance definitions. Rooms read from the file
// and the running rooms built from them share one; a duplicated room owns a private copy.
struct RoomDefinition {
    int32_t speed = 30;
    int16_t version = 1;
    bool run_time = false;  // made for room_add
    std::vector<RoomInstanceDefinition> instances;
};

// A copy of a room list in list order, taken so that a walk may change the list. Its storage
// comes from a small set of buffers that snapshots give back and take again, so a frame's
// walks do not allocate (main thread only).
class InstanceSnapshot {
public:
    InstanceSnapshot();
    ~InstanceSnapshot();
    InstanceSnapshot(const InstanceSnapshot&) = delete;
    InstanceSnapshot& operator=(const InstanceSnapshot&) = delete;
    InstanceSnapshot(InstanceSnapshot&& other) noexcept : m_items(other.m_items) { other.m_items = nullptr; }
    CInstance* const* begin() const { return m_items->data(); }
    CInstance* const* end() const { return m_items->data() + m_items->size(); }
    size_t size() const { return m_items->size(); }
    operator std::vector<CInstance*>() const { return *m_items; }

private:
    friend class RoomInstanceList;
    std::vector<CInstance*>* m_items;
};

// A doubly linked list of instances through the instances' room links (m_room_next,
// m_room_prev), so the object area's passes walk it directly. An instance is in at most one
// room list at a time; the member set lets Remove and Contains refuse instances of other lists
// instead of corrupting them.
class RoomInstanceList {
public:
    RoomInstanceList() = default;
    RoomInstanceList(const RoomInstanceList&) = delete;
    RoomInstanceList& operator=(const RoomInstanceList&) = delete;
    ~RoomInstanceList() { Clear(); }

    void PushBack(CInstance* inst);
    void PushFront(CInstance* inst);
    bool Remove(CInstance* inst);
    bool Contains(CInstance* inst) const { return m_members.count(inst) != 0; }
    int32_t Count() const { return m_count; }
    CInstance* First() const { return m_head; }
    // The instance after inst in the list, null at the end or when inst is not in it.
    CInstance* Next(CInstance* inst) const;
    // The instances in list order (a copy, so the walk may change the list).
    InstanceSnapshot Snapshot() const;
    // The instances in list order without a copy, for a walk that changes neither the list
    // nor anything else (no event runs in it); valid until the list next changes.
    const std::vector<CInstance*>& Ordered() const;
    void Clear();

    int32_t mode = 1;

private:
    CInstance* m_head = nullptr;
    CInstance* m_tail = nullptr;
    int32_t m_count = 0;
    std::unordered_set<CInstance*> m_members;
    // The list in order while only appends have changed it (a frame without removals or
    // pushes to the front): a snapshot copies it instead of going from instance to instance
    // through their links, a wait on memory at every step.
    mutable std::vector<CInstance*> m_order;
    mutable bool m_order_kept = true;
};

class CRoom : public IObjectRoom {
public:
    CRoom();
    ~CRoom() override;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Reset();
    // Reads one room record (bounds-checked); false after a failure in the reader's sink or
    // a raised error ("Background found", "Room tiles found\n").
    bool LoadFromChunk(DataReader& file, uint32_t record_offset);
    void InstantiateFromDefinition(CRoom* source, bool reset, bool create_instances);

    CInstance* CreateInstance(float x, float y, int32_t layer, int32_t object);
    CInstance* CreateInstanceDepth(float x, float y, float depth, int32_t object);
    CInstance* CreateInstanceAt(float x, float y, int32_t object);
    void AddInstance(CInstance* inst);
    int32_t AddInstanceDefinition(int32_t x, int32_t y, int32_t object);
    void ClearInstanceDefinitions();

    void RemoveInstance(CInstance* inst, bool remove_element, bool remove_element2, bool check_member);
    void DetachInstance(CInstance* inst, bool remove_element);
    void UnlinkInstance(CInstance* inst);
    void RemoveDeadInstances(bool rollback_next);
    void UpdateActiveLists();
    void CleanUpPersistent();
    void ClearActive();
    void ClearDeactivated();
    void RemoveManagedInstances();

    void AddFxLayer(int32_t id);
    void RemoveFxLayer(int32_t id);
    void ClearFxLayers() { fx_layer_ids.clear(); }
    void AddSequenceElementId(int32_t id) { sequence_element_ids.push_back(id); }
    void RemoveSequenceElementId(int32_t id);

    void CreateEmptyDefinition();

    // The saved-game room record. Serialise raises "ERROR: game_save unavailable for rooms
    // using physics" (and writes nothing) for a room with a physics world; Deserialise with
    // register also puts the instances into the id table and on their layers.
    // Deserialise answers false when the record is cut short or damaged (what was read stays).
    // CheckRecord reads a record without keeping anything: whether it is whole.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool register_instances);
    static bool CheckRecord(IBuffer* buffer);

    // ---- IObjectRoom ----
    int32_t room_width() override { return width; }
    int32_t room_height() override { return height; }
    bool room_persistent() override { return persistent; }
    CInstance* first_active() override { return active.First(); }
    CInstance* first_deactivated() override { return deactivated.First(); }
    void update_active_lists() override { UpdateActiveLists(); }
    bool room_views_enabled() override { return views_enabled; }
    bool view(int32_t j, ViewArea* out) override;
    CInstance* create_instance(float x, float y, int32_t object_index) override {
        return CreateInstanceAt(x, y, object_index);
    }
    void remove_dead_instances() override { RemoveDeadInstances(false); }

    std::string caption;
    bool has_caption = false;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool show_colour = true;
    bool views_enabled = false;
    bool clear_view_background = false;
    bool clear_display_buffer = false;
    RoomView views[k_RoomViewCount];
    std::string creation_code_name;
    int32_t creation_code = -1;  // code-table index, -1 none
    bool physics_world_enabled = false;
    int32_t gravity_x = 0, gravity_y = 0;
    float pixels_to_metres = 0;
    RoomInstanceList active;
    RoomInstanceList deactivated;
    std::vector<int32_t> creation_ids;
    // The pre-create and creation code-table entries of each id of creation_ids.
    std::vector<std::pair<int32_t, int32_t>> creation_codes;
    std::shared_ptr<RoomDefinition> definition;
    void* physics_world = nullptr;  // owned by the physics layer
    std::string name;
    bool owns_definition = false;
    void* layers = nullptr;         // the layer layer's state for this room
    std::vector<int32_t> sequence_element_ids;
    std::vector<int32_t> fx_layer_ids;
    int32_t deleted_count = 0;
    // The file offsets of the record's layer and sequence lists (0 none).
    uint32_t layer_list_offset = 0;
    uint32_t sequence_list_offset = 0;

private:
    // Set while a room other than the current one is deleted: it is current only for its own
    // clean-up events, and the collision tree stays the current room's.
    bool m_deleted_aside = false;
};

// The instance-id table is the object area's (FindInstanceByIdObject, InstanceId_Add,
// InstanceId_Remove, InstanceId_Last); the general chunk sets its counter through this.
void InstanceId_SetLast(uint32_t n);
void SavedIdCounter_Set(uint32_t n);
uint32_t SavedIdCounter_Get();

// ---- the room list ----
void Room_ClearAll();
void Room_FreeAll();
// The "ROOM" chunk reader.
void Room_Load(ChunkContext& chunk);
void RoomOrder_Load(const std::vector<int32_t>& order);
CRoom* Room_AtIndex(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_Count();
int32_t Room_CountExisting();
const char* Room_GetName(int32_t index);
int32_t Room_FindByName(const char* name);
void Room_GetIds(std::vector<int32_t>& out);
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t index, int32_t source);
bool Room_Prepare();

// The running room (null when none) and its index. Setting it also makes it the object
// area's current room (Room_SetCurrent).
CRoom* Runner_CurrentRoom();
int32_t Runner_CurrentRoomIndex();
void Runner_SetCurrentRoom(CRoom* room);
