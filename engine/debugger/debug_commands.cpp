// The debugger's commands: reading requests (every field checked against the packet before it
// is used), the value encoding of replies, and the game-data and debug-information packets.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/debugger/debug_link.h"
#include "engine/debugger/debug_wire.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/object/object_def.h"
#include "engine/runner/frame.h"
#include "engine/runner/startup.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code_entries.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

namespace dbgwire {

void issue(uint64_t handle)
{
    if (handle != 0) Debug_Link().issued_handles.push_back(handle);
}

bool issued(uint64_t handle)
{
    for (uint64_t h : Debug_Link().issued_handles)
        if (h == handle) return true;
    return false;
}

void write_value(Writer& w, const RValue& v);

void write_struct_members(Writer& w, QJObjectBase* object)
{
    const size_t count_at = w.size();
    w.u32(0);
    uint32_t count = 0;
    for (QJObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_members == nullptr) continue;
        const CHashMap* m = o->m_members;
        for (int32_t i = 0; i < m->m_capacity; ++i) {
            const CHashMap::Entry& e = m->m_entries[i];
            if (e.hash == 0 || e.value == nullptr || e.value->Kind() == RValueKind::Unset) continue;
            w.text(Variable_GetName(0, e.key));
            write_value(w, *e.value);
            ++count;
        }
    }
    w.patch32(count_at, count);
}

void write_value(Writer& w, const RValue& v)
{
    w.u32(v.kind);
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Bool: w.f64(v.real); break;
    case RValueKind::String: w.text(v.str != nullptr && v.str->m_count > 0 ? v.str->m_text : nullptr); break;
    case RValueKind::Array: w.u64(reinterpret_cast<uint64_t>(v.arr)); issue(reinterpret_cast<uint64_t>(v.arr)); break;
    case RValueKind::Ptr: w.u64(reinterpret_cast<uint64_t>(v.ptr)); break;
    case RValueKind::Int64:
    case RValueKind::Ref: w.u64(uint64_t(v.v64)); break;
    case RValueKind::Object:
        w.u64(reinterpret_cast<uint64_t>(v.obj));
        w.s32(v.obj != nullptr ? v.obj->m_kind : 0);
        issue(reinterpret_cast<uint64_t>(v.obj));
        break;
    case RValueKind::Int32: w.s32(v.v32); break;
    default: break;
    }
}

// The instance record: the built-in variables of the instance by name and type, then its own
// variables. Physics fields go as zeros (the link reads no physics bodies).
void write_instance(Writer& w, CInstance* inst)
{
    struct Field {
        const char* name;
        char type;  // u u32, s s32, f f32, F flag, A the twelve alarms, P the eighteen physics fields
    };
    static const Field k_fields[] = {
        {"id", 'u'}, {"object_index", 'u'}, {"x", 'f'}, {"y", 'f'}, {"direction", 'f'}, {"friction", 'f'},
        {"gravity", 'f'}, {"gravity_direction", 'f'}, {"hspeed", 'f'}, {"vspeed", 'f'}, {"speed", 'f'},
        {"xprevious", 'f'}, {"yprevious", 'f'}, {"sprite_index", 'u'}, {"image_alpha", 'f'}, {"image_angle", 'f'},
        {"image_blend", 'u'}, {"image_index", 'f'}, {"image_number", 'u'}, {"image_speed", 'f'},
        {"image_xscale", 'f'}, {"image_yscale", 'f'}, {"alarm", 'A'}, {"path_index", 'u'}, {"path_position", 'f'},
        {"path_positionprevious", 'f'}, {"path_endaction", 'u'}, {"path_scale", 'f'}, {"path_speed", 'f'},
        {"path_orientation", 'f'}, {"xstart", 'f'}, {"ystart", 'f'}, {"persistent", 'F'}, {"depth", 'f'},
        {"visible", 'F'}, {"mask_index", 's'}, {"solid", 'F'}, {"bbox_top", 'f'}, {"bbox_bottom", 'f'},
        {"bbox_left", 'f'}, {"bbox_right", 'f'}, {"sprite_width", 'f'}, {"sprite_height", 'f'},
        {"sprite_xoffset", 'f'}, {"sprite_yoffset", 'f'}, {"", 'P'}, {"timeline_index", 'u'},
        {"timeline_running", 'F'}, {"timeline_speed", 'f'}, {"timeline_position", 'f'}, {"timeline_loop", 'F'},
        {"layer", 'f'},
    };
    const auto number = [&](const char* name, int32_t index) -> double {
        const int32_t id = BuiltinVar_Find(name);
        if (id < 0) return 0;
        RValue v;
        value_from_real(&v, 0);
        v.flags = 0;
        if (!BuiltinVar_Get(inst, id, index, &v)) return 0;
        double d = v.Is(RValueKind::Int64) ? double(v.v64) : v.Is(RValueKind::Int32) ? v.v32 : v.real;
        if (v.Is(RValueKind::Ref)) d = double(int32_t(v.v64));
        free_value(&v);
        return d;
    };
    for (const Field& f : k_fields) {
        switch (f.type) {
        case 'u': w.u32(uint32_t(int64_t(number(f.name, k_NoIndex)))); break;
        case 's': w.s32(int32_t(number(f.name, k_NoIndex))); break;
        case 'f': w.f32(float(number(f.name, k_NoIndex))); break;
        case 'F': w.u32(number(f.name, k_NoIndex) != 0 ? 1 : 0); break;
        case 'A':
            for (int32_t i = 0; i < 12; ++i) w.u32(uint32_t(int64_t(number("alarm", i))));
            break;
        case 'P':
            for (int i = 0; i < 18; ++i) w.u32(0);
            break;
        }
    }
    RValue undefined;
    value_from_undefined(&undefined);
    write_value(w, undefined);  // sequence_instance
    // The instance's own variables.
    const size_t count_at = w.size();
    w.u32(0);
    uint32_t count = 0;
    if (inst->m_members != nullptr) {
        const CHashMap* m = inst->m_members;
        for (int32_t i = 0; i < m->m_capacity; ++i) {
            const CHashMap::Entry& e = m->m_entries[i];
            if (e.hash == 0 || e.value == nullptr || e.value->Kind() == RValueKind::Unset) continue;
            if (e.key < Debug_Link().known_names_limit) {
                w.s32(e.key);
            } else {
                w.s32(-1);
                w.text(Variable_GetName(0, e.key));
            }
            write_value(w, *e.value);
            ++count;
        }
    }
    w.patch32(count_at, count);
}

