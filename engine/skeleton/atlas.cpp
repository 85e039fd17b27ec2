// The runtime's memory hooks, the y-down flag, colours, and atlas text: pages with their size,
// format, filter and repeat lines, then regions with position, size, rotation, offsets and
// original size (both the older "xy/size/orig/offset" keys and "bounds/offsets").
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/skeleton/skel.h"

namespace skel {

namespace {
MemoryHooks g_memory;
AtlasHooks g_atlas_hooks;
bool g_y_down = false;

struct Line {
    const char* begin;
    const char* end;
    bool empty() const { return begin == end; }
};

Line trim(Line l)
{
    while (l.begin < l.end && (*l.begin == ' ' || *l.begin == '\t' || *l.begin == '\r')) ++l.begin;
    while (l.end > l.begin && (l.end[-1] == ' ' || l.end[-1] == '\t' || l.end[-1] == '\r')) --l.end;
    return l;
}

// Splits "key: a, b, c" into the key and up to four values; false when the line has no colon.
bool key_values(Line l, Line* key, Line values[4], int* count)
{
    const char* colon = std::find(l.begin, l.end, ':');
    if (colon == l.end) return false;
    *key = trim({l.begin, colon});
    *count = 0;
    const char* p = colon + 1;
    while (*count < 4) {
        const char* comma = std::find(p, l.end, ',');
        values[(*count)++] = trim({p, comma});
        if (comma == l.end) break;
        p = comma + 1;
    }
    return true;
}

bool is(Line l, const char* word)
{
    const size_t n = std::strlen(word);
    return size_t(l.end - l.begin) == n && std::memcmp(l.begin, word, n) == 0;
}

int32_t to_int(Line l)
{
    char buf[32];
    const size_t n = std::min<size_t>(size_t(l.end - l.begin), sizeof buf - 1);
    std::memcpy(buf, l.begin, n);
    buf[n] = 0;
    return int32_t(std::strtol(buf, nullptr, 10));
}

Str str(Line l) { return Str(l.begin, size_t(l.end - l.begin)); }

}  // namespace

void SetMemoryHooks(const MemoryHooks& hooks) { g_memory = hooks; }
void* Alloc(size_t size)
{
    void* p = g_memory.alloc ? g_memory.alloc(size ? size : 1) : std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void Free(void* p)
{
    if (!p) return;
    if (g_memory.free) g_memory.free(p);
    else std::free(p);
}

void SetYDown(bool down) { g_y_down = down; }
bool YDown() { return g_y_down; }

void Color::Clamp()
{
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    a = std::clamp(a, 0.0f, 1.0f);
}

void SetAtlasHooks(const AtlasHooks& hooks) { g_atlas_hooks = hooks; }

void AtlasRegion::ComputeUVs()
{
    const float pw = page && page->width > 0 ? float(page->width) : 1.0f;
    const float ph = page && page->height > 0 ? float(page->height) : 1.0f;
    u = float(x) / pw;
    v = float(y) / ph;
    if (degrees == 90) {
        u2 = float(x + height) / pw;
        v2 = float(y + width) / ph;
    } else {
        u2 = float(x + width) / pw;
        v2 = float(y + height) / ph;
    }
}

AtlasRegion* Atlas::FindRegion(const char* name) const
{
    for (AtlasRegion* r = regions; r; r = r->next)
        if (r->name == name) return r;
    return nullptr;
}

int32_t Atlas::PageCount() const
{
    int32_t n = 0;
    for (AtlasPage* p = pages; p; p = p->next) ++n;
    return n;
}

AtlasPage* AtlasPage_Create(Atlas* atlas, const char* name)
{
    AtlasPage* p = New<AtlasPage>();
    p->name = name ? name : "";
    p->atlas = atlas;
    return p;
}

AtlasRegion* AtlasRegion_Create() { return New<AtlasRegion>(); }

Atlas* Atlas_Read(const char* text, size_t length, const char* directory, void* renderer_object)
{
    Atlas* atlas = New<Atlas>();
    atlas->renderer_object = renderer_object;
    Str dir = directory ? directory : "";
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';

    AtlasPage** page_tail = &atlas->pages;
    AtlasRegion** region_tail = &atlas->regions;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool expect_page = true;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* nl = std::find(p, end, '\n');
        Line line = trim({p, nl});
        p = nl < end ? nl + 1 : end;
        if (line.empty()) {
            expect_page = true;
            region = nullptr;
            continue;
        }
        Line key, values[4];
        int count = 0;
        if (!key_values(line, &key, values, &count)) {
            if (expect_page) {
                page = AtlasPage_Create(atlas, str(line).c_str());
                *page_tail = page;
                page_tail = &page->next;
                region = nullptr;
                expect_page = false;
            } else if (page) {
                region = AtlasRegion_Create();
                region->name = str(line);
                region->page = page;
                *region_tail = region;
                region_tail = &region->next;
            }
            continue;
        }
        expect_page = false;
        if (!region) {
            if (!page) continue;
            if (is(key, "size") && count >= 2) {
                page->width = to_int(values[0]);
                page->height = to_int(values[1]);
            } else if (is(key, "format")) {
                page->format = str(values[0]);
            } else if (is(key, "filter") && count >= 2) {
                page->min_filter = str(values[0]);
                page->mag_filter = str(values[1]);
            } else if (is(key, "repeat")) {
                page->repeat = str(values[0]);
            } else if (is(key, "pma")) {
                page->pma = is(values[0], "true");
            }
            continue;
        }
        if ((is(key, "xy")) && count >= 2) {
            region->x = to_int(values[0]);
            region->y = to_int(values[1]);
        } else if (is(key, "size") && count >= 2) {
            region->width = to_int(values[0]);
            region->height = to_int(values[1]);
        } else if (is(key, "bounds") && count >= 4) {
            region->x = to_int(values[0]);
            region->y = to_int(values[1]);
            region->width = to_int(values[2]);
            region->height = to_int(values[3]);
        } else if (is(key, "orig") && count >= 2) {
            region->original_width = to_int(values[0]);
            region->original_height = to_int(values[1]);
        } else if (is(key, "offset") && count >= 2) {
            region->offset_x = to_int(values[0]);
            region->offset_y = to_int(values[1]);
        } else if (is(key, "offsets") && count >= 4) {
            region->offset_x = to_int(values[0]);
            region->offset_y = to_int(values[1]);
            region->original_width = to_int(values[2]);
            region->original_height = to_int(values[3]);
        } else if (is(key, "rotate")) {
            if (is(values[0], "true")) region->degrees = 90;
            else if (is(values[0], "false")) region->degrees = 0;
            else region->degrees = to_int(values[0]) == 90 ? 90 : 0;
        } else if (is(key, "index")) {
            region->index = to_int(values[0]);
        }
    }
    if (!atlas->pages) {
        Atlas_Free(atlas);
        return nullptr;
    }
    // Pages first: the hook may give a page its real size, which the uvs are computed from.
    for (AtlasPage* pg = atlas->pages; pg; pg = pg->next) {
        if (g_atlas_hooks.create_page) {
            const Str path = dir + pg->name;
            g_atlas_hooks.create_page(pg, path.c_str());
        }
    }
    for (AtlasRegion* r = atlas->regions; r; r = r->next) {
        if (r->original_width == 0 && r->original_height == 0) {
            r->original_width = r->width;
            r->original_height = r->height;
        }
        r->ComputeUVs();
    }
    return atlas;
}

void Atlas_Free(Atlas* atlas)
{
    if (!atlas) return;
    for (AtlasPage* p = atlas->pages; p;) {
        if (g_atlas_hooks.dispose_page) g_atlas_hooks.dispose_page(p);
        AtlasPage* next = p->next;
        Delete(p);
        p = next;
    }
    for (AtlasRegion* r = atlas->regions; r;) {
        AtlasRegion* next = r->next;
        Delete(r);
        r = next;
    }
    Delete(atlas);
}

}  // namespace skel
