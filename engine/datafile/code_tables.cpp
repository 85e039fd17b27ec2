// The container's own chunks: strings, the dormant interpreted-code tables ("VARI", "FUNC",
// "CODE"), the global-script and game-end lists, texture-page entries and feature names.
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/script/script_table.h"

using namespace datafile;

void DataFile_RegisterHeaderReaders(); // general_chunk.cpp
void Script_LoadChunk(ChunkContext& chunk); // script_chunk.cpp

namespace {

void trace(const char* text)
{
    if (TConsole* t = DataFile_TraceConsole()) t->Print(text);
}

int32_t sign_extend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return int32_t(value ^ sign) - int32_t(sign);
}

void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The next occurrence must stay inside the file; a chain longer than the file has words
// cannot be honest, so it fails rather than spinning.
bool occurrence_count_fits(DataReader& r, uint32_t count)
{
    if (count <= r.file_size() / 4) return true;
    r.errors()->fail("occurrence count %u exceeds what the file can hold", count);
    return false;
}

void STRG_Load(ChunkContext& chunk)
{
    trace("ID_STRG\n");
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    chunk.game.string_count = count;
    chunk.game.string_list_offset = r.absolute(r.tell());
}

void CODE_FirstPass(ChunkContext& chunk)
{
    trace("Code_Load()\n");
    chunk.game.has_code_chunk = true;
    chunk.game.code_entries.clear();
    // The entries are kept for the bytecode machine: an entry whose compiled function is
    // missing runs its bytecode, when it has any.
    DataReader& r = chunk.payload;
    if (!chunk.game.new_code_layout || r.length() < 4) return;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t entry_at = r.u32();
        DataReader entry = r.from(entry_at);
        CodeEntryRecord e;
        e.length = entry.u32_at(4);
        const uint32_t counts = entry.u32_at(8);
        e.locals = uint16_t(counts & 0xFFFF);
        e.args = uint16_t(counts >> 16);
        const int64_t start = int64_t(entry_at) + 12 + entry.i32_at(12);
        e.start = entry.u32_at(16);
        // An entry whose bytes lie outside the file gets no bytecode; the second pass reports it.
        if (!entry.ok() || start < 0 || start + int64_t(e.length) > int64_t(r.file_size())) e.length = 0;
        else e.code_offset = uint32_t(start);
        if (e.length > 0) e.name = r.string_at(entry.u32_at(0));
        chunk.game.code_entries.push_back(e);
    }
}

