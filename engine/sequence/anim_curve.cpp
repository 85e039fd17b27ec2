// Animation curves: the curve table, the channel samples of the three interpolation types and
// the evaluation of a channel at a position.
#include "engine/sequence/anim_curve.h"

#include <cmath>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/gc.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/anim_curve_properties.h"

// ---- points, channels, curves ----

CCurvePoint::CCurvePoint()
{
    m_kind = int32_t(SequenceObjectKind::CurvePoint);
    AnimCurve_InitPointProperties(this);
}

CAnimCurveChannel::CAnimCurveChannel()
{
    m_kind = int32_t(SequenceObjectKind::CurveChannel);
    AnimCurve_InitChannelProperties(this);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (CCurvePoint* p : m_points)
        if (p != nullptr) GC_QueueForScan(p, false);
    return true;
}

void CAnimCurveChannel::Update()
{
    for (CCurvePoint* p : m_points) {
        if (p != nullptr && p->IsChangedSince(m_change_stamp)) {
            Rebuild();
            return;
        }
    }
}

bool CAnimCurveChannel::NeedsRebuild()
{
    if (m_samples.empty()) return true;
    if (m_update_stamp >= SequenceChangeCounter()) return false;
    bool changed = false;
    for (CCurvePoint* p : m_points) {
        if (p != nullptr && p->IsChangedSince(m_change_stamp)) {
            changed = true;
            break;
        }
    }
    m_update_stamp = SequenceChangeCounter();
    return changed;
}

void CAnimCurveChannel::Rebuild()
{
    m_samples.clear();
    switch (AnimCurveType(m_type)) {
    case AnimCurveType::CatmullRom: BuildCatmullRomSamples(); break;
    case AnimCurveType::Bezier: BuildBezierSamples(); break;
    default:
        for (CCurvePoint* p : m_points)
            if (p != nullptr) m_samples.push_back({p->m_posx, p->m_value});
        break;
    }
    for (CCurvePoint* p : m_points)
        if (p != nullptr && p->m_change_stamp > m_change_stamp) m_change_stamp = p->m_change_stamp;
}

void CAnimCurveChannel::SetPoints(const std::vector<CCurvePoint*>& points)
{
    m_points = points;
    for (CCurvePoint* p : m_points) GC_WriteBarrier(this, p);
    m_samples.clear();
    MarkDirty();
}

void CAnimCurveChannel::SetName(const char* name)
{
    m_has_name = name != nullptr;
    m_name = name != nullptr ? name : "";
}

namespace {

// The points a curved channel interpolates: the non-null ones, in order.
std::vector<const CCurvePoint*> present_points(const std::vector<CCurvePoint*>& points)
{
    std::vector<const CCurvePoint*> out;
    out.reserve(points.size());
    for (const CCurvePoint* p : points)
        if (p != nullptr) out.push_back(p);
    return out;
}

}  // namespace

void CAnimCurveChannel::BuildBezierSamples()
{
    std::vector<const CCurvePoint*> pts = present_points(m_points);
    if (pts.size() < 2) {
        DebugConsole().Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        return;
    }
    const int32_t m = m_iterations > 0 ? 2 * m_iterations : 0;
    if (m > 0) {
        const float step = 1.0f / float(m);
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            const CCurvePoint& q = *pts[k];
            const CCurvePoint& r = *pts[k + 1];
            const float b0x = q.m_posx, b0y = q.m_value;
            const float b1x = b0x + q.m_out_x, b1y = b0y + q.m_out_y;
            const float b2x = r.m_posx + r.m_in_x, b2y = r.m_value + r.m_in_y;
            const float b3x = r.m_posx, b3y = r.m_value;
            for (int32_t j = 0; j < m; ++j) {
                const float t = float(j) * step;
                const float u = 1.0f - t;
                const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
                m_samples.push_back({w0 * b0x + w1 * b1x + w2 * b2x + w3 * b3x, w0 * b0y + w1 * b1y + w2 * b2y + w3 * b3y});
            }
        }
    }
    m_samples.push_back({pts.back()->m_posx, pts.back()->m_value});
}

void CatmullRom_Normalisation(const std::vector<CCurvePoint*>& points, float* lo, float* scale)
{
    float low = 3.4028235e38f, high = 1.1754944e-38f;
    for (const CCurvePoint* p : points) {
        if (p == nullptr) continue;
        if (p->m_value < low) low = p->m_value;
        if (p->m_value > high) high = p->m_value;
    }
    const float spread = high - low;
    *lo = low;
    *scale = spread > 1.0f ? spread : 1.0f;
}

