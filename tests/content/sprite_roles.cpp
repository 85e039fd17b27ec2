// The sprites' roles, checked against the manifest's sprites, the card table, the art recipes and
// the game code's uses. A role entry of "sprite_roles" reads:
//   {"role": "night picture", "sprites": [names, or patterns with one "*"], "card_table": true,
//    "indices": [the indices the game's rules pin for the role], "size" | "min_size" | "max_size":
//    [w, h], "origin": "centre" | "bottom centre" | "top left" | "any", "art": "card" | "cutout"}
// "card_table" takes in the sprites the card table shows; "art": "card" is a card's face drawn by
// the recipes' card op, "cutout" a picture that stands free over what lies behind it (its top
// corners clear: a picture standing on the bottom of the screen may fill its bottom ones). Only card faces are drawn by the card op.
#include "tests/content/sprite_roles.h"

#include <json-c/json.h>

#include <set>

#include "tools/artgen/art_book.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace sprite_roles {

namespace {

struct Role {
    std::string name;
    std::vector<std::string> patterns;
    bool card_table = false;
    std::vector<int32_t> indices;
    int32_t size[2] = {-1, -1}, min_size[2] = {-1, -1}, max_size[2] = {-1, -1};
    std::string origin = "any";
    std::string art;
};

struct Sprite {
    int32_t index;
    std::string name;
    int32_t width = 0, height = 0, xorigin = 0, yorigin = 0;
    const Role* role = nullptr;
};

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

std::string text(json_object* o, const char* key)
{
    json_object* v = member(o, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "";
}

bool pair(json_object* o, const char* key, int32_t out[2])
{
    json_object* v = member(o, key);
    if (!v) return true;
    if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 2) return false;
    out[0] = json_object_get_int(json_object_array_get_idx(v, 0));
    out[1] = json_object_get_int(json_object_array_get_idx(v, 1));
    return true;
}

std::string a_or_an(const std::string& role)
{
    static const std::string vowels = "aeiouAEIOU";
    const bool vowel = !role.empty() && vowels.find(role[0]) != std::string::npos && role.rfind("HUD", 0) != 0;
    return std::string(vowel ? "an " : "a ") + role;
}

std::string size_text(const int32_t s[2]) { return std::to_string(s[0]) + " x " + std::to_string(s[1]); }

bool read_roles(json_object* root, std::vector<Role>* roles, std::vector<std::string>& out)
{
    json_object* list = member(root, "sprite_roles");
    if (!list || !json_object_is_type(list, json_type_array)) {
        out.push_back("the manifest has no \"sprite_roles\" list");
        return false;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* o = json_object_array_get_idx(list, i);
        Role r;
        r.name = text(o, "role");
        const std::string where = "sprite_roles[" + std::to_string(i) + "]";
        if (r.name.empty() || !names.insert(r.name).second) {
            out.push_back(where + ": each role has a name of its own");
            continue;
        }
        if (json_object* p = member(o, "sprites"))
            for (size_t k = 0; k < json_object_array_length(p); ++k)
                r.patterns.push_back(json_object_get_string(json_object_array_get_idx(p, k)));
        if (json_object* c = member(o, "card_table")) r.card_table = json_object_get_boolean(c);
        if (json_object* p = member(o, "indices"))
            for (size_t k = 0; k < json_object_array_length(p); ++k)
                r.indices.push_back(json_object_get_int(json_object_array_get_idx(p, k)));
        if (!pair(o, "size", r.size) || !pair(o, "min_size", r.min_size) || !pair(o, "max_size", r.max_size))
            out.push_back(where + " (" + r.name + "): sizes are [width, height]");
        if (member(o, "origin")) r.origin = text(o, "origin");
        if (r.origin != "centre" && r.origin != "bottom centre" && r.origin != "top left" && r.origin != "any")
            out.push_back(where + " (" + r.name + "): unknown origin \"" + r.origin + "\"");
        r.art = text(o, "art");
        if (!r.art.empty() && r.art != "card" && r.art != "cutout")
            out.push_back(where + " (" + r.name + "): unknown art \"" + r.art + "\"");
        roles->push_back(std::move(r));
    }
    return true;
}

// The sprites with frames, each with the size its first frame's texture entry gives.
bool read_sprites(const std::string& manifest_json, std::vector<Sprite>* sprites, std::vector<std::string>& out)
{
    datapack::Manifest m;
    std::string error;
    datapack::TextureSet set;
    if (!datapack::parse_manifest(manifest_json, m, &error) || !datapack::texture_set_from_manifest(m, &set, &error)) {
        out.push_back("the manifest does not read: " + error);
        return false;
    }
    for (const datapack::ManifestAsset& a : m.list(datapack::ManifestKind::Sprite)) {
        json_object* frames = member(a.json, "frames");
        if (a.placeholder || !frames || json_object_array_length(frames) == 0) continue;
        Sprite s{a.index, a.name};
        const size_t first = size_t(json_object_get_int(json_object_array_get_idx(frames, 0)));
        if (first >= set.entries.size()) continue;
        s.width = set.entries[first].bounding_width;
        s.height = set.entries[first].bounding_height;
        if (json_object* v = member(a.json, "width")) s.width = json_object_get_int(v);
        if (json_object* v = member(a.json, "height")) s.height = json_object_get_int(v);
        int32_t origin[2] = {0, 0};
        pair(a.json, "origin", origin);
        s.xorigin = origin[0], s.yorigin = origin[1];
        sprites->push_back(s);
    }
    return true;
}

// The sprite names the card table's sprite column shows, with the first key showing each.
std::map<std::string, std::string> card_faces(const std::string& csv)
{
    std::map<std::string, std::string> out;
    const auto rows = artgen::parse_csv(csv);
    if (rows.empty()) return out;
    size_t column = rows[0].size();
    for (size_t c = 0; c < rows[0].size(); ++c)
        if (rows[0][c] == "sprite") column = c;
    for (size_t r = 1; r < rows.size(); ++r)
        if (column < rows[r].size() && !rows[r][column].empty()) out.emplace(rows[r][column], rows[r][0]);
    return out;
}

// Whether the first recipe rule that draws the sprite draws a card's face.
bool drawn_as_card(const std::vector<json_object*>& books, const std::string& name)
{
    for (json_object* book : books) {
        json_object* rules = member(book, "sprites");
        for (size_t i = 0; rules && i < json_object_array_length(rules); ++i) {
            json_object* rule = json_object_array_get_idx(rules, i);
            if (!artgen::glob_match(text(rule, "match"), name)) continue;
            json_object* layers = member(rule, "layers");
            for (size_t k = 0; layers && k < json_object_array_length(layers); ++k)
                if (text(json_object_array_get_idx(layers, k), "op") == "card") return true;
            return false;
        }
    }
    return false;
}

void check_fit(const Sprite& s, const std::string& what, std::vector<std::string>& out)
{
    const Role& r = *s.role;
    const int32_t size[2] = {s.width, s.height};
    if (r.size[0] >= 0 && (s.width != r.size[0] || s.height != r.size[1]))
        out.push_back(what + " is " + size_text(size) + "; " + a_or_an(r.name) + " is " + size_text(r.size));
    if (r.min_size[0] >= 0 && (s.width < r.min_size[0] || s.height < r.min_size[1]))
        out.push_back(what + " is " + size_text(size) + "; " + a_or_an(r.name) + " is at least " + size_text(r.min_size));
    if (r.max_size[0] >= 0 && (s.width > r.max_size[0] || s.height > r.max_size[1]))
        out.push_back(what + " is " + size_text(size) + "; " + a_or_an(r.name) + " is at most " + size_text(r.max_size));
    int32_t want[2] = {-1, -1};
    if (r.origin == "centre") want[0] = s.width / 2, want[1] = s.height / 2;
    if (r.origin == "bottom centre") want[0] = s.width / 2, want[1] = s.height;
    if (r.origin == "top left") want[0] = 0, want[1] = 0;
    const int32_t origin[2] = {s.xorigin, s.yorigin};
    if (want[0] >= 0 && (origin[0] != want[0] || origin[1] != want[1]))
        out.push_back(what + " has its origin at [" + std::to_string(origin[0]) + ", " + std::to_string(origin[1]) + "]; " +
                      a_or_an(r.name) + " has it at its " + r.origin + " [" + std::to_string(want[0]) + ", " +
                      std::to_string(want[1]) + "]");
}

}  // namespace

