// The readers of the saved files: one place that turns the saved text into its records, tells
// once why a file gives none, and falls back to the file's previous generation.
#include "game/scripts/run/slot_file.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/io/file_sandbox.h"

#include "knl_assets.h"

using namespace knl;

namespace {
Var obj{"obj"};

Fn file_exists{"file_exists"};
Fn buffer_load{"buffer_load"};
Fn buffer_read{"buffer_read"};
Fn buffer_delete{"buffer_delete"};
Fn buffer_get_size{"buffer_get_size"};
Fn json_parse{"json_parse"};
Fn array_length{"array_length"};
Fn is_array{"is_array"};
Fn is_struct{"is_struct"};
Fn is_string{"is_string"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn show_debug_message{"show_debug_message"};

// Why the file at path gives no records, or empty when it gives them (into *records).
std::string parse(const Value& path, Value* records)
{
    if (!file_exists(path).truthy()) return "missing";
    // The size is asked first, so a file past the bound is refused without being read: its load
    // alone costs twice the file (a 100-MiB one took 200 MiB and a frame of a tenth of a second to
    // refuse).
    const std::string too_large = "larger than " + std::to_string(game::k_slot_file_bytes_limit) + " bytes";
    if (game::saved_file_bytes(path.text()) > game::k_slot_file_bytes_limit) return too_large;
    const Value buffer = buffer_load(path);
    if (buffer == -1) return "cannot be read";
    const int64_t size = int64_t(buffer_get_size(buffer).real());
    if (size == 0) {
        buffer_delete(buffer);
        return "empty";
    }
    if (size > game::k_slot_file_bytes_limit) {
        buffer_delete(buffer);
        return too_large;  // grown since its size was asked
    }
    const Value text = buffer_read(buffer, buffer_string);
    buffer_delete(buffer);
    if (text.text().find_first_not_of(" \t\r\n") == std::string::npos) return "empty";
    Value parsed;
    try {
        parsed = json_parse(text);
    } catch (const Thrown&) {
        return "not JSON";
    }
    if (!is_array(parsed).truthy() || array_length(parsed) == 0) return "not a list of records";
    *records = parsed;
    return "";
}

void not_used(const Value& path, const std::string& why, const char* kind = "slot file")
{
    show_debug_message(std::string(kind) + " " + path.text() + ": " + why + "; nothing is read from it");
}

// The slot file's own problem, empty when it is usable.
std::string slot_problem(const Value& path, Value* records)
{
    std::string why = parse(path, records);
    if (!why.empty()) return why;
    const Value game = game::slot_game_record(*records);
    if (game.is_undefined()) return "no game-state record";
    const int cards = game::slot_card_count(*records);
    if (cards > game::k_saved_cards_limit)
        return std::to_string(cards) + " cards, more than the " + std::to_string(game::k_saved_cards_limit) +
               " a run may hold";
    for (int i = 0; i < game::k_game_record_required_count; ++i)
        if (!variable_instance_exists(game, game::k_game_record_required[i]).truthy())
            return std::string("the game-state record has no \"") + game::k_game_record_required[i] + "\"";
    return "";
}

} // namespace

namespace game {

// The game-state keys the loader reads without a test, and the room it names.
const char* const k_game_record_required[] = {
    "currentSave",         "roomID",                "tutorialFirstBooster",     "tutorialFirstExplore",
    "tutorialFirstVillage", "tutorialFirstEnemy",   "tutorialFirstSpell",       "tutorialFirstSpellbook",
    "tutorialFirstSpellPurchase", "tutorialFirstQuest", "cameraCanPan",          "cameraCanZoom",
    "currentDay",          "dayTimer",              "previousQuest",            "previousPreviousQuest",
    "statsSpellPurchases", "known_blueprints",      "firstEnemy",               "tutorialPauseTimer",
    "tutorialTextStep",    "tutorialExploreStep"};
const int k_game_record_required_count = int(std::size(k_game_record_required));

std::string save_backup_name(const std::string& path)
{
    const std::string suffix = ".save";
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return path.substr(0, path.size() - suffix.size()) + "BACKUP" + suffix;
    return path + "BACKUP";
}

int64_t saved_file_bytes(const std::string& name)
{
    std::string path;
    if (SaveArea_FileExists(name.c_str())) SaveArea_ResolvePath(name.c_str(), &path);
    else if (BundleArea_FileExists(name.c_str())) BundleArea_ResolvePath(name.c_str(), &path);
    if (path.empty()) return -1;
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? -1 : int64_t(bytes);
}

int slot_card_count(const Value& records)
{
    const int n = array_length(records).to_int();
    int cards = 0;
    for (int i = 0; i < n; ++i) {
        const Value record = records.at(i);
        if (is_struct(record).truthy() && variable_instance_exists(record, "obj").truthy() && record[obj] == "oCard")
            ++cards;
    }
    return cards;
}

Value slot_game_record(const Value& records)
{
    const int n = array_length(records).to_int();
    for (int i = 0; i < n; ++i) {
        const Value record = records.at(i);
        if (!is_struct(record).truthy() || !variable_instance_exists(record, "obj").truthy()) continue;
        const Value name = record[obj];
        if (is_string(name).truthy() && name == "oGame") return record;
    }
    return Value();
}

Value slot_file_read(const Value& path)
{
    Value records;
    const std::string why = slot_problem(path, &records);
    if (why.empty()) return records;
    not_used(path, why);
    const Value backup = save_backup_name(path.text());
    if (!file_exists(backup).truthy()) return Value();
    const std::string backup_why = slot_problem(backup, &records);
    if (backup_why.empty()) {
        show_debug_message("slot file " + backup.text() + ": read in place of " + path.text());
        return records;
    }
    not_used(backup, backup_why);
    return Value();
}

Value global_file_read(const Value& path)
{
    Value records;
    const std::string why = parse(path, &records);
    if (why.empty()) return records;
    const Value backup = save_backup_name(path.text());
    if (why != "missing") not_used(path, why, "progress file");
    if (!file_exists(backup).truthy()) return Value();
    const std::string backup_why = parse(backup, &records);
    if (backup_why.empty()) {
        show_debug_message("progress file " + backup.text() + ": read in place of " + path.text());
        return records;
    }
    not_used(backup, backup_why, "progress file");
    return Value();
}

bool save_file_parses(const Value& path)
{
    Value records;
    return parse(path, &records).empty();
}

} // namespace game
