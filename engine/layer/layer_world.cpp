// The layer system's world: the installed services, with defaults taken from the object area,
// event dispatch, the script table, the camera manager and the shader records below us.
#include "engine/layer/layer_world.h"

#include "engine/core/instance.h"
#include "engine/draw/camera.h"
#include "engine/draw/shader_record.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/script/calls.h"
#include "engine/script/dispatch.h"
#include "engine/script/script_table.h"

namespace {

LayerWorld g_world;
bool g_installed = false;

void default_perform_event(CInstance* self, int32_t type, int32_t subtype) { TryPerformEvent(self, self, type, subtype); }

bool default_object_has_event(int32_t object, int32_t type, int32_t subtype)
{
    ObjectDef* def = ObjectDef_Find(object);
    return def != nullptr && def->HasEvent(type, subtype);
}

CInstance* default_first_instance(int32_t object, bool* has_second)
{
    ObjectDef* def = ObjectDef_Find(object);
    if (def == nullptr || def->m_instances.head == nullptr) {
        *has_second = false;
        return nullptr;
    }
    *has_second = def->m_instances.head->next != nullptr;
    return def->m_instances.head->inst;
}

CInstance* default_make_script_instance() { return new CInstance(0, 0, 0, Object_InternalIndex()); }

void default_run_script(int32_t index, CInstance* self)
{
    RValue result;
    value_init_unset(&result);
    Script_Perform(index, self, self, 0, &result, nullptr);
    free_value(&result);
}

void default_call_method(CInstance* self, const RValue& method)
{
    RValue result;
    value_init_unset(&result);
    CallMethodValue(self, self, result, 0, method, nullptr);
    free_value(&result);
}

LayerWorld with_defaults(LayerWorld w)
{
    if (!w.find_instance) w.find_instance = FindInstanceByIdObject;
    if (!w.perform_event) w.perform_event = default_perform_event;
    if (!w.object_has_event) w.object_has_event = default_object_has_event;
    if (!w.objects_with_event) w.objects_with_event = EventList_Get;
    if (!w.object_first_instance) w.object_first_instance = default_first_instance;
    if (!w.make_script_instance) w.make_script_instance = default_make_script_instance;
    if (!w.run_script) w.run_script = default_run_script;
    if (!w.call_method) w.call_method = default_call_method;
    if (!w.method_self) w.method_self = [] { return CameraManager().InternalInstance(); };
    if (!w.shader_set) w.shader_set = [](int32_t shader) { Shader_Set(shader); };
    if (!w.shader_reset) w.shader_reset = [] { Shader_Reset(); };
    return w;
}

}  // namespace

void Layer_SetWorld(const LayerWorld& world)
{
    g_world = with_defaults(world);
    g_installed = true;
}

const LayerWorld& Layer_World()
{
    if (!g_installed) Layer_SetWorld(LayerWorld{});
    return g_world;
}

CRoom* Layer_CurrentRoom()
{
    const LayerWorld& w = Layer_World();
    return w.current_room ? w.current_room() : nullptr;
}

CInstance* Layer_FindInstance(int32_t id)
{
    if (id < 0) return nullptr;
    return Layer_World().find_instance(id);
}
