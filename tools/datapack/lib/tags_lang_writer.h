// The "TAGS" and "LANG" chunk writers: asset tags and the table of localised texts, from code or
// from the manifest's "tags" and "languages" keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

struct AssetTagsSpec {
    uint32_t key = 0;  // kind << 24 | index (a script by its id, 100000 + its index)
    std::vector<std::string> tags;
};

// Appends a "TAGS" chunk of version 1: the tag names (each text once), then one record per
// asset {key, count, tag texts}.
void write_tags_chunk(DataFileWriter& file, const std::vector<AssetTagsSpec>& assets);

struct LanguageSpec {
    std::string name, region;
    std::vector<std::string> texts;  // one per entry; an empty text is written as no text
};

// Appends a "LANG" chunk: a word 1, the language and entry counts, the entry names, then per
// language its name, region and texts.
void write_lang_chunk(DataFileWriter& file, const std::vector<std::string>& entries,
                      const std::vector<LanguageSpec>& languages);

// The manifest's "tags": [{"kind": "sprite", "asset": name | "index": N, "tags": [...]}] and
// "languages": {"entries": [...], "list": [{"name", "region", "texts": [...]}]}.
bool tags_from_manifest(const Manifest& manifest, std::vector<AssetTagsSpec>* out, std::string* error);
bool languages_from_manifest(const Manifest& manifest, std::vector<std::string>* entries,
                             std::vector<LanguageSpec>* languages, std::string* error);
// The writer-table entries (no chunk without the key).
bool write_tags(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_lang(const Manifest& manifest, DataFileWriter& file, std::string* error);

}  // namespace datapack
