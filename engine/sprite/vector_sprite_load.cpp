// Reading a vector data block into a sprite: items (shapes with their style groups and
// subshapes, bitmaps), gradient ramp textures, embedded bitmaps, the timeline with its frames
// and objects, and the run-length coded masks.
//
// The block comes from the game data or from a file a script names, so nothing in it is
// trusted: every count and length is checked against the bytes that remain before anything is
// allocated (a block that runs short loads nothing), and every index a subshape holds is checked
// against the table it points into (a subshape that points outside is skipped with a console
// line and draws nothing).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/console.h"
#include "engine/datafile/data_reader.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/vector_sprite.h"

namespace {

constexpr float k_twip = 0.05f;

class BlockReader {
public:
    BlockReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
    bool ok() const { return !m_failed; }
    uint32_t u32()
    {
        if (!fits(1, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, m_data + m_pos, 4);
        m_pos += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    float f32()
    {
        const uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    // True when count items of size bytes remain; a failure otherwise.
    bool fits(uint64_t count, uint64_t size)
    {
        if (m_failed || count * size > uint64_t(m_size - m_pos) || (size != 0 && count > (uint64_t(1) << 32))) {
            m_failed = true;
            return false;
        }
        return true;
    }
    const uint8_t* bytes(uint32_t n)
    {
        if (!fits(n, 1)) return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    void align4()
    {
        const uint32_t pad = (4 - (m_pos & 3)) & 3;
        if (pad != 0) bytes(pad);
    }
    // count 32-bit words of which each 16-bit index is the low half.
    bool indices(uint32_t count, std::vector<uint16_t>* out)
    {
        if (!fits(count, 4)) return false;
        out->resize(count);
        for (uint32_t i = 0; i < count; ++i) (*out)[i] = uint16_t(u32() & 0xFFFF);
        return true;
    }
    bool floats(uint32_t count, std::vector<float>* out)
    {
        if (!fits(count, 4)) return false;
        out->resize(count);
        for (uint32_t i = 0; i < count; ++i) (*out)[i] = f32();
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_pos = 0;
    bool m_failed = false;
};

VectorMatrix read_matrix(BlockReader& r)
{
    float s[6];
    for (float& f : s) f = r.f32();
    return VectorMatrix::FromStored(s);
}

uint32_t swap_red_blue(uint32_t p) { return (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu); }

void make_ramp(SWFFillStyle* s)
{
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (s->gradientKind == 0) {
        w = 256, h = 1;
        px.resize(256);
        for (int32_t i = 0; i < 256; ++i) px[size_t(i)] = SWFGradient_ColourAt(s, i);
    } else if (s->gradientKind == 1) {
        w = h = 64;
        px.resize(64 * 64);
        for (int32_t r = 0; r < 64; ++r)
            for (int32_t c = 0; c < 64; ++c) {
                const float d = std::sqrt(float((c - 31) * (c - 31) + (r - 31) * (r - 31)));
                px[size_t(r * 64 + c)] = SWFGradient_ColourAt(s, int32_t(d / 31.0f * 255.0f));
            }
    } else {
        return;
    }
    s->rampPage = TexturePage_CreateFromData(w, h, reinterpret_cast<const uint8_t*>(px.data()),
                                             uint32_t(px.size() * 4), k_surface_rgba8unorm);
}

// Inflates a zlib stream into exactly n bytes (fewer when the stream ends early); false on a
// broken stream.
bool inflate_into(const uint8_t* src, uint32_t size, uint8_t* out, uint32_t n)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<uint8_t*>(src);
    z.avail_in = size;
    z.next_out = out;
    z.avail_out = n;
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK;
}

// Decodes one embedded bitmap into a new texture page (kinds 0 to 9); a failed decode leaves
// the bitmap without a page.
void decode_bitmap(SWFBitmap* b, uint32_t kind, int32_t w, int32_t h, const uint8_t* image, uint32_t image_size,
                   const uint8_t* alpha, uint32_t alpha_size, const uint8_t* palette, uint32_t palette_size,
                   const uint8_t* tables, uint32_t tables_size)
{
    std::vector<uint32_t> own;
    uint8_t* decoded = nullptr;
    void (*release)(void*) = nullptr;
    int32_t dw = 0, dh = 0;
    switch (kind) {
    case 0:
        if (tables_size > 0) {
            std::vector<uint8_t> joined(tables, tables + tables_size);
            joined.insert(joined.end(), image, image + image_size);
            decoded = ReadJPEG(joined.data(), uint32_t(joined.size()), &dw, &dh);
        } else {
            decoded = ReadJPEG(image, image_size, &dw, &dh);
        }
        release = JPEG_FreePixels;
        break;
    case 1:
    case 2:
        decoded = ReadJPEG(image, image_size, &dw, &dh);
        release = JPEG_FreePixels;
        if (decoded && kind == 2 && dw > 0 && dh > 0) {
            std::vector<uint8_t> a(size_t(dw) * size_t(dh), 255);
            if (inflate_into(alpha, alpha_size, a.data(), uint32_t(a.size())))
                for (size_t k = 0; k < a.size(); ++k) decoded[k * 4 + 3] = a[k];
        }
        break;
    case 3: {
        uint8_t* p = PNG_DecodeToRGBA(image, image_size, &dw, &dh, false);
        if (p && dw > 0 && dh > 0) {
            own.assign(reinterpret_cast<uint32_t*>(p), reinterpret_cast<uint32_t*>(p) + size_t(dw) * size_t(dh));
        }
        PNG_ReleaseDecoder();
        break;
    }
    case 4:
        decoded = ReadGIF(image, image_size, &dw, &dh, 0, false);
        release = GIF_FreePixels;
        break;
    case 5:
    case 8: {
        if (w <= 0 || h <= 0) break;
        const uint64_t stride = (uint64_t(w) + 3) & ~uint64_t(3);
        if (stride * uint64_t(h) > image_size) break;
        dw = w, dh = h;
        own.resize(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t at = uint32_t(image[size_t(y) * stride + size_t(x)]) * 4;
                uint32_t entry = 0;
                if (at + 4 <= palette_size) std::memcpy(&entry, palette + at, 4);
                own[size_t(y) * size_t(w) + size_t(x)] = swap_red_blue(entry);
            }
        break;
    }
    case 6:
    case 7:
    case 9: {
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) * 4 > image_size) break;
        dw = w, dh = h;
        own.resize(size_t(w) * size_t(h));
        for (size_t k = 0; k < own.size(); ++k) {
            uint32_t p;
            std::memcpy(&p, image + k * 4, 4);
            own[k] = swap_red_blue(p);
        }
        break;
    }
    default: break;
    }
    const uint8_t* pixels = decoded ? decoded : own.empty() ? nullptr : reinterpret_cast<const uint8_t*>(own.data());
    if (pixels && dw > 0 && dh > 0) {
        b->page = TexturePage_CreateFromData(dw, dh, pixels, uint32_t(size_t(dw) * size_t(dh) * 4), k_surface_rgba8unorm);
        b->width = dw;
        b->height = dh;
    }
    if (decoded && release) release(decoded);
}

bool read_fill(BlockReader& r, int32_t version, std::unique_ptr<SWFFillStyle>* out)
{
    const uint32_t type = r.u32();
    if (type == k_fill_solid) {
        auto* s = new SWFFillStyle();
        out->reset(s);
        s->type = k_fill_solid;
        s->colour = r.u32();
    } else if (type == k_fill_gradient) {
        auto* s = new SWFFillStyle();
        out->reset(s);
        s->type = k_fill_gradient;
        s->gradientKind = r.u32();
        if (version >= 8) s->tpeIndex = r.i32();
        s->matrix = read_matrix(r);
        r.u32(), r.u32(), r.u32();
        const int32_t n = r.i32();
        if (n < 0 || !r.fits(uint32_t(n), 8)) return false;
        s->records.resize(size_t(n));
        for (SWFGradientRecord& g : s->records) {
            g.ratio = r.u32();
            g.colour = r.u32();
        }
    } else if (type == k_fill_bitmap) {
        auto* s = new SWFFillStyle();
        out->reset(s);
        s->type = k_fill_bitmap;
        s->bitmapFillKind = r.u32();
        s->bitmapId = r.u32();
        s->matrix = read_matrix(r);
        r.u32(), r.u32(), r.u32();
    }
    return r.ok();
}

bool read_subshape(BlockReader& r, int32_t version, SWFSubshape* s)
{
    r.u32();  // reserved
    s->fillStyle = r.i32();
    s->lineStyle = r.i32();
    uint32_t n_fill = r.u32(), n_edges = r.u32(), n_ftris = r.u32(), n_line = r.u32(), n_ltris = r.u32();
    uint32_t n_ffringe = 0, n_foff = 0, n_lfringe = 0, n_loff = 0;
    if (version >= 5) n_ffringe = r.u32(), n_foff = r.u32();
    if (version >= 6) n_lfringe = r.u32(), n_loff = r.u32();
    if (!r.ok()) return false;
    std::vector<uint16_t> edges;
    s->fillVertCount = n_fill;
    s->lineVertCount = n_line;
    s->fillOffsetCount = n_foff;
    s->lineOffsetCount = n_loff;
    // Counts are checked against the bytes left before anything is sized from them.
    return r.fits(n_fill, 8) && r.floats(n_fill * 2, &s->fillVerts) && r.fits(n_edges, 8) &&
           r.indices(n_edges * 2, &edges) &&
           r.fits(n_ftris, 12) && r.indices(n_ftris * 3, &s->fillTris) && r.fits(n_line, 8) &&
           r.floats(n_line * 2, &s->lineVerts) && r.fits(n_ltris, 12) && r.indices(n_ltris * 3, &s->lineTris) &&
           r.fits(n_ffringe, 8) && r.indices(n_ffringe * 2, &s->fillFringe) && r.fits(n_foff, 8) &&
           r.floats(n_foff * 2, &s->fillOffsets) && r.fits(n_lfringe, 8) && r.indices(n_lfringe * 2, &s->lineFringe) &&
           r.fits(n_loff, 8) && r.floats(n_loff * 2, &s->lineOffsets);
}

bool all_below(const std::vector<uint16_t>& indices, uint32_t limit)
{
    return std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < limit; });
}

// A subshape whose indices point outside its vertex, offset or style tables draws nothing.
void check_subshape(SWFSubshape& s, const SWFStyleGroup& g, uint32_t shape_id, size_t number)
{
    const bool styles = s.fillStyle < int32_t(g.fills.size()) && s.lineStyle < int32_t(g.lineColours.size());
    const bool fills = all_below(s.fillTris, s.fillVertCount) && all_below(s.fillFringe, s.fillVertCount) &&
                       (s.fillFringe.empty() || s.fillOffsetCount >= std::min<uint32_t>(s.fillVertCount, 65536));
    const bool lines = all_below(s.lineTris, s.lineVertCount) && all_below(s.lineFringe, s.lineVertCount) &&
                       (s.lineFringe.empty() || s.lineOffsetCount >= std::min<uint32_t>(s.lineVertCount, 65536));
    s.valid = styles && fills && lines;
    if (!s.valid)
        DebugConsole().Output("Vector shape %u: subshape %zu points outside its %s and is skipped\n", shape_id, number,
                              !styles ? "styles" : !fills ? "fill vertices" : "line vertices");
}

bool read_shape(BlockReader& r, int32_t version, SWFShape* shape)
{
    for (float& b : shape->bounds) b = r.f32();
    const uint32_t groups = r.u32();
    if (!r.fits(groups, 12)) return false;
    shape->groups.resize(groups);
    for (SWFStyleGroup& g : shape->groups) {
        const uint32_t n_fills = r.u32(), n_lines = r.u32(), n_subs = r.u32();
        if (!r.fits(n_fills, 4)) return false;
        g.fills.resize(n_fills);
        for (std::unique_ptr<SWFFillStyle>& f : g.fills)
            if (!read_fill(r, version, &f)) return false;
        if (!r.fits(n_lines, 4)) return false;
        g.lineColours.resize(n_lines);
        for (uint32_t& c : g.lineColours) c = r.u32();
        // A subshape takes at least its eight header words.
        if (!r.fits(n_subs, 20)) return false;
        g.subshapes.resize(n_subs);
        for (size_t k = 0; k < g.subshapes.size(); ++k) {
            if (!read_subshape(r, version, &g.subshapes[k])) return false;
            check_subshape(g.subshapes[k], g, shape->id, k);
        }
    }
    return r.ok();
}

}  // namespace

