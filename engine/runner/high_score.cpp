// The high-score table and its file. Places are kept best first; a name may be absent after
// loading an empty one, which reads and draws as the empty string.
#include "engine/runner/high_score.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/io/file_sandbox.h"
#include "engine/runner/engine_globals.h"
#include "engine/text/text_draw.h"

namespace {

struct HighScoreEntry {
    std::optional<std::string> name;
    int32_t score = 0;
};

struct Table {
    HighScoreEntry places[k_HighScorePlaces];
    bool changed = false;
    int32_t last_place = -1;  // where the last add went (nothing reads it)
};
Table g;

constexpr uint8_t k_magic[4] = {'H', 'I', 'S', 'C'};
constexpr uint8_t k_padding = 0xF0;

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The longest start of name within the loader's limit that does not split a character.
std::string within_limit(const std::string& name)
{
    if (name.size() <= size_t(k_HighScoreNameLimit)) return name;
    size_t cut = size_t(k_HighScoreNameLimit);
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

} // namespace

void HighScore_Reset()
{
    for (HighScoreEntry& e : g.places) {
        e.name = std::string(k_HighScoreEmptyName != nullptr ? k_HighScoreEmptyName : "");
        e.score = 0;
    }
}

void HighScore_Clear() { HighScore_Reset(); }

void HighScore_Add(const char* name, int32_t score)
{
    int32_t place = 0;
    while (place < k_HighScorePlaces && g.places[place].score >= score) ++place;
    if (place == k_HighScorePlaces) return;
    for (int32_t i = k_HighScorePlaces - 1; i > place; --i) g.places[i] = std::move(g.places[i - 1]);
    g.places[place].name = std::string(name != nullptr ? name : "");
    g.places[place].score = score;
    g.last_place = place + 1;
    g.changed = true;
}

std::string HighScore_GetName(int32_t place)
{
    if (place < 1 || place > k_HighScorePlaces) return "";
    const HighScoreEntry& e = g.places[place - 1];
    return e.name ? *e.name : "";
}

int32_t HighScore_GetValue(int32_t place)
{
    if (place < 1 || place > k_HighScorePlaces) return 0;
    return g.places[place - 1].score;
}

bool HighScore_Changed() { return g.changed; }

std::vector<uint8_t> HighScore_Serialise()
{
    std::vector<uint8_t> out(k_magic, k_magic + 4);
    put_u32(out, 0);  // the total length, written last
    for (const HighScoreEntry& e : g.places) {
        const std::string name = e.name ? within_limit(*e.name) : "";
        put_u32(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), (4 - name.size() % 4) % 4, k_padding);
        put_u32(out, uint32_t(e.score));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(total >> (8 * i));
    return out;
}

bool HighScore_Parse(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, k_magic, 4) != 0 || size < get_u32(bytes + 4)) return false;
    size_t at = 8;
    for (HighScoreEntry& e : g.places) {
        if (size - at < 4) break;
        const int32_t n = int32_t(get_u32(bytes + at));
        // A length below 0, above the limit or past the end of the file ends the reading here.
        if (n < 0 || n > k_HighScoreNameLimit || size_t(n) > size - at - 4) break;
        const size_t padding = (4 - size_t(n) % 4) % 4;
        if (size - at - 4 - size_t(n) < padding + 4) break;
        at += 4;
        if (n == 0) e.name.reset();
        else e.name = std::string(reinterpret_cast<const char*>(bytes + at), size_t(n));
        at += size_t(n) + padding;
        e.score = int32_t(get_u32(bytes + at));
        at += 4;
    }
    return true;
}

void HighScore_Load()
{
    std::vector<uint8_t> bytes;
    if (SaveArea_FileExists(k_HighScoreFile) && SaveArea_LoadFile(k_HighScoreFile, &bytes))
        HighScore_Parse(bytes.data(), bytes.size());
    g.changed = false;
}

void HighScore_Save()
{
    if (!g.changed) return;
    const std::vector<uint8_t> bytes = HighScore_Serialise();
    SaveArea_WriteFile(k_HighScoreFile, bytes.data(), bytes.size());
    g.changed = false;
}

void HighScore_Free() { g = Table{}; }

void HighScore_SaveAndFree()
{
    HighScore_Save();
    HighScore_Free();
}

void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int64_t row = (int64_t(y2) - int64_t(y1)) / k_HighScorePlaces;
    for (int32_t place = 1; place <= k_HighScorePlaces; ++place) {
        const float y = float(int64_t(y1) + (place - 1) * row);
        const std::string name = HighScore_GetName(place);
        if (!name.empty()) Text_Draw(float(x1), y, name.c_str(), -1, -1);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        Text_Draw(float(int64_t(x2) - Text_StringWidth(score, -1, -1)), y, score, -1, -1);
    }
}
