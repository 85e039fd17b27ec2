// The sprite table and its name map, the SPRT chunk reader, and the routines kept beside them.
//
// The name map is open addressing with Robin Hood ordering keyed by the 31-bit MurmurHash3 of
// the name. Lookups and removals compare the name's text as well as its hash: two names whose
// hashes collide must never answer for each other.
#include "engine/sprite/sprite_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/compare_name_map.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/draw/surface.h"
#include "engine/core/console.h"
#include "engine/draw/texture_page.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/http.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_add_request.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_load.h"

namespace {

// ---- the name map ----

struct NameSlot {
    int32_t value;
    const char* name;
    int32_t hash;  // 0: empty
};

struct NameMap {
    std::vector<NameSlot> slots = std::vector<NameSlot>(8, NameSlot{0, nullptr, 0});
    int32_t count = 0;

    int32_t mask() const { return int32_t(slots.size()) - 1; }
    int32_t threshold() const { return int32_t(float(slots.size()) * 0.6f); }
    int32_t distance(int32_t slot, int32_t hash) const { return (slot - (hash & mask())) & mask(); }

    static int32_t hash_of(const char* name) { return int32_t(HashCString(name) & 0x7FFFFFFFu); }

    void clear()
    {
        for (NameSlot& s : slots) s = NameSlot{0, nullptr, 0};
        count = 0;
    }

    void insert(const char* name, int32_t value)
    {
        if (count > threshold()) grow();
        place(NameSlot{value, name, hash_of(name)}, true);
    }

    // Robin Hood placement: a resident closer to its home than we are to ours gives way.
    void place(NameSlot entry, bool replace_equal)
    {
        int32_t slot = entry.hash & mask();
        int32_t dist = 0;
        for (;;) {
            NameSlot& s = slots[size_t(slot)];
            if (s.hash == 0) {
                s = entry;
                ++count;
                return;
            }
            if (replace_equal && s.hash == entry.hash && CStringEquals(s.name, entry.name)) {
                s.value = entry.value;
                s.name = entry.name;
                return;
            }
            const int32_t resident = distance(slot, s.hash);
            if (resident < dist) {
                std::swap(s, entry);
                dist = resident;
                // The displaced entry is already unique in the map.
                replace_equal = false;
            }
            slot = (slot + 1) & mask();
            ++dist;
        }
    }

    void grow()
    {
        std::vector<NameSlot> old = std::move(slots);
        slots.assign(old.size() * 2, NameSlot{0, nullptr, 0});
        count = 0;
        for (const NameSlot& s : old)
            if (s.hash != 0) place(s, false);
    }

    int32_t find_slot(const char* name) const
    {
        if (!name) return -1;
        const int32_t h = hash_of(name);
        int32_t slot = h & mask();
        for (int32_t dist = 0;; ++dist) {
            const NameSlot& s = slots[size_t(slot)];
            if (s.hash == 0 || distance(slot, s.hash) < dist) return -1;
            if (s.hash == h && CStringEquals(s.name, name)) return slot;
            slot = (slot + 1) & mask();
        }
    }

    void remove(const char* name)
    {
        int32_t slot = find_slot(name);
        if (slot < 0) return;
        // Backward shift until an empty slot or an entry at its home.
        for (;;) {
            const int32_t next = (slot + 1) & mask();
            const NameSlot& n = slots[size_t(next)];
            if (n.hash == 0 || distance(next, n.hash) == 0) break;
            slots[size_t(slot)] = n;
            slot = next;
        }
        slots[size_t(slot)] = NameSlot{0, nullptr, 0};
        --count;
    }
};

}  // namespace

// ---- the table ----

// Every sprite by index (Sprite_AtIndex reads it inline).
std::vector<CSprite*> g_SpriteTable;

