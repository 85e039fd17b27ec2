// The game's description for a debugger (command 2): code entries, objects with their events,
// scripts, function and variable names, room and instance creation code and timelines, each
// with the address of its bytecode; and the debug-information file as it lies on disk
// (command 21).
#include <map>

#include "engine/bytecode/vm_buffer.h"
#include "engine/core/console.h"
#include "engine/datafile/debug_info.h"
#include "engine/debugger/debug_link.h"
#include "engine/debugger/debug_wire.h"
#include "engine/object/object_def.h"
#include "engine/object/timeline.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/code_entries.h"
#include "engine/script/dispatch_objects.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"

namespace {

using dbgwire::Writer;

// The address by which breakpoints and call stacks name a code entry: its bytecode, or 0.
uint64_t code_address(const CCode* code)
{
    return code != nullptr && code->m_buffer != nullptr ? reinterpret_cast<uint64_t>(code->m_buffer->m_code) : 0;
}

CCode* code_by_number(int32_t number)
{
    for (CCode* c = Code_ListHead(); c != nullptr; c = c->m_next)
        if (c->m_number == number) return c;
    return nullptr;
}

// A patched count: written as 0 now, overwritten by done().
struct Count {
    Writer& w;
    size_t at;
    uint32_t n = 0;
    explicit Count(Writer& writer) : w(writer), at(writer.size()) { w.u32(0); }
    void done() { w.patch32(at, n); }
};

void write_objects(Writer& w)
{
    Count objects(w);
    for (int32_t i = 0; i < Object_Count(); ++i) {
        auto* object = static_cast<ObjectDef*>(Object_FindByIndex(i));
        if (object == nullptr) continue;
        ++objects.n;
        w.u32(uint32_t(i));
        w.u32(object->m_flags);
        w.u32(uint32_t(object->m_sprite));
        w.u32(uint32_t(object->m_mask));
        w.u32(uint32_t(object->m_depth));
        w.u32(uint32_t(object->m_parent_index));
        w.text(object->m_name);
        // The event map in key order: by type, then subtype.
        std::map<int64_t, CEvent*> events(object->m_events.begin(), object->m_events.end());
        for (int32_t type = 0; type < 15; ++type) {
            Count list(w);
            for (const auto& [key, event] : events) {
                if (int32_t(key >> 32) != type || event == nullptr) continue;
                const CCode* code = event->m_code;
                w.u32(uint32_t(key & 0xFFFFFFFF));
                w.u32(code != nullptr ? uint32_t(code->m_number) : 0xFFFFFFFFu);
                w.u64(code_address(code));
                w.text(code != nullptr ? code->m_name : nullptr);
                ++list.n;
            }
            list.done();
        }
    }
    objects.done();
}

void write_scripts(Writer& w)
{
    Count scripts(w);
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_AtIndex(i);
        if (script == nullptr) continue;
        ++scripts.n;
        if (script->m_codeIndex == -1) {
            w.u32(0xFFFFFFFFu);
        } else {
            const int32_t number = script->m_codeIndex & 0x7FFFFFFF;
            const CCode* code = code_by_number(number);
            const uint64_t address = code_address(code);
            w.u32(uint32_t(number));
            w.u64(address);
            w.u64(address != 0 ? address + uint64_t(code->m_start_offset) : 0);
        }
        w.text(script->m_name);
    }
    scripts.done();
}

void write_function_names(Writer& w)
{
    w.u32(uint32_t(Builtin_Count()));
    for (int32_t i = 0; i < Builtin_Count(); ++i) w.text(Builtin_Entry(i)->name);
    Count named(w);
    const int32_t slots = Variable_SlotNameCount();
    for (int32_t i = 0; i < slots; ++i) {
        const char* name = Variable_GetName(0, 100000 + i);
        if (name == nullptr) continue;
        w.s32(100000 + i);
        w.text(name);
        ++named.n;
    }
    named.done();
    // From now on variables with a name listed here go by their id alone.
    Debug_Link().known_names_limit = 100000 + slots;
}