// ---- matrices ----

VectorMatrix VectorMatrix::FromStored(const float s[6])
{
    VectorMatrix m;
    m.m00 = s[0], m.m01 = s[3];
    m.m10 = s[1], m.m11 = s[4];
    m.m30 = s[2], m.m31 = s[5];
    return m;
}

VectorMatrix VectorMatrix::Then(const VectorMatrix& a, const VectorMatrix& b)
{
    VectorMatrix m;
    m.m00 = a.m00 * b.m00 + a.m01 * b.m10;
    m.m01 = a.m00 * b.m01 + a.m01 * b.m11;
    m.m10 = a.m10 * b.m00 + a.m11 * b.m10;
    m.m11 = a.m10 * b.m01 + a.m11 * b.m11;
    m.m30 = a.m30 * b.m00 + a.m31 * b.m10 + b.m30;
    m.m31 = a.m30 * b.m01 + a.m31 * b.m11 + b.m31;
    return m;
}

SWFFillStyle::~SWFFillStyle()
{
    if (rampPage >= 0) TexturePage_Free(rampPage);
}

uint32_t SWFGradient_ColourAt(const SWFFillStyle* style, int32_t t)
{
    if (!style || style->records.empty()) return 0;
    const std::vector<SWFGradientRecord>& rec = style->records;
    t = std::clamp(t, 0, 255);
    if (uint32_t(t) < rec[0].ratio) return rec[0].colour;
    size_t i = 1;
    while (i < rec.size() && rec[i].ratio < uint32_t(t)) ++i;
    if (i >= rec.size()) return rec.back().colour;
    const SWFGradientRecord& p = rec[i - 1];
    const SWFGradientRecord& n = rec[i];
    const int64_t span = int64_t(n.ratio) - int64_t(p.ratio);
    const int64_t e = span == 0 ? 0 : (int64_t(t) - int64_t(p.ratio)) * 256 / span;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int64_t a = n.colour >> (8 * k) & 0xFF, b = p.colour >> (8 * k) & 0xFF;
        const int64_t v = a * e / 256 + b * (256 - e) / 256;
        out |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * k);
    }
    return out;
}

