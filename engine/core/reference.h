// Reference values (kind ref): a type code and an index packed into the 64-bit payload, and the
// table of reference-type names.
#pragma once

#include <cstdint>

struct RValue;

// Type codes of the reference-type table (asset kinds are 0x1000000 + the kind).
enum : int32_t {
    k_RefInstance = 0x4000001,
    k_RefDsList = 0x2000001,
    k_RefDsMap = 0x2000002,
    k_RefDsGrid = 0x2000004,
    k_RefDsQueue = 0x2000008,
    k_RefDsStack = 0x2000010,
    k_RefDsPriority = 0x2000020,
    k_RefAssetBase = 0x1000000,
    k_RefObject = 0x1000000,
    k_RefSprite = 0x1000001,
    k_RefSound = 0x1000002,
    k_RefRoom = 0x1000003,
    k_RefPath = 0x1000004,
    k_RefScript = 0x1000005,
    k_RefFont = 0x1000006,
    k_RefTimeline = 0x1000007,
    k_RefShader = 0x1000008,
    k_RefSequence = 0x1000009,
    k_RefAnimCurve = 0x100000A,
    k_RefParticleSystemResource = 0x100000B,
    k_RefDbgRef = 0x4000002,
    k_RefParticleSystemInstance = 0x4000004,
    k_RefParticleEmitter = 0x4000008,
    k_RefParticleType = 0x4000010,
    k_RefBuffer = 0x8000001,
    k_RefVertexBuffer = 0x8000002,
    k_RefVertexFormat = 0x8000003,
    k_RefSurface = 0x8000004,
    k_RefTimeSource = 0x8000005,
    k_RefLayer = 0x8000006,
    k_RefTilemap = 0x100000C,
    k_RefTileset = 0x100000D,
};

inline int64_t Ref_Pack(int32_t type, int32_t index) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
                                static_cast<uint32_t>(index));
}
inline int32_t Ref_Type(int64_t packed) { return static_cast<int32_t>(static_cast<uint64_t>(packed) >> 32); }
inline int32_t Ref_Index(int64_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed)); }

// A reference value of the given type and index.
void value_from_ref(RValue* v, int32_t type, int32_t index);
// A reference value from a compiled asset constant (kind in the top byte, index in the low 24
// bits): type 0x1000000 | kind, except kind 14, which names an instance.
void value_from_asset_constant(RValue* v, uint32_t constant);

// The table name of a code, "unknown" when absent.
const char* RefType_Name(int32_t code);
// The code of an exactly matching name, -1 when absent.
int32_t RefType_FromName(const char* name);
int RefType_Count();

// The asset look-up that Asset_RefByName consults (installed by the asset registry): true and
// the asset's kind and index when the name is known.
using AssetFindByName = bool (*)(const char* name, int32_t* kind, int32_t* index);
void Asset_SetFindByName(AssetFindByName find);
AssetFindByName Asset_FindByNameHook();
// out = number -1; when the name is an asset, out = its reference value and the result is true.
bool Asset_RefByName(const char* name, RValue* out);
// The name of the asset of a kind (a reference type's low byte) and index, installed beside the
// look-up by name: null when no such asset exists (or nothing is installed).
using AssetNameOf = const char* (*)(int32_t kind, int32_t index);
void Asset_SetNameOf(AssetNameOf name_of);
AssetNameOf Asset_NameOfHook();
const char* Asset_NameOf(int32_t kind, int32_t index);
