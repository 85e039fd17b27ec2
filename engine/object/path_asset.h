// Path assets: control points {x, y, speed} joined by straight lines or a smoothed curve, an
// internal point list with cumulative lengths for looking positions up by a fraction 0..1, and
// the path table that the data file, the path built-ins and path following share.
#pragma once

#include <cstdint>
#include <vector>

struct ChunkContext;
class DataReader;

struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
};

struct PathInternalPoint {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
    float length = 0.0f;  // cumulative length from the first internal point
};

class CPathAsset {
public:
    // Reads kind, closed, precision and the points of a path record (reader at the record).
    bool LoadFromChunk(DataReader& record);
    void CopyFrom(const CPathAsset& other);

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t i, float x, float y, float speed);
    void ChangePoint(int32_t i, float x, float y, float speed);
    void DeletePoint(int32_t i);
    void ClearPoints();
    void Append(const CPathAsset& other);
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);
    void Shift(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float degrees);
    void Mirror();
    void Flip();
    void Reverse();

    // The control point, or {0, 0, 1} for an index out of range.
    PathPoint GetPoint(int32_t i) const;
    // Position and speed at fraction t of the length.
    PathPoint GetPosition(float t) const;
    float GetXAt(float t) const { return GetPosition(t).x; }
    float GetYAt(float t) const { return GetPosition(t).y; }
    float GetSpeedAt(float t) const { return GetPosition(t).speed; }

    float GetLength() const { return m_length; }
    int32_t GetPointCount() const { return int32_t(m_points.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    const std::vector<PathInternalPoint>& InternalPoints() const { return m_internal; }

    // Rebuilds the internal points and the length from the control points.
    void Recompute();

private:
    void ComputeSmooth();
    void Subdivide(int32_t depth, PathPoint a, PathPoint c, PathPoint b);
    void AddInternal(float x, float y, float speed);
    // Applies f to every point shifted so that the middle of the points' box is the origin.
    template <class F>
    void AboutCentre(F f);

    std::vector<PathPoint> m_points;
    std::vector<PathInternalPoint> m_internal;
    int32_t m_kind = 0;  // 1 smooth, anything else straight
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0.0f;
};

// ---- the path table (slot indices; deleted slots stay empty and are not reused) ----
void Path_Load(ChunkContext& chunk);     // the "PATH" chunk reader
int32_t Path_Add();
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
CPathAsset* Path_AtIndex(int32_t index);
bool Path_Exists(int32_t index);
int32_t Path_Count();
const char* Path_GetName(int32_t index);  // "<undefined>" when there is no path
int32_t Path_Find(const char* name);
void Path_CollectIndices(std::vector<int32_t>& out);
void Path_FreeAll();
