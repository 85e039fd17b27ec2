// Skeleton sprites: the skeletal-animation data of a sprite (CSkeletonSprite), the animated and
// posed state of one skeleton (CSkeletonInstance), the script-visible skin object
// (CSkeletonSkin), the engine's atlas page records and queue, and the instance being drawn.
// The runtime itself lives in engine/skeleton.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qj_object.h"

namespace skel {
struct Atlas;
struct AtlasPage;
struct JsonReader;
struct SkeletonData;
struct SkeletonClipping;
struct Skeleton;
struct SkeletonBounds;
struct Animation;
struct AnimationState;
struct AnimationStateData;
struct RegionAttachment;
struct Attachment;
struct Skin;
struct TrackEntry;
struct Event;
enum class EventKind : int32_t;
}  // namespace skel

class CInstance;
class CSprite;
struct TPE;

// What the engine hangs on an atlas page: a texture-page entry of the game data, or a texture
// page id of its own (shared: not freed with the page).
struct AtlasPageRecord {
    TPE* tpe = nullptr;
    int32_t id = -1;
    bool shared = false;
    // The texture page: the entry's page when there is one, else the id.
    int32_t TexturePage() const;
};

// The page descriptors handed to the page hook, in page order, while an atlas of the game data
// is read. A count of 0: pages load from files.
struct AtlasPageQueue {
    std::vector<int32_t> widths, heights;
    std::vector<TPE*> tpes;
    int32_t count = 0, cursor = 0;
};
AtlasPageQueue& Skeleton_PageQueue();

// The scrambled texts of a skeleton block: each text on its own with a running 8-bit key.
void Skeleton_Unscramble(uint8_t* bytes, uint32_t length);

// The runtime's page hooks (installed at start-up).
void Skeleton_CreatePageTexture(skel::AtlasPage* page, const char* path);
void Skeleton_DisposePageTexture(skel::AtlasPage* page);

struct CSkeletonSprite {
    skel::JsonReader* jsonReader = nullptr;
    skel::SkeletonData* skeletonData = nullptr;
    skel::Atlas* atlas = nullptr;
    skel::SkeletonClipping* clipper = nullptr;
    bool premultiplied = false;

    CSkeletonSprite() = default;
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    ~CSkeletonSprite();
    void Clear();

    // A block of version 0 or 1 (one page size) or 2 and 3 (page records); data are the
    // scrambled JSON then atlas texts, unscrambled here in place.
    CSkeletonSprite* LoadFromData(uint8_t* data, uint32_t json_length, uint32_t atlas_length, int32_t page_width,
                                  int32_t page_height, TPE* first_page);
    CSkeletonSprite* LoadFromPagedData(uint8_t* data, uint32_t json_length, uint32_t atlas_length, int32_t pages,
                                       const uint8_t* page_records, CSprite* sprite);
    // Builds from the plain texts (the atlas pages through the page hook).
    bool Build(const char* json, uint32_t json_length, const char* atlas_text, uint32_t atlas_length,
               const char* directory, void* renderer_object);
    bool IsValid() const;

    int32_t GetAtlasPageCount() const;
    int32_t GetAtlasPageTexture(int32_t n) const;
    bool IsPremultiplied() const { return premultiplied; }
    void ListAnimations(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListBones(int32_t list) const;
    void ListSlots(int32_t list) const;
    void ListSlotData(int32_t list) const;
    std::vector<std::string> GetSlotAttachmentNames(const char* slot) const;
    // The runtime's error text of the last read ("" when none).
    const char* ErrorText() const;

    // ---- files (skeleton_files.cpp) ----
    // Reads "<dir><base>.atlas" and "<dir><base>.json" of a path; load id < 0 at once, else in
    // the background through the texture-load entry of that id.
    CSkeletonSprite* LoadFromFiles(const char* path, int32_t load_id);
    bool ReadFiles(const char* base, const char* directory);

    // ---- drawing (skeleton_draw.cpp) ----
    void Draw(float frame, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha, CSprite* sprite);
    void DrawAnimation(const char* animation, const char* skin, float frame, float x, float y, float xs, float ys,
                       float angle, uint32_t colour, float alpha, CInstance* inst, CSprite* sprite);
    void DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xs, float ys,
                    float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xs, float ys, float angle,
                       CSprite* sprite);
    void DrawInstanceCopy(struct CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                          float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha);
    void Render(skel::Skeleton* skeleton, uint32_t colour, float alpha, float angle, float cx, float cy);
    static void DrawBounds(const skel::SkeletonBounds* bounds);

