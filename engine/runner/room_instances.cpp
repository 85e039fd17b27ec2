// A room's life: reset, building a running room from its definition, creating and adding
// instances, and taking them out again (removal, reaping of the dead, activation changes).
#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/runner/room.h"
#include "engine/object/instance_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"

namespace {

// More dead instances than this at once drop the collision tree and rebuild it afterwards.
constexpr int32_t k_reap_rebuild_threshold = 250;

void remove_element(CRoom* room, CInstance* inst) {
    if (RoomHooks().remove_instance_element) RoomHooks().remove_instance_element(room, inst);
}

void add_to_room_services(CRoom* room, CInstance* inst) {
    RoomWorldHooks& h = RoomHooks();
    if (h.physics_create) h.physics_create(inst, room);
    AddToGlobalContainer(inst);
}

}  // namespace

CRoom::CRoom() { Reset(); }

CRoom::~CRoom() {
    CRoom* previous = Runner_CurrentRoom();
    m_deleted_aside = previous != this;
    Runner_SetCurrentRoom(this);
    RoomWorldHooks& h = RoomHooks();
    // The clean-up events, unless shutdown frees a room its game never ended.
    const bool events = !Room_FreeingRunning();
    for (CInstance* inst : active.Snapshot()) {
        if (!events || (inst->m_inst_flags & (k_InstDeleted | k_InstDeactivated | k_InstPersistent))) continue;
        inst->m_inst_flags |= k_InstCleanedUp;
        if (h.try_perform_event) h.try_perform_event(inst, inst, 12, 0);
    }
    for (CInstance* inst : deactivated.Snapshot()) {
        if (!events || (inst->m_inst_flags & (k_InstDeleted | k_InstPersistent))) continue;
        inst->m_inst_flags |= k_InstCleanedUp;
        if (h.try_perform_event) h.try_perform_event(inst, inst, 12, 0);
    }
    // Persistent instances carried on to the next room leave with their object link.
    for (CInstance* inst : active.Snapshot()) {
        if (!(inst->m_inst_flags & k_InstPersistent) || !Room_CarriedHasId(inst->m_id)) continue;
        DetachInstance(inst, true);
    }
    Reset();
    if (physics_world != nullptr && h.physics_world_free) h.physics_world_free(this);
    physics_world = nullptr;
    Runner_SetCurrentRoom(previous == this ? nullptr : previous);
}

void CRoom::Reset() {
    caption.clear();
    has_caption = false;
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    show_colour = true;
    views_enabled = false;
    clear_view_background = false;
    clear_display_buffer = false;
    for (RoomView& v : views) v = RoomView{};
    creation_code_name.clear();
    creation_code = -1;
    ClearActive();
    ClearDeactivated();
    creation_ids.clear();
    creation_codes.clear();
    RoomWorldHooks& h = RoomHooks();
    if (layers != nullptr && h.free_room_layers) h.free_room_layers(this);
    layers = nullptr;
    sequence_element_ids.clear();
    // The one collision tree holds the current room's instances: only resetting the current
    // room starts it afresh. A room made or deleted while another runs (room_add, a stored
    // room freed) leaves it to that room.
    if (Runner_CurrentRoom() != this || m_deleted_aside) return;
    if (h.collision_destroy) h.collision_destroy();
    if (h.collision_rebuild) h.collision_rebuild(true);
}

void CRoom::CreateEmptyDefinition() {
    definition = std::make_shared<RoomDefinition>();
    definition->speed = 30;
    definition->run_time = true;
}