// u32 total, u32 count: a page of at most 50 from start (below 0: all of at most 50, else none).
uint32_t write_range(Writer& w, int32_t total, int32_t* start)
{
    uint32_t count;
    if (*start < 0) {
        *start = 0;
        count = total <= 50 ? uint32_t(total) : 0;
    } else {
        count = *start >= total ? 0 : uint32_t(std::min(50, total - *start));
    }
    w.u32(uint32_t(total));
    w.u32(count);
    return count;
}

void write_buffer_block(Writer& w, int32_t index, uint32_t block, const IBuffer* request)
{
    w.u32(uint32_t(index));
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr || b == request) {
        w.u32(0xFFFFFFFFu);
        return;
    }
    const int64_t size = b->m_size;
    int64_t offset = int64_t(block) * 1024;
    if (offset >= size) offset = size > 0 ? (size - 1) / 1024 * 1024 : 0;
    const int64_t length = std::max<int64_t>(0, std::min<int64_t>(1024, size - offset));
    w.u32(uint32_t(size));
    w.u32(uint32_t(b->m_type));
    w.u32(uint32_t(b->m_alignment));
    w.u32(uint32_t(b->m_position));
    w.u32(uint32_t(offset));
    w.u32(uint32_t(length));
    if (length > 0) w.raw(b->m_data + offset, size_t(length));
}

// Writes one generic command's fields; false when the request was short.
bool read_command(uint32_t command, Writer& w, Reader& r)
{
    DebugLink& link = Debug_Link();
    switch (command) {
    case 1: Debug_WriteStatus(r, w); return r.ok();
    case 11: Debug_WriteState(r, w); return r.ok();
    case 17: Debug_ApplyEdit(r, w); return r.ok();
    case 18: Debug_WritePixels(r, w); return r.ok();
    case 7: {
        const uint32_t n = r.count(4);
        if (!r.ok()) return false;
        w.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = r.u32();
            w.u32(id);
            CInstance* inst = int32_t(id) >= 0 ? FindInstanceById(int32_t(id)) : nullptr;
            if (inst == nullptr) {
                w.u32(0);
                continue;
            }
            w.u32(1);
            write_instance(w, inst);
        }
        return true;
    }
    case 8: {
        const uint32_t n = r.count(8);
        if (!r.ok()) return false;
        w.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t handle = r.u64();
            w.u64(handle);
            // Only handles this link gave out while the game is held name live objects.
            if (handle == 0 || !issued(handle)) {
                w.u32(0);
                continue;
            }
            auto* object = reinterpret_cast<QJObjectBase*>(handle);
            if (object->m_kind > 29) {
                w.u32(0);
                continue;
            }
            w.u32(1);
            write_struct_members(w, object);
        }
        return true;
    }
    case 12: {
        const uint32_t n = r.count(12);
        if (!r.ok()) return false;
        w.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t handle = r.u64();
            r.s32();
            w.u64(handle);
            RefArray* array = issued(handle) ? reinterpret_cast<RefArray*>(handle) : nullptr;
            const int32_t length = array != nullptr && array->m_items != nullptr ? array->m_length : 0;
            w.u32(uint32_t(length));
            w.u32(0);
            w.u32(uint32_t(length));
            for (int32_t k = 0; k < length; ++k) write_value(w, array->m_items[k]);
        }
        return true;
    }
    case 13: {
        const uint32_t n = r.count(12);
        if (!r.ok()) return false;
        w.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t kind = r.u32();
            const int32_t index = r.s32();
            const int32_t start = r.s32();
            w.u32(kind);
            w.u32(uint32_t(index));
            w.u32(uint32_t(start < 0 ? 0 : start));
            Debug_WriteDataStructure(w, kind, index, start);
        }
        return true;
    }
    case 10: {
        std::vector<uint8_t> answer;
        const int64_t used = Debug_WriteWatches(r.bytes(0), r.left(), &answer);
        if (used < 0) return false;
        r.bytes(uint32_t(used));
        w.raw(answer.data(), answer.size());
        return true;
    }
    case 15: w.u32(uint32_t(link.selected_instance)); return true;
    case 16: {
        const uint32_t n = r.count(8);
        if (!r.ok()) return false;
        w.u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t index = r.s32();
            const uint32_t block = r.u32();
            write_buffer_block(w, index, block, nullptr);
        }
        return true;
    }
    default:
        ConsolePrintf("Debug_ReadCommand: unknown command %d\n", int(command));
        return true;
    }
}

