// Path assets and the path table.
#include "engine/object/path_asset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"

namespace {
constexpr float k_pi_f = 3.1415927f;
}

bool CPathAsset::LoadFromChunk(DataReader& record)
{
    m_kind = record.i32_at(4);
    m_closed = record.u32_at(8) != 0;
    m_precision = record.i32_at(12);
    uint32_t n = record.u32_at(16);
    if (!record.ok()) return false;
    if (!record.seek(20) || !record.fits(n, 12)) return false;
    m_points.clear();
    m_points.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        PathPoint p;
        p.x = record.f32();
        p.y = record.f32();
        p.speed = record.f32();
        m_points.push_back(p);
    }
    if (!record.ok()) return false;
    Recompute();
    return true;
}

void CPathAsset::CopyFrom(const CPathAsset& other)
{
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    Recompute();
}

int32_t CPathAsset::AddPoint(float x, float y, float speed)
{
    int32_t i = GetPointCount();
    InsertPoint(i, x, y, speed);
    return i;
}

void CPathAsset::InsertPoint(int32_t i, float x, float y, float speed)
{
    if (i < 0 || i > GetPointCount()) return;
    if (m_points.size() == m_points.capacity()) m_points.reserve(m_points.size() + 5);
    m_points.insert(m_points.begin() + i, PathPoint{x, y, speed});
    Recompute();
}

void CPathAsset::ChangePoint(int32_t i, float x, float y, float speed)
{
    if (i < 0 || i >= GetPointCount()) return;
    m_points[size_t(i)] = PathPoint{x, y, speed};
    Recompute();
}

void CPathAsset::DeletePoint(int32_t i)
{
    if (i < 0 || i >= GetPointCount()) return;
    m_points.erase(m_points.begin() + i);
    Recompute();
}

void CPathAsset::ClearPoints()
{
    std::vector<PathPoint>().swap(m_points);
    std::vector<PathInternalPoint>().swap(m_internal);
    m_length = 0.0f;
}

void CPathAsset::Append(const CPathAsset& other)
{
    const std::vector<PathPoint> copy = other.m_points;  // a path may be appended to itself
    m_points.insert(m_points.end(), copy.begin(), copy.end());
    Recompute();
}

void CPathAsset::SetKind(int32_t kind)
{
    m_kind = (kind == 0 || kind == 1) ? kind : 0;
    Recompute();
}

void CPathAsset::SetClosed(bool closed)
{
    m_closed = closed;
    Recompute();
}

void CPathAsset::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, 8);
    Recompute();
}

void CPathAsset::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Recompute();
}

template <class F>
void CPathAsset::AboutCentre(F f)
{
    float cx = 0.0f, cy = 0.0f;
    if (!m_points.empty()) {
        float minx = 1e8f, miny = 1e8f, maxx = -1e8f, maxy = -1e8f;
        for (const PathPoint& p : m_points) {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
        cx = (minx + maxx) / 2.0f;
        cy = (miny + maxy) / 2.0f;
    }
    for (PathPoint& p : m_points) {
        float x = p.x - cx, y = p.y - cy;
        f(x, y);
        p.x = x + cx;
        p.y = y + cy;
    }
    Recompute();
}

void CPathAsset::Scale(float sx, float sy)
{
    AboutCentre([sx, sy](float& x, float& y) {
        x *= sx;
        y *= sy;
    });
}

void CPathAsset::Rotate(float degrees)
{
    const float a = degrees * k_pi_f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    AboutCentre([c, s](float& x, float& y) {
        const float nx = c * x + s * y;
        const float ny = c * y - s * x;
        x = nx;
        y = ny;
    });
}

void CPathAsset::Mirror()
{
    AboutCentre([](float& x, float&) { x = -x; });
}

void CPathAsset::Flip()
{
    AboutCentre([](float&, float& y) { y = -y; });
}

void CPathAsset::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
    Recompute();
}

