// The art and sounds a manifest's recipe files describe, drawn and synthesized once per
// manifest and kept on it, since several chunk writers read them.
//
// Manifest keys: "art": {"recipes": [files], "cards": "card_stats.csv"} and "sound_recipes":
// [files], paths relative to the manifest's folder. A manifest given as text has no folder,
// so its recipes are not read and its sprites and sounds keep the manifest's own pages and tones.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/artgen/art_book.h"
#include "tools/artgen/clip.h"
#include "tools/artgen/synth.h"
#include "tools/datapack/lib/sond_writer.h"

namespace datapack {

struct Manifest;
struct TextureEntrySpec;

struct GeneratedContent {
    bool art_made = false;
    bool has_art = false;
    artgen::GeneratedArt art;
    int32_t art_entry_base = 0;  // the texture entry of the art's first entry
    // The art's page pixels, moved out of `art.pages` once made, shared by every texture set.
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> page_pixels;
    bool sounds_made = false;
    std::map<std::string, artgen::RenderedSound> sounds;  // by sound name
    std::map<std::string, std::vector<uint8_t>> encoded;  // Ogg data by sound name, once encoded
};

// The manifest's generated art, or nullptr when it has none (then `error` is left empty). The
// sprites' frame sizes come from the manifest's own texture `entries`, as the sprite writer
// reads them.
const artgen::GeneratedArt* manifest_art(const Manifest& manifest, const std::vector<TextureEntrySpec>& entries,
                                         std::string* error);
// The art already made for the manifest, if any (for the sprite writer, after the texture set).
const artgen::GeneratedArt* made_art(const Manifest& manifest);

// The synthesized sound of this name, or nullptr when the manifest has no recipe for it.
// False on a recipe error.
bool manifest_sound(const Manifest& manifest, const std::string& name, const artgen::RenderedSound** out,
                    std::string* error);
// Encodes the named synthesized sounds not encoded yet, on a few threads, into the cache below.
bool encode_manifest_sounds(const Manifest& manifest, const std::vector<std::string>& names, OggEncodeFn encode,
                            std::string* error);
// The cache of encoded Ogg data of this manifest.
std::map<std::string, std::vector<uint8_t>>& manifest_encoded_sounds(const Manifest& manifest);

// The sprites to draw, as the manifest pins them (frames, size), with their cards from the
// card table. Exposed for the contact sheet and the tests.
std::vector<artgen::ArtSprite> manifest_art_sprites(const Manifest& manifest, const std::vector<TextureEntrySpec>& entries,
                                                    std::string* error);
bool manifest_art_book(const Manifest& manifest, artgen::ArtBook* book, std::string* error);
// The clip recipes of the manifest's "art": {"clips": [files]}, and what they draw from: the
// generated art's sprite frames (once made) and the card table's names, pictures and colours.
bool manifest_clips(const Manifest& manifest, artgen::ClipBook* book, artgen::ClipSources* sources, std::string* error);

}  // namespace datapack
