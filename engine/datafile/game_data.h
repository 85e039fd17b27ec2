// The loaded game data file: its container, the two chunk passes and what they keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TConsole;
class DataReader;

// The general chunk ("GEN8") as read for its version. Fields a version does not carry keep
// the defaults below.
struct GeneralHeader {
    uint8_t quiet = 0;
    uint8_t version = 0;
    const char* config_name = "Default";
    uint32_t instance_id_counter = 0;
    uint32_t saved_id_counter = 0;
    uint32_t game_id = 0;
    uint32_t reserved_words[4] = {};
    const char* project_name = nullptr;
    uint32_t window_width = 0;
    uint32_t window_height = 0;
    uint32_t info_flags = 0;
    uint8_t unused_block[20] = {};
    uint64_t unused_u64 = 0;
    const char* display_name = nullptr;
    uint64_t field_68 = 0;
    int64_t target_flags = -1;
    uint32_t field_78 = 0;
    uint32_t field_7c = 0;
    std::vector<int32_t> room_order;
    bool has_game_speed = false;
    float game_speed = 0.0f;
};

// One entry of "CODE" (new layout): its name, where its bytecode lies in the data, its
// length, locals and argument counts and the start of its function within the bytecode.
struct CodeEntryRecord {
    const char* name = nullptr;
    uint32_t code_offset = 0;
    uint32_t length = 0;
    uint16_t locals = 0;
    uint16_t args = 0;
    uint32_t start = 0;
};

// Everything the passes keep. Record pointers are offsets into data, which stays in memory
// unchanged (except the interpreted-code fix-ups) until Code_End.
struct GameDataState {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint64_t alloc_size = 0; // size + 128
    bool new_code_layout = false;
    bool has_code_chunk = false;
    GeneralHeader header;
    // "STRG": string count and the file offset of its list of string offsets.
    uint32_t string_count = 0;
    uint32_t string_list_offset = 0;
    // "VARI": chunk offset and its length / 4; the counts its header gives.
    uint32_t vari_offset = 0;
    uint32_t vari_words = 0;
    int32_t vari_instance_count = 0;
    int32_t vari_member_slots = 0;
    // "GLOB" and "GMEN": code indices of the global-script initialisers and game-end code.
    std::vector<int32_t> global_script_codes;
    std::vector<int32_t> game_end_codes;
    // "TPAG": payload offset of the texture-page entries, for "TXTR".
    uint32_t tpag_offset = 0;
    uint32_t tpag_length = 0;
    // "VARI": each variable name with the offsets of its occurrences in the bytecode, kept so
    // the ids can be patched again once the compiled game has set up its variable tables.
    struct VariableUses {
        const char* name;
        std::vector<uint32_t> offsets;
    };
    std::vector<VariableUses> variable_uses;
    // "CODE": the code entries, by code number (entries without bytecode have length 0).
    std::vector<CodeEntryRecord> code_entries;
    // "FEAT": feature names.
    std::vector<const char*> features;
};

GameDataState& GameData();

// Calls into other areas that the passes make. Null entries are skipped, so the container
// can be used before those areas exist; start-up fills in what is built.
struct DataFileHooks {
    void (*init_knl_functions)() = nullptr;               // per header chunk in the first pass
    void (*instance_id_set_last)(uint32_t) = nullptr;     // InstanceId_SetLast
    void (*saved_id_counter_set)(uint32_t) = nullptr;     // SavedIdCounter_Set
    void (*room_order_load)(const GeneralHeader&) = nullptr; // RoomOrder_Load
    void (*game_speed_set_fps)(double) = nullptr;         // GameSpeed::SetFPS
    void (*post_load)() = nullptr;                        // texture and font post-load steps
    void (*before_release)() = nullptr;                   // work still reading the data ends
};
DataFileHooks& DataFile_Hooks();

// "-inawindow": the header's fullscreen bit is cleared as it is read.
void DataFile_SetInAWindow(bool in_a_window);
// The start-up trace console; null (the default) prints nothing.
void DataFile_SetTraceConsole(TConsole* console);
TConsole* DataFile_TraceConsole();

// Takes ownership of a copy of size bytes as the loaded data (allocated with 128 spare bytes).
bool DataFile_SetData(const uint8_t* bytes, uint32_t size);
// Reads a whole file as the loaded data; false (and nothing kept) when it cannot be read.
bool DataFile_ReadFile(const char* path);

// First pass. False when the size check fails or a chunk is malformed (after RaiseError).
bool Code_Load(uint8_t* data, uint32_t size);
// Second pass with the preparation and slot resolution around it. True unless the data is
// null, a chunk tag had no reader, or a chunk was malformed.
bool LoadGameChunks(uint8_t* data, uint32_t size);
// Prints "LoadGameData()" and runs the second pass on the loaded data.
bool LoadGameData();
// Frees what the passes loaded and forgets the kept records.
void Code_End();

// Reads the general chunk's payload for its version; false (with the failure in the reader's
// error sink) when the chunk is too short for its version.
bool General_Parse(DataReader& payload, bool in_a_window, GeneralHeader& out);
