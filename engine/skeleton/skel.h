// The skeletal animation runtime: atlases, skeleton data read from skeleton JSON, skeletons
// posed from it, animation state with tracks and mixing, bounding polygons and clipping. It
// knows no engine types: memory comes through the allocation hooks, page textures through the
// atlas page hooks, and anything the engine hangs on a page or an animation state is an opaque
// pointer.
//
// Coordinates: skeleton data is authored with y growing upwards; with the y-down flag raised
// (SetYDown), world y grows downwards. Angles are degrees, counter-clockwise in the data.
//
// Not read from skeleton JSON (parsed for well-formedness and ignored): IK, transform and path
// constraints, deform timelines and the other constraint timelines, path and point attachments,
// linked meshes. Unknown keys are no error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace skel {

// ---- memory ----
struct MemoryHooks {
    void* (*alloc)(size_t size) = nullptr;  // null: malloc
    void (*free)(void* p) = nullptr;        // null: free
};
void SetMemoryHooks(const MemoryHooks& hooks);
void* Alloc(size_t size);
void Free(void* p);

template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(Alloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { Free(p); }
    template <typename U>
    bool operator==(const Allocator<U>&) const { return true; }
};
template <typename T>
using Vec = std::vector<T, Allocator<T>>;
using Str = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

template <typename T, typename... A>
T* New(A&&... a)
{
    return new (Alloc(sizeof(T))) T(std::forward<A>(a)...);
}
template <typename T>
void Delete(T* p)
{
    if (!p) return;
    p->~T();
    Free(p);
}

// The y-down flag shared by every skeleton's world transform.
void SetYDown(bool down);
bool YDown();

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    void Set(float r_, float g_, float b_, float a_) { r = r_, g = g_, b = b_, a = a_; }
    void Clamp();
};

// ---- atlas ----
struct Atlas;
struct AtlasPage {
    Str name;
    int32_t width = 0, height = 0;
    Str format, min_filter, mag_filter, repeat;
    bool pma = false;
    void* renderer_object = nullptr;  // what the page hook hung on the page
    Atlas* atlas = nullptr;
    AtlasPage* next = nullptr;
};
struct AtlasRegion {
    Str name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;      // packed rectangle (unrotated size)
    int32_t offset_x = 0, offset_y = 0;                // of the packed image in the original
    int32_t original_width = 0, original_height = 0;
    int32_t degrees = 0;                               // 0 or 90 (turned clockwise on the page)
    int32_t index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    AtlasRegion* next = nullptr;
    // The texture coordinates from the page size (after the page hook ran).
    void ComputeUVs();
};
struct AtlasHooks {
    // Called for every page, in order, while an atlas is read; path is directory + page name.
    void (*create_page)(AtlasPage* page, const char* path) = nullptr;
    // Called for every page while an atlas is freed.
    void (*dispose_page)(AtlasPage* page) = nullptr;
};
void SetAtlasHooks(const AtlasHooks& hooks);
struct Atlas {
    AtlasPage* pages = nullptr;
    AtlasRegion* regions = nullptr;
    void* renderer_object = nullptr;
    AtlasRegion* FindRegion(const char* name) const;
    int32_t PageCount() const;
};
// Reads atlas text of length bytes. The directory gets a "/" before the page name unless it is
// empty or already ends in "/" or a backslash. Null only when the text holds no page.
Atlas* Atlas_Read(const char* text, size_t length, const char* directory, void* renderer_object);
// Runs the dispose hook on every page, frees pages and regions.
void Atlas_Free(Atlas* atlas);
AtlasPage* AtlasPage_Create(Atlas* atlas, const char* name);
AtlasRegion* AtlasRegion_Create();

