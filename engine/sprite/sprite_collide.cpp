// Precise collision tests against sprite masks, in the normal family (samples at pixel
// centres over float boxes) and the compatibility family (whole pixels, rounded positions), and
// against the masks of tile cells.
#include <algorithm>
#include <cmath>

#include "engine/script/profile_sections.h"
#include "engine/sprite/sprite.h"

namespace {

constexpr float k_pi = 3.1415927f;

float floor_fast(float v) { return float(int32_t(v + 32768.0f)) - 32768.0f; }
float ceil_fast(float v) { return 32768.0f - float(int32_t(32768.0f - v)); }

// Room offsets from an instance's position into its sprite's frame space.
struct FrameMap {
    float s = 0.0f, c = 1.0f, xs = 1.0f, ys = 1.0f, ox = 0.0f, oy = 0.0f;
    bool rotate = false;

    FrameMap(const CSprite* sprite, float xscale, float yscale, float angle, bool turn)
        : xs(xscale), ys(yscale), ox(float(sprite->xOrigin)), oy(float(sprite->yOrigin)), rotate(turn)
    {
        if (rotate) {
            const float theta = -angle * k_pi / 180.0f;
            s = std::sin(theta);
            c = std::cos(theta);
        }
    }
    void map(float dx, float dy, float* u, float* v) const
    {
        if (rotate) {
            *u = (dy * s + dx * c) / xs + ox;
            *v = (dy * c - dx * s) / ys + oy;
        } else {
            *u = dx / xs + ox;
            *v = dy / ys + oy;
        }
    }
};

// The mask bit at (trunc u, trunc v) or (floor u, floor v); false outside the frame.
// Truncation sends (-1, 0) to column 0, as the sampling rules say.
bool bit_at(const CSprite* s, const uint8_t* mask, float u, float v)
{
    return s->PointInMask(int32_t(u), int32_t(v), mask);
}
bool floor_bit(const CSprite* s, const uint8_t* mask, float u, float v)
{
    return s->PointInMask(int32_t(std::floor(u)), int32_t(std::floor(v)), mask);
}

// One sprite's side of a sprite-against-sprite sample in the normal family.
struct Side {
    const CSprite* sprite;
    const uint8_t* mask;
    FrameMap frame;
    float x, y, al, at, ar, ab;

