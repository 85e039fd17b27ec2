// Reading the manifest's recipe keys and making its art and sounds once.
#include "tools/datapack/lib/generated_content.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdlib>

#include "tools/artgen/parallel.h"
#include "tools/artgen/recipe_json.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace datapack {

namespace {

GeneratedContent& cache(const Manifest& m)
{
    if (!m.generated) m.generated = std::make_shared<GeneratedContent>();
    return *m.generated;
}

std::vector<std::string> paths(json_object* list)
{
    std::vector<std::string> out;
    if (json_object_is_type(list, json_type_string)) out.emplace_back(json_object_get_string(list));
    else if (json_object_is_type(list, json_type_array))
        for (size_t i = 0; i < json_object_array_length(list); ++i)
            out.emplace_back(json_object_get_string(json_object_array_get_idx(list, i)));
    return out;
}

json_object* art_key(const Manifest& m)
{
    json_object* art = nullptr;
    if (!m.root || m.directory.empty() || !json_object_object_get_ex(m.root.get(), "art", &art)) return nullptr;
    return art;
}

std::vector<int32_t> ints(json_object* o, const char* key)
{
    std::vector<int32_t> out;
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_array)) return out;
    for (size_t i = 0; i < json_object_array_length(v); ++i) out.push_back(json_object_get_int(json_object_array_get_idx(v, i)));
    return out;
}

// The rows of the card table the art key names (none when it names none). False when the file
// cannot be read.
bool card_rows(const Manifest& manifest, std::vector<std::vector<std::string>>* rows, std::string* error)
{
    json_object* art = art_key(manifest);
    json_object* v = nullptr;
    if (!art || !json_object_object_get_ex(art, "cards", &v)) return true;
    const std::string path = manifest.directory + json_object_get_string(v);
    std::string text;
    if (!artgen::read_text_file(path, &text)) {
        if (error) *error = "art: cannot read " + path;
        return false;
    }
    *rows = artgen::parse_csv(text);
    return true;
}

}  // namespace

bool manifest_clips(const Manifest& manifest, artgen::ClipBook* book, artgen::ClipSources* sources, std::string* error)
{
    json_object* art = art_key(manifest);
    json_object* list = nullptr;
    if (art && json_object_object_get_ex(art, "clips", &list))
        for (const std::string& p : paths(list))
            if (!book->add_recipe_file(manifest.directory + p, error)) return false;
    // A card's colour from the table, or its type's base colour where the table gives none.
    auto rows = std::make_shared<std::vector<std::vector<std::string>>>();
    if (!card_rows(manifest, rows.get(), error)) return false;
    auto palettes = std::make_shared<artgen::ArtBook>();
    if (art && !manifest_art_book(manifest, palettes.get(), error)) return false;
    sources->card = [rows, palettes](const std::string& key, artgen::ClipCard* out) {
        for (size_t i = 1; i < rows->size(); ++i) {
            const std::vector<std::string>& r = (*rows)[i];
            if (r.size() < 10 || r[0] != key) continue;
            out->name = r[1], out->sprite = r[4];
            const auto number = [](const std::string& text) { return text.empty() ? -1 : std::atoi(text.c_str()); };
            out->value = number(r[6]), out->hp = number(r[7]), out->attack = number(r[8]);
            // The board draws a pack as its picture alone, without the card frame and name.
            out->whole = r[9] == "Pack";
            artgen::Palette p;
            if (!artgen::parse_colour(r[5], &out->colour)) out->colour = palettes->palette(r[9], &p) ? p.base : artgen::Colour{0.5f, 0.4f, 0.6f, 1};
            return true;
        }
        return false;
    };
    const Manifest* m = &manifest;
    sources->sprite = [m](const std::string& name, int frame, artgen::ClipPicture* out) {
        const artgen::GeneratedArt* made = made_art(*m);
        if (!made) return false;
        for (const ManifestAsset& a : m->list(ManifestKind::Sprite)) {
            if (a.name != name) continue;
            const auto frames = made->sprite_frames.find(a.index);
            if (frames == made->sprite_frames.end() || frame < 0 || size_t(frame) >= frames->second.size()) return false;
            const artgen::ArtEntry& e = made->entries.at(size_t(frames->second[size_t(frame)]));
            const std::vector<uint8_t>& page = *m->generated->page_pixels.at(size_t(e.page));
            const int32_t page_width = made->pages.at(size_t(e.page)).width;
            out->width = e.width, out->height = e.height;
            out->rgba.resize(size_t(e.width) * size_t(e.height) * 4);
            for (int32_t y = 0; y < e.height; ++y)
                std::copy_n(&page[(size_t(e.y + y) * size_t(page_width) + size_t(e.x)) * 4], size_t(e.width) * 4,
                            &out->rgba[size_t(y) * size_t(e.width) * 4]);
            return true;
        }
        return false;
    };
    return true;
}

bool manifest_art_book(const Manifest& manifest, artgen::ArtBook* book, std::string* error)
{
    json_object* art = art_key(manifest);
    json_object* list = nullptr;
    if (!art || !json_object_object_get_ex(art, "recipes", &list)) {
        if (error) *error = "art: no \"recipes\"";
        return false;
    }
    for (const std::string& p : paths(list))
        if (!book->add_recipe_file(manifest.directory + p, error)) return false;
    return true;
}