// Patches one variable's chain of occurrences with its id; the offsets go to uses.
void patch_variable_chain(DataReader& r, uint32_t first, uint32_t count, int32_t id, bool new_layout,
                          std::vector<uint32_t>* uses = nullptr)
{
    if (!occurrence_count_fits(r, count)) return;
    uint64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* word = at + 8 <= r.file_size() ? r.mutable_at(uint32_t(at + 4), 4) : nullptr;
        if (!word) {
            r.errors()->fail("variable occurrence at offset %llu lies outside the file",
                             (unsigned long long)at);
            return;
        }
        uint32_t old = get_u32(word);
        put_u32(word, (old & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        if (uses != nullptr) uses->push_back(uint32_t(at));
        at = uint64_t(int64_t(at) + sign_extend(old, new_layout ? 28 : 29));
    }
}

void VARI_Load(ChunkContext& chunk)
{
    trace("VARI_Load()\n");
    DataReader& r = chunk.payload;
    GameDataState& game = chunk.game;
    game.vari_offset = r.begin();
    game.variable_uses.clear();
    game.vari_words = r.length() / 4;
    IScriptLinks* links = CompiledGame_Links();
    if (r.length() < 32) {
        if (links) links->init_variable_tables(0, 0, 0);
        return;
    }
    if (game.new_code_layout) {
        uint32_t instance_count = r.u32();
        uint32_t member_slots = r.u32();
        uint32_t flags = r.u32();
        // A count beyond the file's size cannot be backed by its data; it would only size
        // tables from a corrupt word.
        if (instance_count > r.file_size() || member_slots > r.file_size()) {
            r.errors()->fail("variable counts %u and %u exceed the file's size", instance_count,
                             member_slots);
            return;
        }
        game.vari_instance_count = int32_t(instance_count);
        game.vari_member_slots = member_slots == 0 ? 2 : int32_t(member_slots);
        if (links) links->init_variable_tables(int(instance_count), int((r.length() + 7) / 20), int(flags));
        while (r.remaining() >= 20 && r.ok()) {
            uint32_t name_at = r.u32();
            int32_t kind = r.i32();
            int32_t id = r.i32();
            uint32_t count = r.u32();
            uint32_t first = r.u32();
            if (name_at == 0) break;
            const char* name = r.string_at(name_at);
            if (!name || !links) continue;
            int32_t found = links->find_or_add_instance_slot(name, kind == -6 ? -6 : id, kind);
            if (found < 0) {
                RaiseError("Error on load\nUnable to find variable %s\n", name);
                r.errors()->stop();
                return;
            }
            game.variable_uses.push_back({name, {}});
            patch_variable_chain(r, first, count, found, true, &game.variable_uses.back().offsets);
        }
    } else {
        while (r.remaining() >= 12 && r.ok()) {
            const char* name = r.string_at(r.u32());
            uint32_t count = r.u32();
            uint32_t first = r.u32();
            if (!name || !links) continue;
            int32_t found = links->find_or_add_global_name(name);
            if (found < 0) {
                RaiseError("Error on load\nUnable to find variable %s\n", name);
                r.errors()->stop();
                return;
            }
            patch_variable_chain(r, first, count, found, false);
        }
    }
}

// Patches one function's chain of occurrences with its id.
void patch_function_chain(DataReader& r, uint32_t first, uint32_t count, int32_t id, bool new_layout)
{
    if (!occurrence_count_fits(r, count)) return;
    uint64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t word_at = new_layout ? at : at + 4;
        uint8_t* word = word_at + 4 <= r.file_size() ? r.mutable_at(uint32_t(word_at), 4) : nullptr;
        if (!word) {
            r.errors()->fail("function occurrence at offset %llu lies outside the file",
                             (unsigned long long)at);
            return;
        }
        uint32_t distance = get_u32(word);
        uint32_t value = uint32_t(id);
        // An occurrence whose preceding half-word is 0xFFF5 is a call of a built-in as a method.
        if (new_layout && word_at >= 2 && word[-2] == 0xF5 && word[-1] == 0xFF) value |= 0x5000000u;
        put_u32(word, value);
        at += distance;
    }
}

void Function_Load(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    IScriptLinks* links = CompiledGame_Links();
    const bool new_layout = chunk.game.new_code_layout;
    uint32_t count = 0xFFFFFFFFu;
    if (new_layout) {
        count = r.u32();
        if (!r.fits(count, 12)) return;
    }
    for (uint32_t i = 0; i < count && r.remaining() >= 12 && r.ok(); ++i) {
        const char* name = r.string_at(r.u32());
        uint32_t occurrences = r.u32();
        uint32_t first = r.u32();
        if (!name || !links) continue;
        int32_t id = links->find_function_id(name);
        if (id < 0) {
            RaiseError("Error on load\nUnable to find function %s\n", name);
            r.errors()->stop();
            return;
        }
        patch_function_chain(r, first, occurrences, id, new_layout);
    }
    if (new_layout && links && r.ok()) {
        DataReader rest = r.window(r.absolute(r.tell()), r.remaining());
        links->load_code_locals(rest);
    }
}