void CSprite::FreeVectorData()
{
    for (int32_t i = 0; i < vectorItemCount; ++i) {
        if (SWFItem* item = vectorItems[i]) {
            if (item->kind == k_swf_bitmap) {
                auto* b = static_cast<SWFBitmap*>(item);
                if (b->page >= 0) TexturePage_Free(b->page);
            }
            delete item;
        }
    }
    delete[] vectorItems;
    vectorItems = nullptr;
    vectorItemCount = 0;
    delete vectorData;
    vectorData = nullptr;
}

void CSprite::DecodeVectorMasks(const uint8_t* const* data, const uint32_t* lengths, int32_t count)
{
    FreeMasks();
    if (collisionKind != k_collide_precise || count == 0 || width <= 0 || height <= 0) return;
    const int32_t stride = (width + 7) / 8;
    const int32_t size = CollisionMask_Size(width, height);
    masks = new CollisionMask[size_t(count)];
    for (int32_t m = 0; m < count; ++m) {
        masks[m].size = size;
        masks[m].bits = new uint8_t[size_t(size)]();
        // Runs cover the pixels row after row; the padding bits of a row take none.
        int64_t pixel = 0;
        const int64_t total = int64_t(width) * height;
        for (uint32_t b = 0; b < lengths[m] && pixel < total; ++b) {
            const uint8_t run = data[m][b];
            const bool set = (run & 0x80) != 0;
            for (int32_t k = 0; k <= (run & 0x7F) && pixel < total; ++k, ++pixel) {
                if (!set) continue;
                const int64_t y = pixel / width, x = pixel % width;
                masks[m].bits[size_t(y * stride + x / 8)] |= uint8_t(0x80u >> (x & 7));
            }
        }
    }
    maskCount = count;
    masksBuilt = true;
}