std::vector<artgen::ArtSprite> manifest_art_sprites(const Manifest& manifest, const std::vector<TextureEntrySpec>& entries,
                                                    std::string* error)
{
    std::vector<artgen::ArtSprite> out;
    // The card table: which card shows which sprite, and its type.
    std::map<std::string, std::pair<std::string, std::string>> cards;
    std::vector<std::vector<std::string>> rows;
    if (!card_rows(manifest, &rows, error)) return {};
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].size() > 9 && !rows[i][4].empty() && !cards.count(rows[i][4])) cards[rows[i][4]] = {rows[i][0], rows[i][9]};
    json_object* v = nullptr;
    for (const ManifestAsset& a : manifest.list(ManifestKind::Sprite)) {
        if (a.placeholder || !a.json) continue;
        if (json_object_object_get_ex(a.json, "vector", &v) || json_object_object_get_ex(a.json, "skeleton", &v)) continue;
        const std::vector<int32_t> frames = ints(a.json, "frames");
        if (frames.empty()) continue;
        artgen::ArtSprite s;
        s.index = a.index;
        s.name = a.name;
        s.frames = int(frames.size());
        if (frames[0] >= 0 && size_t(frames[0]) < entries.size()) {
            s.width = entries[size_t(frames[0])].bounding_width;
            s.height = entries[size_t(frames[0])].bounding_height;
        }
        if (json_object_object_get_ex(a.json, "width", &v)) s.width = json_object_get_int(v);
        if (json_object_object_get_ex(a.json, "height", &v)) s.height = json_object_get_int(v);
        if (s.width <= 0 || s.height <= 0) continue;
        const auto card = cards.find(a.name);
        if (card != cards.end()) s.card_key = card->second.first, s.card_type = card->second.second;
        out.push_back(s);
    }
    return out;
}

const artgen::GeneratedArt* manifest_art(const Manifest& manifest, const std::vector<TextureEntrySpec>& entries,
                                         std::string* error)
{
    GeneratedContent& c = cache(manifest);
    if (c.art_made) return c.has_art ? &c.art : nullptr;
    if (!art_key(manifest)) {
        c.art_made = true;
        return nullptr;
    }
    artgen::ArtBook book;
    if (!manifest_art_book(manifest, &book, error)) return nullptr;
    std::string why;
    const std::vector<artgen::ArtSprite> sprites = manifest_art_sprites(manifest, entries, &why);
    if (!why.empty()) {
        if (error) *error = why;
        return nullptr;
    }
    // The fonts a page group takes are baked here as the font writer bakes them, and their
    // atlases packed with the group's sprites.
    std::vector<artgen::ArtSprite> pictures = sprites;
    for (const ManifestAsset& a : manifest.list(ManifestKind::Font)) {
        if (a.placeholder || !book.groups_font(a.name)) continue;
        FontSpec spec;
        BakedFont baked;
        if (!bake_manifest_font(a, &spec, &baked, error)) return nullptr;
        if (!spec.present) continue;
        artgen::ArtSprite atlas;
        atlas.index = -1;
        atlas.name = a.name;
        atlas.width = baked.atlas_width;
        atlas.height = baked.atlas_height;
        atlas.picture = std::move(baked.rgba);
        pictures.push_back(std::move(atlas));
    }
    if (!artgen::generate_art(book, pictures, &c.art, error)) return nullptr;
    for (artgen::ArtPage& page : c.art.pages)
        c.page_pixels.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(page.rgba)));
    c.art_made = c.has_art = true;
    return &c.art;
}

const artgen::GeneratedArt* made_art(const Manifest& manifest)
{
    return manifest.generated && manifest.generated->has_art ? &manifest.generated->art : nullptr;
}

bool manifest_sound(const Manifest& manifest, const std::string& name, const artgen::RenderedSound** out, std::string* error)
{
    *out = nullptr;
    json_object* list = nullptr;
    if (!manifest.root || manifest.directory.empty() || !json_object_object_get_ex(manifest.root.get(), "sound_recipes", &list))
        return true;
    GeneratedContent& c = cache(manifest);
    if (!c.sounds_made) {
        artgen::SoundBook book;
        for (const std::string& p : paths(list))
            if (!book.add_recipe_file(manifest.directory + p, error)) return false;
        // Every sound with a recipe is made at once, on a few threads (the music takes seconds
        // each); each sound depends on its recipe alone.
        std::vector<std::string> names;
        for (const ManifestAsset& a : manifest.list(ManifestKind::Sound))
            if (!a.placeholder && book.has(a.name)) names.push_back(a.name);
        std::vector<artgen::RenderedSound> made(names.size());
        if (!artgen::run_parallel(names.size(), [&](size_t k, std::string* problem) { return book.render(names[k], &made[k], problem); },
                                  error))
            return false;
        for (size_t k = 0; k < names.size(); ++k) c.sounds[names[k]] = std::move(made[k]);
        c.sounds_made = true;
    }
    const auto found = c.sounds.find(name);
    if (found != c.sounds.end()) *out = &found->second;
    return true;
}

bool encode_manifest_sounds(const Manifest& manifest, const std::vector<std::string>& names, OggEncodeFn encode, std::string* error)
{
    GeneratedContent& c = cache(manifest);
    std::vector<std::string> todo;
    for (const std::string& n : names)
        if (c.sounds.count(n) && !c.encoded.count(n)) todo.push_back(n);
    std::vector<std::vector<uint8_t>> data(todo.size());
    const bool encoded = artgen::run_parallel(todo.size(), [&](size_t k, std::string* problem) {
        const artgen::RenderedSound& s = c.sounds.at(todo[k]);
        if (encode(s.samples, s.channels, s.rate, &data[k], problem)) return true;
        *problem = "sound " + todo[k] + ": " + *problem;
        return false;
    }, error);
    if (!encoded) return false;
    for (size_t k = 0; k < todo.size(); ++k) c.encoded[todo[k]] = std::move(data[k]);
    return true;
}

std::map<std::string, std::vector<uint8_t>>& manifest_encoded_sounds(const Manifest& manifest) { return cache(manifest).encoded; }

}  // namespace datapack
