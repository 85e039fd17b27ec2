// The debugger's status and state replies (commands 1 and 11) with the blocks they carry:
// memory figures, frame-rate samples, messages, the captured console, the profiler's report,
// globals, locals and the call stack of running bytecode, the instance list, data-structure
// counts, render states, texture pages and surfaces and the pending error; and the pick step
// that selects an instance with the mouse while the game is held.
#include "engine/bytecode/vm_exec.h"
#include "engine/core/gc.h"
#include "engine/core/hash_map.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/debug/profiler.h"
#include "engine/debugger/debug_link.h"
#include "engine/debugger/debug_wire.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/render_state.h"
#include "engine/input/io_state.h"
#include "engine/io/buffer.h"
#include "engine/io/ds_core.h"
#include "engine/object/bounding_box.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/script/variable_names.h"

using namespace dbgwire;

namespace {

constexpr uint32_t k_Absent = 0xFFFFFFFFu;
constexpr uint32_t k_InstRollbackDestroy = 0x100000;
constexpr uint32_t k_InstDeactivated = 0x2;
// The most call frames listed per context.
constexpr int32_t k_MaxFrames = 100;

// Patches a count written as 0 once the list after it is known.
class Counted {
public:
    explicit Counted(Writer& w) : m_w(w), m_at(w.size()) { w.u32(0); }
    ~Counted() { m_w.patch32(m_at, m_count); }
    void add() { ++m_count; }

private:
    Writer& m_w;
    size_t m_at;
    uint32_t m_count = 0;
};

template <class F>
void each_member(const QJObjectBase* object, F f)
{
    if (object == nullptr || object->m_members == nullptr) return;
    const CHashMap* m = object->m_members;
    for (int32_t i = 0; i < m->m_capacity; ++i) {
        const CHashMap::Entry& e = m->m_entries[i];
        if (e.hash != 0 && e.value != nullptr) f(e.key, *e.value);
    }
}

void write_captured_console(Writer& w)
{
    std::string& capture = Debug_Link().capture;
    w.u32(uint32_t(capture.size() + 1));
    w.raw(capture.c_str(), capture.size() + 1);
    capture.clear();
}

void write_pending_error(Writer& w)
{
    std::string& error = Debug_Link().pending_error;
    w.text(error.c_str());
    error.clear();
}

// Globals go by slot number (id - 100000), or by name once the slot lies past what the last
// game-data packet listed.
void write_globals(Writer& w, bool flag)
{
    Counted count(w);
    if (!flag) return;
    const int32_t limit = Debug_Link().known_names_limit;
    each_member(g_GlobalObject, [&](int32_t id, const RValue& v) {
        if (v.Kind() == RValueKind::Unset || id < 100000) return;
        if (v.Is(RValueKind::Object) && (v.obj == nullptr || v.obj->m_kind == 3 || v.obj->m_kind == 7)) return;
        const char* name = Variable_GetName(0, id);
        if (id >= limit && name != nullptr) {
            w.s32(-1);
            w.text(name);
        } else {
            w.s32(id - 100000);
        }
        write_value(w, v);
        count.add();
    });
}

void write_locals(Writer& w, const QJObjectBase* locals, bool flag)
{
    Counted count(w);
    if (!flag) return;
    each_member(locals, [&](int32_t id, const RValue& v) {
        w.s32(id);
        write_value(w, v);
        count.add();
    });
}

// An instance goes by its id; a struct as a value; nothing as the unset kind word alone.
void write_self(Writer& w, QJObjectBase* object)
{
    if (object != nullptr && object->m_kind == 1) return w.u32(uint32_t(static_cast<CInstance*>(object)->m_id));
    w.u32(k_Absent);
    RValue v;
    if (object != nullptr) value_from_object(&v, object);
    else v.kind = 0xFFFFFF;
    write_value(w, v);
}

void write_arguments(Writer& w, const RValue* args, int32_t count)
{
    if (args == nullptr || count < 0) count = 0;
    w.u32(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) write_value(w, args[i]);
}

uint64_t code_address(const VMBuffer* buffer)
{
    return buffer != nullptr ? reinterpret_cast<uint64_t>(buffer->m_code) : 0;
}

// The running call's arguments, then every frame: each outer context itself, and each context's
// open calls from the innermost outwards.
void write_call_stack(Writer& w, VMContext* context, bool flag)
{
    if (!flag) return w.u32(k_Absent);
    write_arguments(w, context->args, context->arg_count);
    Counted frames(w);
    for (VMContext* c = context; c != nullptr; c = c->outer) {
        if (c != context) {
            w.u64(code_address(c->buffer));
            w.u32(uint32_t(c->position));
            write_self(w, c->self);
            write_self(w, c->other);
            write_arguments(w, c->args, c->arg_count);
            write_locals(w, c->locals_object, true);
            frames.add();
        }
        if (c->stack_block == nullptr) continue;
        uint8_t* end = c->stack_block + k_VMStackBytes;
        uint8_t* at = c->call_frame;
        for (int32_t n = 0; at != nullptr && n < k_MaxFrames && n < c->call_depth; ++n) {
            // Frames lie inside the context's stack block; anything else ends the walk.
            if (at < c->stack_block || at + sizeof(VMCallFrame) > end) break;
            const auto* frame = reinterpret_cast<const VMCallFrame*>(at);
            if (frame->marker != k_VMFrameMarker || frame->buffer == nullptr) break;
            w.u64(code_address(frame->buffer));
            w.u32(uint32_t(frame->pc));
            write_self(w, frame->self);
            write_self(w, frame->other);
            const RValue* args = frame->arg_base >= 0 ? reinterpret_cast<const RValue*>(end - frame->arg_base)
                                                      : static_cast<const RValue*>(frame->aux);
            write_arguments(w, args, frame->arg_count);
            write_locals(w, frame->locals, true);
            frames.add();
            at = frame->link >= 0 ? end - frame->link : nullptr;
        }
    }
}

void write_instance_list(Writer& w, bool flag)
{
    Counted count(w);
    IObjectRoom* room = Room_Current();
    if (!flag || room == nullptr) return;
    for (CInstance* inst = room->first_active(); inst != nullptr; inst = inst->m_room_next) {
        w.u32(uint32_t(inst->m_id));
        w.u32(uint32_t(inst->m_object_index));
        count.add();
    }
}

void write_ds_counts(Writer& w)
{
    for (const DsTableBase* t : {static_cast<const DsTableBase*>(&DsLists()), static_cast<const DsTableBase*>(&DsStacks()),
                                 static_cast<const DsTableBase*>(&DsMaps()), static_cast<const DsTableBase*>(&DsQueues()),
                                 static_cast<const DsTableBase*>(&DsPriorities()), static_cast<const DsTableBase*>(&DsGrids())})
        w.u32(uint32_t(t->count));
}

// 40 words: the 37 render states, the draw colour, the draw alpha (0-255) and a zero.
void write_render_states(Writer& w, bool flag)
{
    if (!flag) return w.u32(0);
    w.u32(40);
    uint8_t states[37 * 4];
    gfx::RenderStates().WriteRenderStates(states);
    w.raw(states, sizeof states);
    w.u32(Draw_GetColour() & 0x00FFFFFFu);
    float alpha = Draw_GetAlpha();
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    w.u32(uint32_t(alpha * 255.0f + 0.5f));
    w.u32(0);
}

void write_textures_and_surfaces(Writer& w, bool flag)
{
    const size_t pages_at = w.size();
    w.u32(0);
    w.u32(0);
    if (!flag) return;
    uint32_t pages = 0, surfaces = 0;
    for (int32_t i = 0; i < TexturePage_Count(); ++i) {
        if (TexturePage_Lookup(i) == nullptr) continue;
        w.s32(i);
        ++pages;
    }
    for (int32_t id : Surface_Ids()) {
        const SurfaceRecord* s = Surface_Find(id);
        if (s == nullptr) continue;
        w.s32(s->id);
        w.s32(s->texture);
        ++surfaces;
    }
    w.patch32(pages_at, pages);
    w.patch32(pages_at + 4, surfaces);
}

void write_memory(Writer& w)
{
    uint32_t in_use = 0;
    uint64_t pooled = 0;
    Debug_MemoryFigures(&in_use, &pooled);
    w.u32(in_use);
    w.u64(pooled);
}

// The running bytecode: where it stands, self and other, its locals, self's record and the
// call stack; or the marker that none runs.
void write_running_code(Writer& w, int32_t flags)
{
    VMContext* context = VM_CurrentContext();
    if (context == nullptr || context->buffer == nullptr) return w.u64(~uint64_t(0));
    w.u64(code_address(context->buffer));
    w.u32(uint32_t(context->position));
    write_self(w, context->self);
    write_self(w, context->other);
    write_locals(w, context->locals_object, (flags & 0x10) != 0);
    if ((flags & 0x20) != 0 && context->self != nullptr && context->self->m_kind == 1) {
        w.u32(1);
        write_instance(w, context->self);
    } else {
        w.u32(0);
    }
    write_call_stack(w, context, (flags & 0x40) != 0);
}

} // namespace

