// Script file menu_helpers, the save slots as the save-slot screen sees them: the nine slot files'
// names, the summary and the saved room read from a slot file, and a slot's deletion by moving
// its file to its deleted name.
//
// A slot file is read once and remembered by its name and the modification times and sizes of it
// and its backup, wherever the file lies (in the save area or beside the game): the screen asks
// for the summaries of its page every frame, and parsing three saved runs sixty times a second is
// work thrown away. A deletion, or any change of either file from outside, brings a fresh read.
//
// A file that exists but gives no usable run (it cannot be loaded, is not JSON, is not a list of
// records, holds a record without `obj`, or its game-state record lacks `currentDay` or `roomID`
// or names no room) is summarised as unreadable instead of stopping the screen with a script
// error in every frame; one without a game-state record gives no run either. Either can be
// deleted but never loaded, unless its backup (which the loader falls back to) gives a run: then
// the slot offers the backup's run, marked as such.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "engine/io/file_sandbox.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/run/slot_file.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var obj{"obj"}, currentDay{"currentDay"}, currentWitch{"currentWitch"}, peacefulMode{"peacefulMode"};
Var voidKingDefeated{"voidKingDefeated"}, timePlayedString{"timePlayedString"}, roomID{"roomID"};
Var used{"used"}, found{"found"}, unreadable{"unreadable"}, noGame{"noGame"}, fromBackup{"fromBackup"};
Var tooLarge{"tooLarge"};

Fn file_exists{"file_exists"}, file_delete{"file_delete"}, file_rename{"file_rename"};
Fn buffer_load{"buffer_load"}, buffer_read{"buffer_read"}, buffer_delete{"buffer_delete"};
Fn buffer_get_size{"buffer_get_size"};
Fn json_parse{"json_parse"}, is_array{"is_array"}, is_struct{"is_struct"}, array_length{"array_length"};
Fn variable_instance_exists{"variable_instance_exists"}, asset_get_index{"asset_get_index"};
Fn room_exists{"room_exists"}, room_get_name{"room_get_name"}, show_debug_message{"show_debug_message"};
Fn string{"string"}, save_slot_deleted_name{"save_slot_deleted_name"};

// What one read of a slot file found, kept as plain data so that it outlives the parsed records.
struct SlotRead {
    bool found = false;
    bool unreadable = false;
    bool no_game = false;      // read whole, but no game-state record in it
    bool too_large = false;    // unreadable: past the size or the cards a run may have
    bool from_backup = false;  // the slot file was damaged and its backup gave the run
    double day = 0;
    std::optional<std::string> witch;
    bool peaceful = false;
    bool victory = false;
    std::string time_played;
    int room = -1;  // the saved room, -1 for none
};

// When a file was last written and how big it is: what tells a changed file from the one read.
struct Stamp {
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};

struct Cached {
    Stamp slot, backup;
    SlotRead read;
};

std::map<std::string, Cached>& cache()
{
    static std::map<std::string, Cached> entries;
    return entries;
}

// The stamp of the file a name reads: the save area's, else the one beside the game (where
// file_exists and buffer_load also find it). None when the name leads to no file.
std::optional<Stamp> stamp_of(const std::string& name)
{
    std::string path;
    if (SaveArea_FileExists(name.c_str())) SaveArea_ResolvePath(name.c_str(), &path);
    else if (BundleArea_FileExists(name.c_str())) BundleArea_ResolvePath(name.c_str(), &path);
    if (path.empty()) return std::nullopt;
    std::error_code e1, e2;
    Stamp s{std::filesystem::last_write_time(path, e1), std::filesystem::file_size(path, e2)};
    if (e1 || e2) return std::nullopt;
    return s;
}

bool has(const Value& record, const char* name) { return variable_instance_exists(record, name).truthy(); }

// The room whose name the record holds, or -1 when it names none.
int room_named(const Value& name)
{
    if (!name.is_string()) return -1;
    const Value index = asset_get_index(name);
    if (!room_exists(index).truthy() || room_get_name(index) != name) return -1;
    return index.to_int();
}

SlotRead unusable(const Value& file, const char* why)
{
    show_debug_message("save slot " + file.text() + ": " + why + "; the slot can only be deleted");
    SlotRead r;
    r.unreadable = true;
    return r;
}

// Loads and parses one file and walks its records from the last to the first, so that of several
// game-state records the one nearest the start decides each value it has.
SlotRead parse_file(const Value& file)
{
    const auto too_large = [&] {
        SlotRead r = unusable(file, "larger than a saved run may be");
        r.too_large = true;
        return r;
    };
    // A file past the bound is refused by its size, unread: its load alone costs twice the file
    // and a long frame.
    const std::optional<Stamp> stamp = stamp_of(file.text());
    if (stamp && stamp->size > uintmax_t(game::k_slot_file_bytes_limit)) return too_large();
    const Value buffer = buffer_load(file);
    if (buffer == -1) return unusable(file, "cannot be loaded");
    if (buffer_get_size(buffer).real() > double(game::k_slot_file_bytes_limit)) {
        buffer_delete(buffer);
        return too_large();  // grown since its size was asked
    }
    const Value text = buffer_read(buffer, buffer_string);
    buffer_delete(buffer);
    Value records;
    try {
        records = json_parse(text);
    } catch (const Thrown&) {
        return unusable(file, "not JSON");
    }
    if (!is_array(records).truthy()) return unusable(file, "not a list of records");
    if (game::slot_card_count(records) > game::k_saved_cards_limit) {
        SlotRead r = unusable(file, "more cards than a run may hold");
        r.too_large = true;
        return r;
    }
    SlotRead r;
    for (int i = array_length(records).to_int() - 1; i >= 0; --i) {
        const Value record = records.at(i);
        if (!is_struct(record).truthy() || !has(record, "obj")) return unusable(file, "a record without obj");
        if (asset_get_index(record[obj]) != knl_asset::object::oGame) continue;
        if (!has(record, "currentDay") || !has(record, "roomID"))
            return unusable(file, "the game state lacks currentDay or roomID");
        r.room = room_named(record[roomID]);
        if (r.room < 0) return unusable(file, "the game state names no room");
        r.found = true;
        r.day = Value(record[currentDay]).real();
        r.witch.reset();
        if (has(record, "currentWitch")) r.witch = string(record[currentWitch]).text();
        if (has(record, "peacefulMode")) r.peaceful = Value(record[peacefulMode]).truthy();
        if (has(record, "voidKingDefeated")) r.victory = Value(record[voidKingDefeated]).truthy();
        if (has(record, "timePlayedString")) r.time_played = string(record[timePlayedString]).text();
    }
    r.no_game = !r.found;
    return r;
}

