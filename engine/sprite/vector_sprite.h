// Vector sprite data: shapes converted ahead of time into triangles (fills, lines and their
// anti-alias fringes), bitmaps, a timeline of frames placing items with depths, clip depths,
// colour transforms and matrices, and run-length coded collision masks. Positions are twips,
// 20 to a pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CSprite;
struct GRTexture;

// x' = m00 x + m10 y + m30, y' = m01 x + m11 y + m31 (row vectors, the matrix's 2-D part).
struct VectorMatrix {
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1, m30 = 0, m31 = 0;
    // From the six stored floats a, b, c, d, e, f: x' = a x + b y + c, y' = d x + e y + f.
    static VectorMatrix FromStored(const float s[6]);
    // a then b (a applies first).
    static VectorMatrix Then(const VectorMatrix& a, const VectorMatrix& b);
    void Apply(float x, float y, float* ox, float* oy) const
    {
        *ox = m00 * x + m10 * y + m30;
        *oy = m01 * x + m11 * y + m31;
    }
};

enum SWFItemKind : int32_t { k_swf_shape = 1, k_swf_bitmap = 2 };
enum SWFFillType : int32_t { k_fill_solid = 1, k_fill_gradient = 2, k_fill_bitmap = 3 };

struct SWFGradientRecord {
    uint32_t ratio;
    uint32_t colour;
};

struct SWFFillStyle {
    int32_t type = 0;
    uint32_t colour = 0;  // solid: byte 0 red .. byte 3 alpha
    // gradient
    uint32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t tpeIndex = -1;
    VectorMatrix matrix;
    std::vector<SWFGradientRecord> records;
    int32_t rampPage = -1;
    // bitmap
    uint32_t bitmapFillKind = 0;
    uint32_t bitmapId = 0;
    int32_t bitmapItem = -1;
    SWFFillStyle() = default;
    SWFFillStyle(const SWFFillStyle&) = delete;
    SWFFillStyle& operator=(const SWFFillStyle&) = delete;
    ~SWFFillStyle();  // frees the ramp's texture page
};

struct SWFSubshape {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillVerts;      // (x, y) pairs
    std::vector<uint16_t> fillTris;    // triples
    std::vector<float> lineVerts;
    std::vector<uint16_t> lineTris;
    std::vector<uint16_t> fillFringe;  // pairs
    std::vector<float> fillOffsets;    // (dx, dy) per fill vertex
    std::vector<uint16_t> lineFringe;
    std::vector<float> lineOffsets;
    // The counts the data gave (the drawing's vertex limits look at these).
    uint32_t fillVertCount = 0, lineVertCount = 0, fillOffsetCount = 0, lineOffsetCount = 0;
    // False when an index points outside its table: the subshape draws nothing.
    bool valid = true;
};

struct SWFStyleGroup {
    std::vector<std::unique_ptr<SWFFillStyle>> fills;  // null for a fill type other than 1, 2 and 3
    std::vector<uint32_t> lineColours;
    std::vector<SWFSubshape> subshapes;
};

struct SWFItem {
    int32_t kind = 0;
    uint32_t id = 0;
    virtual ~SWFItem() = default;
};

struct SWFShape : SWFItem {
    float bounds[4] = {};
    std::vector<SWFStyleGroup> groups;
};

struct SWFBitmap : SWFItem {
    int32_t page = -1;
    int32_t tpeIndex = -1;
    int32_t width = 0, height = 0;
};

struct SWFFrameObject {
    uint32_t drawn = 0;
    int32_t item = -1;
    int32_t depth = 0, clipDepth = 0;
    int32_t mul[4] = {256, 256, 256, 256};  // red, green, blue, alpha; 8.8 fixed point
    int32_t add[4] = {};                     // red, green, blue, alpha
    int32_t fringeAdd[4] = {};
    float extra[4] = {};
    VectorMatrix matrix;
};

struct SWFFrame {
    float bounds[4] = {};  // left, right, top, bottom in pixels
    std::vector<SWFFrameObject> objects;
};

struct SWFTimeline {
    uint32_t kept = 0;
    int32_t frameCount = 0;
    float bounds[4] = {};  // left, right, top, bottom in pixels
    std::vector<SWFFrame> frames;
};

// The gradient's colour at t (0..255).
uint32_t SWFGradient_ColourAt(const SWFFillStyle* style, int32_t t);

// Draws frame of a vector sprite with the given origin (sprite pixels), position, scale, angle
// (degrees), colour and alpha: the hook the sprite drawing takes.
void VectorSprite_Draw(CSprite* sprite, int32_t frame, float xorigin, float yorigin, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha);
// Tiles frame over a region (the tiled draw of a vector sprite).
void VectorSprite_DrawTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tile_x,
                            bool tile_y, float rx, float ry, float rw, float rh, uint32_t colour, float alpha);