void Debug_MemoryFigures(uint32_t* in_use, uint64_t* pooled)
{
    uint64_t used = 0, pools = 0, peak = 0;
    Memory_GetUsage(&used, &pools, &peak);
    // The link's own capture text is not the game's memory.
    const uint64_t own = Debug_Link().capture.capacity();
    *in_use = uint32_t(used > own ? used - own : 0);
    *pooled = pools;
}

void Debug_WriteStatus(Reader& r, Writer& w)
{
    DebugLink& link = Debug_Link();
    const uint32_t echo = r.u32();
    const int32_t flags = r.s32();
    if (!r.ok()) return;
    w.u32(link.paused ? 1 : 0);
    w.u32(echo);
    w.u32(uint32_t(link.fps_samples.size()));
    for (float f : link.fps_samples) w.f32(f);
    link.fps_samples.clear();
    w.s32(Frame_Timing().frames_last_second);
    write_memory(w);
    w.u16(uint16_t(link.messages.size()));
    for (const DebugMessage& m : link.messages) {
        w.u16(uint16_t(m.kind));
        w.text(m.text.c_str());
    }
    link.messages.clear();
    write_captured_console(w);
    Profiler::SetEnabled((flags & 1) != 0);
    // Bit 1 lets frames run without waiting for their time budget.
    Frame_Timing().frame_wait = (flags & 2) == 0;
    Buffer_Standard report(256, BufferType::Grow, 1);
    Profiler::WriteDebugReport(&report);
    w.raw(report.m_data, size_t(report.m_position));
}

