// Connects the bytecode machine: code entries of the data file that carry bytecode get their
// code buffers, run on the machine, name their operands from the running game's tables, and
// tell the error display where they stand.
#include <cstdlib>
#include <cstring>

#include "engine/app/app_install.h"
#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/debug_info.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/code_entries.h"
#include "engine/script/interp_frame.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

namespace {

void attach(CCode* code)
{
    GameDataState& game = GameData();
    if (code->m_number < 0 || size_t(code->m_number) >= game.code_entries.size() || game.data == nullptr) return;
    const CodeEntryRecord& e = game.code_entries[size_t(code->m_number)];
    if (e.length == 0) return;
    // The bytes lie in the loaded data, which outlives the entries: the buffer borrows them.
    code->m_buffer = new VMBuffer(game.data + e.code_offset, int32_t(e.length), false);
    code->m_buffer->m_locals = e.locals;
    code->m_buffer->m_args = e.args;
    code->m_start_offset = int32_t(e.start);
    code->m_locals_count = e.locals;
    code->m_args_count = e.args;
    if (code->m_name == nullptr) code->m_name = e.name;
    // The line map and source text from the debug-info file beside the game, when it has a
    // record for this entry. The map is a copy the entry owns; the text stays in the file.
    const uint8_t* pairs = nullptr;
    uint32_t pair_count = 0;
    const char* source = nullptr;
    if (DebugInfo_LineMap(code->m_number, &pairs, &pair_count, &source)) {
        const size_t bytes = size_t(pair_count) * sizeof(LineMapEntry);
        auto* copy = new uint8_t[bytes > 0 ? bytes : 1];
        if (bytes > 0) std::memcpy(copy, pairs, bytes);
        code->m_line_map = new VMBuffer(copy, int32_t(bytes), true);
        code->m_source = source;
    }
}

void release(CCode* code)
{
    delete code->m_buffer;
    delete code->m_line_map;
    code->m_buffer = nullptr;
    code->m_line_map = nullptr;
}

void run(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc, RValue* args)
{
    VM_ExecuteCode(code, self, other, result, argc, args);
}

const char* string_entry(int32_t index)
{
    GameDataState& game = GameData();
    if (game.data == nullptr || index < 0 || uint32_t(index) >= game.string_count) return nullptr;
    const uint64_t at = uint64_t(game.string_list_offset) + 4ull * uint32_t(index);
    if (at + 4 > game.size) return nullptr;
    uint32_t offset;
    __builtin_memcpy(&offset, game.data + at, 4);
    // The list holds the offset of each string's length word; the text follows it.
    if (uint64_t(offset) + 4 >= game.size) return nullptr;
    return reinterpret_cast<const char*>(game.data + offset + 4);
}

const char* builtin_name(int32_t index)
{
    const BuiltinFunction* entry = Builtin_Entry(index);
    return entry != nullptr ? entry->name : nullptr;
}

const char* variable_name(int32_t id) { return Variable_GetName(0, id); }

int32_t running_self_object()
{
    VMContext* c = VM_CurrentContext();
    if (c == nullptr || c->self == nullptr || c->self->Kind() != ObjectKind::Instance) return -1;
    return c->self->m_object_index;
}

// The error display's view of the running bytecode: its code's name and, through the line
// map from the debug-info file, the script line of the instruction being carried out. The
// position already points past that instruction, so the line is looked up one byte back.
bool running_code(ErrorCodePosition* out)
{
    VMContext* c = VM_CurrentContext();
    if (c == nullptr || c->buffer == nullptr || c->code == nullptr) return false;
    out->script = c->code->m_name != nullptr ? c->code->m_name : c->name;
    if (c->code->m_line_map == nullptr || c->code->m_source == nullptr) return true;
    const LineMapEntry* entry = LineMap_FindEntry(c->code->m_line_map, c->position > 0 ? c->position - 1 : 0);
    out->line = LineMap_MapToSourceLine(entry, c->code->m_source);
    out->source_line = LineMap_GetSourceLine(entry, c->code->m_source);
    out->has_line_map = true;
    return true;
}

void fatal_exit(int code)
{
    MainConsole().Output("Bytecode ended the game with a fatal error\n");
    std::exit(code);
}

} // namespace

void App_InstallBytecode()
{
    CodeBytecodeHooks& hooks = Code_BytecodeHooks();
    hooks.attach = attach;
    hooks.run = run;
    hooks.release = release;
    VMNameHooks& names = VM_NameHooks();
    names.builtin_name = builtin_name;
    names.variable_name = variable_name;
    names.string_entry = string_entry;
    VM_PumpHooks().process_messages = [] {
        if (Frame_Hooks().process_messages != nullptr) Frame_Hooks().process_messages();
    };
    Variable_SetBytecodeSelfObject(running_self_object);
    VM_SetExitHook(fatal_exit);
    ErrorDisplayHooks errors = Error_Hooks();
    errors.running_code = running_code;
    Error_SetHooks(errors);
}
