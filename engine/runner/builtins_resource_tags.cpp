// The tag built-ins: tag_get_asset_ids, tag_get_assets and the six asset_ tag rows, over the
// tag manager. An asset is named by its name, or by an index or reference with a kind.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/runner/resource.h"
#include "engine/runner/tags.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

// A tags argument: a string is one tag, an array its string elements; anything else prints
// its notice on the debug console and gives nothing. position is 1-based.
std::optional<std::vector<std::string>> read_tag_list(const RValue& v, int position, const char* name)
{
    std::vector<std::string> texts;
    if (v.Is(RValueKind::String)) {
        texts.emplace_back(RValue_TextOf(&v));
        return texts;
    }
    if (!v.Is(RValueKind::Array)) {
        DebugConsole().Output("%s: parameter %d should be string or array of strings\n", name, position);
        return std::nullopt;
    }
    if (v.arr == nullptr) {
        DebugConsole().Output("%s: array parameter %d invalid\n", name, position);
        return std::nullopt;
    }
    for (int32_t i = 0; i < v.arr->m_length; ++i)
        if (v.arr->m_items[i].Is(RValueKind::String)) texts.emplace_back(RValue_TextOf(&v.arr->m_items[i]));
    return texts;
}

struct AssetName {
    int32_t index = -1;
    int32_t kind = -1;
    bool ok = false;  // false after the kind-missing error
};

// The asset argument at 0 with its kind argument at kind_at (absent when argc is not above it):
// a name is looked up; a plain number needs the kind; a reference without a kind uses its own.
AssetName read_asset(int argc, RValue* args, int kind_at, const char* name)
{
    AssetName a;
    const RValue& v = args[0];
    if (v.Is(RValueKind::String)) {
        a.index = Asset_FindByName(RValue_TextOf(&v).c_str(), &a.kind);
        if (a.index < 0) a.kind = -1;
        a.ok = true;
        return a;
    }
    const bool has_kind = argc > kind_at;
    if (!has_kind && v.Is(RValueKind::Number)) {
        RaiseError("%s() - asset type argument is required", name);
        return a;
    }
    a.index = QJGI32(args, 0);
    if (has_kind) a.kind = QJGI32(args, kind_at);
    else if (v.Is(RValueKind::Ref)) a.kind = Ref_Type(v.v64) & 0xFF;
    a.ok = true;
    return a;
}

bool count_ok(int argc, int low, int high, const char* name)
{
    if (argc >= low && argc <= high) return true;
    RaiseError("%s() - wrong number of arguments", name);
    return false;
}

void empty_array(RValue& r) { Resource_RefArray(r, 0, nullptr, 0); }

void string_array(RValue& r, const std::vector<const char*>& texts)
{
    RefArray* array = RefArray_Create();
    if (!texts.empty()) RefArray_EnsureLength(array, int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) RValue_InitString(&array->m_items[i], texts[i]);
    free_value(&r);
    r.arr = array;
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
}

void F_TagGetAssetIds(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    empty_array(r);
    if (!count_ok(argc, 2, 2, "tag_get_asset_ids")) return;
    auto tags = read_tag_list(args[0], 1, "tag_get_asset_ids");
    if (!tags) return;
    const int32_t kind = QJGI32(args, 1);
    const std::vector<uint32_t> keys = TagManager::GetAssetKeys(*tags, kind);
    RefArray* array = r.arr;
    if (!keys.empty()) RefArray_EnsureLength(array, int32_t(keys.size()));
    // With kind -1 each reference carries its own asset's kind.
    for (size_t i = 0; i < keys.size(); ++i)
        value_from_ref(&array->m_items[i], k_RefAssetBase | int32_t(keys[i] >> 24), int32_t(keys[i] & 0xFFFFFF));
}