PathPoint CPathAsset::GetPoint(int32_t i) const
{
    if (i < 0 || i >= GetPointCount()) return PathPoint{0.0f, 0.0f, 1.0f};
    return m_points[size_t(i)];
}

PathPoint CPathAsset::GetPosition(float t) const
{
    const size_t n = m_internal.size();
    if (n == 0) return PathPoint{0.0f, 0.0f, 100.0f};
    const PathInternalPoint& first = m_internal.front();
    if (n == 1 || m_length == 0.0f) return PathPoint{first.x, first.y, first.speed};
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0.0f) return PathPoint{first.x, first.y, first.speed};
    if (t == 1.0f) return PathPoint{m_internal.back().x, m_internal.back().y, m_internal.back().speed};
    const float d = m_length * t;
    size_t a = n - 2;
    for (size_t k = 0; k + 2 < n; ++k) {
        if (m_internal[k + 1].length > d) {
            a = k;
            break;
        }
    }
    const PathInternalPoint& p = m_internal[a];
    const PathInternalPoint& q = m_internal[a + 1];
    const float span = q.length - p.length;
    if (span == 0.0f) return PathPoint{p.x, p.y, p.speed};
    const float f = (d - p.length) / span;
    return PathPoint{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
}

void CPathAsset::AddInternal(float x, float y, float speed)
{
    if (m_internal.size() == m_internal.capacity()) m_internal.reserve(m_internal.size() + 10);
    m_internal.push_back(PathInternalPoint{x, y, speed, 0.0f});
}

void CPathAsset::Recompute()
{
    if (m_kind == 1) {
        ComputeSmooth();
    } else {
        m_internal.clear();
        for (const PathPoint& p : m_points) AddInternal(p.x, p.y, p.speed);
        if (m_closed && !m_points.empty()) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
    }
    m_length = 0.0f;
    for (size_t k = 0; k < m_internal.size(); ++k) {
        if (k > 0) {
            const float dx = m_internal[k].x - m_internal[k - 1].x;
            const float dy = m_internal[k].y - m_internal[k - 1].y;
            m_length += std::sqrt(dx * dx + dy * dy);
        }
        m_internal[k].length = m_length;
    }
}

namespace {
PathPoint mid(const PathPoint& a, const PathPoint& b)
{
    return PathPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}
float dist2(const PathPoint& a, const PathPoint& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
}  // namespace

void CPathAsset::ComputeSmooth()
{
    m_internal.clear();
    const int32_t n = GetPointCount();
    if (n == 0) return;
    auto at = [this, n](int32_t i) { return m_points[size_t(((i % n) + n) % n)]; };
    if (!m_closed) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
    const int32_t last = m_closed ? n - 1 : n - 3;
    for (int32_t i = 0; i <= last; ++i) {
        const PathPoint p0 = at(i), p1 = at(i + 1), p2 = at(i + 2);
        Subdivide(m_precision, mid(p0, p1), p1, mid(p1, p2));
    }
    if (m_closed) {
        const PathInternalPoint f = m_internal.empty() ? PathInternalPoint{} : m_internal.front();
        AddInternal(f.x, f.y, f.speed);
    } else {
        AddInternal(m_points[size_t(n - 1)].x, m_points[size_t(n - 1)].y, m_points[size_t(n - 1)].speed);
    }
}

void CPathAsset::Subdivide(int32_t depth, PathPoint a, PathPoint c, PathPoint b)
{
    while (depth > 0) {
        const PathPoint m{(a.x + 2.0f * c.x + b.x) / 4.0f, (a.y + 2.0f * c.y + b.y) / 4.0f,
                          (a.speed + 2.0f * c.speed + b.speed) / 4.0f};
        if (dist2(a, c) > 16.0f) Subdivide(depth - 1, a, mid(a, c), m);
        AddInternal(m.x, m.y, m.speed);
        if (dist2(c, b) <= 16.0f) return;
        a = m;
        c = mid(c, b);
        --depth;
    }
}

// ---- the table ----
namespace {

struct PathTable {
    std::vector<CPathAsset*> paths;
    std::vector<std::string> names;
};

PathTable& table()
{
    static PathTable t;
    return t;
}

std::string new_name(int32_t index)
{
    char text[32];
    std::snprintf(text, sizeof text, "__newpath%d", index);
    return text;
}

int32_t append_slot(CPathAsset* path)
{
    PathTable& t = table();
    const int32_t index = int32_t(t.paths.size());
    if (t.paths.size() == t.paths.capacity()) {
        const size_t grown = std::max(t.paths.capacity() * 3 / 2, t.paths.size() + 11);
        t.paths.reserve(grown);
        t.names.reserve(grown);
    }
    t.paths.push_back(path);
    t.names.push_back(new_name(index));
    return index;
}

}  // namespace

void Path_Load(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    const uint32_t n = r.u32();
    if (!r.fits(n, 4)) return;
    Path_FreeAll();
    PathTable& t = table();
    t.paths.assign(n, nullptr);
    t.names.assign(n, std::string());
    DataReader file = r.from(0);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        const uint32_t at = r.u32();
        if (at == 0) continue;
        DataReader record = file.from(at);
        const char* name = record.string_at(record.u32_at(0));
        auto* path = new CPathAsset();
        if (!record.ok() || name == nullptr || !path->LoadFromChunk(record)) {
            delete path;
            if (file.errors() && !file.errors()->failed()) file.errors()->fail("path %u is malformed", i);
            return;
        }
        t.paths[i] = path;
        t.names[i] = name;
    }
}

