// Texture values of scripts and the registry of live texture-page entries they are checked
// against; the named embedded images of the data file.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/datafile/data_reader.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"

namespace {

// Every entry a texture value may name, and where it lives: made at run time, or inside the
// loaded data file (its page-entry chunk or its embedded-image chunk). A script number is
// followed as an entry only when it is a key here, so a stale or made-up number can never be
// read as memory.
std::unordered_map<uintptr_t, EntryOrigin> g_live_entries;
// The data file the data-file entries belong to; when it is freed or replaced they are gone.
const uint8_t* g_entries_data = nullptr;

struct EmbeddedImage {
    const char* name;
    TPE* entry;
};
std::vector<EmbeddedImage> g_embedded;
TPE* g_fallback = nullptr;

void forget(EntryOrigin origin)
{
    for (auto it = g_live_entries.begin(); it != g_live_entries.end();) {
        if (it->second == origin)
            it = g_live_entries.erase(it);
        else
            ++it;
    }
}

}  // namespace

void TextureEntry_Register(TPE* entry)
{
    if (entry) g_live_entries[reinterpret_cast<uintptr_t>(entry)] = EntryOrigin::RunTime;
}

void TextureEntry_Unregister(TPE* entry) { g_live_entries.erase(reinterpret_cast<uintptr_t>(entry)); }

void TextureEntry_BeginDataFile(EntryOrigin origin)
{
    if (g_entries_data != GameData().data) {
        TextureEntry_ForgetDataFile();
        g_entries_data = GameData().data;
    }
    forget(origin);
}

void TextureEntry_RegisterDataFile(TPE* entry, EntryOrigin origin)
{
    if (entry) g_live_entries[reinterpret_cast<uintptr_t>(entry)] = origin;
}

bool TextureEntry_IsLive(const TPE* entry)
{
    auto it = g_live_entries.find(reinterpret_cast<uintptr_t>(entry));
    if (it == g_live_entries.end()) return false;
    // A data-file entry outlives nothing: once the file is freed or another one is loaded,
    // its entries are refused even if no one told the registry.
    return it->second == EntryOrigin::RunTime || (g_entries_data != nullptr && g_entries_data == GameData().data);
}

void TextureEntry_ForgetDataFile()
{
    forget(EntryOrigin::PageEntries);
    forget(EntryOrigin::EmbeddedImages);
    g_entries_data = nullptr;
    EmbeddedImage_Clear();
}

TextureRef Texture_Resolve(int64_t value)
{
    TextureRef ref;
    if (value == -1) {
        ref.kind = TextureValueKind::None;
        return ref;
    }
    if (value >= 0 && value < TexturePage_Count() && TexturePage_Lookup(int32_t(value))) {
        ref.kind = TextureValueKind::Page;
        ref.page = int32_t(value);
        return ref;
    }
    const TPE* candidate = reinterpret_cast<const TPE*>(static_cast<uintptr_t>(value));
    if (value > 0 && TextureEntry_IsLive(candidate)) {
        ref.kind = TextureValueKind::Entry;
        ref.entry = reinterpret_cast<TPE*>(static_cast<uintptr_t>(value));
        ref.page = ref.entry->page;
        return ref;
    }
    return ref;  // Invalid
}

int64_t Texture_ValueOfEntry(const TPE* entry) { return int64_t(reinterpret_cast<uintptr_t>(entry)); }

bool TextureEntry_UVs(const TPE* entry, double out[8])
{
    static constexpr double k_whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::memcpy(out, k_whole, sizeof k_whole);
    const TexturePage* page = entry ? TexturePage_Get(entry->page) : nullptr;
    if (!page) return false;
    const float tw = page->texelWidth, th = page->texelHeight;
    out[0] = double(float(entry->x) * tw);
    out[1] = double(float(entry->y) * th);
    out[2] = double(float(entry->x + entry->width) * tw);
    out[3] = double(float(entry->y + entry->height) * th);
    out[4] = entry->xoffset;
    out[5] = entry->yoffset;
    // An entry without a full size (bounding 0) counts as untrimmed rather than dividing by zero.
    out[6] = entry->boundingWidth != 0 ? double(entry->targetWidth) / double(entry->boundingWidth) : 1.0;
    out[7] = entry->boundingHeight != 0 ? double(entry->targetHeight) / double(entry->boundingHeight) : 1.0;
    return true;
}

bool EmbeddedImage_Load(DataReader& payload)
{
    const uint32_t version = payload.u32();
    if (!payload.ok() || version != 1) return false;
    const uint32_t count = payload.u32();
    if (!payload.fits(count, 8)) return false;
    std::vector<EmbeddedImage> images;
    images.reserve(count);
    for (uint32_t i = 0; i < count && payload.ok(); ++i) {
        const uint32_t name_at = payload.u32();
        const uint32_t entry_at = payload.u32();
        EmbeddedImage image{nullptr, nullptr};
        if (name_at != 0) image.name = payload.string_at(name_at);
        if (entry_at != 0) image.entry = reinterpret_cast<TPE*>(payload.mutable_at(entry_at, sizeof(TPE)));
        images.push_back(image);
    }
    if (!payload.ok()) return false;
    TextureEntry_BeginDataFile(EntryOrigin::EmbeddedImages);
    g_embedded = std::move(images);
    g_fallback = nullptr;
    for (const EmbeddedImage& image : g_embedded) TextureEntry_RegisterDataFile(image.entry, EntryOrigin::EmbeddedImages);
    return true;
}

TPE* EmbeddedImage_Find(const char* name, bool substring)
{
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_embedded) {
        if (!image.name) continue;
        if (std::strcmp(image.name, name) == 0) return image.entry;
        if (substring && std::strstr(image.name, name)) return image.entry;
    }
    return nullptr;
}

void EmbeddedImage_FindFallback()
{
    g_fallback = nullptr;
    for (const EmbeddedImage& image : g_embedded) {
        if (image.name && std::strstr(image.name, "fallbacktexture")) {
            g_fallback = image.entry;
            return;
        }
    }
}

TPE* EmbeddedImage_Fallback()
{
    // The fallback lives in the data file; it is only followed while that file is loaded.
    return g_fallback && TextureEntry_IsLive(g_fallback) ? g_fallback : nullptr;
}

int32_t EmbeddedImage_Count() { return int32_t(g_embedded.size()); }

void EmbeddedImage_Clear()
{
    g_embedded.clear();
    g_fallback = nullptr;
}
