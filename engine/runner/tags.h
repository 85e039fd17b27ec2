// Asset tags: the set of known tag names and, per asset, its list of tags, read from the TAGS
// chunk and changed by the tag built-ins. Tags are kept once each; an asset's list holds the
// canonical texts in insertion order (a removal moves the last tag into the freed place).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TagManager {

using Tag = const std::string*;

// The asset key of the data file and the run: kind << 24 | the index's low 24 bits.
inline uint32_t Key(int32_t index, int32_t kind) { return uint32_t(kind) << 24 | (uint32_t(index) & 0xFFFFFF); }

// Replaces each text by its canonical tag and returns them in order; a text that is not a
// known tag is dropped, unless create is set and the text is not empty (it becomes one).
std::vector<Tag> InternTags(const std::vector<std::string>& texts, bool create);
// True when at least one tag was added (a tag repeated in texts is added once).
bool AddTags(int32_t index, int32_t kind, const std::vector<std::string>& texts);
// True when at least one tag was removed; false for a negative index or an asset without a list.
bool RemoveTags(int32_t index, int32_t kind, const std::vector<std::string>& texts);
// Empties the asset's list (which stays); false for a negative index or no list.
bool ClearTags(int32_t index, int32_t kind);
// With all: every text is a tag the asset carries (no texts: true when it has a list); without:
// any is. False for an asset without a list.
bool HasTags(int32_t index, int32_t kind, const std::vector<std::string>& texts, bool all);
// The asset's list, null when it has none.
const std::vector<Tag>* GetTags(int32_t index, int32_t kind);
// The keys of the assets of kind (-1: every kind) that carry any of the tags, each once, in
// key order.
std::vector<uint32_t> GetAssetKeys(const std::vector<std::string>& texts, int32_t kind);
// Forgets every tag and list.
void Reset();

}  // namespace TagManager

// Reads a TAGS payload (begin, length inside the file; offsets are absolute). Every count and
// offset is checked against the data first: a chunk that does not fit, or of another version
// than 1, loads nothing, prints one line on the main console and answers false.
bool Tags_Load(const uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length);