// ---- data ----
enum class TransformMode : int32_t { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class BlendMode : int32_t { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

struct BoneData {
    int32_t index = 0;
    Str name;
    BoneData* parent = nullptr;
    float length = 0, x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, shear_x = 0, shear_y = 0;
    TransformMode transform_mode = TransformMode::Normal;
};
struct SlotData {
    int32_t index = 0;
    Str name;
    BoneData* bone = nullptr;
    Color color;
    bool has_dark = false;
    Color dark{0, 0, 0, 1};
    Str attachment_name;  // empty: none
    bool has_attachment = false;
    BlendMode blend = BlendMode::Normal;
};
struct EventData {
    Str name;
    int32_t int_value = 0;
    float float_value = 0;
    Str string_value;
    bool has_string = false;
};

enum class AttachmentType : int32_t { Region = 0, BoundingBox = 1, Mesh = 2, Clipping = 6 };
struct Slot;
struct Bone;
struct Attachment {
    AttachmentType type;
    Str name;
    int32_t refs = 1;
    explicit Attachment(AttachmentType t) : type(t) {}
    virtual ~Attachment() = default;
};
// Frees the attachment when its last reference goes.
void Attachment_Ref(Attachment* a);
void Attachment_Unref(Attachment* a);

struct RegionAttachment : Attachment {
    RegionAttachment() : Attachment(AttachmentType::Region) {}
    Str path;
    float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, width = 32, height = 32;
    Color color;
    AtlasRegion* region = nullptr;
    float offset[8] = {};  // the corners relative to the bone: bottom-left, top-left, top-right, bottom-right
    float uvs[8] = {};
    // Offsets and uvs from the size, position and region.
    void UpdateOffset();
    // The four world corners in the order of offset, at out + offset, stride floats apart.
    void ComputeWorldVertices(const Bone& bone, float* out, int32_t offset, int32_t stride) const;
};
// Vertices relative to one bone, or weighted over several (bones list: count, indices...).
struct VertexAttachment : Attachment {
    explicit VertexAttachment(AttachmentType t) : Attachment(t) {}
    Vec<int32_t> bones;    // empty: unweighted
    Vec<float> vertices;   // unweighted: x, y pairs; weighted: per bone x, y, weight
    int32_t world_vertices_length = 0;  // floats
    void ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out, int32_t offset,
                              int32_t stride) const;
};
struct MeshAttachment : VertexAttachment {
    MeshAttachment() : VertexAttachment(AttachmentType::Mesh) {}
    Str path;
    Color color;
    AtlasRegion* region = nullptr;
    Vec<float> region_uvs, uvs;
    Vec<uint16_t> triangles;
    int32_t hull_length = 0;
    float width = 0, height = 0;
    void UpdateUVs();
};
struct BoundingBoxAttachment : VertexAttachment {
    BoundingBoxAttachment() : VertexAttachment(AttachmentType::BoundingBox) {}
};
struct ClippingAttachment : VertexAttachment {
    ClippingAttachment() : VertexAttachment(AttachmentType::Clipping) {}
    SlotData* end_slot = nullptr;
};

struct SkinEntry {
    int32_t slot_index;
    Str name;
    Attachment* attachment;
};
struct Skin {
    Str name;
    Vec<SkinEntry> entries;  // in the order they were added
    Skin() = default;
    Skin(const Skin&) = delete;
    ~Skin();
    // Replaces an entry of the same slot and name.
    void SetAttachment(int32_t slot_index, const char* name, Attachment* attachment);
    Attachment* GetAttachment(int32_t slot_index, const char* name) const;
    void AddSkin(const Skin& other);
};
Skin* Skin_Create(const char* name);
void Skin_Free(Skin* skin);

struct Timeline;
struct Animation {
    Str name;
    float duration = 0;
    Vec<Timeline*> timelines;
    ~Animation();
};

struct SkeletonData {
    Vec<BoneData*> bones;
    Vec<SlotData*> slots;
    Vec<Skin*> skins;
    Skin* default_skin = nullptr;
    Vec<EventData*> events;
    Vec<Animation*> animations;
    float x = 0, y = 0, width = 0, height = 0;
    ~SkeletonData();
    BoneData* FindBone(const char* name) const;
    SlotData* FindSlot(const char* name) const;
    Skin* FindSkin(const char* name) const;
    Animation* FindAnimation(const char* name) const;
    EventData* FindEvent(const char* name) const;
};
void SkeletonData_Free(SkeletonData* data);

// Makes attachments for a skin; the atlas loader binds regions and meshes to atlas regions.
struct AtlasAttachmentLoader {
    Atlas* atlas = nullptr;
    Str error;
    explicit AtlasAttachmentLoader(Atlas* a) : atlas(a) {}
    // Null (with error set) when a region or mesh path is not in the atlas.
    Attachment* Create(Skin* skin, AttachmentType type, const char* name, const char* path);
};

struct JsonReader {
    Atlas* atlas = nullptr;
    float scale = 1;
    Str error;
};
JsonReader* JsonReader_Create(Atlas* atlas);
void JsonReader_Free(JsonReader* reader);
// Reads from the first byte up to the end of the top-level object (the text needs no
// terminator and may be followed by anything). Null with reader->error set on failure.
SkeletonData* JsonReader_Read(JsonReader* reader, const char* text, size_t length);

// ---- skeleton ----
struct Skeleton;
struct Bone {
    BoneData* data;
    Skeleton* skeleton;
    Bone* parent;
    float x, y, rotation, scale_x, scale_y, shear_x, shear_y;
    float applied_rotation = 0;
    float a = 1, b = 0, c = 0, d = 1, world_x = 0, world_y = 0;
    void SetToSetupPose();
    void UpdateWorldTransform();
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    void WorldToLocal(float wx, float wy, float* lx, float* ly) const;
    void LocalToWorld(float lx, float ly, float* wx, float* wy) const;
};
struct Slot {
    SlotData* data;
    Bone* bone;
    Color color;
    bool has_dark = false;
    Color dark{0, 0, 0, 1};
    Attachment* attachment = nullptr;
    void SetAttachment(Attachment* a) { attachment = a; }
    void SetToSetupPose();
};
struct Skeleton {
    SkeletonData* data = nullptr;
    Vec<Bone*> bones;
    Vec<Slot*> slots;
    Vec<Slot*> draw_order;
    Skin* skin = nullptr;
    Color color;
    float x = 0, y = 0, scale_x = 1, scale_y = 1;
    void UpdateWorldTransform();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    Bone* FindBone(const char* name) const;
    Slot* FindSlot(const char* name) const;
    int32_t FindSlotIndex(const char* name) const;
    // Skin first, then the default skin.
    Attachment* GetAttachment(int32_t slot_index, const char* name) const;
    // Attaches the new skin's attachments where the old skin's were shown (or, without an old
    // skin, the setup attachments the new skin has).
    void SetSkin(Skin* skin);
    // False (nothing changed) when the data has no skin of that name.
    bool SetSkinByName(const char* name);
};
Skeleton* Skeleton_Create(SkeletonData* data);
void Skeleton_Free(Skeleton* skeleton);

// ---- animation ----
struct Event {
    EventData* data;
    float time = 0;
    int32_t int_value = 0;
    float float_value = 0;
    Str string_value;
    bool has_string = false;
};

// How a timeline's keys meet the current pose: from the setup pose or from the current values.
enum class MixBlend { Setup, Current };
struct Timeline {
    virtual ~Timeline() = default;
    // Poses at time (seconds, inside the animation) with alpha (0..1).
    virtual void Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const = 0;
    // Returns the property the timeline keys to its setup value.
    virtual void Reset(Skeleton& skeleton) const = 0;
    virtual uint64_t Property() const = 0;
    virtual bool IsEvents() const { return false; }
};
struct EventTimeline : Timeline {
    Vec<Event*> events;  // in time order
    ~EventTimeline() override;
    void Apply(Skeleton&, float, float, MixBlend) const override {}
    void Reset(Skeleton&) const override {}
    uint64_t Property() const override { return uint64_t(7) << 32; }
    bool IsEvents() const override { return true; }
    // Events with last < time <= now (now >= last).
    void Collect(float last, float now, Vec<Event*>& out) const;
};

struct AnimationStateData {
    SkeletonData* data;
    float default_mix = 0;
    struct Mix {
        Animation* from;
        Animation* to;
        float duration;
    };
    Vec<Mix> mixes;
    void SetMix(Animation* from, Animation* to, float duration);
    bool SetMixByName(const char* from, const char* to, float duration);
    float GetMix(Animation* from, Animation* to) const;
};
AnimationStateData* AnimationStateData_Create(SkeletonData* data);
void AnimationStateData_Free(AnimationStateData* data);

struct AnimationState;
struct TrackEntry {
    Animation* animation = nullptr;
    TrackEntry* mixing_from = nullptr;
    int32_t track_index = 0;
    bool loop = false;
    float track_time = 0, track_last = -1, time_scale = 1;
    float mix_time = 0, mix_duration = 0;
    bool applied = false;
    // Animation time of the track time (wrapped when looping, held at the end otherwise).
    float AnimationTime() const;
};
enum class EventKind : int32_t { Start = 0, Interrupt = 1, End = 2, Complete = 3, Dispose = 4, Event = 5 };
using AnimationListener = void (*)(AnimationState* state, EventKind kind, TrackEntry* entry, Event* event);
struct AnimationState {
    AnimationStateData* data;
    Vec<TrackEntry*> tracks;
    float time_scale = 1;
    void* owner = nullptr;
    AnimationListener listener = nullptr;
    TrackEntry* GetCurrent(int32_t track) const;
    TrackEntry* SetAnimation(int32_t track, Animation* animation, bool loop);
    TrackEntry* SetEmptyAnimation(int32_t track, float mix_duration);
    void ClearTrack(int32_t track);
    void ClearTracks();
    void Update(float delta);
    // Poses the skeleton and reports the events passed since the last apply.
    bool Apply(Skeleton& skeleton);
};
AnimationState* AnimationState_Create(AnimationStateData* data, void* owner, AnimationListener listener);
void AnimationState_Free(AnimationState* state);
// The animation with no timelines that empty tracks mix to.
Animation* EmptyAnimation();

// ---- bounds and clipping ----
struct BoundsPolygon {
    Vec<float> points;  // x, y pairs
    bool ContainsPoint(float x, float y) const;
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
};
struct SkeletonBounds {
    Vec<BoundsPolygon> polygons;
    Vec<BoundingBoxAttachment*> boxes;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    // One polygon per visible bounding-box attachment; with box, min and max over them.
    void Update(const Skeleton& skeleton, bool box);
    // The polygon that contains the point, null when none.
    const BoundsPolygon* ContainsPoint(float x, float y) const;
    // The polygon one of whose edges the segment crosses, null when none.
    const BoundsPolygon* IntersectsSegment(float x1, float y1, float x2, float y2) const;
};
SkeletonBounds* SkeletonBounds_Create();
void SkeletonBounds_Free(SkeletonBounds* bounds);

struct SkeletonClipping {
    ClippingAttachment* clip = nullptr;
    Vec<Vec<float>> convex_parts;  // world polygons, counter-clockwise on a y-up plane
    Vec<float> clipped_vertices, clipped_uvs;
    Vec<uint16_t> clipped_triangles;
    // Starts clipping with the attachment's polygon; a second start while clipping is ignored.
    void ClipStart(const Slot& slot, ClippingAttachment* clip);
    // Ends clipping when slot is the clip's end slot.
    void ClipEnd(const Slot& slot);
    void ClipEnd();
    bool IsClipping() const { return clip != nullptr; }
    // Clips triangles (vertex pairs with uvs) to the convex parts into the clipped arrays.
    void ClipTriangles(const float* vertices, int32_t vertices_length, const uint16_t* triangles,
                       int32_t triangles_length, const float* uvs, int32_t stride);
};
SkeletonClipping* SkeletonClipping_Create();
void SkeletonClipping_Free(SkeletonClipping* clipping);

}  // namespace skel
