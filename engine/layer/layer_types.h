// Room layers and their elements: the layer record, the eight element kinds, the element and
// layer lists, effect descriptions and the pools every layer and element is taken from.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/script/knl/knl_constants.h"

class CInstance;
class CLayer;
class ValueSlotsProxy;

enum class LayerElementKind : int32_t {
    Undefined = knl::layerelementtype_undefined,
    Background = knl::layerelementtype_background,
    Instance = knl::layerelementtype_instance,
    LegacyTiles = knl::layerelementtype_oldtilemap,
    Sprite = knl::layerelementtype_sprite,
    Tilemap = knl::layerelementtype_tilemap,
    ParticleSystem = knl::layerelementtype_particlesystem,
    Tile = knl::layerelementtype_tile,
    Sequence = knl::layerelementtype_sequence,
};

// The fields every element starts with.
struct CLayerElement {
    LayerElementKind type = LayerElementKind::Undefined;
    int32_t id = -1;
    bool instantiated = false;
    const char* name = nullptr;  // never owned: room data text or null
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* prev = nullptr;
};

struct CLayerBackground {
    bool visible = false;
    bool foreground = false;
    int32_t sprite_index = 0;
    bool htiled = false, vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    uint32_t blendColour = 0;
    float blendAlpha = 0;
    float image_index = 0;
    float image_speed = 0;
    int32_t speed_type = 0;
};

struct CLayerBackgroundElement : CLayerElement {
    CLayerBackgroundElement() { type = LayerElementKind::Background; }
    CLayerBackground* background = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
    CLayerInstanceElement() { type = LayerElementKind::Instance; }
    int32_t inst_id = -1;
    CInstance* instance = nullptr;
};

// A tile of the room data's legacy tile records.
struct LegacyTileDef {
    int32_t x, y, index, left, top, width, height, depth, tile_id;
    float xscale, yscale;
    uint32_t colour;  // blend in the low 24 bits, alpha in the top 8
};
// {count, then count pointers}, one owned block.
struct LegacyTileDefTable {
    int32_t count;
    LegacyTileDef** defs;
};

struct LegacyTile {
    float x, y;
    int32_t index;
    int32_t left, top, width, height;
    float depth;
    int32_t tile_id;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
    bool visible;
};

constexpr int32_t k_TilesPerBlock = 32;
struct LegacyTileBlock {
    LegacyTile tiles[k_TilesPerBlock] = {};
    int32_t used = 0;
    LegacyTileBlock* next = nullptr;
    LegacyTileBlock* prev = nullptr;
};
struct LegacyTileBlockList {
    LegacyTileBlock* head = nullptr;
    LegacyTileBlock* tail = nullptr;
    int32_t count = 0;
};

struct CLayerLegacyTilesElement : CLayerElement {
    CLayerLegacyTilesElement() { type = LayerElementKind::LegacyTiles; }
    LegacyTileDefTable* tileDefs = nullptr;
    bool tileDefs_owned = false;  // a definition's table belongs to the room definition
    int32_t tileCount = 0;
    LegacyTileBlockList tileBlocks;
};

struct CLayerSpriteElement : CLayerElement {
    CLayerSpriteElement() { type = LayerElementKind::Sprite; }
    int32_t sprite_index = -1;
    float framePosition = 0;
    float playbackDirection = 1;
    float image_index = 0;
    float image_speed = 1;
    int32_t speed_type = 0;
    float image_xscale = 1, image_yscale = 1;
    float image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1;
    float x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElement {
    CLayerTilemapElement() { type = LayerElementKind::Tilemap; }
    int32_t tileset_index = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float frame = 0;
    // Owned cells of a running room; a definition's cells stay run-length coded in the room
    // data (rle, with the bytes available to the end of the data) until the room starts.
    uint32_t* tiles = nullptr;
    const uint8_t* rle = nullptr;
    uint32_t rle_size = 0;
    uint32_t data_mask = 0x7FFFFFFF;
    // The name when the element owns it (a tilemap read back from a saved game); name then
    // points at it. Freed when the element goes back to its pool.
    char* owned_name = nullptr;

    // New size in cells (each side at least 1), keeping the overlapping cells; cells still
    // coded in the room data are expanded first. False, changing nothing, for a size above the
    // most cells a tilemap may hold.
    bool Resize(int32_t new_width, int32_t new_height);
};

struct CLayerParticleSystemElement : CLayerElement {
    CLayerParticleSystemElement() { type = LayerElementKind::ParticleSystem; }
    int32_t systemId = -1;
    int32_t ps = -1;
    float xscale = 1, yscale = 1;
    float angle = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};

struct CLayerTileElement : CLayerElement {
    CLayerTileElement() { type = LayerElementKind::Tile; }
    bool visible = false;
    int32_t sprite_index = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float image_xscale = 1, image_yscale = 1;
    float image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1;
    int32_t xo = 0, yo = 0;
};

struct CLayerSequenceElement : CLayerElement {
    CLayerSequenceElement() { type = LayerElementKind::Sequence; }
    int32_t seq_id = -1;
    int32_t sequenceInstance = -1;
    float image_speed = 1;
    int32_t speedType = 0;
    float image_xscale = 1, image_yscale = 1;
    float image_angle = 0;
    int32_t image_blend = -1;
    float image_alpha = 1;
    float x = 0, y = 0;
    float head_position = 0;
    uint64_t changedProperties = 0;
};

struct LayerEffectParam {
    char* name = nullptr;
    int32_t kind = 0;  // 1 floats, 2 ints, 3 bytes, 4 texts
    int32_t count = 0;
    void* values = nullptr;
};

struct LayerEffectInfo {
    char* name = nullptr;
    int32_t paramCount = 0;
    LayerEffectParam* params = nullptr;
    bool singleLayerOnly = true;

