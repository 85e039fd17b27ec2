// Points the rooms, the update order and the room commands at the object area: its event
// passes, instance setters, object instance lists, and the code table that runs room and
// instance creation code.
#include "engine/runner/object_links.h"

#include <algorithm>

#include "engine/core/errors_display.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/write_barrier.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/prepare_game.h"
#include "engine/debug/debug_overlay.h"
#include "engine/io/async_requests.h"
#include "engine/io/http.h"
#include "engine/object/event_passes.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/room_commands.h"
#include "engine/object/timeline.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_install.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/code_entries.h"
#include "engine/script/intrinsics.h"
#include "engine/script/script_table.h"

namespace {

void object_add_instance(CInstance* inst) {
    if (ObjectDef* def = Instance_ObjectDef(inst)) def->AddInstance(inst);
}

void object_remove_instance(CInstance* inst) {
    if (ObjectDef* def = Instance_ObjectDef(inst)) def->RemoveInstance(inst);
}

// An object that neither collides itself nor is tracked, under an ancestor that is either,
// is tracked by the collision tree too.
void object_inherit_collision_flag(int32_t object) {
    ObjectDef* def = ObjectDef_Find(object);
    if (def == nullptr || (def->m_flags & (k_ObjCollides | k_ObjTreeTracked)) != 0) return;
    for (ObjectDef* a = def->Parent(); a != nullptr; a = a->Parent()) {
        if ((a->m_flags & (k_ObjCollides | k_ObjTreeTracked)) != 0) {
            def->m_flags |= k_ObjTreeTracked;
            return;
        }
    }
}

void instance_copy_from(CInstance* dst, CInstance* src) { Instance_CopyFrom(dst, src, true); }

// A room copied from another takes a copy of each of its instances, linked to its object.
CInstance* instance_clone(CInstance* src) {
    auto* copy = new CInstance(src->m_x, src->m_y, src->m_id, src->m_object_index);
    Instance_CopyFrom(copy, src, true);
    return copy;
}

void instance_set_scale(CInstance* inst, float xscale, float yscale) {
    Instance_SetImageXScale(inst, xscale);
    Instance_SetImageYScale(inst, yscale);
}

int32_t code_add(int32_t code_id) { return CodeTable_Add(code_id, 0); }

void code_run(int32_t index, CInstance* self, CInstance* other) {
    CCode* code = CodeTable_Get(index);
    if (code == nullptr) return;
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    struct Release {
        RValue* v;
        ~Release() { free_value(v); }
    } release{&result};
    Code_ExecuteOrReport(self, other, code, &result, 0);
}

// Builds the per-event object lists and the collision pairs.
void build_object_lists() { EventLists_Build(); }

// A game without rows runs no code.
bool compiled_row(int32_t number, const char** name, CodeFunction* function) {
    CompiledGameInfo* info = CompiledGame_Info();
    if (info == nullptr || number < 0 || number >= info->scriptCount) return false;
    const CompiledScriptEntry& e = info->scriptTable[number];
    if (e.function == nullptr) return false;
    *name = e.name;
    *function = reinterpret_cast<CodeFunction>(e.function);
    return true;
}

int32_t compiled_script_count() {
    CompiledGameInfo* info = CompiledGame_Info();
    return info != nullptr ? info->scriptCount : 0;
}

// The global object of the pass: the global variables' home and the holder of the collector's
// object container, through which instances, rooms' temporary selves and every other object
// handed to the container stay alive. Without it the collector would free live instances.
void create_global_object(int slot_count) {
    GC_Init();
    // What the data file makes while it loads lives as long as the game: it goes straight
    // into the oldest generation until the resolution at the end of the load sets it back.
    GC_SetAllocGeneration(4);
    QJObjectBase* prototype = JS_CreateBaseObjectPrototype();
    QJObjectBase* global = AllocObject(uint32_t(std::max(slot_count, 0)), 0xFFFFFF, ObjectKind::Struct, true);
    global->m_prototype = prototype;
    GC_WriteBarrier(global, prototype);
    global->AddObject("@@ObjectContainer@@", g_GlobalContainer, 0);
    g_GlobalObject = global;
}

}  // namespace

void Runner_LinkCompiledGame() {
    CompiledGame_SetLinks(&ScriptRuntimeLinks());
    CodeTable_SetFunctionSource(CodeFunctionSource{compiled_row, compiled_script_count});
    CompiledGameHooks& compiled = CompiledGame_Hooks();
    compiled.reset_asset_tables = [] {
        Rooms_ResetTables();
        EventLists_Free();
        Object_InitTable();
    };
    compiled.global_object_exists = [] { return g_GlobalObject != nullptr; };
    compiled.create_global_object = create_global_object;
    compiled.loading_finished = [] { GC_SetAllocGeneration(0); };
    compiled.global_self = [] { return reinterpret_cast<CInstance*>(g_GlobalObject); };
    PrepareGameSteps& steps = PrepareGame_Steps();
    steps.script_prepare = [] { return Script_Prepare(CompiledGame_Scripts()) ? 1 : 0; };
    steps.timeline_prepare = TimeLine_Prepare;
    steps.object_prepare = Object_Prepare;
    steps.room_prepare = [] { Room_Prepare(); };
}

void Rooms_LinkObjectArea() {
    RoomWorldHooks& h = RoomHooks();
    h.object_add_instance = object_add_instance;
    h.object_remove_instance = object_remove_instance;
    h.object_inherit_collision_flag = object_inherit_collision_flag;
    h.instance_copy_from = instance_copy_from;
    h.instance_clone = instance_clone;
    // A room's instance being made is the event dispatcher's current object.
    h.set_current_object = [](int32_t object) { Error_Context().object = object; };
    // Room creation code runs with a temporary self as wide as an instance or a struct.
    h.room_code_slot_count = [] { return std::max(CompiledGame_InstanceVariableCount(), CompiledGame_MemberSlotCount()); };
    h.instance_set_scale = instance_set_scale;
    h.instance_set_angle = Instance_SetImageAngle;
    h.code_add = code_add;
    h.code_run = code_run;

    UpdateHooks& u = Update_Hooks();
    u.deliver_step_event = Run_DeliverStepEvent;
    u.step_timelines = Run_StepTimeLines;
    u.deliver_alarms = Run_DeliverAlarms;
    u.deliver_outside_events = Run_DeliverOutsideEvents;
    // The async request list delivers each result through the object area's async events.
    u.deliver_http_events = [] {
        // Debug-view button presses of the last overlay frame run first.
        DebugCallback_RunQueue();
        Http_PollThreads();
        Async_DeliverRequests(Run_DeliverAsyncEvent);
    };
    u.set_position = Instance_SetPosition;
    u.build_object_lists = build_object_lists;

    RoomCommandHooks& c = RoomCommand_Hooks();
    c.room_exists = Room_Exists;
    c.room_first = Room_First;
    c.room_last = Room_Last;
    c.room_next = Room_Next;
    c.room_previous = Room_Previous;
    c.current_room_index = Runner_CurrentRoomIndex;
    c.set_scheduler_resolution = SetSchedulerResolution;
    c.get_scheduler_resolution = GetSchedulerResolution;
}
