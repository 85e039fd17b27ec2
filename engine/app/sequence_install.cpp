// The sequence area and the time sources in the running game: the curve and sequence readers,
// the sequences of sprites and rooms, the binding of event functions before the first room,
// built-ins, asset kinds and shutdown; the time sources fed by the frame loop and ticked in the update, their
// built-ins, counts, reference checks and shutdown.
#include <cmath>

#include "engine/app/app_install.h"
#include "engine/core/reference.h"
#include "engine/datafile/prepare_game.h"
#include "engine/runner/frame.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/maths_group.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/builtins_animcurve.h"
#include "engine/sequence/builtins_sequence.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_area.h"
#include "engine/sequence/sequence_chunk.h"
#include "engine/sequence/sequence_draw.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/core/instance.h"
#include "engine/core/write_barrier.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"
#include "engine/object/event_passes.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/timesource/builtins_time_source.h"
#include "engine/timesource/time_source.h"
#include "engine/timesource/time_source_manager.h"

#include <cstring>

namespace {

// The counts and checks other areas answer come first or after; each installer keeps the one
// it found and hands on what is not its own.
bool (*g_next_resource_count)(const char*, int32_t*, int32_t*, int32_t*) = nullptr;
bool resource_count(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    if (std::strcmp(key, "timeSource") == 0) {
        *count = TimeSources_Count();
        return true;
    }
    return g_next_resource_count != nullptr && g_next_resource_count(key, count, max_index, allocated);
}

// A time-source reference is valid while its source exists; a curve reference while its slot
// holds a named curve (as for every asset).
ReferenceCheck g_next_reference_check = nullptr;
bool reference_check(int32_t type, int32_t index)
{
    if (type == k_RefTimeSource) return TimeSource_Exists(index);
    if (type == k_RefAnimCurve) return AnimCurve_GetName(index) != nullptr;
    if (type == k_RefSequence) return SequenceManager::IsValidIndex(index);
    return g_next_reference_check != nullptr && g_next_reference_check(type, index);
}

// event_data names the map of a sequence's broadcast message while one is delivered, else
// whatever the areas installed before (the gestures) name.
int32_t (*g_next_event_data)() = nullptr;
int32_t event_data_map()
{
    const int32_t own = SequenceEvents_EventDataMap();
    if (own >= 0) return own;
    return g_next_event_data != nullptr ? g_next_event_data() : -1;
}

// A new sequence instance for a layer element: the element's sequence, head and speed.
int32_t sequence_create(CLayerSequenceElement* element)
{
    CSequenceInstance* inst = SequenceManager::CreateInstance();
    if (inst == nullptr) return -1;
    inst->sequence = element->seq_id;
    inst->headPosition = element->head_position;
    if (CSequence* s = inst->Sequence()) {
        inst->speedScale = element->image_speed;
        GC_WriteBarrier(inst, s);
    }
    return inst->index;
}

void room_event(int32_t type, int32_t subtype) { SequenceManager::PerformRoomEvent(Layer_CurrentRoom(), type, subtype); }

void tick_time_sources()
{
    const double delta = Frame_Timing().frame_delta;
    Run_TickTimeSources(std::isfinite(delta) ? int64_t(delta) : 0);
}

}  // namespace

void App_InstallSequences()
{
    Sequence_RegisterReaders();
    AnimCurve_SupplyBuiltins();
    // Animation curves as an asset kind of the look-ups (asset_get_index, _type, _ids, tags).
    Asset_RegisterKind(k_AssetAnimCurve, {AnimCurveManager::SlotCount, AnimCurve_IsValidIndex, AnimCurve_GetName,
                                          AnimCurve_FindByName,
                                          [](std::vector<int32_t>& out) { AnimCurve_CollectIds(&out); }});
    // Sequences: the sequence rows, the asset kind, sprites' and rooms' sequences, the event
    // functions bound before the first room.
    Sequence_SupplyBuiltins();
    Asset_RegisterKind(k_AssetSequence, {SequenceManager::Capacity, SequenceManager::IsValidIndex, Sequence_GetName,
                                         Sequence_FindByName,
                                         [](std::vector<int32_t>& out) { Sequence_CollectIds(&out); }});
    Sprite_AreaHooks().sequence_load = Sequence_LoadForSprite;
    Sprite_AreaHooks().sequence_free = Sequence_FreeSpriteSequence;
    RoomHooks().read_sequences = Room_AddSequenceElement;
    PrepareGame_Steps().sequence_bind = Sequence_BindEventFunctions;
    RunnerHooks().sequences_free_all = Sequences_FreeAll;

    // Sequence instances: made and destroyed with their layer elements, updated and drawn with
    // the room, their events in the step and the async delivery; the layer rows.
    Sequence_SupplyLayerBuiltins();
    LayerWorld w = Layer_World();
    w.sequence_create = sequence_create;
    w.sequence_destroy = [](int32_t id) { SequenceManager::DestroyInstance(SequenceManager::GetInstance(id)); };
    w.sequence_event = [](int32_t id, int32_t type, int32_t subtype) {
        SequenceManager::PerformInstanceEvent(SequenceManager::GetInstance(id), type, subtype);
    };
    w.draw_sequence = Layer_DrawSequence;
    Layer_SetWorld(w);
    UpdateHooks& u = Update_Hooks();
    u.sequences_update_all = [] { SequenceManager::UpdateAll(Layer_CurrentRoom()); };
    u.sequences_event = room_event;
    u.sprite_events_dispatch = [] {
        SpriteEvents_Dispatch();
        SpriteEvents_Reset();
    };
    Async_SetSequenceHook(room_event);
    // The sprites' sequence events count frames at the rate the main loop measured over the
    // last whole second, the value of fps.
    Sequence_SetMeasuredFpsSource([] { return double(Frame_Timing().frames_last_second); });
    InstanceHooks().sequence_object = [](CInstance* inst) {
        return static_cast<QJObjectBase*>(inst->m_sequence_instance);
    };
    InstanceVarHooks& vars = InstanceVar_Hooks();
    if (vars.event_data_map != event_data_map) {
        g_next_event_data = vars.event_data_map;
        vars.event_data_map = event_data_map;
    }
}

void App_InstallTimeSources()
{
    TimeSource_SupplyBuiltins();
    Frame_Hooks().feed_time_sources = TimeSources_FeedRealTime;
    Update_Hooks().tick_time_sources = tick_time_sources;
    RunnerHooks().time_sources_free_all = TimeSources_Reset;

    MiscBuiltinHooks& misc = Misc_Hooks();
    if (misc.resource_count != resource_count) {
        g_next_resource_count = misc.resource_count;
        misc.resource_count = resource_count;
    }
    if (Reference_Check() != reference_check) {
        g_next_reference_check = Reference_Check();
        Reference_SetCheck(reference_check);
    }
}