void write_room_code(Writer& w)
{
    w.u32(uint32_t(Room_Count()));
    int32_t named_instances = 0;  // the k-th instance with creation code takes the k-th name
    for (int32_t r = 0; r < Room_Count(); ++r) {
        const CRoom* room = Room_AtIndex(r);
        w.text(room != nullptr && !room->name.empty() ? room->name.c_str() : nullptr);
        const CCode* code = room != nullptr && room->creation_code >= 0 ? CodeTable_Get(room->creation_code) : nullptr;
        if (code != nullptr) {
            w.u32(uint32_t(code->m_number));
            w.u64(code_address(code));
        } else {
            w.u32(0xFFFFFFFFu);
        }
        Count instances(w);
        if (room != nullptr && room->definition != nullptr) {
            for (const RoomInstanceDefinition& d : room->definition->instances) {
                if (d.object < 0 || d.creation_code < 0) continue;
                const CCode* cc = CodeTable_Get(d.creation_code);
                if (cc == nullptr) continue;
                w.u32(uint32_t(cc->m_number));
                w.u64(code_address(cc));
                w.text(DebugInfo_InstanceName(named_instances++));
                w.u32(uint32_t(d.object));
                ++instances.n;
            }
        }
        instances.done();
    }
}

void write_timelines(Writer& w)
{
    const int32_t count = TimeLine_Count();
    w.u32(uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const CTimeLine* timeline = TimeLine_AtIndex(i);
        w.text(TimeLine_GetName(i));
        const int32_t moments = timeline != nullptr ? timeline->GetMomentCount() : 0;
        w.u32(uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            w.u32(uint32_t(timeline->GetMomentTime(m)));
            // A moment runs an event (its code) or a script (index x 2 + 1).
            const uintptr_t entry = timeline->GetMomentEvent(m);
            const CCode* code = nullptr;
            if (entry & 1) {
                const CScript* script = Script_AtIndex(int32_t(entry >> 1));
                if (script != nullptr && script->m_codeIndex != -1) code = code_by_number(script->m_codeIndex & 0x7FFFFFFF);
            } else if (entry != 0) {
                code = reinterpret_cast<const CEvent*>(entry)->m_code;
            }
            w.u32(code != nullptr ? uint32_t(code->m_number) : 0xFFFFFFFFu);
            w.u64(code_address(code));
        }
    }
}

} // namespace

void Debug_SendGameData(std::vector<uint8_t>* reply)
{
    reply->clear();
    Writer w(reply);
    w.u32(k_DebugTag);
    w.u32(0);
    w.u32(2);
    w.u32(0x5645525F);  // VER_
    w.u32(18);
    w.u32(0);
    w.u32(0x434F4445);  // CODE
    w.u32(uint32_t(Code_ListCount()));
    int32_t written = 0;
    for (const CCode* c = Code_ListHead(); c != nullptr; c = c->m_next, ++written) {
        w.u32(uint32_t(c->m_number));
        w.text(c->m_name);
    }
    MainConsole().Output("%d code buffers added (%d)\n", written, int32_t(w.size()));
    w.u32(0x4F424A5F);  // OBJ_
    write_objects(w);
    w.u32(0x53435254);  // SCRT
    write_scripts(w);
    w.u32(0x46554E43);  // FUNC
    write_function_names(w);
    w.u32(0x43434F44);  // CCOD
    write_room_code(w);
    w.u32(0x544D4C4E);  // TMLN
    write_timelines(w);
    w.patch32(4, uint32_t(w.size()));
}

void Debug_SendQJDebug(std::vector<uint8_t>* reply)
{
    reply->clear();
    Writer w(reply);
    w.u32(k_DebugTag);
    w.u32(0);
    uint32_t size = 0;
    const uint8_t* bytes = DebugInfo_Bytes(&size);
    if (bytes != nullptr && size > 0) w.raw(bytes, size);
    else w.u32(0);
    w.patch32(4, uint32_t(w.size()));
    MainConsole().Output("Debug_SendQJDebug: packet size %d\n", int32_t(w.size()));
}
