// The content manifest: every asset the game names by index, the game's compiled functions
// and the header values, read from JSON text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/datapack/lib/general_writer.h"

struct json_object;

namespace datapack {

// Asset lists in the manifest, in the order they are read and generated.
enum class ManifestKind { Object, Sprite, Sound, Font, Room, Shader, Curve, Script, Count };
const char* manifest_kind_key(ManifestKind kind); // "objects", "sprites", ...
const char* manifest_kind_singular(ManifestKind kind); // "object", "sprite", ...

struct ManifestEvent {
    std::string event;  // "Create", "Step", ...
    int number = 0;
    std::string function; // knl_Object_<object>_<event>_<number>
};

// One asset slot. A gap in the pinned indices becomes a placeholder with a made-up name.
struct ManifestAsset {
    int index = 0;
    std::string name;
    bool placeholder = false;
    json_object* json = nullptr; // the asset's own entry, for chunk writers that need more fields
    std::vector<ManifestEvent> events; // objects
    std::vector<std::string> creation_code; // rooms: knl_RoomCC_... functions, in the room's order
};

enum class FunctionKind { Script, ObjectEvent, GlobalScript, RoomCreation, Placeholder };

struct ManifestFunction {
    std::string name;
    FunctionKind kind = FunctionKind::Placeholder;
};

struct JsonDeleter {
    void operator()(json_object* j) const;
};

struct GeneratedContent;

struct Manifest {
    std::unique_ptr<json_object, JsonDeleter> root;
    // The folder the manifest was read from (ending in '/'), where its recipe files are found;
    // empty for a manifest given as text.
    std::string directory;
    // Art and sounds made from the recipes, kept once made (generated_content.h).
    mutable std::shared_ptr<GeneratedContent> generated;
    GeneralInfo general;
    std::vector<ManifestAsset> assets[int(ManifestKind::Count)];
    std::vector<std::string> global_scripts; // knl_GlobalScript_<name>, in run order
    std::vector<std::string> variables;      // the game's own variable names, in slot order
    std::vector<ManifestFunction> functions; // the compiled script table, by row
    // Functions whose code is bytecode: the function's name and its listing (bytecode_asm.h).
    std::map<std::string, std::string> bytecode;

    const std::vector<ManifestAsset>& list(ManifestKind kind) const { return assets[int(kind)]; }
    // Row of a compiled function in the table, or -1.
    int function_row(const std::string& name) const;
};

bool parse_manifest(const std::string& json_text, Manifest& out, std::string* error);
bool load_manifest(const std::string& path, Manifest& out, std::string* error);

} // namespace datapack