std::vector<std::string> Check(const Inputs& in)
{
    std::vector<std::string> out;
    json_object* root = json_tokener_parse(in.manifest_json.c_str());
    std::vector<Role> roles;
    std::vector<Sprite> sprites;
    if (!root || !read_roles(root, &roles, out) || !read_sprites(in.manifest_json, &sprites, out)) {
        if (!root) out.push_back("the manifest is not JSON");
        json_object_put(root);
        return out;
    }
    const std::map<std::string, std::string> faces = card_faces(in.card_csv);
    std::vector<json_object*> books;
    for (const std::string& t : in.art_recipes) books.push_back(json_tokener_parse(t.c_str()));

    // Each sprite's role: exactly one role names it.
    std::map<int32_t, Sprite*> by_index;
    std::map<const Role*, int> claimed;
    for (Sprite& s : sprites) {
        by_index[s.index] = &s;
        std::vector<const Role*> claims;
        for (const Role& r : roles) {
            bool named = r.card_table && faces.count(s.name);
            for (const std::string& p : r.patterns) named = named || artgen::glob_match(p, s.name);
            if (named) claims.push_back(&r), ++claimed[&r];
        }
        const std::string what = "sprite " + std::to_string(s.index) + " (" + s.name + ")";
        if (claims.empty()) out.push_back(what + " has no role: no entry of \"sprite_roles\" names it");
        if (claims.size() > 1) {
            std::string names;
            for (const Role* r : claims) names += (names.empty() ? "" : " and ") + a_or_an(r->name);
            out.push_back(what + " is claimed by two roles: " + names);
        }
        if (claims.size() == 1) s.role = claims[0];
    }
    for (const Role& r : roles)
        if (!claimed[&r]) out.push_back("role " + r.name + " names no sprite of the manifest");

    // The art of each sprite fits its role.
    for (const Sprite& s : sprites) {
        if (!s.role) continue;
        const std::string what = "sprite " + std::to_string(s.index) + " (" + s.name + ", " + a_or_an(s.role->name) + ")";
        check_fit(s, what, out);
        const bool card = drawn_as_card(books, s.name);
        if (s.role->art == "card" && !card) out.push_back(what + " is not drawn as a card by the art recipes");
        if (s.role->art != "card" && card) out.push_back(what + " is drawn as a card's face, which only a card face is");
        const auto corner = in.corner_alpha.find(s.index);
        if (s.role->art == "cutout" && corner != in.corner_alpha.end() && corner->second >= 0.5f)
            out.push_back(what + " fills its top corners; " + a_or_an(s.role->name) + " stands free over what lies behind it");
    }

    // Every use of an index gives it one role: the manifest's, the card table's, the pins of the
    // game's rules and the tables the code draws from.
    std::map<int32_t, std::vector<Use>> uses;
    for (const Sprite& s : sprites)
        if (s.role) uses[s.index].push_back({s.index, s.role->name, "its role in the manifest"});
    std::map<std::string, int32_t> index_of;
    for (const Sprite& s : sprites) index_of[s.name] = s.index;
    for (const auto& [name, key] : faces)
        if (index_of.count(name)) uses[index_of[name]].push_back({index_of[name], "card face", "the card table's " + key});
    for (const Role& r : roles)
        for (int32_t i : r.indices) {
            if (!by_index.count(i)) out.push_back("sprite " + std::to_string(i) + ": pinned as " + a_or_an(r.name) + " but missing");
            uses[i].push_back({i, r.name, "pinned by the game's rules"});
        }
    for (const Use& u : in.code_uses) {
        if (!by_index.count(u.sprite)) out.push_back("sprite " + std::to_string(u.sprite) + ": drawn as " + a_or_an(u.role) +
                                                     " (" + u.where + ") but missing from the manifest");
        uses[u.sprite].push_back(u);
    }
    for (const auto& [index, list] : uses) {
        std::set<std::string> kinds;
        for (const Use& u : list) kinds.insert(u.role);
        if (kinds.size() < 2) continue;
        const auto s = by_index.find(index);
        std::string line = "sprite " + std::to_string(index) + (s != by_index.end() ? " (" + s->second->name + ")" : "") +
                           " has two roles:";
        std::set<std::string> said;
        for (const Use& u : list) {
            const std::string part = " " + a_or_an(u.role) + " (" + u.where + ")";
            if (said.insert(part).second) line += (said.size() > 1 ? "," : "") + part;
        }
        out.push_back(line);
    }
    for (json_object* b : books) json_object_put(b);
    json_object_put(root);
    return out;
}

}  // namespace sprite_roles