void CRoom::InstantiateFromDefinition(CRoom* source, bool reset, bool create_instances) {
    if (reset) Reset();
    if (source == nullptr) return;
    RoomWorldHooks& h = RoomHooks();
    caption = source->caption;
    has_caption = source->has_caption;
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    show_colour = source->show_colour;
    creation_code_name = source->creation_code_name;
    creation_code = source->creation_code;
    physics_world_enabled = source->physics_world_enabled;
    gravity_x = source->gravity_x;
    gravity_y = source->gravity_y;
    pixels_to_metres = source->pixels_to_metres;
    views_enabled = source->views_enabled;
    clear_view_background = source->clear_view_background;
    clear_display_buffer = source->clear_display_buffer;
    for (int i = 0; i < k_RoomViewCount; ++i) {
        int32_t camera = views[i].camera;
        views[i] = source->views[i];
        views[i].camera = camera;
        int32_t from = source->views[i].camera;
        views[i].camera = from >= 0 && h.camera_clone ? h.camera_clone(from) : -1;
    }
    if (source->physics_world != nullptr && h.physics_world_clone) h.physics_world_clone(this, source);
    layer_list_offset = source->layer_list_offset;
    sequence_list_offset = source->sequence_list_offset;
    if (h.create_layers_from_definition) h.create_layers_from_definition(this, source);
    if (owns_definition && source->definition) {
        definition = std::make_shared<RoomDefinition>(*source->definition);
        definition->speed = source->definition->speed;
    } else {
        definition = source->definition;
    }

    if (create_instances && source->definition) {
        creation_ids.clear();
        creation_codes.clear();
        creation_ids.reserve(source->definition->instances.size());
        for (const RoomInstanceDefinition& d : source->definition->instances) {
            if (d.object < 0 || Room_CarriedHasId(d.id)) continue;
            CInstance* inst = new CInstance(float(d.x), float(d.y), d.id, d.object);
            if (h.instance_set_scale) h.instance_set_scale(inst, d.xscale, d.yscale);
            else { inst->m_image_xscale = d.xscale; inst->m_image_yscale = d.yscale; }
            inst->m_image_speed = d.image_speed;
            inst->m_image_index = float(d.image_index);
            inst->m_image_blend = d.colour & 0xFFFFFF;
            inst->m_image_alpha = float(d.colour >> 24) / 255.0f;
            if (h.instance_set_angle) h.instance_set_angle(inst, d.angle);
            else inst->m_image_angle = d.angle;
            if (h.set_current_object) h.set_current_object(inst->m_object_index);
            if (h.physics_create) h.physics_create(inst, this);
            if (h.layer_add_instance_to) {
                int32_t layer = h.layer_for_instance_id ? h.layer_for_instance_id(this, d.id) : -1;
                h.layer_add_instance_to(this, inst, layer);
            }
            AddToGlobalContainer(inst);
            active.PushBack(inst);
            InstanceId_Add(inst);
            if (h.collision_add) h.collision_add(inst);
            creation_ids.push_back(d.id);
            creation_codes.push_back({d.pre_create_code, d.creation_code});
        }
    }

    for (CInstance* src : source->active.Snapshot()) {
        CInstance* copy = h.instance_clone ? h.instance_clone(src)
                                           : new CInstance(src->m_x, src->m_y, src->m_id, src->m_object_index);
        active.PushBack(copy);
        InstanceId_Add(copy);
    }
    for (CInstance* src : source->deactivated.Snapshot()) {
        CInstance* copy = h.instance_clone ? h.instance_clone(src)
                                           : new CInstance(src->m_x, src->m_y, src->m_id, src->m_object_index);
        copy->m_inst_flags |= k_InstInDeactivatedList;
        deactivated.PushBack(copy);
        InstanceId_Add(copy);
    }
}

static CInstance* create_common(CRoom* room, float x, float y, int32_t object, int form, float depth,
                                int32_t layer) {
    RoomWorldHooks& h = RoomHooks();
    CInstance* inst = new CInstance(x, y, ++InstanceId_Last(), object);
    if (form != 0) {
        if ((inst->m_inst_flags & k_InstManaged) && h.managed_creation_refused) {
            if (const char* why = h.managed_creation_refused()) {
                RaiseError("Unable to create managed object during draw or destroy event and before the rollback "
                           "start event. %s",
                           why);
            }
        }
        inst->m_depth = depth;
    }
    add_to_room_services(room, inst);
    room->active.PushBack(inst);
    InstanceId_Add(inst);
    if (form == 1 && h.layer_add_instance_to) h.layer_add_instance_to(room, inst, layer);
    else if (h.layer_add_instance) h.layer_add_instance(room, inst);
    if (h.object_inherit_collision_flag) h.object_inherit_collision_flag(object);
    if (h.collision_add) h.collision_add(inst);
    return inst;
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t layer, int32_t object) {
    return create_common(this, x, y, object, 1, 0.0f, layer);
}
CInstance* CRoom::CreateInstanceDepth(float x, float y, float depth, int32_t object) {
    return create_common(this, x, y, object, 2, depth, -1);
}
CInstance* CRoom::CreateInstanceAt(float x, float y, int32_t object) {
    return create_common(this, x, y, object, 0, 0.0f, -1);
}

