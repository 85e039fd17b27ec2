// The reference-type table and the reference-value builders.
#include "engine/core/reference.h"

#include <cstring>

#include "engine/core/rvalue.h"

namespace {

struct RefTypeRow {
    const char* name;
    int32_t code;
};

constexpr RefTypeRow k_RefTypes[] = {
    {"instance", k_RefInstance},
    {"ds_list", k_RefDsList},
    {"ds_map", k_RefDsMap},
    {"ds_grid", k_RefDsGrid},
    {"ds_queue", k_RefDsQueue},
    {"ds_stack", k_RefDsStack},
    {"ds_priority", k_RefDsPriority},
    {"object", k_RefObject},
    {"sprite", k_RefSprite},
    {"sound", k_RefSound},
    {"room", k_RefRoom},
    {"path", k_RefPath},
    {"script", k_RefScript},
    {"font", k_RefFont},
    {"timeline", k_RefTimeline},
    {"shader", k_RefShader},
    {"sequence", k_RefSequence},
    {"animcurve", k_RefAnimCurve},
    {"particle_system_resource", k_RefParticleSystemResource},
    {"dbgref", k_RefDbgRef},
    {"particle_system_instance", k_RefParticleSystemInstance},
    {"particle_emitter", k_RefParticleEmitter},
    {"particle_type", k_RefParticleType},
    {"buffer", k_RefBuffer},
    {"vertex_buffer", k_RefVertexBuffer},
    {"vertex_format", k_RefVertexFormat},
    {"surface", k_RefSurface},
    {"time_source", k_RefTimeSource},
    {"layer", k_RefLayer},
    {"tilemap", k_RefTilemap},
    {"tileset", k_RefTileset},
};
static_assert(sizeof(k_RefTypes) / sizeof(k_RefTypes[0]) == 31, "31 reference types");

AssetFindByName g_find_asset = nullptr;
AssetNameOf g_asset_name_of = nullptr;

}  // namespace

void value_from_ref(RValue* v, int32_t type, int32_t index) {
    v->v64 = Ref_Pack(type, index);
    v->kind = static_cast<uint32_t>(RValueKind::Ref);
}

void value_from_asset_constant(RValue* v, uint32_t constant) {
    int32_t kind = static_cast<int32_t>(constant >> 24);
    int32_t index = static_cast<int32_t>(constant & 0xFFFFFF);
    value_from_ref(v, kind == 14 ? k_RefInstance : (k_RefAssetBase | kind), index);
}

const char* RefType_Name(int32_t code) {
    for (const auto& row : k_RefTypes) {
        if (row.code == code) return row.name;
    }
    return "unknown";
}

int32_t RefType_FromName(const char* name) {
    if (name == nullptr) return -1;
    for (const auto& row : k_RefTypes) {
        if (std::strcmp(row.name, name) == 0) return row.code;
    }
    return -1;
}

int RefType_Count() { return static_cast<int>(sizeof(k_RefTypes) / sizeof(k_RefTypes[0])); }

void Asset_SetFindByName(AssetFindByName find) { g_find_asset = find; }
AssetFindByName Asset_FindByNameHook() { return g_find_asset; }

bool Asset_RefByName(const char* name, RValue* out) {
    free_value(out);
    value_from_real(out, -1.0);
    int32_t kind = 0, index = 0;
    if (g_find_asset == nullptr || name == nullptr || !g_find_asset(name, &kind, &index)) return false;
    value_from_ref(out, k_RefAssetBase | kind, index);
    return true;
}

void Asset_SetNameOf(AssetNameOf name_of) { g_asset_name_of = name_of; }
AssetNameOf Asset_NameOfHook() { return g_asset_name_of; }
const char* Asset_NameOf(int32_t kind, int32_t index) {
    return g_asset_name_of != nullptr ? g_asset_name_of(kind, index) : nullptr;
}
