// The sprite asset: frames on texture pages or made at run time, origin, bounding box, masks,
// and the drawing, mask and precise-collision operations on it.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap32;
class CInstance;
class IBitmapLoader;
enum class SpriteImageKind;
struct SWFItem;
struct SWFTimeline;
class DataReader;
class IBitmap;
class TBitmap;
struct TPE;

// Four corners of a tile cell, top-left, top-right, bottom-right, bottom-left.
struct TileQuad {
    struct Corner {
        float x, y;
    } c[4];
};

// Whether any whole-pixel sample of the cell lies in the ellipse of the rectangle; a zero-sized
// ellipse meets nothing.
bool Collision_RectOverlapsEllipse(const TileQuad& room, float left, float top, float right, float bottom);
// Whether a line (x1 <= x2) passes through the cell, stepping along its major axis.
bool Collision_LineHitsRect(const TileQuad& room, float x1, float y1, float x2, float y2);

// Assets of neighbouring areas a sprite may carry; they stay opaque here and are handled
// through SpriteAreaHooks (sprite_hooks.h) by the areas that own them.
struct CSequence;
struct CNineSliceData;
struct CSkeletonSprite;

// One run-time collision mask: size bytes of packed 1-bit rows, most significant bit leftmost.
struct CollisionMask {
    int32_t size = 0;
    uint8_t* bits = nullptr;
};

enum SpriteKind : int32_t { k_sprite_bitmap = 0, k_sprite_vector = 1, k_sprite_skeleton = 2 };
enum SpriteBBoxMode : int32_t { k_bbox_automatic = 0, k_bbox_full = 1, k_bbox_manual = 2 };
enum SpriteCollisionKind : int32_t { k_collide_box = 0, k_collide_precise = 1, k_collide_rotated = 2, k_collide_skeleton = 3 };

