// The language manager: the LANG chunk's table of localised texts and the current language.
#include "engine/runner/language.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"

namespace {

struct LanguageRecord {
    const char* name = nullptr;
    const char* region = nullptr;
    std::vector<const char*> texts;
};

struct LanguageTable {
    std::vector<const char*> entry_names;
    std::vector<LanguageRecord> languages;
    int32_t current = -1;
};

LanguageTable& table()
{
    static LanguageTable t;
    return t;
}

uint32_t word_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void LanguageTable_Reset() { table() = LanguageTable{}; }

bool Language_Load(const uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length)
{
    LanguageTable_Reset();
    if (begin > file_size || length > file_size - begin) length = 0;
    const uint8_t* p = file + begin;
    auto refuse = [](const char* why) {
        MainConsole().Output("LANG chunk ignored: %s\n", why);
        LanguageTable_Reset();
        return false;
    };
    if (length < 12) return refuse("the chunk is shorter than its header");
    const int32_t languages = int32_t(word_at(p + 4));
    const int32_t entries = int32_t(word_at(p + 8));
    if (languages <= 0 || entries <= 0) return true;
    // The table needs 3 + E + L x (E + 2) words; checked before anything is allocated, so a
    // count from a damaged file cannot ask for more than the chunk holds.
    const uint64_t needed = 3 + uint64_t(entries) + uint64_t(languages) * (uint64_t(entries) + 2);
    if (needed > length / 4) return refuse("its counts run past the chunk");
    // The text at an absolute offset: null for 0; the offset must lie in the file and the
    // text end inside it.
    bool ok = true;
    auto text = [&](uint32_t word) -> const char* {
        const uint32_t offset = word_at(p + 4 * word);
        if (offset == 0) return nullptr;
        if (offset >= file_size || std::memchr(file + offset, 0, file_size - offset) == nullptr) {
            ok = false;
            return nullptr;
        }
        return reinterpret_cast<const char*>(file + offset);
    };
    LanguageTable loaded;
    loaded.entry_names.resize(size_t(entries));
    for (int32_t j = 0; j < entries; ++j) loaded.entry_names[size_t(j)] = text(3 + uint32_t(j));
    loaded.languages.resize(size_t(languages));
    for (int32_t i = 0; i < languages; ++i) {
        const uint32_t at = 3 + uint32_t(entries) + uint32_t(i) * (uint32_t(entries) + 2);
        LanguageRecord& r = loaded.languages[size_t(i)];
        r.name = text(at);
        r.region = text(at + 1);
        r.texts.resize(size_t(entries));
        for (int32_t j = 0; j < entries; ++j) r.texts[size_t(j)] = text(at + 2 + uint32_t(j));
    }
    if (!ok) return refuse("a text offset points outside the data");
    loaded.current = 0;
    table() = std::move(loaded);
    return true;
}

int32_t LanguageTable_Count() { return int32_t(table().languages.size()); }
int32_t LanguageTable_EntryCount() { return int32_t(table().entry_names.size()); }
int32_t LanguageTable_Current() { return table().current; }

const char* LanguageTable_EntryName(int32_t entry)
{
    const LanguageTable& t = table();
    return entry >= 0 && size_t(entry) < t.entry_names.size() ? t.entry_names[size_t(entry)] : nullptr;
}

const char* LanguageTable_Name(int32_t language)
{
    const LanguageTable& t = table();
    return language >= 0 && size_t(language) < t.languages.size() ? t.languages[size_t(language)].name : nullptr;
}

const char* LanguageTable_Region(int32_t language)
{
    const LanguageTable& t = table();
    return language >= 0 && size_t(language) < t.languages.size() ? t.languages[size_t(language)].region : nullptr;
}

const char* LanguageTable_Text(int32_t language, int32_t entry)
{
    const LanguageTable& t = table();
    if (language < 0 || size_t(language) >= t.languages.size()) return nullptr;
    const std::vector<const char*>& texts = t.languages[size_t(language)].texts;
    return entry >= 0 && size_t(entry) < texts.size() ? texts[size_t(entry)] : nullptr;
}
