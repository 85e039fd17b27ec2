// Connects the miscellaneous built-ins to the areas they report on: the debug_event dumps (instances, resource counts, private memory) and the check of
// references that handle_parse reads back.
#include "engine/app/app_install.h"

#include <cstdio>
#include <cstring>

#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/surface.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/vertex_format.h"
#include "engine/object/event_passes.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/timeline.h"
#include "engine/runner/background.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/maths_group.h"
#include "engine/script/script_table.h"
#include "engine/sprite/sprite_table.h"
#include "engine/text/font.h"

namespace {

void visit_room_instances(void (*visit)(CInstance* inst, void* user), void* user)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    for (CInstance* inst : room->active.Snapshot()) visit(inst, user);
}

// The tables kept by the areas wired here; other keys go on to the counts installed before
// (data structures, buffers), and report nothing when no area keeps them.
bool (*g_next_resource_count)(const char*, int32_t*, int32_t*, int32_t*) = nullptr;
bool resource_count(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    auto single = [&](int32_t n) {
        *count = n;
        return true;
    };
    if (std::strcmp(key, "surface") == 0) return single(Surface_Count());
    if (std::strcmp(key, "sprite") == 0) return single(Sprite_CountExisting());
    if (std::strcmp(key, "font") == 0) {
        int32_t n = 0;
        for (int32_t i = 0; i < Font_Count(); ++i) n += Font_Exists(i) ? 1 : 0;
        return single(n);
    }
    if (std::strcmp(key, "room") == 0) return single(Room_CountExisting());
    if (std::strcmp(key, "timeline") == 0) return single(TimeLine_CountDefined());
    if (std::strcmp(key, "instance") == 0) {
        CRoom* room = Runner_CurrentRoom();
        if (room == nullptr) return false;
        return single(int32_t(room->active.Snapshot().size()));
    }
    return g_next_resource_count != nullptr && g_next_resource_count(key, count, max_index, allocated);
}

// The process's private memory: the private pages of every mapping.
int64_t private_memory()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (f == nullptr) return -1;
    char line[256];
    int64_t total = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long long kb = 0;
        if (std::sscanf(line, "Private_Clean: %lld kB", &kb) == 1 || std::sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
            total += kb * 1024;
            found = true;
        }
    }
    std::fclose(f);
    return found ? total : -1;
}

// Whether a reference read back from text names something that exists in this game.
bool asset_exists(int32_t kind, int32_t index)
{
    switch (kind) {
    case k_RefObject: return ObjectDef_Find(index) != nullptr;
    case k_RefSprite: return Sprite_AtIndex(index) != nullptr;
    case k_RefRoom: return Room_Exists(index);
    case k_RefScript: return Script_AtIndex(index) != nullptr;
    case k_RefFont: return Font_Exists(index);
    case k_RefTimeline: return TimeLine_Exists(index);
    case k_RefShader: return Shader_Exists(index);
    case k_RefTileset: return Background_Exists(index);
    default: return false;  // sounds, paths, sequences, curves, particles, tilemaps: not built
    }
}

// Assets, instances, vertex buffers and formats, surfaces; other types go on to the check
// installed before (data structures, buffers).
ReferenceCheck g_next_reference_check = nullptr;
bool reference_check(int32_t type_code, int32_t index)
{
    if ((uint32_t(type_code) >> 24) == 0x01) return asset_exists(type_code, index);
    switch (type_code) {
    // Instance ids run up to the last one given out.
    case k_RefInstance: return index >= 0 && index <= InstanceId_Last();
    case k_RefVertexBuffer: return index >= 0 && index < VertexBuffer_Count();
    case k_RefVertexFormat: return VertexFormat_Find(index) != nullptr;
    case k_RefSurface: return index >= 0 && index < Surface_IdCounter();
    default: return g_next_reference_check != nullptr && g_next_reference_check(type_code, index);
    }
}

}  // namespace

void App_InstallMiscServices()
{
    MiscBuiltinHooks& misc = Misc_Hooks();
    misc.visit_room_instances = visit_room_instances;
    misc.object_name = [](int32_t object) { return ObjectDef_Find(object) != nullptr ? Object_GetName(object) : nullptr; };
    misc.private_memory = private_memory;
    if (misc.resource_count != resource_count) {
        g_next_resource_count = misc.resource_count;
        misc.resource_count = resource_count;
    }
    if (Reference_Check() != reference_check) {
        g_next_reference_check = Reference_Check();
        Reference_SetCheck(reference_check);
    }
}