namespace {

std::vector<CSprite*>& g_sprites = g_SpriteTable;
std::vector<char*> g_names;
NameMap g_map;
char g_skeleton_error[1024] = "";

char* copy_name(const char* text)
{
    const size_t n = std::strlen(text);
    char* out = new char[n + 1];
    std::memcpy(out, text, n + 1);
    return out;
}

// Appends an empty sprite named after its index; returns the index.
int32_t append_slot()
{
    const int32_t index = int32_t(g_sprites.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    g_names.push_back(copy_name(name));
    g_sprites.push_back(new CSprite());
    return index;
}

void bind_slot(int32_t index)
{
    CSprite* s = g_sprites[size_t(index)];
    s->index = index;
    s->name = g_names[size_t(index)];
}

void give_up_last_slot()
{
    delete g_sprites.back();
    delete[] g_names.back();
    g_sprites.pop_back();
    g_names.pop_back();
}

void sprt_reader(ChunkContext& chunk)
{
    Sprite_Init();
    Sprite_Load(chunk.payload);
}

}  // namespace

// ---- lookups ----

int32_t Sprite_Find(const char* name)
{
    const int32_t slot = g_map.find_slot(name);
    return slot < 0 ? -1 : g_map.slots[size_t(slot)].value;
}

const char* Sprite_GetName(int32_t index)
{
    return Sprite_AtIndex(index) ? g_names[size_t(index)] : "<undefined>";
}

int32_t Sprite_Count() { return int32_t(g_sprites.size()); }

int32_t Sprite_CountExisting()
{
    int32_t n = 0;
    for (CSprite* s : g_sprites) n += s != nullptr;
    return n;
}

void Sprite_CollectIds(std::vector<int32_t>* out)
{
    for (size_t i = 0; i < g_sprites.size(); ++i)
        if (g_sprites[i]) out->push_back(int32_t(i));
}

// ---- life cycle ----

void Sprite_Init()
{
    for (size_t i = 0; i < g_sprites.size(); ++i) {
        delete g_sprites[i];
        delete[] g_names[i];
    }
    g_sprites.clear();
    g_names.clear();
    Sprite_ClearSkeletonErrors();
    g_map.clear();
}

bool Sprite_Load(DataReader& payload)
{
    const uint32_t count = payload.u32();
    if (!payload.fits(count, 4)) return false;
    g_sprites.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count && payload.ok(); ++i) {
        const uint32_t at = payload.u32();
        if (at == 0) continue;
        auto* sprite = new CSprite();
        DataReader record = payload.from(at);
        const char* name = record.string_at(record.u32_at(0));
        if (!record.ok() || !sprite->LoadFromChunk(payload, at)) {
            delete sprite;
            return false;
        }
        char* copy = copy_name(name ? name : "");
        g_sprites[i] = sprite;
        g_names[i] = copy;
        g_map.insert(copy, int32_t(i));
        bind_slot(int32_t(i));
    }
    return payload.ok();
}

void Sprite_InitTextures()
{
    for (CSprite* s : g_sprites) {
        if (!s || s->bitmapCount == 0) continue;
        s->CreateFrameTextures(false);
        s->BuildFrameTPEs();
    }
}

void Sprite_FreeAll()
{
    for (char*& n : g_names) {
        delete[] n;
        n = nullptr;
    }
    for (CSprite* s : g_sprites)
        if (s) s->FreeTextures();
    for (CSprite*& s : g_sprites) {
        delete s;
        s = nullptr;
    }
    g_sprites.clear();
    g_names.clear();
    // The names the map pointed at are gone; it is emptied with them.
    g_map.clear();
    // A next game in this process (a game_change) is not told of this game's skeleton errors.
    Sprite_ClearSkeletonErrors();
}

void Sprite_RegisterReader() { RegisterChunkReader("SPRT", ChunkPass::Second, sprt_reader); }

// ---- creating and removing ----

int32_t Sprite_CreateNew()
{
    const int32_t index = append_slot();
    g_map.insert(g_names[size_t(index)], index);
    bind_slot(index);
    return index;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    const int32_t n = Sprite_Count();
    if (destination < 0 || destination >= n || !Sprite_AtIndex(source)) return false;
    if (!g_sprites[size_t(destination)]) g_sprites[size_t(destination)] = new CSprite();
    CSprite* d = g_sprites[size_t(destination)];
    d->Assign(g_sprites[size_t(source)]);
    d->index = destination;
    d->name = g_names[size_t(destination)];
    return true;
}

bool Sprite_Delete(int32_t index)
{
    CSprite* s = Sprite_AtIndex(index);
    if (!s) return false;
    s->Clear();
    delete s;
    g_sprites[size_t(index)] = nullptr;
    g_map.remove(g_names[size_t(index)]);
    delete[] g_names[size_t(index)];
    g_names[size_t(index)] = nullptr;
    return true;
}

int32_t Sprite_Duplicate(int32_t index)
{
    CSprite* source = Sprite_AtIndex(index);
    if (!source) return -1;
    const int32_t n = append_slot();
    g_map.insert(g_names[size_t(n)], n);
    CSprite* copy = g_sprites[size_t(n)];
    copy->Assign(source);
    if (copy->bitmapCount == 0 && copy->GenerateAllBitmaps()) {
        std::vector<TPE> saved;
        if (copy->frameTPEs && copy->frameCount > 0) {
            for (int32_t i = 0; i < copy->frameCount; ++i) saved.push_back(copy->frameTPEs[i] ? *copy->frameTPEs[i] : TPE{});
            if (!copy->ownsTPEs) copy->frameTPEs = nullptr;
        }
        copy->CreateFrameTextures(false);
        copy->BuildFrameTPEs();
        for (size_t i = 0; i < saved.size() && int32_t(i) < copy->ownedTPECount; ++i) {
            TPE* e = copy->frameTPEs[i];
            if (!e || saved[i].width == 0) continue;
            const int32_t s = int32_t(float(saved[i].targetWidth) / float(saved[i].width));
            e->targetWidth = int16_t(e->targetWidth * s);
            e->targetHeight = int16_t(e->targetHeight * s);
            e->boundingWidth = e->targetWidth;
            e->boundingHeight = e->targetHeight;
        }
    }
    bind_slot(n);
    return n;
}