int32_t Path_Add() { return append_slot(new CPathAsset()); }

int32_t Path_Duplicate(int32_t index)
{
    CPathAsset* source = Path_AtIndex(index);
    if (source == nullptr) return -1;
    auto* copy = new CPathAsset();
    copy->CopyFrom(*source);
    return append_slot(copy);
}

bool Path_Assign(int32_t target, int32_t source)
{
    CPathAsset* from = Path_AtIndex(source);
    if (from == nullptr || target < 0 || target >= Path_Count()) return false;
    if (target == source) {
        DebugConsole().Output("ERROR: Can not assign a path to itself!\n");
        return false;
    }
    PathTable& t = table();
    if (t.paths[size_t(target)] == nullptr) {
        t.paths[size_t(target)] = new CPathAsset();
        if (t.names[size_t(target)].empty()) t.names[size_t(target)] = new_name(target);
    }
    t.paths[size_t(target)]->CopyFrom(*from);
    return true;
}

bool Path_Delete(int32_t index)
{
    CPathAsset* path = Path_AtIndex(index);
    if (path == nullptr) return false;
    delete path;
    table().paths[size_t(index)] = nullptr;
    table().names[size_t(index)].clear();
    return true;
}

CPathAsset* Path_AtIndex(int32_t index)
{
    PathTable& t = table();
    if (index < 0 || size_t(index) >= t.paths.size()) return nullptr;
    return t.paths[size_t(index)];
}

bool Path_Exists(int32_t index) { return Path_AtIndex(index) != nullptr; }
int32_t Path_Count() { return int32_t(table().paths.size()); }

const char* Path_GetName(int32_t index)
{
    if (!Path_Exists(index)) return "<undefined>";
    return table().names[size_t(index)].c_str();
}

int32_t Path_Find(const char* name)
{
    if (name == nullptr) return -1;
    PathTable& t = table();
    for (size_t i = 0; i < t.paths.size(); ++i)
        if (t.paths[i] != nullptr && t.names[i] == name) return int32_t(i);
    return -1;
}

void Path_CollectIndices(std::vector<int32_t>& out)
{
    PathTable& t = table();
    for (size_t i = 0; i < t.paths.size(); ++i)
        if (t.paths[i] != nullptr) out.push_back(int32_t(i));
}

void Path_FreeAll()
{
    PathTable& t = table();
    for (CPathAsset* p : t.paths) delete p;
    std::vector<CPathAsset*>().swap(t.paths);
    std::vector<std::string>().swap(t.names);
}