// Old-layout opcodes are renumbered into the current set; the comparisons fold into one.
constexpr uint8_t k_old_opcode_map[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                          15, 16, 17, 18, 19, 20, 21, 21, 21, 21, 21,
                                          21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
constexpr uint32_t k_compare_opcode = 21;

// Steps through one entry's instructions, rewriting old-layout opcodes in place.
void walk_bytecode(DataReader& code, bool rewrite)
{
    while (code.remaining() >= 4 && code.ok()) {
        uint32_t pos = code.tell();
        uint32_t w = code.u32();
        if (rewrite) {
            uint32_t op = w >> 24;
            uint32_t mapped = k_old_opcode_map[op & 31];
            w = (w & ~(0x1Fu << 24)) | (mapped << 24);
            if (mapped == k_compare_opcode) w = (w & ~0xFF00u) | (((op & 31) - 16) << 8);
            if (uint8_t* p = code.mutable_at(code.absolute(pos), 4)) put_u32(p, w);
        }
        const uint32_t operand = vm_instruction_size(w) - 4;
        if (operand > code.remaining()) break; // a trailing operand cut short ends the walk
        code.skip(operand);
    }
}

void CODE_SecondPass(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t entry_at = r.u32();
        DataReader entry = r.from(entry_at);
        uint32_t length = entry.u32_at(4);
        if (chunk.game.new_code_layout) {
            if (entry.u32_at(16) != 0 || length == 0) continue;
            int64_t start = int64_t(entry_at) + 12 + entry.i32_at(12);
            if (start < 0 || start > 0xFFFFFFFFll) {
                r.errors()->fail("bytecode of code entry %u starts outside the file", i);
                return;
            }
            DataReader code = r.window(uint32_t(start), length);
            walk_bytecode(code, false);
        } else {
            uint64_t start = uint64_t(entry_at) + 8;
            if (start > r.file_size()) {
                r.errors()->fail("bytecode of code entry %u starts outside the file", i);
                return;
            }
            DataReader code = r.window(uint32_t(start), length);
            walk_bytecode(code, true);
        }
    }
}

// "GLOB" and "GMEN": a count and that many code indices.
void read_code_list(DataReader& r, std::vector<int32_t>& out)
{
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) out[i] = r.i32();
}

void GLOB_Load(ChunkContext& chunk)
{
    read_code_list(chunk.payload, chunk.game.global_script_codes);
    if (chunk.payload.ok()) Script_SetGlobalScripts(chunk.game.global_script_codes);
}
void GMEN_Load(ChunkContext& chunk) { read_code_list(chunk.payload, chunk.game.game_end_codes); }

void TPAG_Keep(ChunkContext& chunk)
{
    chunk.game.tpag_offset = chunk.payload.begin();
    chunk.game.tpag_length = chunk.payload.length();
}

void FEAT_Load(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    chunk.game.features.clear();
    for (uint32_t i = 0; i < count && r.ok(); ++i) chunk.game.features.push_back(r.string_at(r.u32()));
}

void NINE_Notice(ChunkContext&) { DebugConsole().Output("Nine-slice resource type not handled yet\n"); }

} // namespace

// The container's own readers; other areas register theirs with RegisterChunkReader.
void DataFile_RegisterOwnReaders()
{
    DataFile_RegisterHeaderReaders();
    RegisterChunkReader("STRG", ChunkPass::First, STRG_Load);
    RegisterChunkReader("CODE", ChunkPass::First, CODE_FirstPass);
    RegisterChunkReader("VARI", ChunkPass::First, VARI_Load);

    for (const char* tag : {"EXTN", "STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        RegisterChunkReader(tag, ChunkPass::Second, ChunkReader_Skip);
    RegisterChunkReader("GLOB", ChunkPass::Second, GLOB_Load);
    RegisterChunkReader("GMEN", ChunkPass::Second, GMEN_Load);
    RegisterChunkReader("TPAG", ChunkPass::Second, TPAG_Keep);
    RegisterChunkReader("FUNC", ChunkPass::Second, Function_Load);
    RegisterChunkReader("CODE", ChunkPass::Second, CODE_SecondPass);
    RegisterChunkReader("FEAT", ChunkPass::Second, FEAT_Load);
    RegisterChunkReader("SCPT", ChunkPass::Second, Script_LoadChunk);
    RegisterChunkReader("NINE", ChunkPass::Second, NINE_Notice);
}
