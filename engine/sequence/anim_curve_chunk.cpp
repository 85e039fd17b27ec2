// The "ACRV" chunk: {word, count, curve offsets (0: no curve)}; a curve record is {name,
// word, channel count, channel records}; a channel record {name, type, iterations, point
// count, points of six floats (position, value, in-handle x and y, out-handle x and y)}.
// Each curve takes the slot of its list position, so a zero entry leaves its slot empty.
#include <vector>

#include "engine/core/write_barrier.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/sequence/anim_curve.h"

namespace {

constexpr uint32_t k_point_size = 24;
constexpr uint32_t k_channel_header = 16;

struct PointRecord {
    float f[6];
};
struct ChannelRecord {
    const char* name;
    int32_t type;
    int32_t iterations;
    std::vector<PointRecord> points;
};

// Reads a curve's channels (the count at count_at, the records after it); false (with the
// chunk failed) when a count is negative or a record runs past the file. *end is the record
// position after the last point.
bool read_channels(DataReader& record, uint32_t index, uint32_t count_at, std::vector<ChannelRecord>* out,
                   uint32_t* end = nullptr)
{
    const int32_t count = record.i32_at(count_at);
    if (!record.ok()) return false;
    if (count < 0) {
        record.errors()->fail("curve %u has a negative channel count (%d)", index, count);
        return false;
    }
    uint32_t at = count_at + 4;
    for (int32_t c = 0; c < count; ++c) {
        ChannelRecord channel;
        channel.name = record.string_at(record.u32_at(at));
        channel.type = record.i32_at(at + 4);
        channel.iterations = record.i32_at(at + 8);
        const int32_t points = record.i32_at(at + 12);
        if (!record.ok()) return false;
        if (points < 0) {
            record.errors()->fail("curve %u channel %d has a negative point count (%d)", index, c, points);
            return false;
        }
        at += k_channel_header;
        if (uint64_t(at) + uint64_t(points) * k_point_size > record.length()) {
            record.errors()->fail("curve %u channel %d runs past the end of the file", index, c);
            return false;
        }
        channel.points.resize(size_t(points));
        for (PointRecord& p : channel.points) {
            for (float& f : p.f) {
                f = record.f32_at(at);
                at += 4;
            }
        }
        out->push_back(std::move(channel));
    }
    if (end != nullptr) *end = at;
    return record.ok();
}

void build_curve(CAnimCurve* curve, const char* name, const std::vector<ChannelRecord>& records)
{
    curve->SetName(name);
    curve->MarkDirty();
    std::vector<CAnimCurveChannel*> channels;
    for (const ChannelRecord& r : records) {
        auto* channel = new CAnimCurveChannel();
        channel->SetName(r.name);
        channel->m_type = r.type;
        channel->m_iterations = r.iterations;
        channel->MarkDirty();
        for (const PointRecord& p : r.points) {
            auto* point = new CCurvePoint();
            point->m_posx = p.f[0];
            point->m_value = p.f[1];
            point->m_in_x = p.f[2];
            point->m_in_y = p.f[3];
            point->m_out_x = p.f[4];
            point->m_out_y = p.f[5];
            point->MarkDirty();
            channel->m_points.push_back(point);
            GC_WriteBarrier(channel, point);
        }
        channels.push_back(channel);
    }
    curve->SetChannels(channels);
}

}  // namespace

void AnimCurve_ReadChunk(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    r.u32();
    const uint32_t n = r.u32();
    if (!r.fits(n, 4)) return;
    DataReader file = r.from(0);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        const uint32_t at = r.u32();
        if (at == 0) continue;
        DataReader record = file.from(at);
        const char* name = record.string_at(record.u32_at(0));
        std::vector<ChannelRecord> channels;
        if (!record.ok() || !read_channels(record, i, 8, &channels)) {
            if (file.errors() && !file.errors()->failed()) file.errors()->fail("curve %u is malformed", i);
            return;
        }
        CAnimCurve* curve = AnimCurveManager::CreateCurveAt(int32_t(i));
        if (curve == nullptr) {
            if (file.errors()) file.errors()->fail("curve %u: its slot is taken", i);
            return;
        }
        build_curve(curve, name, channels);
        curve->m_from_data = true;
    }
}

CAnimCurve* AnimCurve_LoadEmbedded(DataReader& file, uint32_t* cursor, bool in_table)
{
    DataReader record = file.from(*cursor);
    std::vector<ChannelRecord> channels;
    uint32_t end = 0;
    if (!record.ok() || !read_channels(record, 0, 4, &channels, &end)) {
        if (file.errors() && !file.errors()->failed()) file.errors()->fail("an embedded curve is malformed");
        return nullptr;
    }
    CAnimCurve* curve = in_table ? AnimCurveManager::CreateCurve() : new CAnimCurve();
    if (curve == nullptr) return nullptr;
    build_curve(curve, nullptr, channels);
    *cursor += end;
    return curve;
}