bool CSprite::LoadVectorData(const uint8_t* data, uint32_t size, int32_t xorigin, int32_t yorigin)
{
    if (!data) return false;
    FreeVectorData();
    BlockReader r(data, size);
    const uint32_t header = r.u32();
    const int32_t version = (header & 0x80000000u) ? r.i32() : 4;
    const uint32_t tables_size = header & 0x7FFFFFFFu;
    const uint8_t* tables = r.bytes(tables_size);
    if (tables_size) r.align4();

    // Items: read into a table of their own, kept only when the whole block reads.
    const uint32_t item_count = r.u32();
    if (!r.fits(item_count, 8)) return false;
    std::vector<SWFItem*> items(item_count, nullptr);
    auto drop_items = [&] {
        for (SWFItem* it : items) {
            if (it && it->kind == k_swf_bitmap && static_cast<SWFBitmap*>(it)->page >= 0)
                TexturePage_Free(static_cast<SWFBitmap*>(it)->page);
            delete it;
        }
    };
    bool ok = true;
    for (uint32_t i = 0; i < item_count && ok; ++i) {
        const int32_t kind = r.i32();
        const uint32_t id = r.u32();
        if (kind == k_swf_shape) {
            auto* shape = new SWFShape();
            items[i] = shape;
            shape->kind = kind, shape->id = id;
            ok = read_shape(r, version, shape);
            // A bitmap fill names a bitmap among the items before it only.
            for (SWFStyleGroup& g : shape->groups)
                for (const std::unique_ptr<SWFFillStyle>& fp : g.fills) {
                    SWFFillStyle* f = fp.get();
                    if (!f) continue;
                    if (f->type == k_fill_bitmap)
                        for (uint32_t k = 0; k < i; ++k)
                            if (items[k] && items[k]->kind == k_swf_bitmap && items[k]->id == f->bitmapId) {
                                f->bitmapItem = int32_t(k);
                                break;
                            }
                    if (ok && f->type == k_fill_gradient) make_ramp(f);
                }
        } else if (kind == k_swf_bitmap) {
            auto* b = new SWFBitmap();
            items[i] = b;
            b->kind = kind, b->id = id;
            const uint32_t bitmap_kind = r.u32();
            const int32_t w = r.i32(), h = r.i32();
            if (version >= 8) {
                b->tpeIndex = r.i32();
                b->width = w, b->height = h;
            } else {
                const uint32_t n_image = r.u32(), n_alpha = r.u32(), n_palette = r.u32();
                const uint8_t* image = r.bytes(n_image);
                const uint8_t* alpha = r.bytes(n_alpha);
                const uint8_t* palette = r.bytes(n_palette);
                r.align4();
                if (r.ok() && bitmap_kind <= 9)
                    decode_bitmap(b, bitmap_kind, w, h, image, n_image, alpha, n_alpha, palette, n_palette, tables,
                                  tables_size);
            }
        } else {
            // An unknown kind: an empty item that draws nothing.
            items[i] = new SWFItem();
            items[i]->kind = kind, items[i]->id = id;
        }
        ok = ok && r.ok();
    }

    auto* timeline = new SWFTimeline();
    uint32_t mask_count = 0;
    int32_t mask_w = 0, mask_h = 0;
    if (ok) {
        timeline->kept = r.u32();
        timeline->frameCount = r.i32();
        for (float& b : timeline->bounds) b = r.f32() * k_twip;
        mask_count = r.u32();
        mask_w = r.i32();
        mask_h = r.i32();
        ok = r.ok() && timeline->frameCount >= 0 && r.fits(uint32_t(timeline->frameCount), 20);
    }
    if (ok) {
        timeline->frames.resize(size_t(timeline->frameCount));
        for (SWFFrame& f : timeline->frames) {
            const int32_t n = r.i32();
            for (float& b : f.bounds) b = r.f32() * k_twip;
            if (n < 0 || !r.fits(uint32_t(n), 100)) {
                ok = false;
                break;
            }
            f.objects.resize(size_t(n));
            for (SWFFrameObject& o : f.objects) {
                o.drawn = r.u32();
                o.item = r.i32();
                o.depth = r.i32();
                o.clipDepth = r.i32();
                int32_t mul[4], add[4];
                for (int32_t& v : mul) v = r.i32();
                for (int32_t& v : add) v = r.i32();
                // Stored blue, green, red, alpha; kept red, green, blue, alpha.
                o.mul[0] = mul[2], o.mul[1] = mul[1], o.mul[2] = mul[0], o.mul[3] = mul[3];
                o.add[0] = add[2], o.add[1] = add[1], o.add[2] = add[0], o.add[3] = add[3];
                std::copy(o.add, o.add + 4, o.fringeAdd);
                for (float& e : o.extra) e = r.f32() * k_twip;
                o.matrix = read_matrix(r);
                r.u32(), r.u32(), r.u32();
                // An object naming no item is kept but draws nothing.
                if (o.item < 0 || uint32_t(o.item) >= item_count) o.item = -1;
            }
        }
        ok = ok && r.ok();
    }
    std::vector<const uint8_t*> mask_data;
    std::vector<uint32_t> mask_lengths;
    if (ok && mask_count != 0) {
        ok = r.fits(mask_count, 4) && mask_w >= 0 && mask_h >= 0 && mask_w <= 32767 && mask_h <= 32767;
        for (uint32_t m = 0; ok && m < mask_count; ++m) {
            const uint32_t n = r.u32();
            mask_data.push_back(r.bytes(n));
            mask_lengths.push_back(n);
            r.align4();
            ok = r.ok();
        }
    }
    if (!ok) {
        DebugConsole().Output("Vector sprite data is damaged (counts or lengths past its end); nothing loaded\n");
        drop_items();
        delete timeline;
        return false;
    }

    vectorItems = new SWFItem*[item_count ? item_count : 1];
    std::copy(items.begin(), items.end(), vectorItems);
    vectorItemCount = int32_t(item_count);
    vectorData = timeline;
    if (mask_count != 0) {
        width = mask_w;
        height = mask_h;
        if (!fromGameData) collisionKind = k_collide_precise;
        DecodeVectorMasks(mask_data.data(), mask_lengths.data(), int32_t(mask_count));
    } else {
        // Bounds from the block may be anything, NaN included.
        width = DataFile_TruncToInt32(timeline->bounds[1]);
        height = DataFile_TruncToInt32(timeline->bounds[3]);
        if (!fromGameData) collisionKind = k_collide_box;
    }
    if (!fromGameData) {
        bboxMode = k_bbox_automatic;
        preload = true;
    }
    if (!fromGameData || collisionKind == k_collide_precise) {
        bboxLeft = timeline->bounds[0];
        bboxTop = timeline->bounds[2];
        bboxRight = timeline->bounds[1];
        bboxBottom = timeline->bounds[3];
        xOrigin = xorigin;
        yOrigin = yorigin;
    }
    frameCount = timeline->frameCount;
    transparent = true;
    double radius = 0.0;
    for (float bx : {bboxLeft, bboxRight})
        for (float by : {bboxTop, bboxBottom}) radius = std::max(radius, std::hypot(double(bx) - xOrigin, double(by) - yOrigin));
    cullRadius = radius < 2147483647.0 ? int32_t(radius) : INT32_MAX;
    return true;
}