    // ---- slot search (skeleton_bounds.cpp) ----
    void FindSlotsAtPoint(CInstance* inst, const char* animation, const char* skin, float frame, float x, float y,
                          float xs, float ys, float angle, float px, float py, int32_t list);
};

// A background skeleton load (skeleton_files.cpp). Its atlas pages get their texture pages
// from the page files read for them; false unless the entry's skeleton atlas still waits for
// them.
struct TextureLoadEntry;
bool Skeleton_FinishAsyncPages(TextureLoadEntry* entry);
// Starts the background load of a ".json" source into the sprite; the sprite index.
int32_t Skeleton_AddAsync(const char* source, int32_t sprite);
// Background skeleton loads not yet ended (each ends on the main thread with its report).
int32_t Skeleton_PendingLoads();

// A path split into directory (up to and including the last "/" or backslash) and base name
// (the rest up to its last ".").
void Skeleton_SplitPath(const char* path, std::string* directory, std::string* base);

constexpr int32_t k_SkeletonSkinObjectKind = 23;

struct CSkeletonSkin : public QJObjectBase {
    CSkeletonSkin(skel::Skin* skin);
    void DeleteThis(int flag) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;
    void PreFree() override;
    skel::Skin* skin;
    bool ownsSkin = true;
    int32_t useCount = 0;
};
CSkeletonSkin* SkeletonSkin_FromValue(const struct RValue* value);

struct CSkeletonInstance {
    float lastFrame = 0;
    int32_t lastDirection = 0;
    bool drawCollision = false;
    bool poseDirty = false;
    float lastAngle = 0;
    std::vector<skel::RegionAttachment*> customAttachments;
    std::vector<skel::Atlas*> customAtlases;
    skel::Skeleton* skeleton = nullptr;
    skel::SkeletonBounds* bounds = nullptr;
    skel::Animation* currentAnimation = nullptr;
    skel::AnimationState* state = nullptr;
    skel::AnimationStateData* stateData = nullptr;
    skel::SkeletonData* skeletonData = nullptr;
    CSkeletonSkin* skinObject = nullptr;

    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    explicit CSkeletonInstance(CSkeletonInstance* source);
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance();
    void Init(skel::SkeletonData* data);