void set_breakpoints(Reader& r)
{
    DebugLink& link = Debug_Link();
    const uint32_t n = r.count(16);
    if (!r.ok()) return;
    link.breakpoints_received = true;
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        auto* address = reinterpret_cast<uint8_t*>(r.u64());
        const uint32_t set = r.u32();
        const uint32_t size = r.u32();
        const uint8_t* condition = r.bytes(size);
        if (!r.ok()) break;
        if (set == 0) {
            // Empty entries hold no address: a request to remove address 0 matches none.
            for (BreakpointEntry& e : link.breakpoints)
                if (address != nullptr && e.address == address) {
                    std::memcpy(e.address, &e.saved, 4);
                    e = BreakpointEntry{};
                }
            continue;
        }
        // Only the start of an instruction of code the game holds may be patched.
        if (!Debug_IsInstructionAddress(address)) {
            ConsolePrintf("Debugger breakpoint at %p refused: not an instruction of loaded code\n", static_cast<void*>(address));
            continue;
        }
        bool present = false;
        for (const BreakpointEntry& e : link.breakpoints) present = present || e.address == address;
        if (present) continue;
        for (BreakpointEntry& e : link.breakpoints) {
            if (e.address != nullptr) continue;
            e.address = address;
            std::memcpy(&e.saved, address, 4);
            e.condition.assign(condition, condition + size);
            break;
        }
    }
}

void write_header(Writer& w, uint32_t command)
{
    w.u32(k_DebugTag);
    w.u32(0);
    w.u32(command);
}

} // namespace dbgwire

using namespace dbgwire;

void Debug_WriteValue(std::vector<uint8_t>* out, const RValue& value)
{
    Writer w(out);
    write_value(w, value);
}

bool ProcessDebugPacket(const uint8_t* bytes, int64_t length, std::vector<uint8_t>* reply)
{
    DebugLink& link = Debug_Link();
    reply->clear();
    if (length < 16) {
        ConsolePrintf("Debugger packet of %lld bytes dropped: shorter than its header\n", static_cast<long long>(length));
        return false;
    }
    Reader r(bytes, size_t(length));
    const uint32_t tag = r.u32(), word = r.u32(), total = r.u32(), command = r.u32();
    if (tag != k_DebugTag || word != 44 || total < 16 || total != uint64_t(length)) {
        ConsolePrintf("Debugger packet dropped: its header does not describe it\n");
        return false;
    }
    Writer w(reply);
    switch (command) {
    case 2:
        Debug_SendGameData(reply);
        return true;
    case 3:
        Debug_SetPaused(true);
        return false;
    case 4:
        Debug_SetPaused(false);
        return false;
    case 6: {
        const int32_t mode = r.s32();
        if (!r.ok()) return false;
        // Only the three step modes exist; another would hold nothing and never end.
        if (mode < 0 || mode > 2) {
            ConsolePrintf("Debugger step mode %d refused\n", int(mode));
            return false;
        }
        Debug_BeginStep(mode);
        return false;
    }
    case 9:
        set_breakpoints(r);
        if (!r.ok()) ConsolePrintf("Debugger packet %u dropped: shorter than its fields\n", command);
        return false;
    case 14:
        Debug_Restart();
        return false;
    case 20:
        MainConsole().Output("Got Debugger quit command\n");
        link.quit_requested = true;
        return false;
    case 21:
        Debug_SendQJDebug(reply);
        return true;
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19: {
        write_header(w, command);
        bool ok = true;
        if (command == 19) {
            const int32_t n = r.s32();
            if (!r.ok() || n < 0 || uint64_t(n) * 4 > r.left()) ok = false;
            else {
                w.u32(uint32_t(n));
                for (int32_t i = 0; i < n && ok; ++i) {
                    const uint32_t c = r.u32();
                    w.u32(c);
                    ok = r.ok() && read_command(c, w, r);
                }
            }
        } else {
            ok = read_command(command, w, r);
        }
        if (!ok || !r.ok()) {
            ConsolePrintf("Debugger packet %u dropped: shorter than its fields\n", command);
            reply->clear();
            return false;
        }
        break;
    }
    default:
        MainConsole().Output("ProcessDebugPacket called with unknown command %d\n", int(command));
        return false;
    }
    w.patch32(4, uint32_t(w.size()));
    return true;
}