    LayerEffectInfo() = default;
    LayerEffectInfo(const LayerEffectInfo&) = delete;
    LayerEffectInfo& operator=(const LayerEffectInfo&) = delete;
    ~LayerEffectInfo();
    void CopyFrom(const LayerEffectInfo& other);
};

// A list of elements or of layers, threaded through their next and prev: head, tail and an
// exact count. Every list of the layer system has ownership mode 1; rooms empty theirs member
// by member. Its operations are built for the two node kinds in layer_records.cpp.
template <typename Node>
struct LinkedList {
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;

    void PushFront(Node* n);
    void PushBack(Node* n);
    void InsertAfter(Node* after, Node* n);    // null after: the front
    void InsertBefore(Node* before, Node* n);  // null before: the end
    void Unlink(Node* n);
};
using ElementList = LinkedList<CLayerElement>;
using LayerList = LinkedList<CLayer>;

class CLayer {
public:
    CLayer();
    ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Frees the name (when owned), the effect description and the proxy, and empties the
    // element list by deleting each element through its pool; the fields keep their values.
    void DestroyContents();
    // Every field back to its pool default (after DestroyContents).
    void ResetFields();

    // Store a script value, raising "%s :: invalid script reference" for values that are not a
    // number, method or script reference (the old value is kept then).
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    void SetEffect(const RValue& value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
    // Takes an owned copy of the text (null clears).
    void SetOwnedName(const char* text);

    int32_t id;
    int32_t depth;
    float xoffset, yoffset, hspeed, vspeed;
    bool visible;
    bool destroying;
    bool dynamic;
    const char* name;
    bool name_owned;
    RValue beginScript;
    RValue endScript;
    bool effectEnabled;
    bool effectToBeEnabled;
    RValue effect;
    LayerEffectInfo* effectInfo;
    int32_t shaderID;
    // The layer's own particle system of the built-in effects (effect_create_depth and
    // effect_create_layer); -1, or stale once that system is gone.
    int32_t effectParticleSystem;
    ElementList elements;
    CLayer* next;
    CLayer* prev;
    ValueSlotsProxy* gcProxy;

private:
    void store_value(RValue& slot, const RValue& value);
};

// ---- pools ----
// Creates the ten pools once and sets the global tile mask; later calls do nothing.
void Layers_InitPools();
bool Layers_PoolsExist();
// Frees every pooled record (program end, tests). Records in use must be returned first.
void Layers_FreePools();

namespace LayerPool {
CLayer* Alloc();
void Release(CLayer* layer);
}  // namespace LayerPool

namespace ElementPool {
CLayerElement* Alloc(LayerElementKind kind);
// Frees the element's owned parts, resets it to its kind's defaults and returns it.
void Release(CLayerElement* element);
template <typename T> T* AllocAs(LayerElementKind kind) { return static_cast<T*>(Alloc(kind)); }
}  // namespace ElementPool

LegacyTileBlock* TileBlockPool_Alloc();
void TileBlockPool_Release(LegacyTileBlock* block);

// Pool figures for tests: records waiting in the pool and the size of the next refill.
struct PoolFigures {
    int32_t free_count;
    int32_t batch;
};
PoolFigures LayerPool_Figures();
PoolFigures ElementPool_Figures(LayerElementKind kind);
PoolFigures TileBlockPool_Figures();

// ---- ids ----
// A new layer id: one more than the larger of the highest id from room data and the last id
// assigned at run time; it becomes the last assigned id.
int32_t LayerIds_Next();
void LayerIds_SetNext(int32_t id);
// Raises the highest id known from room data to id when it is larger.
void LayerIds_NoteRoomId(int32_t id);
int32_t LayerIds_HighestFromRooms();
// The element counter shared by all rooms.
int32_t ElementIds_Next();
// Both counters back to 0 (a fresh game, tests).
void LayerIds_Reset();

uint32_t& Layers_GlobalTileMask();

// The instance that runs layer scripts as self; null until a layer first gets a script.
CInstance* LayerScript_Instance();
CInstance* LayerScript_EnsureInstance();
void LayerScript_DropInstance();

// Tags whether a pointer names a text this layer system owns (frees with MemoryManager_Free).
char* Layer_DuplicateText(const char* text);