// The slot as the loader will read it: a slot file that gives no run (damaged, or without a
// game-state record) is passed over for its backup when the backup gives one, as the loader does,
// and the summary then says so; otherwise the slot file's own summary stands.
SlotRead parse(const Value& file)
{
    SlotRead r = parse_file(file);
    if (r.found) return r;
    const Value backup = game::save_backup_name(file.text());
    if (!file_exists(backup).truthy()) return r;
    SlotRead from_backup = parse_file(backup);
    if (!from_backup.found) return r;
    show_debug_message("save slot " + file.text() + ": its backup " + backup.text() + " is offered in its place");
    from_backup.from_backup = true;
    return from_backup;
}

// The slot's read, from the cache while the slot file and its backup have the stamps they were
// read with. Missing files give nothing.
std::optional<SlotRead> read_slot(const Value& file)
{
    if (!file_exists(file).truthy()) return std::nullopt;
    const std::string name = file.text();
    const std::optional<Stamp> slot = stamp_of(name);
    if (!slot) return parse(file);
    const Stamp backup = stamp_of(game::save_backup_name(name)).value_or(Stamp{});
    auto it = cache().find(name);
    if (it != cache().end() && it->second.slot == *slot && it->second.backup == backup) return it->second.read;
    Cached c{*slot, backup, parse(file)};
    cache()[name] = c;
    return c.read;
}

} // namespace

// function save_slot_file_name(page, position): "savedgame<n>.save" for slot n = page x 3 +
// position + 1.
KNL_SCRIPT(save_slot_file_name)
{
    const int slot = (f.arg(0) * 3 + f.arg(1) + 1).to_int();
    return f.ret(Value("savedgame" + std::to_string(slot) + ".save"));
}

// function save_slot_read(file): the slot's summary {used, found, currentDay, currentWitch,
// peacefulMode, voidKingDefeated, timePlayedString, unreadable, noGame, fromBackup, tooLarge}; currentDay
// and currentWitch are undefined unless a game-state record gave them. noGame marks a file read
// whole that holds no game-state record; fromBackup a run read from the backup; tooLarge an
// unreadable file past the size or the number of cards a saved run may have.
KNL_SCRIPT(save_slot_read)
{
    const std::optional<SlotRead> r = read_slot(f.arg(0));
    const Value summary = Struct({{used, r.has_value()},
                                  {found, false},
                                  {currentDay, Value()},
                                  {currentWitch, Value()},
                                  {peacefulMode, false},
                                  {voidKingDefeated, false},
                                  {timePlayedString, ""},
                                  {unreadable, false},
                                  {noGame, false},
                                  {fromBackup, false},
                                  {tooLarge, false}});
    if (!r) return f.ret(summary);
    summary[unreadable] = r->unreadable;
    summary[noGame] = r->no_game;
    summary[fromBackup] = r->from_backup;
    summary[tooLarge] = r->too_large;
    if (!r->found) return f.ret(summary);
    summary[found] = true;
    summary[currentDay] = r->day;
    if (r->witch) summary[currentWitch] = Value(*r->witch);
    summary[peacefulMode] = r->peaceful;
    summary[voidKingDefeated] = r->victory;
    summary[timePlayedString] = Value(r->time_played);
    return f.ret(summary);
}

// function save_slot_room_read(file): the room the saved run continues in; undefined when the
// file is missing, unreadable or holds no game-state record.
KNL_SCRIPT(save_slot_room_read)
{
    const std::optional<SlotRead> r = read_slot(f.arg(0));
    if (!r || !r->found) return f.ret(Value());
    return f.ret(Value(r->room));
}

// function save_slot_deleted_name(file): the file's name with "deleted" before ".save".
KNL_SCRIPT(save_slot_deleted_name)
{
    std::string name = f.arg(0).text();
    const std::string suffix = ".save";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.insert(name.size() - suffix.size(), "deleted");
    else
        name += "deleted";
    return f.ret(Value(name));
}

// function save_slot_delete(file): the slot's file moved to its deleted name, an older deleted
// copy removed first; the backup beside it is left alone. A slot whose file is gone changes
// nothing, its older deleted copy included: there is nothing to delete.
KNL_SCRIPT(save_slot_delete)
{
    const Value file = f.arg(0);
    if (!file_exists(file).truthy()) return f.ret();
    const Value deleted = save_slot_deleted_name(file);
    if (file_exists(deleted).truthy()) file_delete(deleted);
    file_rename(file, deleted);
    return f.ret();
}