void CRoom::AddInstance(CInstance* inst) {
    RoomWorldHooks& h = RoomHooks();
    AddToGlobalContainer(inst);
    active.PushBack(inst);
    InstanceId_Add(inst);
    if (h.layer_add_instance) h.layer_add_instance(this, inst);
    if (h.object_inherit_collision_flag) h.object_inherit_collision_flag(inst->m_object_index);
    if (h.collision_add) h.collision_add(inst);
}

int32_t CRoom::AddInstanceDefinition(int32_t x, int32_t y, int32_t object) {
    if (!definition) CreateEmptyDefinition();
    RoomInstanceDefinition d;
    d.x = x;
    d.y = y;
    d.object = object;
    d.id = ++InstanceId_Last();
    // A definition added at run time carries no code (a null entry rather than entry 0).
    d.creation_code = -1;
    d.pre_create_code = -1;
    d.colour = 0xFFFFFFFF;
    definition->instances.push_back(d);
    return d.id;
}

void CRoom::ClearInstanceDefinitions() {
    if (definition) definition->instances.clear();
}

void CRoom::RemoveInstance(CInstance* inst, bool remove_el, bool remove_el2, bool check_member) {
    if (remove_el || remove_el2) remove_element(this, inst);
    InstanceId_Remove(inst);
    inst->FreeFromRoom();
    if (remove_el) GC_UnregisterObject(inst);
    RoomInstanceList& list = (inst->m_inst_flags & k_InstDeactivated) ? deactivated : active;
    if (check_member && !list.Contains(inst)) return;
    list.Remove(inst);
}

void CRoom::DetachInstance(CInstance* inst, bool remove_el) {
    // The instance travels on: the object area's part of leaving a room also frees the path
    // and timeline record, which the instance still needs in the next room, so the record
    // is held back across the removal along with the object link.
    void* object = inst->m_object_def;
    void* path_timeline = inst->m_path_timeline;
    inst->m_path_timeline = nullptr;
    RemoveInstance(inst, false, remove_el, true);
    inst->m_object_def = object;
    inst->m_path_timeline = path_timeline;
    Instance_MotionMayStart();
}

void CRoom::UnlinkInstance(CInstance* inst) {
    if (!active.Remove(inst)) deactivated.Remove(inst);
    GC_UnregisterObject(inst);
}

void CRoom::RemoveDeadInstances(bool rollback_next) {
    RoomWorldHooks& h = RoomHooks();
    // Destroys a rollback session scheduled are carried out once their frame lies before the
    // confirmed frame (the frame after it when the next frame is asked for): no rollback can
    // go back before them any more.
    int32_t& pending = Instance_PendingDestroyCount();
    if (pending > 0) {
        const int64_t limit = Run_GetConfirmedFrame() + (rollback_next ? 1 : 0);
        for (CInstance* inst : active.Snapshot()) {
            if (pending <= 0) break;
            const uint32_t f = inst->m_inst_flags;
            if ((f & k_InstDestroyScheduled) == 0 || inst->m_rollback_destroy_frame >= limit) continue;
            inst->m_inst_flags &= ~k_InstDestroyScheduled;
            --pending;
            if ((f & k_InstDestroyByEvent) != 0 && h.instance_destroy) {
                h.instance_destroy(inst);
            } else {
                if (h.try_perform_event) h.try_perform_event(inst, inst, 12, 0);
                inst->m_inst_flags |= k_InstDeleted;
            }
            ++deleted_count;
        }
    }
    if (deleted_count == 0) {
        // Only counted: the lists are read where they lie.
        for (CInstance* inst : active.Ordered()) deleted_count += (inst->m_inst_flags & k_InstDeleted) != 0;
        for (CInstance* inst : deactivated.Ordered()) deleted_count += (inst->m_inst_flags & k_InstDeleted) != 0;
    }
    if (deleted_count == 0) return;
    bool rebuild = deleted_count > k_reap_rebuild_threshold;
    if (rebuild && h.collision_destroy) h.collision_destroy();
    for (RoomInstanceList* list : {&active, &deactivated}) {
        for (CInstance* inst : list->Snapshot()) {
            if (!(inst->m_inst_flags & k_InstDeleted)) continue;
            Deferred_RemoveLayerMove(inst);
            remove_element(this, inst);
            InstanceId_Remove(inst);
            inst->FreeFromRoom();
            GC_UnregisterObject(inst);
            list->Remove(inst);
        }
    }
    if (rebuild && h.collision_rebuild) h.collision_rebuild(false);
    deleted_count = 0;
}