bool Sprite_IsWebSource(const char* source)
{
    return source && (std::strncmp(source, "http://", 7) == 0 || std::strncmp(source, "https://", 8) == 0);
}

namespace {

bool area_has(const char* name) { return SaveArea_FileExists(name) || BundleArea_FileExists(name); }

int32_t request_flags(bool precise, bool remove_background, bool smooth)
{
    return (precise ? 1 : 0) | (remove_background ? 2 : 0) | (smooth ? 4 : 0);
}

// A GET of the source whose answer fills the sprite through Sprite_Add in a later frame.
void start_download(const char* source, SpriteAddRequest* request)
{
    Http_SetUsed();
    if (Http_Get(source, Sprite_Add, SpriteAddRequest_Free, request) < 0) delete request;
}

}  // namespace

int32_t Sprite_AddFromSource(const char* source, int32_t count, bool precise, bool remove_background, bool smooth,
                             int32_t xorigin, int32_t yorigin)
{
    if (!source) return -1;
    if (Sprite_IsWebSource(source)) {
        int32_t index = -1;
        start_download(source, Sprite_CreateForRequest(&index, xorigin, yorigin, count,
                                                       request_flags(precise, remove_background, smooth)));
        return index;
    }
    if (!area_has(source)) return -1;
    const int32_t index = append_slot();
    CSprite* s = g_sprites[size_t(index)];
    const bool loaded = Sprite_IsVectorFileName(source)
                            ? s->LoadVectorFile(source, xorigin, yorigin)
                            : s->LoadFromFile(source, count, precise, remove_background, smooth, xorigin, yorigin,
                                              !remove_background);
    if (!loaded) {
        // The slot is given back: nothing else has seen it.
        give_up_last_slot();
        return -1;
    }
    bind_slot(index);
    g_map.insert(g_names[size_t(index)], index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* source, int32_t count, bool precise, bool remove_background,
                    bool smooth, int32_t xorigin, int32_t yorigin)
{
    if (index < 0 || index >= Sprite_Count() || !source) return false;
    if (Sprite_IsWebSource(source)) {
        if (!g_sprites[size_t(index)]) g_sprites[size_t(index)] = new CSprite();
        start_download(source, new SpriteAddRequest{index, count, xorigin, yorigin,
                                                     request_flags(precise, remove_background, smooth)});
        return false;
    }
    if (!area_has(source)) return false;
    if (!g_sprites[size_t(index)]) g_sprites[size_t(index)] = new CSprite();
    CSprite* s = g_sprites[size_t(index)];
    const bool loaded =
        s->LoadFromFile(source, count, precise, remove_background, smooth, xorigin, yorigin, !remove_background);
    s->index = index;
    s->name = g_names[size_t(index)];
    if (g_names[size_t(index)]) g_map.insert(g_names[size_t(index)], index);
    if (Sprite_AreaHooks().instances_sprite_changed) Sprite_AreaHooks().instances_sprite_changed(index);
    return loaded;
}

int32_t Sprite_CreateFromSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool remove_background,
                                 bool smooth, int32_t xorigin, int32_t yorigin)
{
    TBitmap* bitmap = GR_Surface_Screenshot_Part(surface, x, y, w, h);
    if (!bitmap) return -1;
    const int32_t index = Sprite_CreateNew();
    CSprite* s = g_sprites[size_t(index)];
    s->CreateFromBitmap(bitmap, k_collide_precise, remove_background, smooth, false, xorigin, yorigin,
                        !remove_background);
    delete bitmap;
    return index;
}

// ---- shared routines ----

float FloatWrap(float a, float b)
{
    if (b <= 0.0f || (a >= 0.0f && a < b)) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

bool CStringEquals(const char* a, const char* b)
{
    if (a == b) return true;
    if (!a || !b) return false;
    return std::strcmp(a, b) == 0;
}

const char* Sprite_SkeletonErrorText() { return g_skeleton_error; }

void Sprite_SetSkeletonErrorText(const char* text)
{
    std::snprintf(g_skeleton_error, sizeof g_skeleton_error, "%s", text ? text : "");
}
