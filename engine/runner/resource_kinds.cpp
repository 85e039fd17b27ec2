// The asset kinds the runner's areas own, registered in the asset table: objects, sounds,
// rooms, scripts, fonts, timelines, shaders and tilesets. Paths, sequences, animation curves
// and particle-system assets are registered by their own areas when those exist; sprites by
// the sprite area.
#include <cstring>
#include <vector>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/draw/shader_record.h"
#include "engine/object/object_def.h"
#include "engine/object/path_asset.h"
#include "engine/object/timeline.h"
#include "engine/runner/background.h"
#include "engine/runner/resource.h"
#include "engine/runner/room.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/script_table.h"
#include "engine/text/font.h"

namespace {

// Objects the engine adds for itself carry this prefix and are not listed.
constexpr const char k_internal_prefix[] = "__QJInternalObject__";

void collect_objects(std::vector<int32_t>& out)
{
    Object_ForEach(
        [](ObjectDef* def, void* user) {
            if (!def->m_has_name || def->m_name == nullptr) return;
            if (std::strncmp(def->m_name, k_internal_prefix, sizeof k_internal_prefix - 1) == 0) return;
            static_cast<std::vector<int32_t>*>(user)->push_back(def->m_index);
        },
        &out);
}

// Lists every index below count that exists.
template <bool (*Exists)(int32_t), int32_t (*Count)()>
void collect_present(std::vector<int32_t>& out)
{
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (Exists(i)) out.push_back(i);
}

const char* object_name(int32_t index)
{
    ObjectDef* d = ObjectDef_Find(index);
    return d && d->m_has_name ? d->m_name : nullptr;
}
const char* sound_name(int32_t id) { return AudioInterface_SoundExists(id) ? Audio_GetSoundName(id) : nullptr; }
void collect_sounds(std::vector<int32_t>& out)
{
    std::vector<int32_t> ids;
    AudioInterface_GetSoundIds(&ids);
    out.insert(out.end(), ids.begin(), ids.end());
}
const char* room_name(int32_t index) { return Room_Exists(index) ? Room_GetName(index) : nullptr; }
const char* script_name(int32_t id) { return Script_Exists(id) ? Script_GetName(id) : nullptr; }
const char* font_name(int32_t index) { return Font_Exists(index) ? Font_GetName(index) : nullptr; }
const char* timeline_name(int32_t index) { return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr; }
const char* shader_name(int32_t index) { return Shader_Exists(index) ? Shader_GetName(index) : nullptr; }
const char* path_name(int32_t index) { return Path_Exists(index) ? Path_GetName(index) : nullptr; }
const char* tileset_name(int32_t index) { return Background_Exists(index) ? Background_GetName(index) : nullptr; }

}  // namespace

void Resource_RegisterAssetKinds()
{
    Asset_RegisterKind(k_AssetObject, {Object_Count, Object_Exists, object_name, Object_FindByName, collect_objects});
    Asset_RegisterKind(k_AssetSound, {Audio_GetSoundCount, AudioInterface_SoundExists, sound_name,
                                      AudioInterface_FindSoundByName, collect_sounds});
    Asset_RegisterKind(k_AssetRoom, {Room_Count, Room_Exists, room_name, Room_FindByName,
                                     collect_present<Room_Exists, Room_Count>});
    Asset_RegisterKind(k_AssetScript, {Script_Count, Script_Exists, script_name, Script_FindByName, Script_CollectIds});
    Asset_RegisterKind(k_AssetFont, {Font_Count, Font_Exists, font_name, Font_Find,
                                     collect_present<Font_Exists, Font_Count>});
    Asset_RegisterKind(k_AssetTimeline, {TimeLine_Count, TimeLine_Exists, timeline_name, TimeLine_FindByName,
                                         collect_present<TimeLine_Exists, TimeLine_Count>});
    Asset_RegisterKind(k_AssetShader, {Shader_Count, Shader_Exists, shader_name, Shader_Find,
                                       collect_present<Shader_Exists, Shader_Count>});
    Asset_RegisterKind(k_AssetPath, {Path_Count, Path_Exists, path_name, Path_Find, Path_CollectIndices});
    Asset_RegisterKind(k_AssetTileset, {Background_Count, Background_Exists, tileset_name, Background_FindByName,
                                        collect_present<Background_Exists, Background_Count>});
}
