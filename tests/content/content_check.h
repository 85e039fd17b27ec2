// The content check: the default game's manifest, card table and text table against what the
// game's code names, each problem naming its row, key or index.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace content_check {

struct Inputs {
    std::string manifest_json;
    std::string card_csv;     // card_stats.csv
    std::string strings_csv;  // game_strings.csv
    // The input library's controller files: the type table, the blacklist and the database.
    std::string controller_types_csv;
    std::string controller_blacklist_csv;
    std::string sdl2_txt;
    // The translated texts that are rightly the same as the English ones (same_texts.csv): rows of
    // key, field (name, description, flavour or text) and language, "#" lines being comments.
    std::string same_texts_csv;
    // The card descriptions and flavours that are rightly shared with another card
    // (shared_card_texts.csv): rows of key, field (description or flavour) and language, "#" lines
    // being comments. Every other card's text in a language is its own.
    std::string shared_card_texts_csv;
    // The names of the sounds the sound recipe files synthesize, and the texts of the art recipe
    // files.
    std::set<std::string> sound_recipes;
    std::vector<std::string> art_recipes;
    // Names of the files that lie beside the built data file (the font description files).
    std::set<std::string> files_beside;
    // Card keys ("cForest") and text keys ("ui_back") the game's code and its boot-time lists
    // name, each with where it was found ("game/scripts/x.cpp", "recipeList row 28 (cCardPackAncient)").
    std::vector<std::pair<std::string, std::string>> code_card_keys;
    std::vector<std::pair<std::string, std::string>> code_text_keys;
};

// The uniforms the game sets, by shader index.
struct ShaderUniforms {
    int index;
    std::vector<const char*> names;
};
const std::vector<ShaderUniforms>& GameShaderUniforms();

// Every problem found, one line each; empty when the content holds.
std::vector<std::string> Check(const Inputs& in);

// The rows of a comma-separated table as the game's grid reader takes it: lines end at CR, LF
// or CR LF, empty lines are skipped, a field may be quoted (commas and line breaks inside, ""
// for a quote). Each row keeps the fields it has.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text);

// The rows written back as such a table: one line each, a field quoted where it holds a comma, a
// quote or a line break.
std::string WriteCsv(const std::vector<std::vector<std::string>>& rows);

// The colour a "#RRGGBB" text gives when read digit by digit as the game reads it: a character
// outside 0-9 and A-F (the leading # among them) turns the value so far into all ones; only the
// low 24 bits count, and red ends in the low byte.
int64_t ColourOfText(const std::string& text);

// Whether a key is a card key: "c" and a capital letter, then letters and digits. The recipe
// rows' other keys, list names ("loot_voidling") and actions ("burial spell"), name no card.
bool IsCardKey(const std::string& key);

// The card keys ("c" and a capital letter, then letters and digits) and text keys ("ui_", "tooltip_",
// "tutorial_", "prompt_", "victory_", "end_") in the string literals of C++ source text.
void KeysInSource(const std::string& source, std::vector<std::string>* card_keys, std::vector<std::string>* text_keys);

}  // namespace content_check