    Side(const CSprite* s, int32_t f, float px, float py, float xs, float ys, float angle)
        : sprite(s), mask(s->GetCollisionMask(f)), frame(s, xs, ys, angle, std::fabs(angle) > 0.00001f), x(px), y(py)
    {
        al = s->bboxLeft, at = s->bboxTop, ar = s->bboxRight + 1.0f, ab = s->bboxBottom + 1.0f;
        if (s->collisionKind == k_collide_precise) {
            al = std::max(0.0f, al), at = std::max(0.0f, at);
            ar = std::min(float(s->width), ar), ab = std::min(float(s->height), ab);
        }
    }
    bool column_outside(float sx) const
    {
        if (frame.rotate) return false;
        const float u = (sx - x) / frame.xs + frame.ox;
        return u < al || u >= ar;
    }
    bool accepts(float sx, float sy) const
    {
        float u, v;
        frame.map(sx - x, sy - y, &u, &v);
        if (u < al || u >= ar || v < at || v >= ab) return false;
        return !mask || bit_at(sprite, mask, u, v);
    }
    // The frame column and row of a sample, as map gives them to a side that is not turned.
    float column(float sx) const { return (sx - x) / frame.xs + frame.ox; }
    float row(float sy) const { return (sy - y) / frame.ys + frame.oy; }
    // Against a tile cell the rows are bounded only for a rotated sprite or one with a mask.
    bool accepts_against_tile(float sx, float sy) const
    {
        float u, v;
        frame.map(sx - x, sy - y, &u, &v);
        if (u < al || u >= ar) return false;
        if ((frame.rotate || mask) && (v < at || v >= ab)) return false;
        return !mask || bit_at(sprite, mask, u, v);
    }
};

// The first k in [lo, hi) for which the test holds, hi when none does; the test must hold for
// every k after the first that it holds for.
template <class Test>
int32_t first_from(int32_t lo, int32_t hi, Test test)
{
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (test(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The samples of a column, sy0 + k for k in [0, n), against two sides that are not turned and
// whose rows grow downwards (a positive y scale). A sample's row then never decreases as k grows,
// so the samples whose rows fall inside each side's box are found once by search (they are the
// same in every column), over a mask the empty rows are walked in the mask rather than sample by
// sample, and columns that fall on the frame columns of the one before answer as it did: on a
// large scaled mask most of the overlap of the boxes may lie beside its solid part, and would
// otherwise be sampled whole. Answers what sampling every row with Side::accepts answers.
class ColumnSamples {
public:
    ColumnSamples(const Side& a, const Side& b, float sy0, int32_t n) : m_a(a), m_b(b), m_sy0(sy0), m_hi(n)
    {
        for (const Side* s : {&a, &b}) {
            m_lo = first_from(m_lo, m_hi, [&](int32_t k) { return s->row(sample(k)) >= s->at; });
            m_hi = first_from(m_lo, m_hi, [&](int32_t k) { return s->row(sample(k)) >= s->ab; });
        }
    }

    // Whether the column at sx, inside both sides' boxes, holds a sample both accept.
    bool meet(float sx)
    {
        const int32_t ca = int32_t(m_a.column(sx)), cb = int32_t(m_b.column(sx));
        if (m_asked && ca == m_ca && cb == m_cb) return false;  // asked already: a meeting ends the test
        m_asked = true, m_ca = ca, m_cb = cb;
        for (int32_t k = m_lo; k < m_hi;) {
            k = next_solid(m_a, ca, k);
            if (k >= m_hi) return false;
            const int32_t kb = next_solid(m_b, cb, k);
            if (kb == k) return true;
            k = kb;
        }
        return false;
    }

private:
    float sample(int32_t k) const { return m_sy0 + float(k); }

    // The first sample from k on (before m_hi, all inside the side's rows) whose mask bit in the
    // frame column is set (CSprite::PointInMask, read along the column).
    int32_t next_solid(const Side& s, int32_t column, int32_t k) const
    {
        if (!s.mask) return k;
        const CSprite* sp = s.sprite;
        if (column < 0 || column >= sp->width) return m_hi;
        const size_t stride = size_t((sp->width + 7) / 8);
        const uint8_t* bits = s.mask + size_t(column / 8);
        const uint8_t bit = uint8_t(0x80u >> (column & 7));
        const auto solid = [&](int32_t row) { return row >= 0 && row < sp->height && (bits[size_t(row) * stride] & bit); };
        const int32_t last = std::min(int32_t(s.row(sample(m_hi - 1))), sp->height - 1);
        while (k < m_hi) {
            const int32_t t = int32_t(s.row(sample(k)));
            if (solid(t)) return k;
            int32_t next = std::max(t + 1, 0);
            while (next <= last && !solid(next)) ++next;
            if (next > last) return m_hi;
            k = first_from(k + 1, m_hi, [&](int32_t j) { return int32_t(s.row(sample(j))) >= next; });
        }
        return m_hi;
    }

    const Side& m_a;
    const Side& m_b;
    float m_sy0;
    int32_t m_lo = 0, m_hi;
    bool m_asked = false;
    int32_t m_ca = 0, m_cb = 0;
};

// A room point of a tile cell mapped into the tileset's mask through the cell's two quads, and
// the span of the mask quad's first three corners.
struct TileMap {
    const TileQuad& room;
    const TileQuad& mask;
    float du_dx, dv_dx, du_dy, dv_dy;
    float umin, umax, vmin, vmax;

    TileMap(const TileQuad& r, const TileQuad& m) : room(r), mask(m)
    {
        const float w = r.c[1].x - r.c[0].x, h = r.c[3].y - r.c[0].y;
        du_dx = w != 0.0f ? (m.c[1].x - m.c[0].x) / w : 0.0f;
        dv_dx = w != 0.0f ? (m.c[1].y - m.c[0].y) / w : 0.0f;
        du_dy = h != 0.0f ? (m.c[3].x - m.c[0].x) / h : 0.0f;
        dv_dy = h != 0.0f ? (m.c[3].y - m.c[0].y) / h : 0.0f;
        umin = std::min({m.c[0].x, m.c[1].x, m.c[2].x}), umax = std::max({m.c[0].x, m.c[1].x, m.c[2].x});
        vmin = std::min({m.c[0].y, m.c[1].y, m.c[2].y}), vmax = std::max({m.c[0].y, m.c[1].y, m.c[2].y});
    }
    void map(float X, float Y, float* u, float* v) const
    {
        *u = mask.c[0].x + (X - room.c[0].x) * du_dx + (Y - room.c[0].y) * du_dy;
        *v = mask.c[0].y + (X - room.c[0].x) * dv_dx + (Y - room.c[0].y) * dv_dy;
    }
    // The range test: [min, max) when the far edges are open, [min, max] when closed.
    bool in_range(float u, float v, bool closed) const
    {
        if (closed) return u >= umin && u <= umax && v >= vmin && v <= vmax;
        return u >= umin && u < umax && v >= vmin && v < vmax;
    }
};

// A bit of a packed tileset mask (rows of (width + 7) / 8 bytes); null bits are solid. A
// height below 0 leaves the rows unbounded (the mask quad's range bounds them).
bool tile_bit(const uint8_t* bits, int32_t width, int32_t height, float u, float v)
{
    if (!bits) return true;
    const int32_t x = int32_t(u), y = int32_t(v);
    if (x < 0 || y < 0 || x >= width || (height >= 0 && y >= height)) return false;
    return (bits[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)] & (0x80u >> (x & 7))) != 0;
}

// The whole-pixel samples of an ellipse's rectangle over a cell, both ends included, and the
// ellipse test at each. A start below 0 starts at its floor, like any other start.
template <class Hit>
bool ellipse_samples(const TileQuad& room, float left, float top, float right, float bottom, Hit hit)
{
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const float rx = (right - left) * 0.5f, ry = (bottom - top) * 0.5f;
    if (rx == 0.0f || ry == 0.0f) return false;
    const int32_t x0 = int32_t(std::floor(std::max(left, room.c[0].x)));
    const int32_t x1 = int32_t(std::ceil(std::min(right, room.c[2].x)));
    const int32_t y0 = int32_t(std::floor(std::max(top, room.c[0].y)));
    const int32_t y1 = int32_t(std::ceil(std::min(bottom, room.c[2].y)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const float ex = (float(x) - cx) / rx, ey = (float(y) - cy) / ry;
            if (ex * ex + ey * ey <= 1.0f && hit(float(x), float(y))) return true;
        }
    return false;
}

// The steps of a line (x1 <= x2) through a cell along its major axis: a point line is one
// step; each step's point lies inside the cell's edges before hit sees it.
template <class Hit>
bool line_steps(const TileQuad& room, float x1, float y1, float x2, float y2, Hit hit)
{
    const float left = room.c[0].x, right = room.c[1].x, top = room.c[0].y, bottom = room.c[2].y;
    if (x1 == x2 && y1 == y2) return x1 >= left && x1 < right && y1 >= top && y1 < bottom && hit(x1, y1);
    auto inside = [&](float X, float Y) { return X >= left && X <= right && Y >= top && Y <= bottom; };
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float slope = (y2 - y1) / (x2 - x1);
        const int32_t first = int32_t(std::max(left, x1)), last = int32_t(std::min(right, x2));
        for (int32_t X = first; X <= last; ++X) {
            const float Y = (float(X) - x1) * slope + y1;
            if (inside(float(X), Y) && hit(float(X), Y)) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        x1 = float(int32_t(x1));
        y1 = float(int32_t(y1));
    }
    const float slope = (x2 - x1) / (y2 - y1);
    const int32_t first = int32_t(std::max(top, y1)), last = int32_t(std::min(bottom, y2));
    for (int32_t Y = first; Y <= last; ++Y) {
        const float X = (float(Y) - y1) * slope + x1;
        if (inside(X, float(Y)) && hit(X, float(Y))) return true;
    }
    return false;
}

// One sprite's side in the compatibility family.
struct CompatSide {
    const CSprite* sprite;
    const uint8_t* mask;
    FrameMap frame;
    float px, py;

    CompatSide(const CSprite* s, int32_t f, float x, float y, float xs, float ys, float angle, bool turn)
        : sprite(s), mask(s->GetCollisionMask(f)), frame(s, xs, ys, angle, turn)
    {
        px = std::nearbyint(x);
        py = std::nearbyint(y);
    }
};

}  // namespace

bool CSprite::CollideSprite(int32_t f1, const float* b1, float x1, float y1, float xs1, float ys1, float a1,
                            CSprite* other, int32_t f2, const float* b2, float x2, float y2, float xs2, float ys2,
                            float a2)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfPreciseCollision);
    if (!other || xs1 == 0.0f || ys1 == 0.0f || xs2 == 0.0f || ys2 == 0.0f) return false;
    const float sx0 = floor_fast(std::max(b1[0], b2[0])) + 0.5f, sx1 = ceil_fast(std::min(b1[2], b2[2]));
    const float sy0 = floor_fast(std::max(b1[1], b2[1])) + 0.5f, sy1 = ceil_fast(std::min(b1[3], b2[3]));
    const Side a(this, f1, x1, y1, xs1, ys1, a1), b(other, f2, x2, y2, xs2, ys2, a2);
    // The columns' samples are searched when neither side is turned, both rows grow downwards,
    // and every sample row is a whole number and a half that a float holds exactly (sy0 + k is
    // then the row the loop below would reach by adding).
    constexpr float k_exact = 4194304.0f;
    const bool searched = !a.frame.rotate && !b.frame.rotate && a.frame.ys > 0.0f && b.frame.ys > 0.0f &&
                          std::isfinite(a.y) && std::isfinite(b.y) &&
                          std::fabs(sy0) < k_exact && std::fabs(sy1) < k_exact;
    ColumnSamples rows(a, b, sy0, searched && sy1 > sy0 ? int32_t(std::ceil(sy1 - sy0)) : 0);
    for (float sx = sx0; sx < sx1; sx += 1.0f) {
        if (a.column_outside(sx) || b.column_outside(sx)) continue;
        if (searched) {
            if (rows.meet(sx)) return true;
            continue;
        }
        for (float sy = sy0; sy < sy1; sy += 1.0f)
            if (a.accepts(sx, sy) && b.accepts(sx, sy)) return true;
    }
    return false;
}

bool CSprite::CollideSpriteCompat(int32_t f1, const float* b1, float x1, float y1, float xs1, float ys1, float a1,
                                  CSprite* other, int32_t f2, const float* b2, float x2, float y2, float xs2, float ys2,
                                  float a2)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfPreciseCollision);
    if (!other || frameCount <= 0 || other->frameCount <= 0) return false;
    if (xs1 == 0.0f || ys1 == 0.0f || xs2 == 0.0f || ys2 == 0.0f) return false;
    const int32_t ix0 = int32_t(std::max(b1[0], b2[0])), ix1 = int32_t(std::min(b1[2], b2[2]));
    const int32_t iy0 = int32_t(std::max(b1[1], b2[1])), iy1 = int32_t(std::min(b1[3], b2[3]));
    auto near1 = [](float v) { return std::fabs(v - 1.0f) <= 0.00001f; };
    const bool turned = std::fabs(a1) > 0.00001f || std::fabs(a2) > 0.00001f;
    const bool unit = near1(xs1) && near1(ys1) && near1(xs2) && near1(ys2) && !turned;
    CompatSide sides[2] = {CompatSide(this, f1, x1, y1, xs1, ys1, a1, turned),
                           CompatSide(other, f2, x2, y2, xs2, ys2, a2, turned)};
    if (!unit) {
        for (CompatSide& s : sides) {
            if (1.0f / s.frame.xs < 0.0f) s.px -= 1.0f;
            if (1.0f / s.frame.ys < 0.0f) s.py -= 1.0f;
        }
    }
    for (int32_t x = ix0; x <= ix1; ++x) {
        for (int32_t y = iy0; y <= iy1; ++y) {
            bool hit = true;
            for (const CompatSide& s : sides) {
                const CSprite* sp = s.sprite;
                if (unit) {
                    const int32_t u = x - int32_t(s.px) + sp->xOrigin, v = y - int32_t(s.py) + sp->yOrigin;
                    hit = !s.mask || sp->PointInMask(u, v, s.mask);
                } else if (!turned) {
                    const float u = std::trunc((float(x) - s.px) / s.frame.xs + s.frame.ox);
                    const float v = std::trunc((float(y) - s.py) / s.frame.ys + s.frame.oy);
                    hit = !s.mask || sp->PointInMask(int32_t(u), int32_t(v), s.mask);
                } else {
                    float u, v;
                    s.frame.map(float(x) - s.px, float(y) - s.py, &u, &v);
                    hit = u >= 0.0f && u < float(sp->width) && v >= 0.0f && v < float(sp->height) &&
                          (!s.mask || bit_at(sp, s.mask, u, v));
                }
                if (!hit) break;
            }
            if (hit) return true;
        }
    }
    return false;
}