void CRoom::UpdateActiveLists() {
    RoomWorldHooks& h = RoomHooks();
    for (CInstance* inst : deactivated.Snapshot()) {
        if (inst->m_inst_flags & k_InstDeactivated) continue;
        deactivated.Remove(inst);
        active.PushBack(inst);
        inst->m_inst_flags &= ~k_InstInDeactivatedList;
        if (h.object_add_instance) h.object_add_instance(inst);
        if (h.move_instance_element) h.move_instance_element(this, inst);
    }
    for (CInstance* inst : active.Snapshot()) {
        if (!(inst->m_inst_flags & k_InstDeactivated)) continue;
        active.Remove(inst);
        deactivated.PushBack(inst);
        if (h.object_remove_instance) h.object_remove_instance(inst);
        inst->m_inst_flags |= k_InstInDeactivatedList;
        if (h.move_instance_element) h.move_instance_element(this, inst);
    }
}

void CRoom::CleanUpPersistent() {
    RoomWorldHooks& h = RoomHooks();
    for (CInstance* inst : active.Snapshot())
        if ((inst->m_inst_flags & k_InstPersistent) && h.try_perform_event) h.try_perform_event(inst, inst, 12, 0);
}

void CRoom::ClearActive() {
    for (CInstance* inst : active.Snapshot()) {
        remove_element(this, inst);
        InstanceId_Remove(inst);
        inst->FreeFromRoom();
        GC_UnregisterObject(inst);
        Instance_RemoveFromDeferredLists(inst);
        active.Remove(inst);
    }
    active.Clear();
}

void CRoom::ClearDeactivated() {
    for (CInstance* inst : deactivated.Snapshot()) {
        remove_element(this, inst);
        InstanceId_Remove(inst);
        inst->FreeFromRoom();
        GC_UnregisterObject(inst);
        deactivated.Remove(inst);
    }
    deactivated.Clear();
}

void CRoom::RemoveManagedInstances() {
    for (CInstance* inst : active.Snapshot()) {
        if (!(inst->m_inst_flags & k_InstManaged)) continue;
        inst->m_inst_flags &= ~k_InstPersistent;
        remove_element(this, inst);
        InstanceId_Remove(inst);
        inst->FreeFromRoom();
        GC_UnregisterObject(inst);
        Instance_RemoveFromDeferredLists(inst);
        active.Remove(inst);
    }
}

void CRoom::AddFxLayer(int32_t id) {
    if (std::find(fx_layer_ids.begin(), fx_layer_ids.end(), id) == fx_layer_ids.end()) fx_layer_ids.push_back(id);
}

void CRoom::RemoveFxLayer(int32_t id) {
    auto it = std::find(fx_layer_ids.begin(), fx_layer_ids.end(), id);
    if (it == fx_layer_ids.end()) return;
    *it = fx_layer_ids.back();
    fx_layer_ids.pop_back();
}

void CRoom::RemoveSequenceElementId(int32_t id) {
    auto it = std::find(sequence_element_ids.begin(), sequence_element_ids.end(), id);
    if (it == sequence_element_ids.end()) return;
    *it = sequence_element_ids.back();
    sequence_element_ids.pop_back();
}
