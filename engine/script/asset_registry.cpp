// The asset kinds' table: registrations by the owning areas, the name look-ups that walk it,
// and the asset argument reader of the resource built-ins.
#include "engine/script/asset_registry.h"

#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/script/builtin_registry.h"

namespace {

constexpr int32_t k_kind_slots = 14;
AssetKindOps g_kinds[k_kind_slots];
bool g_registered[k_kind_slots] = {};

// The order in which a name is searched: the first kind that has it wins.
constexpr int32_t k_search_order[] = {
    k_AssetObject,   k_AssetSprite, k_AssetSound, k_AssetTileset,  k_AssetPath,      k_AssetFont,
    k_AssetTimeline, k_AssetScript, k_AssetRoom,  k_AssetShader,   k_AssetSequence,  k_AssetAnimCurve,
    k_AssetParticleSystem,
};

const char* built_in_name()
{
    const char* name = GetFunctionName(Builtin_Current());
    return name ? name : "<unknown>";
}

}  // namespace

bool Asset_IsKind(int32_t kind) { return kind >= 0 && kind < k_kind_slots && kind != 12; }

bool Asset_RegisterKind(int32_t kind, const AssetKindOps& ops)
{
    if (!Asset_IsKind(kind) || !ops.count || !ops.exists || !ops.name || !ops.find || !ops.collect) return false;
    g_kinds[kind] = ops;
    g_registered[kind] = true;
    return true;
}

const AssetKindOps* Asset_Kind(int32_t kind)
{
    return Asset_IsKind(kind) && g_registered[kind] ? &g_kinds[kind] : nullptr;
}

void Asset_ClearKinds()
{
    for (bool& r : g_registered) r = false;
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    const AssetKindOps* ops = Asset_Kind(kind);
    if (!ops || !ops->exists(index)) return nullptr;
    return ops->name(index);
}

int32_t Asset_FindByName(const char* name, int32_t* kind)
{
    if (name == nullptr) return -1;
    for (int32_t k : k_search_order) {
        const AssetKindOps* ops = Asset_Kind(k);
        if (!ops) continue;
        const int32_t index = ops->find(name);
        if (index < 0) continue;
        if (kind) *kind = k;
        return index;
    }
    return -1;
}

void Asset_CollectIds(int32_t kind, std::vector<int32_t>& out)
{
    if (const AssetKindOps* ops = Asset_Kind(kind)) ops->collect(out);
}

int32_t AssetArg_Index(RValue* args, int i, int32_t kind, AssetArgMode mode, bool* ok)
{
    const int32_t type = k_RefAssetBase + kind;
    if (ok) *ok = true;
    if (mode == AssetArgMode::Exists) return Ref_Index(RValue_ToRefIndex(args, i, type, true));
    const RValue& v = args[i];
    const bool refused_type = (v.Is(RValueKind::Ref) && Ref_Type(v.v64) != type) || v.Is(RValueKind::Undefined) ||
                              v.Is(RValueKind::Object);
    const int32_t index = Ref_Index(RValue_ToRefIndex(args, i, type, false));
    if (refused_type) {
        if (ok) *ok = false;
        return -1;
    }
    if (mode == AssetArgMode::Name) return index;
    const AssetKindOps* ops = Asset_Kind(kind);
    const int32_t max = ops ? ops->count() : 0;
    if (index < 0 || index >= max || (ops && ops->empty_slot_is_invalid && !ops->exists(index))) {
        RaiseError("%s argument %d invalid reference to (%s) - requested %d max is %d", built_in_name(), i + 1,
                   RefType_Name(type), index, max);
        if (ok) *ok = false;
    }
    return index;
}
