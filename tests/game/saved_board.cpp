// Save areas with a board of a test's own cards, made from a kept one.
#include "tests/game/saved_board.h"

#include <json-c/json.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/game/scenario_player.h"

namespace saved_board {

namespace {

struct JsonFree {
    void operator()(json_object* j) const { json_object_put(j); }
};
using Json = std::unique_ptr<json_object, JsonFree>;

const char* const k_slot = "Kilnary/savedgame1.save";

std::string text_of(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) && v != nullptr ? json_object_get_string(v) : "";
}

// Sets the record's key to the value a JSON text gives.
void set(json_object* record, const std::string& key, const std::string& json)
{
    json_object* v = json_tokener_parse(json.c_str());
    if (v == nullptr && json != "null") v = json_object_new_string(json.c_str());
    json_object_object_add(record, key.c_str(), v);
}

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

std::map<std::string, std::string> SaveAreaWith(const std::string& folder, const std::vector<std::string>& keep,
                                                const std::vector<SavedCard>& cards,
                                                const std::map<std::string, std::string>& state)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles(folder);
    const std::string saved = files[k_slot];
    Json all(json_tokener_parse(saved.substr(0, saved.find('\0')).c_str()));
    if (!all || !json_object_is_type(all.get(), json_type_array)) return {};

    Json board(json_object_new_array());
    std::string plain;  // a plain card's record: a crystal lying on the board
    for (size_t i = 0; i < json_object_array_length(all.get()); ++i) {
        json_object* r = json_object_array_get_idx(all.get(), i);
        const std::string obj = text_of(r, "obj");
        if (obj == "oCard") {
            if (plain.empty() && text_of(r, "key") == "cCrystal")
                plain = json_object_to_json_string_ext(r, JSON_C_TO_STRING_PLAIN);
            if (std::find(keep.begin(), keep.end(), text_of(r, "key")) == keep.end()) continue;
        }
        if (obj == "oGame")
            for (const auto& [k, v] : state) set(r, k, v);
        json_object_array_add(board.get(), json_object_get(r));
    }
    if (plain.empty()) return {};
    for (const SavedCard& c : cards) {
        json_object* r = json_tokener_parse(plain.c_str());
        set(r, "key", "\"" + c.key + "\"");
        for (const char* k : {"x", "previousX"}) set(r, k, number(c.x));
        for (const char* k : {"y", "previousY"}) set(r, k, number(c.y));
        set(r, "state", "\"placed\"");
        set(r, "depth", "0");
        set(r, "savedCardBelowKey", "-1");
        for (const auto& [k, v] : c.fields) set(r, k, v);
        json_object_array_add(board.get(), r);
    }
    std::string text = json_object_to_json_string_ext(board.get(), JSON_C_TO_STRING_PLAIN);
    text.push_back('\0');
    files[k_slot] = text;
    // The backup would be the kept board, not this one; it is left out.
    files.erase("Kilnary/savedgame1BACKUP.save");
    return files;
}

} // namespace saved_board
