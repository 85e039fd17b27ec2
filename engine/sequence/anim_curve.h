// Animation curves: a named set of channels, each mapping a position in 0..1 to a number by
// linear, catmull-rom or bezier interpolation of its points. Curves live in one table whose
// slot is the curve's id (the number scripts use for curve assets); channels and points are
// script objects of their own, kept alive by the curve or channel that lists them.
//
// Every channel caches samples built from its points and rebuilds them only when a point, its
// type, its iterations or its point list changed (the change stamps of sequence_base.h);
// evaluation is a binary search in the samples and a straight line between two of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/knl/knl_constants.h"
#include "engine/sequence/sequence_base.h"

struct ChunkContext;

enum class AnimCurveType : int32_t {
    Linear = knl::animcurvetype_linear,
    CatmullRom = knl::animcurvetype_catmullrom,
    Bezier = knl::animcurvetype_bezier,
};

struct CurveSample {
    float x;
    float y;
};

// A point of a channel: position and value (script-visible) and the two bezier handles,
// offsets from the point towards the previous and the next point (data file only).
class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();

    float m_posx = 0, m_value = 0;
    float m_in_x = 0, m_in_y = 0, m_out_x = 0, m_out_y = 0;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();

    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // Rebuilds the samples at the first point that changed since the channel's stamp.
    void Update() override;

    // Whether the samples are stale (none built, or a point changed since the last look).
    bool NeedsRebuild();
    // Builds the samples by type and raises the change stamp to the newest point's.
    void Rebuild();
    // The list of points replaced (each stored under the write barrier); the samples go and
    // the channel takes a new change stamp.
    void SetPoints(const std::vector<CCurvePoint*>& points);
    void SetName(const char* name);  // null: no name
    const char* Name() const { return m_has_name ? m_name.c_str() : nullptr; }
    const std::vector<CurveSample>& Samples() const { return m_samples; }

    int32_t m_type = int32_t(AnimCurveType::Linear);  // other values behave as linear
    int32_t m_iterations = 16;
    std::vector<CCurvePoint*> m_points;  // in the order given, never sorted
    std::vector<CurveSample> m_samples;

private:
    void BuildBezierSamples();
    void BuildCatmullRomSamples();
    std::string m_name;
    bool m_has_name = false;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;

    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // Leaves the curve table first when the curve is still listed (Free runs it too).
    void PreFree() override;
    // Raises the curve's change stamp to the newest changed channel's.
    void Update() override;

    void SetChannels(const std::vector<CAnimCurveChannel*>& channels);
    void SetName(const char* name);  // null: no name
    const char* Name() const { return m_has_name ? m_name.c_str() : nullptr; }

    int32_t m_id = -1;  // its slot in the curve table, -1 until placed
    std::vector<CAnimCurveChannel*> m_channels;
    bool m_from_data = false;  // read from the game data file: scripts cannot destroy it
    bool m_listed = false;     // in a slot of the curve table now

private:
    std::string m_name;
    bool m_has_name = false;
};

// The curve table. A listed curve is kept alive by the collector's global container.
struct AnimCurveManager {
    // A new curve in the first empty slot (the table doubles when full); null when none.
    static CAnimCurve* CreateCurve();
    // A new curve in the given slot (the table grows to reach it); null when the slot is taken
    // or negative. The data file's curves keep their list position as id this way.
    static CAnimCurve* CreateCurveAt(int32_t slot);
    // The curve in a slot; null outside the table or for an empty slot.
    static CAnimCurve* GetCurve(int32_t id);
    static bool Exists(const CAnimCurve* curve);
    // Empties the curve's slot and hands it to the collector; null and unlisted curves are
    // ignored.
    static void DestroyCurve(CAnimCurve* curve);
    static int32_t SlotCount();
    static int32_t LiveCount();
    // Every listed curve leaves the table and the collector's container; the table is freed.
    static void FreeAll();
};

bool AnimCurve_IsValidIndex(int32_t id);
const char* AnimCurve_GetName(int32_t id);  // null for no curve or no name
// The first curve in slot order whose name equals text exactly, or -1.
int32_t AnimCurve_FindByName(const char* text);
// Appends the id of every listed curve, in slot order.
void AnimCurve_CollectIds(std::vector<int32_t>* ids);

// The "ACRV" chunk: the game data file's curves, each in the slot of its list position.
void AnimCurve_ReadChunk(ChunkContext& chunk);

// Reads the embedded curve record at *cursor (an absolute file offset: a word, the channel
// count, the channel records of the curve chunk) and moves the cursor past it. In the table
// the curve takes the first free slot and is kept alive as an asset; else it is free-standing.
// Null after a failure recorded on the reader.
class DataReader;
CAnimCurve* AnimCurve_LoadEmbedded(DataReader& file, uint32_t* cursor, bool in_table);

// The channel's value at a position (clamped to 0..1); 0 for a channel without samples and the
// one sample's value for a channel with one.
float AnimCurveChannel_Evaluate(CAnimCurveChannel* channel, float position);

// The value normalisation of catmull-rom channels: the lowest value and the scale (the spread
// of the values when it exceeds 1, else 1; the running maximum starts at the smallest positive
// float, so all-negative values spread up to it).
void CatmullRom_Normalisation(const std::vector<CCurvePoint*>& points, float* lo, float* scale);