    bool SetAnimation(const char* name, bool loop, CInstance* inst);
    bool SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* inst);
    void ClearTrack(int32_t track, bool empty, float mix);
    void SetMix(const char* from, const char* to, float duration);
    bool Update(float frame, float x, float y, float xs, float ys, float angle, CInstance* inst, CSprite* sprite);
    bool UpdateFromInstance(CInstance* inst);
    void UpdateWorldAndBounds();
    // Frames here are track time x the sprite's pose rate (its playback speed in frames per
    // second, else the game speed), the rate GetTrackFrameCount and Update use too.
    float GetTrackFrame(const CSprite* sprite, int32_t track) const;
    void SetTrackFrame(const CSprite* sprite, int32_t track, float frame);
    float GetTrackFrameCount(const CSprite* sprite, int32_t track) const;
    bool IsTrackFinished(int32_t track) const;
    bool IsTrackLooping(int32_t track) const;
    std::string GetTrackAnimationName(int32_t track) const;
    double GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const CSprite* sprite, const char* name) const;
    // A new array of count floats (the caller frees it with delete[]), or null.
    float* GetEventFrames(const char* animation, const char* event, int32_t* count) const;

    // ---- skins, attachments, slots and bones (skeleton_skins.cpp) ----
    CSkeletonSkin* CreateSkin(const char* name, const std::vector<std::string>& skins);
    void SetSkin(CSkeletonSkin* skin);
    void SetSkinByName(const char* name);
    std::string GetSkinName() const;
    void ReleaseSkinObject();
    void AddCustomAttachment(const char* name, const char* page_name, int32_t texture_page, int32_t width,
                             int32_t height, const float rect[4], float x, float y, float xs, float ys,
                             float rotation, const float colour[4], bool replace);
    void CreateAttachmentFromSprite(const char* name, CSprite* sprite, int32_t subimage, float xorigin,
                                    float yorigin, float xs, float ys, float rotation, uint32_t colour, float alpha,
                                    bool replace);
    bool DestroyAttachment(const char* name);
    void ReplaceAttachmentInSlots(skel::Attachment* old_attachment, skel::Attachment* new_attachment);
    const char* FindAttachment(const char* slot, const char* name, bool custom_only) const;
    void SetAttachment(const char* slot, const char* name, bool custom_only);
    std::string GetSlotAttachmentName(const char* slot) const;
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    uint32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void ListSlotData(int32_t list) const;
    bool GetBoneData(const char* bone, int32_t map);
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(CInstance* inst, const char* bone, int32_t map);
    bool SetBoneState(CInstance* inst, const char* bone, int32_t map);

    // ---- bounds and collisions (skeleton_bounds.cpp) ----
    bool GetBoundingBox(float out[4], float frame, float x, float y, float xs, float ys, float angle);
    bool CollisionPoint(float frame, float x, float y, float xs, float ys, float angle, float px, float py);
    bool CollisionLine(float frame, float x, float y, float xs, float ys, float angle, float x1, float y1, float x2,
                       float y2);
    bool CollisionRectangle(float frame, float x, float y, float xs, float ys, float angle, float x1, float y1,
                            float x2, float y2);
    bool CollisionEllipse(float frame, float x, float y, float xs, float ys, float angle, const float rect[4]);
    bool CollisionSkeleton(float frame, float x, float y, float xs, float ys, float angle, CSkeletonInstance* other,
                           float oframe, float ox, float oy, float oxs, float oys, float oangle);
    bool CollisionMask(float frame, float x, float y, float xs, float ys, float angle, CSprite* sprite,
                       const float box[4], int32_t subimage, float ox, float oy, float oxs, float oys, float oangle);
    bool GetMinMax(float* minx, float* miny, float* maxx, float* maxy);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, const char** name, int32_t* count, float* points);
};

// The instance whose sprite is being drawn or measured, and receives skeleton events.
CInstance* Skeleton_CurrentInstance();
void Skeleton_SetCurrentInstance(CInstance* inst);
// The engine-wide switch of per-slot blend modes (draw_enable_skeleton_blendmodes).
extern bool Skeleton_BlendModesEnabled;
// The event map event_data names while a skeleton event runs; -1 otherwise.
int32_t Skeleton_EventDataMap();
// The animation listener of every animation state.
void Skeleton_AnimationListener(skel::AnimationState* state, skel::EventKind kind, skel::TrackEntry* entry,
                                skel::Event* event);
void Skeleton_SetSlotsToSetupPose(skel::Skeleton* skeleton);

// The skeleton state of an instance whose sprite is a skeleton sprite, made on demand; null
// otherwise.
CSkeletonInstance* Instance_GetSkeleton(CInstance* inst);
// Sprite-side entry points of the instance hooks.
bool Skeleton_ReleaseStale(CInstance* inst);
void Skeleton_FreeInstanceState(CInstance* inst);