void F_TagGetAssets(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    empty_array(r);
    if (!count_ok(argc, 1, 1, "tag_get_assets")) return;
    auto tags = read_tag_list(args[0], 1, "tag_get_assets");
    if (!tags) return;
    std::vector<const char*> names;
    for (uint32_t key : TagManager::GetAssetKeys(*tags, -1)) {
        const char* name = Asset_GetName(int32_t(key & 0xFFFFFF), int32_t(key >> 24));
        if (name) names.push_back(name);
    }
    string_array(r, names);
}

void F_AssetGetTags(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    empty_array(r);
    if (!count_ok(argc, 1, 2, "asset_get_tags")) return;
    const AssetName a = read_asset(argc, args, 1, "asset_get_tags");
    if (!a.ok) return;
    std::vector<const char*> texts;
    if (const auto* list = TagManager::GetTags(a.index, a.kind))
        for (TagManager::Tag t : *list) texts.push_back(t->c_str());
    string_array(r, texts);
}

// The four rows of the shape (asset, tags, [kind]) answering 1 or 0.
template <typename Op>
void tag_change(RValue& r, int argc, RValue* args, const char* name, Op op)
{
    value_from_real(&r, 0);
    if (!count_ok(argc, 2, 3, name)) return;
    const AssetName a = read_asset(argc, args, 2, name);
    if (!a.ok) return;
    auto tags = read_tag_list(args[1], 2, name);
    if (!tags) return;
    value_from_real(&r, op(a, *tags) ? 1 : 0);
}

void F_AssetAddTags(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tag_change(r, argc, args, "asset_add_tags",
               [](const AssetName& a, const std::vector<std::string>& t) { return TagManager::AddTags(a.index, a.kind, t); });
}

void F_AssetRemoveTags(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tag_change(r, argc, args, "asset_remove_tags", [](const AssetName& a, const std::vector<std::string>& t) {
        return TagManager::RemoveTags(a.index, a.kind, t);
    });
}

// The checks the two has-tag rows make before asking Asset_HasTags.
bool has_tags_arguments_ok(int argc, RValue* args, const char* name)
{
    if (!count_ok(argc, 2, 3, name)) return false;
    if (argc < 3 && args[0].Is(RValueKind::Number)) {
        RaiseError("%s() - asset type argument is required", name);
        return false;
    }
    return true;
}

void F_AssetHasTags(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&r, 0);
    if (has_tags_arguments_ok(argc, args, "asset_has_tag")) value_from_real(&r, Asset_HasTags(argc, args, true) ? 1 : 0);
}

void F_AssetHasAnyTag(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&r, 0);
    if (has_tags_arguments_ok(argc, args, "asset_has_any_tag"))
        value_from_real(&r, Asset_HasTags(argc, args, false) ? 1 : 0);
}

void F_AssetClearTags(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&r, 0);
    if (!count_ok(argc, 1, 2, "asset_clear_tags")) return;
    const AssetName a = read_asset(argc, args, 1, "asset_clear_tags");
    if (a.ok) value_from_real(&r, TagManager::ClearTags(a.index, a.kind) ? 1 : 0);
}

}  // namespace

bool Asset_HasTags(int argc, RValue* args, bool require_all)
{
    const AssetName a = read_asset(argc, args, 2, "asset_has_tag");
    if (!a.ok) return false;
    // Both rows read their tags under the one name.
    auto tags = read_tag_list(args[1], 2, "asset_has_tag");
    if (!tags) return false;
    return TagManager::HasTags(a.index, a.kind, *tags, require_all);
}

namespace {

const BuiltinFunction k_rows[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2},
    {"tag_get_assets", F_TagGetAssets, 1},
    {"asset_get_tags", F_AssetGetTags, 1},
    {"asset_add_tags", F_AssetAddTags, 2},
    {"asset_remove_tags", F_AssetRemoveTags, 2},
    {"asset_has_tags", F_AssetHasTags, 2},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2},
    {"asset_clear_tags", F_AssetClearTags, 1},
};

}  // namespace

int32_t Resource_SupplyTagRows() { return Builtin_SupplyAll(k_rows); }