namespace {

struct Pair {
    float x, y;
};

// The scratch pairs of the catmull-rom builder: grown when a channel needs more, never shrunk.
std::vector<Pair>& catmull_rom_scratch()
{
    static std::vector<Pair> scratch;
    return scratch;
}

// The knot interval between two points: the square root of their distance (centripetal).
double knot_interval(const Pair& a, const Pair& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    double d = double(dx * dx + dy * dy);
    if (d == 0.0) d = 0.0001;
    return std::pow(std::sqrt(d), 0.5);
}

// wa * a + wb * b per coordinate, in double, rounded to float.
Pair blend(double wa, const Pair& a, double wb, const Pair& b)
{
    return {float(wa * double(a.x) + wb * double(b.x)), float(wa * double(a.y) + wb * double(b.y))};
}

}  // namespace

void CAnimCurveChannel::BuildCatmullRomSamples()
{
    std::vector<const CCurvePoint*> pts = present_points(m_points);
    const size_t n = pts.size();
    if (n < 2) {
        DebugConsole().Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        return;
    }
    float lo, scale;
    CatmullRom_Normalisation(m_points, &lo, &scale);
    const float inverse = 1.0f / scale;
    std::vector<Pair>& e = catmull_rom_scratch();
    if (e.size() < n + 2) e.resize(n + 2);
    for (size_t i = 0; i < n; ++i) e[i + 1] = {pts[i]->m_posx, (pts[i]->m_value - lo) * inverse};
    e[0] = e[1];
    e[n + 1] = e[n];

    for (size_t s = 0; s + 1 < n; ++s) {
        const Pair &p0 = e[s], &p1 = e[s + 1], &p2 = e[s + 2], &p3 = e[s + 3];
        const double t1 = knot_interval(p0, p1);
        const double t2 = t1 + knot_interval(p1, p2);
        const double t3 = t2 + knot_interval(p2, p3);
        float previous_x = p1.x;
        if (m_iterations < 1) continue;
        const double step = (t2 - t1) / double(m_iterations);
        for (int32_t j = 0; j < m_iterations; ++j) {
            const double t = t1 + double(j) * step;
            const Pair a1 = blend((t1 - t) / t1, p0, t / t1, p1);
            const Pair a2 = blend((t2 - t) / (t2 - t1), p1, (t - t1) / (t2 - t1), p2);
            const Pair a3 = blend((t3 - t) / (t3 - t2), p2, (t - t2) / (t3 - t2), p3);
            const Pair b1 = blend((t2 - t) / t2, a1, t / t2, a2);
            const Pair b2 = blend((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
            const Pair c = blend((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
            float x = c.x;
            if (x < previous_x) x = previous_x;
            if (x > p2.x) x = p2.x;
            previous_x = x;
            m_samples.push_back({x, c.y * scale + lo});
        }
    }
    m_samples.push_back({pts.back()->m_posx, pts.back()->m_value});
}

CAnimCurve::CAnimCurve()
{
    m_kind = int32_t(SequenceObjectKind::AnimCurve);
    AnimCurve_InitCurveProperties(this);
}

CAnimCurve::~CAnimCurve()
{
    // Freed while still listed (deleted outright on the main thread): the slot goes first.
    if (m_listed) AnimCurveManager::DestroyCurve(this);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (CAnimCurveChannel* c : m_channels)
        if (c != nullptr) GC_QueueForScan(c, false);
    return true;
}

void CAnimCurve::PreFree()
{
    if (m_listed) AnimCurveManager::DestroyCurve(this);
    QJObjectBase::PreFree();
}

void CAnimCurve::Update()
{
    const int64_t since = m_change_stamp;
    for (CAnimCurveChannel* c : m_channels) {
        if (c != nullptr && c->IsChangedSince(since) && c->m_change_stamp > m_change_stamp)
            m_change_stamp = c->m_change_stamp;
    }
}

void CAnimCurve::SetChannels(const std::vector<CAnimCurveChannel*>& channels)
{
    m_channels = channels;
    for (CAnimCurveChannel* c : m_channels) GC_WriteBarrier(this, c);
}

void CAnimCurve::SetName(const char* name)
{
    m_has_name = name != nullptr;
    m_name = name != nullptr ? name : "";
}

// ---- the curve table ----

namespace {

struct CurveTable {
    std::vector<CAnimCurve*> slots;
    int32_t live = 0;
};
CurveTable g_table;

void place(CAnimCurve* curve, int32_t slot)
{
    g_table.slots[size_t(slot)] = curve;
    curve->m_id = slot;
    curve->m_listed = true;
    ++g_table.live;
    AddToGlobalContainer(curve);
}

// The table's size after growing to hold at least need slots: doubling, 0 becoming 1.
size_t grown_size(size_t need)
{
    size_t size = g_table.slots.empty() ? 1 : g_table.slots.size() * 2;
    while (size < need) size *= 2;
    return size;
}

}  // namespace

CAnimCurve* AnimCurveManager::CreateCurve()
{
    if (size_t(g_table.live) == g_table.slots.size()) g_table.slots.resize(grown_size(g_table.slots.size() + 1), nullptr);
    for (size_t i = 0; i < g_table.slots.size(); ++i) {
        if (g_table.slots[i] != nullptr) continue;
        auto* curve = new CAnimCurve();
        place(curve, int32_t(i));
        return curve;
    }
    return nullptr;
}

CAnimCurve* AnimCurveManager::CreateCurveAt(int32_t slot)
{
    if (slot < 0) return nullptr;
    if (size_t(slot) >= g_table.slots.size()) g_table.slots.resize(grown_size(size_t(slot) + 1), nullptr);
    if (g_table.slots[size_t(slot)] != nullptr) return nullptr;
    auto* curve = new CAnimCurve();
    place(curve, slot);
    return curve;
}

CAnimCurve* AnimCurveManager::GetCurve(int32_t id)
{
    if (id < 0 || size_t(id) >= g_table.slots.size()) return nullptr;
    return g_table.slots[size_t(id)];
}

bool AnimCurveManager::Exists(const CAnimCurve* curve)
{
    if (curve == nullptr) return false;
    for (const CAnimCurve* c : g_table.slots)
        if (c == curve) return true;
    return false;
}

void AnimCurveManager::DestroyCurve(CAnimCurve* curve)
{
    if (curve == nullptr) return;
    for (size_t i = 0; i < g_table.slots.size(); ++i) {
        if (g_table.slots[i] != curve) continue;
        g_table.slots[i] = nullptr;
        --g_table.live;
        curve->m_listed = false;
        GC_UnregisterObject(curve);
        return;
    }
}

int32_t AnimCurveManager::SlotCount() { return int32_t(g_table.slots.size()); }
int32_t AnimCurveManager::LiveCount() { return g_table.live; }

void AnimCurveManager::FreeAll()
{
    for (CAnimCurve*& c : g_table.slots) {
        if (c == nullptr) continue;
        c->m_listed = false;
        GC_UnregisterObject(c);
        c = nullptr;
    }
    std::vector<CAnimCurve*>().swap(g_table.slots);
    g_table.live = 0;
}

bool AnimCurve_IsValidIndex(int32_t id) { return AnimCurveManager::GetCurve(id) != nullptr; }

const char* AnimCurve_GetName(int32_t id)
{
    CAnimCurve* curve = AnimCurveManager::GetCurve(id);
    return curve != nullptr ? curve->Name() : nullptr;
}

int32_t AnimCurve_FindByName(const char* text)
{
    if (text == nullptr) return -1;
    for (const CAnimCurve* c : g_table.slots)
        if (c != nullptr && c->Name() != nullptr && std::strcmp(c->Name(), text) == 0) return c->m_id;
    return -1;
}

void AnimCurve_CollectIds(std::vector<int32_t>* ids)
{
    for (size_t i = 0; i < g_table.slots.size(); ++i)
        if (g_table.slots[i] != nullptr) ids->push_back(int32_t(i));
}

// ---- evaluation ----

float AnimCurveChannel_Evaluate(CAnimCurveChannel* channel, float position)
{
    if (channel->NeedsRebuild()) {
        // The rebuilt samples take a stamp of their own (the counter moves on), so that a point
        // edited right after this evaluation carries a newer stamp than the channel.
        channel->Rebuild();
        channel->MarkDirty();
    }
    float t = position;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const std::vector<CurveSample>& s = channel->m_samples;
    // Fewer than two samples leave no segment to search: nothing gives 0, one sample its value.
    if (s.empty()) return 0.0f;
    if (s.size() == 1) return s[0].y;
    int32_t lo = 0, hi = int32_t(s.size()) - 1;
    int32_t mid = hi >> 1;
    if (mid != 0) {
        do {
            if (s[size_t(mid)].x <= t) lo = mid;
            else hi = mid;
            mid = (lo + hi) >> 1;
        } while (mid != lo);
    }
    const CurveSample& a = s[size_t(mid)];
    const CurveSample& b = s[size_t(mid) + 1];
    if (a.x == b.x) return a.y;
    return a.y + (t - a.x) / (b.x - a.x) * (b.y - a.y);
}
