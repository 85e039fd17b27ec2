// Connects layer effects: the FEDS reader, the effect rows of the resource group, the layers'
// effect calls, the manager's start, step, room calls and clear, and the graphics state that
// the game's preparation and start save.
#include "engine/app/app_install.h"

#include "engine/datafile/prepare_game.h"
#include "engine/draw/surface.h"
#include "engine/effects/effects.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_world.h"
#include "engine/runner/room_services.h"

namespace {

bool effect_call(const RValue& effect, const char* method, int32_t layer_id)
{
    QJObjectBase* impl = EffectInstance_GetImpl(effect);
    if (impl == nullptr) return false;
    RValue arg;
    value_from_real(&arg, layer_id);
    return Struct_CallMethod(impl, method, 1, &arg);
}

}  // namespace

void App_InstallEffects()
{
    Effects_RegisterReader();
    Effects_SupplyBuiltins();

    EffectsManager::Hooks hooks;
    hooks.make_internal_instance = App_MakeInternalInstance;
    hooks.back_buffer_size = [](int32_t* width, int32_t* height) {
        if (Surface_Hooks().client_size) Surface_Hooks().client_size(width, height);
    };
    EffectsManager::SetHooks(hooks);

    LayerWorld w = Layer_World();
    w.is_effect_instance = Value_IsEffectInstance;
    w.effect_call = effect_call;
    Layer_SetWorld(w);

    RoomHooks().layer_effects_call = [](CRoom* room, const char* method) {
        EffectsManager::CallOnLayers(method, room, false);
    };
    Update_Hooks().effects_init = EffectsManager::Init;
    Update_Hooks().layer_effects_step = [] { EffectsManager::Step(nullptr); };

    // The preparation saves the graphics state the game starts from; each start of the game
    // (a restart too) goes back to it and saves it again.
    PrepareGame_Steps().push_render_state = [] { gfx::RenderStates().PushState(); };
    Update_Hooks().restore_render_state = [] {
        gfx::RenderStateManager& rs = gfx::RenderStates();
        if (rs.StackDepth() > 0) rs.PopState(false);
        rs.PushState();
    };
}