void Debug_WriteState(Reader& r, Writer& w)
{
    const int32_t flags = r.s32();
    if (!r.ok()) return;
    const bool paused = Debug_Link().paused;
    w.u32(paused ? 1 : 0);
    if (!paused) {
        write_globals(w, (flags & 0x8) != 0);
        write_ds_counts(w);
        write_instance_list(w, (flags & 0x1) != 0);
        return;
    }
    write_memory(w);
    write_running_code(w, flags);
    write_globals(w, (flags & 0x8) != 0);
    write_captured_console(w);
    write_ds_counts(w);
    write_instance_list(w, (flags & 0x1) != 0);
    write_render_states(w, (flags & 0x2) != 0);
    write_textures_and_surfaces(w, (flags & 0x4) != 0);
    write_pending_error(w);
}

void Debug_PickInstanceUnderMouse()
{
    DebugLink& link = Debug_Link();
    const bool down = IO_PendingMouseDown(1);
    if (down == link.pick_button) return;
    link.pick_button = down;
    if (!down) return;
    link.selected_instance = -1;
    int32_t x = 0, y = 0;
    Window_ToRoom(IO_PendingMouseX(), IO_PendingMouseY(), &x, &y);
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* inst = room->first_active(); inst != nullptr; inst = inst->m_room_next) {
        if ((inst->m_inst_flags & (k_InstDeleted | k_InstDeactivated | k_InstRollbackDestroy)) != 0) continue;
        if (Instance_CollisionPoint(inst, float(x), float(y), true)) {
            link.selected_instance = inst->m_id;
            return;
        }
    }
}
