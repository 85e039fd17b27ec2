// The tag manager's name set and per-asset lists, and the TAGS chunk reader that fills them.
#include "engine/runner/tags.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

#include "engine/core/console.h"

namespace {

// The names are kept in a node-based set, so a tag's address never moves: two tags are the
// same tag exactly when their pointers are equal.
std::unordered_set<std::string>& names()
{
    static std::unordered_set<std::string> set;
    return set;
}

// Lists by asset key; walked in key order, so queries answer in a fixed order.
std::map<uint32_t, std::vector<TagManager::Tag>>& lists()
{
    static std::map<uint32_t, std::vector<TagManager::Tag>> map;
    return map;
}

std::vector<TagManager::Tag>* list_of(int32_t index, int32_t kind)
{
    auto it = lists().find(TagManager::Key(index, kind));
    return it == lists().end() ? nullptr : &it->second;
}

bool holds(const std::vector<TagManager::Tag>& list, TagManager::Tag t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Little-endian reads over a payload whose bounds were checked by the caller.
uint32_t word_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The zero-terminated text at an absolute offset, null when the offset is 0, outside the file
// or the text runs to the file's end.
const char* text_at(const uint8_t* file, uint32_t file_size, uint32_t offset, bool* ok)
{
    if (offset == 0) return nullptr;
    if (offset >= file_size || std::memchr(file + offset, 0, file_size - offset) == nullptr) {
        *ok = false;
        return nullptr;
    }
    return reinterpret_cast<const char*>(file + offset);
}

}  // namespace

namespace TagManager {

std::vector<Tag> InternTags(const std::vector<std::string>& texts, bool create)
{
    std::vector<Tag> out;
    for (const std::string& text : texts) {
        auto it = names().find(text);
        if (it != names().end()) {
            out.push_back(&*it);
        } else if (create && !text.empty()) {
            out.push_back(&*names().insert(text).first);
        }
    }
    return out;
}

bool AddTags(int32_t index, int32_t kind, const std::vector<std::string>& texts)
{
    if (index < 0) return false;
    std::vector<Tag>& list = lists()[Key(index, kind)];
    bool added = false;
    for (Tag t : InternTags(texts, true)) {
        if (holds(list, t)) continue;
        list.push_back(t);
        added = true;
    }
    return added;
}

bool RemoveTags(int32_t index, int32_t kind, const std::vector<std::string>& texts)
{
    std::vector<Tag>* list = index < 0 ? nullptr : list_of(index, kind);
    if (!list) return false;
    bool removed = false;
    for (Tag t : InternTags(texts, false)) {
        auto it = std::find(list->begin(), list->end(), t);
        if (it == list->end()) continue;
        *it = list->back();
        list->pop_back();
        removed = true;
    }
    return removed;
}

bool ClearTags(int32_t index, int32_t kind)
{
    std::vector<Tag>* list = index < 0 ? nullptr : list_of(index, kind);
    if (!list) return false;
    list->clear();
    return true;
}

bool HasTags(int32_t index, int32_t kind, const std::vector<std::string>& texts, bool all)
{
    const std::vector<Tag>* list = list_of(index, kind);
    if (!list) return false;
    const std::vector<Tag> tags = InternTags(texts, false);
    if (all && tags.size() != texts.size()) return false;
    if (tags.empty()) return all;
    for (Tag t : tags) {
        const bool has = holds(*list, t);
        if (all && !has) return false;
        if (!all && has) return true;
    }
    return all;
}

const std::vector<Tag>* GetTags(int32_t index, int32_t kind) { return list_of(index, kind); }

std::vector<uint32_t> GetAssetKeys(const std::vector<std::string>& texts, int32_t kind)
{
    std::vector<uint32_t> keys;
    const std::vector<Tag> tags = InternTags(texts, false);
    if (tags.empty()) return keys;
    for (const auto& [key, list] : lists()) {
        if (kind != -1 && int32_t(key >> 24) != kind) continue;
        for (Tag t : tags) {
            if (holds(list, t)) {
                keys.push_back(key);
                break;
            }
        }
    }
    return keys;
}

void Reset()
{
    lists().clear();
    names().clear();
}

}  // namespace TagManager

bool Tags_Load(const uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length)
{
    TagManager::Reset();
    if (begin > file_size || length > file_size - begin) length = 0;
    const uint8_t* p = file + begin;
    // Every count is checked against the words left in the payload before it is used.
    auto refuse = [](const char* why) {
        MainConsole().Output("TAGS chunk ignored: %s\n", why);
        TagManager::Reset();
        return false;
    };
    if (length < 8) return refuse("the chunk is shorter than its header");
    const uint32_t version = word_at(p);
    if (version != 1) {
        MainConsole().Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), 1);
        return false;
    }
    const uint32_t words = length / 4;
    const uint32_t tag_count = word_at(p + 4);
    if (tag_count > words - 2) return refuse("the tag count runs past the chunk");
    if (tag_count + 2 >= words) return refuse("the asset count is missing");
    const uint32_t asset_count = word_at(p + 4 * (2 + tag_count));
    if (asset_count > words - 3 - tag_count) return refuse("the asset count runs past the chunk");

    struct Record {
        uint32_t key;
        std::vector<std::string> tags;
    };
    std::vector<std::string> tag_names;
    std::vector<Record> records;
    bool ok = true;
    for (uint32_t i = 0; i < tag_count && ok; ++i) {
        const char* text = text_at(file, file_size, word_at(p + 4 * (2 + i)), &ok);
        if (text) tag_names.emplace_back(text);
    }
    for (uint32_t i = 0; i < asset_count && ok; ++i) {
        const uint32_t at = word_at(p + 4 * (3 + tag_count + i));
        if (at > file_size || file_size - at < 8) {
            ok = false;
            break;
        }
        Record r{word_at(file + at), {}};
        const uint32_t n = word_at(file + at + 4);
        if (n > (file_size - at - 8) / 4) {
            ok = false;
            break;
        }
        for (uint32_t k = 0; k < n && ok; ++k) {
            const char* text = text_at(file, file_size, word_at(file + at + 8 + 4 * k), &ok);
            if (text) r.tags.emplace_back(text);
        }
        records.push_back(std::move(r));
    }
    if (!ok) return refuse("an offset points outside the data");

    TagManager::InternTags(tag_names, true);
    for (Record& r : records) {
        // A repeated key replaces the earlier list.
        std::vector<TagManager::Tag>& list = lists()[r.key];
        list.clear();
        for (TagManager::Tag t : TagManager::InternTags(r.tags, true)) list.push_back(t);
    }
    return true;
}