bool CSprite::CollidePoint(int32_t frame, const float*, int32_t x, int32_t y, float xs, float ys, float angle, float px,
                           float py)
{
    if (frameCount <= 0) return false;
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    const FrameMap m(this, xs, ys, angle, std::fabs(angle) >= 0.0001f);
    float u, v;
    m.map(px - float(x), py - float(y), &u, &v);
    return floor_bit(this, mask, u, v);
}

bool CSprite::CollidePointCompat(int32_t frame, const float*, int32_t x, int32_t y, float xs, float ys, float angle,
                                 float px, float py)
{
    if (frameCount <= 0) return false;
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    const FrameMap m(this, xs, ys, angle, std::fabs(angle) >= 0.0001f);
    float u, v;
    m.map(px - (float(x) - 0.5f), py - (float(y) - 0.5f), &u, &v);
    return floor_bit(this, mask, u, v);
}

bool CSprite::CollideRect(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle,
                          const float rect[4])
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const FrameMap m(this, xs, ys, angle, std::fabs(angle) > 0.00001f);
    const float sx0 = floor_fast(std::max(box[0], rect[0])) + 0.5f, sx1 = ceil_fast(std::min(box[2], rect[2]));
    const float sy0 = floor_fast(std::max(box[1], rect[1])) + 0.5f, sy1 = ceil_fast(std::min(box[3], rect[3]));
    const float L = bboxLeft, T = bboxTop, R = bboxRight + 1.0f, B = bboxBottom + 1.0f;
    for (float sx = sx0; sx < sx1; sx += 1.0f) {
        if (sx < rect[0] || sx > rect[2]) continue;
        for (float sy = sy0; sy < sy1; sy += 1.0f) {
            if (sy < rect[1] || sy > rect[3]) continue;
            float u, v;
            m.map(sx - x, sy - y, &u, &v);
            if (u < L || u >= R || v < T || v >= B) continue;
            if (bit_at(this, mask, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::CollideRectCompat(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                                const float rect[4])
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const int32_t ix0 = int32_t(std::max(box[0], rect[0])), ix1 = int32_t(std::min(box[2], rect[2]));
    const int32_t iy0 = int32_t(std::max(box[1], rect[1])), iy1 = int32_t(std::min(box[3], rect[3]));
    const bool plain = xs == 1.0f && ys == 1.0f && std::fabs(angle) < 0.0001f;
    const FrameMap m(this, xs, ys, angle, true);
    for (int32_t sx = ix0; sx <= ix1; ++sx) {
        for (int32_t sy = iy0; sy <= iy1; ++sy) {
            if (plain) {
                const float u = std::trunc(float(sx - x) + 0.5f + float(xOrigin));
                const float v = std::trunc(float(sy - y) + 0.5f + float(yOrigin));
                if (PointInMask(int32_t(u), int32_t(v), mask)) return true;
            } else {
                float u, v;
                m.map(float(sx) - (float(x) - 0.5f), float(sy) - (float(y) - 0.5f), &u, &v);
                if (floor_bit(this, mask, u, v)) return true;
            }
        }
    }
    return false;
}

bool CSprite::CollideLine(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle, float lx1,
                          float ly1, float lx2, float ly2)
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    float u, v;
    if (lx1 == lx2 && ly1 == ly2) {
        const FrameMap m(this, xs, ys, angle, std::fabs(angle) >= 0.0001f);
        m.map(lx1 - std::trunc(x), ly1 - std::trunc(y), &u, &v);
        return floor_bit(this, mask, u, v);
    }
    const FrameMap m(this, xs, ys, angle, true);
    if (std::fabs(lx2 - lx1) >= std::fabs(ly2 - ly1)) {
        if (lx1 > lx2) std::swap(lx1, lx2), std::swap(ly1, ly2);
        const float end = std::min(box[2], lx2);
        for (float X = std::max(box[0], lx1); X <= end; X += 1.0f) {
            const float Y = (X - lx1) * (ly2 - ly1) / (lx2 - lx1) + ly1;
            m.map(X - x, Y - y, &u, &v);
            if (floor_bit(this, mask, u, v)) return true;
        }
    } else {
        if (ly1 > ly2) std::swap(lx1, lx2), std::swap(ly1, ly2);
        const float end = std::min(box[3], ly2);
        for (float Y = std::max(box[1], ly1); Y <= end; Y += 1.0f) {
            const float X = (Y - ly1) * (lx2 - lx1) / (ly2 - ly1) + lx1;
            m.map(X - x, Y - y, &u, &v);
            if (floor_bit(this, mask, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::CollideLineCompat(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                                int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2)
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    if (lx1 == lx2 || ly1 == ly2) {
        const float rect[4] = {float(std::min(lx1, lx2)), float(std::min(ly1, ly2)), float(std::max(lx1, lx2)),
                               float(std::max(ly1, ly2))};
        return CollideRectCompat(frame, box, x, y, xs, ys, angle, rect);
    }
    const FrameMap m(this, xs, ys, angle, true);
    const float bx = float(x) - 0.5f, by = float(y) - 0.5f;
    float u, v;
    if (std::abs(lx2 - lx1) >= std::abs(ly2 - ly1)) {
        if (lx1 > lx2) std::swap(lx1, lx2), std::swap(ly1, ly2);
        const int32_t from = int32_t(std::max(box[0], float(lx1))), to = int32_t(std::min(box[2], float(lx2)));
        for (int32_t X = from; X <= to; ++X) {
            const float Y = float(X - lx1) * float(ly2 - ly1) / float(lx2 - lx1) + float(ly1);
            m.map(float(X) - bx, Y - by, &u, &v);
            if (floor_bit(this, mask, u, v)) return true;
        }
    } else {
        if (ly1 > ly2) std::swap(lx1, lx2), std::swap(ly1, ly2);
        const int32_t from = int32_t(std::max(box[1], float(ly1))), to = int32_t(std::min(box[3], float(ly2)));
        for (int32_t Y = from; Y <= to; ++Y) {
            const float X = float(Y - ly1) * float(lx2 - lx1) / float(ly2 - ly1) + float(lx1);
            m.map(X - bx, float(Y) - by, &u, &v);
            if (floor_bit(this, mask, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::CollideEllipse(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                             const float e[4])
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const float cx = (e[0] + e[2]) / 2.0f, cy = (e[1] + e[3]) / 2.0f;
    const float rx = (e[2] - e[0]) / 2.0f, ry = (e[3] - e[1]) / 2.0f;
    // A flat ellipse has no inside to sample.
    if (rx == 0.0f || ry == 0.0f) return false;
    const int32_t ix0 = int32_t(std::max(box[0], e[0])), ix1 = int32_t(std::min(box[2], e[2]));
    const int32_t iy0 = int32_t(std::max(box[1], e[1])), iy1 = int32_t(std::min(box[3], e[3]));
    const bool plain = xs == 1.0f && ys == 1.0f && std::fabs(angle) < 0.0001f;
    const FrameMap m(this, xs, ys, angle, true);
    for (int32_t sx = ix0; sx <= ix1; ++sx) {
        for (int32_t sy = iy0; sy <= iy1; ++sy) {
            const float dx = (float(sx) - cx) / rx, dy = (float(sy) - cy) / ry;
            if (dx * dx + dy * dy > 1.0f) continue;
            if (plain) {
                if (PointInMask(sx - x + xOrigin, sy - y + yOrigin, mask)) return true;
            } else {
                float u, v;
                m.map(float(sx) - (float(x) - 0.5f), float(sy) - (float(y) - 0.5f), &u, &v);
                if (floor_bit(this, mask, u, v)) return true;
            }
        }
    }
    return false;
}

// ---- tile cells ----

bool Collision_RectOverlapsEllipse(const TileQuad& room, float left, float top, float right, float bottom)
{
    return ellipse_samples(room, left, top, right, bottom, [](float, float) { return true; });
}

bool Collision_LineHitsRect(const TileQuad& room, float x1, float y1, float x2, float y2)
{
    return line_steps(room, x1, y1, x2, y2, [](float, float) { return true; });
}

bool CSprite::CollideTileMask(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle,
                              const TileQuad& room, const TileQuad& mask, const uint8_t* tile_bits, int32_t mask_width)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfPreciseCollision);
    if (xs == 0.0f || ys == 0.0f) return false;
    const Side side(this, frame, x, y, xs, ys, angle);
    const TileMap map(room, mask);
    const float sx0 = floor_fast(std::max(box[0], room.c[0].x)) + 0.5f, sx1 = ceil_fast(std::min(box[2], room.c[2].x));
    const float sy0 = floor_fast(std::max(box[1], room.c[0].y)) + 0.5f, sy1 = ceil_fast(std::min(box[3], room.c[2].y));
    for (float sx = sx0; sx < sx1; sx += 1.0f) {
        if (side.column_outside(sx)) continue;
        for (float sy = sy0; sy < sy1; sy += 1.0f) {
            if (!side.accepts_against_tile(sx, sy)) continue;
            if (!side.frame.rotate && !tile_bits) return true;
            float u, v;
            map.map(sx, sy, &u, &v);
            if (map.in_range(u, v, false) && tile_bit(tile_bits, mask_width, -1, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::CollideTileEllipse(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float left,
                                 float top, float right, float bottom)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfPreciseCollision);
    const TileMap map(room, mask);
    return ellipse_samples(room, left, top, right, bottom, [&](float X, float Y) {
        float u, v;
        map.map(X, Y + 0.5f, &u, &v);
        return map.in_range(u, v, true) && tile_bit(tile_bits, width, height, u, v);
    });
}

bool CSprite::CollideTileLine(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float x1, float y1,
                              float x2, float y2)
{
    const TileMap map(room, mask);
    return line_steps(room, x1, y1, x2, y2, [&](float X, float Y) {
        float u, v;
        map.map(X, Y, &u, &v);
        return map.in_range(u, v, true) && tile_bit(tile_bits, width, height, u, v);
    });
}

bool CSprite::CollideTileRect(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float left,
                              float top, float right, float bottom, int32_t mask_width)
{
    const TileMap map(room, mask);
    const float sx0 = floor_fast(std::max(left, room.c[0].x)) + 0.5f, sx1 = ceil_fast(std::min(right, room.c[2].x));
    const float sy0 = floor_fast(std::max(top, room.c[0].y)) + 0.5f, sy1 = ceil_fast(std::min(bottom, room.c[2].y));
    for (float sx = sx0; sx < sx1; sx += 1.0f)
        for (float sy = sy0; sy < sy1; sy += 1.0f) {
            float u, v;
            map.map(sx, sy, &u, &v);
            if (map.in_range(u, v, true) && tile_bit(tile_bits, mask_width, -1, u, v)) return true;
        }
    return false;
}