// Bytes of one mask of a w x h frame.
inline int32_t CollisionMask_Size(int32_t w, int32_t h) { return h * ((w + 7) / 8); }

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // ---- record ----
    void Clear();
    // Fills the sprite from the SPRT record at record_offset of the loaded file; the file
    // reader bounds every read. Returns false only when the record does not fit the file.
    bool LoadFromChunk(DataReader& file, uint32_t record_offset);
    // The frame's TPE pointer, or its run-time page id widened; -1 for vector sprites and
    // sprites without frames.
    intptr_t GetTexture(int32_t frame) const;
    void ComputeCullRadius();
    // frame wrapped into [0, frameCount).
    int32_t WrapFrame(int32_t frame) const;

    // ---- drawing (angles in degrees) ----
    void Draw(float subimg, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawForInstance(CInstance* inst);
    void DrawSimple(float subimg, float x, float y);
    void DrawForInstanceSimple(CInstance* inst);
    void DrawStretched(float subimg, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawTiled(float subimg, float x, float y, float xscale, float yscale, bool tile_h, bool tile_v, float rx,
                   float ry, float rw, float rh, uint32_t colour, float alpha);
    void DrawGeneral(float subimg, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPart(float subimg, float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawPos(float subimg, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);

    // ---- masks and bounding boxes ----
    const uint8_t* GetCollisionMask(int32_t frame) const;
    bool PointInMask(int32_t x, int32_t y, const uint8_t* bits) const;
    // box: left, top, right, bottom; tolerance is the alpha threshold x 2^24.
    void CreateCollisionMask(bool separate, int32_t mode, const float box[4], int32_t kind, uint32_t tolerance);
    void SetBBox(const float box[4]);
    void SetBBoxMode(int32_t mode);
    void ComputeBoundingBox();
    void BuildPreciseMasks();
    void FreeMasks();
    // out: left, top, right, bottom relative to the origin, scaled, unrotated.
    float* GetScaledBBox(float out[4], float xscale, float yscale) const;

    // ---- precise collisions (box: left, top, right, bottom in room space) ----
    bool CollideSprite(int32_t frame1, const float* box1, float x1, float y1, float xs1, float ys1, float a1,
                       CSprite* other, int32_t frame2, const float* box2, float x2, float y2, float xs2, float ys2,
                       float a2);
    bool CollideSpriteCompat(int32_t frame1, const float* box1, float x1, float y1, float xs1, float ys1, float a1,
                             CSprite* other, int32_t frame2, const float* box2, float x2, float y2, float xs2,
                             float ys2, float a2);
    bool CollidePoint(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle, float px,
                      float py);
    bool CollidePointCompat(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                            float px, float py);
    bool CollideRect(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle,
                     const float rect[4]);
    bool CollideRectCompat(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                           const float rect[4]);
    bool CollideLine(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle, float lx1,
                     float ly1, float lx2, float ly2);
    bool CollideLineCompat(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                           int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2);
    bool CollideEllipse(int32_t frame, const float* box, int32_t x, int32_t y, float xs, float ys, float angle,
                        const float ellipse[4]);

    // ---- tile cells (room quad: the cell in the room; mask quad: the same corners in the
    // tileset's mask after the tile's flip, mirror and rotation) ----
    // This sprite, as an instance's, against the cell's tileset mask (rows of (mask width + 7) / 8
    // bytes; null: the whole cell is solid).
    bool CollideTileMask(int32_t frame, const float* box, float x, float y, float xs, float ys, float angle,
                         const TileQuad& room, const TileQuad& mask, const uint8_t* tile_bits, int32_t mask_width);
    // This sprite as the tileset: its mask bits (null: solid) against an ellipse, a line (x1 <= x2)
    // or a rectangle, each given by left, top, right, bottom or by its ends.
    bool CollideTileEllipse(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float left,
                            float top, float right, float bottom);
    bool CollideTileLine(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float x1, float y1,
                         float x2, float y2);
    bool CollideTileRect(const uint8_t* tile_bits, const TileQuad& room, const TileQuad& mask, float left, float top,
                         float right, float bottom, int32_t mask_width);

    // ---- run-time frames ----
    void CreateFrameTextures(bool from_raw);
    void BuildFrameTPEs();
    void FreeTextures();
    CBitmap32* GenerateBitmapDataForFrame(int32_t frame);
    bool GenerateAllBitmaps();
    TBitmap* GetFrameBitmapCopy(int32_t frame) const;
    // A new box {left, top, right, bottom} the caller frees with delete[].
    float* GetFrameRect(int32_t frame) const;
    void Assign(CSprite* source);
    void AddFromBitmap(IBitmap* bitmap, bool remove_background, bool smooth, bool plain_copy);
    // Appends the source's frames (sprite_merge); a destination from the game data is refused
    // with a script error and left as it was.
    void AddFromSprite(CSprite* source);
    // Each frame's alpha becomes at most the brightness of the source's frame (i mod its count)
    // (sprite_set_alpha_from_sprite); frames from the game data on either side are refused.
    void SetAlphaFromSprite(CSprite* source);
    void CreateFromBitmap(IBitmap* bitmap, int32_t collision_kind, bool transparent, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool plain_copy);

    // ---- frames from image files (sprite_load.cpp) ----
    // A resolved file name in the save area or else the bundle area: skeleton names are
    // refused, JPEG, GIF, PNG and raw 32-bit images by their first bytes. False when the file
    // is missing, of another kind or does not decode.
    bool LoadFromFile(const char* file, int32_t count, bool precise, bool remove_background, bool smooth,
                      int32_t xorigin, int32_t yorigin, bool plain_copy);
    // Decoded 32-bit pixels cut into count frames side by side (count <= 0: one).
    bool LoadFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t count, bool precise,
                        bool remove_background, bool smooth, int32_t xorigin, int32_t yorigin, bool plain_copy);
    void LoadStrip(IBitmapLoader* loader, bool remove_background, bool smooth, int32_t count, bool plain_copy);
    // Encoded JPEG, GIF or PNG bytes (the kind from Sprite_ImageKind); false when they do not decode.
    bool LoadFromEncoded(const uint8_t* bytes, uint32_t size, SpriteImageKind kind, int32_t count, bool precise,
                         bool remove_background, bool smooth, int32_t xorigin, int32_t yorigin, bool plain_copy);
    // A raw 32-bit image file; false when it holds fewer bytes than its header's size asks.
    bool LoadFromRaw(const std::vector<uint8_t>& bytes, bool precise, int32_t xorigin, int32_t yorigin);
    bool LoadVectorFile(const char* file, int32_t xorigin, int32_t yorigin);

    // ---- skeleton sprites (skeleton_sprite_glue.cpp) ----
    // Reads the skeleton block that follows a type-2 record's frame list of entries TPEs (r at
    // its first word).
    void LoadSkeletonBlock(DataReader& r, const char* sprite_name, int32_t entries);
    // Makes the skeleton data the sprite's: type 2, the frame count of every skeleton sprite
    // and the size of its attachments. False (the data deleted) when it is not valid.
    bool TakeSkeleton(CSkeletonSprite* data);
    // A finished background skeleton load (main thread): the atlas pages get their texture
    // pages, then the skeleton data becomes the sprite's as with TakeSkeleton. False when the
    // entry holds no valid skeleton data.
    bool LoadFromTextureEntry(struct TextureLoadEntry* entry);
    // The slots whose current attachment lies under (x, y) for an instance of this sprite,
    // topmost first, into a ds_list; false unless this is a skeleton sprite.
    bool FindSkeletonSlots(CInstance* inst, float x, float y, int32_t list);

    // ---- vector data (vector_sprite_load.cpp) ----
    // Reads a vector data block. False (nothing kept) for null data or a block whose counts,
    // lengths or indices do not fit it.
    bool LoadVectorData(const uint8_t* data, uint32_t size, int32_t xorigin, int32_t yorigin);
    void FreeVectorData();
    // Builds the run-time masks from run-length coded mask data.
    void DecodeVectorMasks(const uint8_t* const* data, const uint32_t* lengths, int32_t count);

    // ---- nine-slice settings ----
    // Gives the sprite its nine-slice struct, replaces it or (null) removes it. With the
    // collector on, a proxy in the global container keeps the held struct alive; without it the
    // sprite owns its struct and deletes the one it lets go.
    void SetNineSliceData(CNineSliceData* data);

    // True when frameTPEs point into the game data (present and not owned).
    bool FramesFromGameData() const { return frameTPEs != nullptr && !ownsTPEs; }

    // ---- fields ----
    int32_t maskCount = 0;
    CollisionMask* masks = nullptr;
    int32_t bitmapCount = 0;
    CBitmap32** bitmaps = nullptr;
    int32_t textureCount = 0;
    int32_t* textures = nullptr;
    TPE** frameTPEs = nullptr;
    CSkeletonSprite* skeleton = nullptr;
    const uint8_t* dataMasks = nullptr;
    const char* name = nullptr;
    CSequence* sequence = nullptr;
    CNineSliceData* nineSlice = nullptr;
    class QJObjectBase* nineSliceProxy = nullptr;
    int32_t vectorItemCount = 0;
    SWFItem** vectorItems = nullptr;
    SWFTimeline* vectorData = nullptr;
    int32_t vectorTPECount = 0;  // texture entries of a vector sprite's record
    int32_t bboxMode = 0;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t cullRadius = 0;
    int32_t ownedTPECount = 0;
    int32_t index = 0;
    int32_t dataMaskCount = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    int32_t spriteType = 0;
    bool fromGameData = false;
    int32_t collisionKind = 1;
    bool masksBuilt = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool separateMasks = true;
    bool ownsTPEs = false;

private:
    void reset_defaults();
    // Appends copies of the source's texture pages (read back; -1 when unreadable) and of its
    // owned entries, their target rectangles scaled by (ax, ay), each on its copied page; a
    // missing page writes "<who> Error duplicating TPE data for sprite <n>" on the debug console.
    void append_page_copies(const CSprite& source, float ax, float ay, const char* who);
    // A copy of a game-data sprite shares the game data's entries, one per old frame; a sprite
    // whose frames grow drops them so that run-time entries are built for every frame.
    void drop_shared_entries();
    // The frameTPEs array itself is ours to free (a copy of another sprite's shares it).
    bool m_tpe_array_owned = false;
    void free_bitmaps();
    void fill_collision_mask(const uint8_t* or_mask, uint8_t* target, const CBitmap32* bitmap, int32_t kind,
                             uint32_t tolerance) const;
};

// The instance's image index as CInstance::GetImageIndex gives it, read straight from the
// field when the sprite is no skeleton and the instance keeps no skeleton state (the usual
// case: nothing then rescales the index).
class CInstance;
float Sprite_InstanceImageIndex(const CSprite* sprite, CInstance* inst);

// The default draw of each instance in turn with its own sprite: DrawForInstance, or
// DrawForInstanceSimple where the instance's simple-draw flag is set; nothing for an instance
// whose sprite does not exist. The same quads as those calls one by one, with what a run of
// instances of one sprite's frame shares (the sprite, the entry's page, the texture
// coordinates) found once for the run. For the layer walk, which hands over each run of
// default-drawn instances: no game code may run between the draws of one call.
void Sprite_DrawInstances(CInstance* const* instances, int32_t count);

// True when the point (x, y, z) with the radius may be seen through the current view.
bool Draw_IsVisible(float x, float y, float z, float radius);
// While set, sprites are not culled. The drawing state does not keep this flag yet; the view
// set-up and the room composition switch it here.
void Sprite_SetCullingOff(bool off);
bool Sprite_CullingOff();
