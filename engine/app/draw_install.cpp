// Connects the drawing area to the rooms and the runner: surfaces freed with the device and the
// texture pages, cameras on the room's views and instances, background image decodes on the
// job manager, and the display's questions about the room and the frame.
#include "engine/app/app_install.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"

#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/core/job_manager.h"
#include "engine/core/message_box.h"
#include "engine/core/qj_object.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/camera.h"
#include "engine/draw/display.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/frame_pacing.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/gfx/image/image_jobs.h"
#include "engine/gfx/texture.h"
#include "engine/layer/room_draw.h"
#include "engine/object/bounding_box.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/background.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/calls.h"
#include "engine/script/script_table.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

// ---- cameras ----

bool room_size(int32_t* width, int32_t* height)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return false;
    *width = room->width;
    *height = room->height;
    return true;
}

bool view_camera(int32_t view, int32_t* camera)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr || view < 0 || view >= k_RoomViewCount) return false;
    *camera = room->views[view].camera;
    return true;
}

CInstance* live_first_instance(int32_t object)
{
    ObjectDef* def = ObjectDef_Find(object);
    if (def == nullptr) return nullptr;
    for (auto* node = def->m_instances.head; node != nullptr; node = node->next)
        if ((node->inst->m_inst_flags & k_IfSkipMask) == 0) return node->inst;
    return nullptr;
}

bool target_position(int32_t target, float* x, float* y)
{
    CInstance* inst = nullptr;
    if (target >= 100000) {
        inst = FindInstanceByIdObject(target);
        if (inst != nullptr && (inst->m_inst_flags & k_IfSkipMask) != 0) inst = nullptr;
    } else {
        inst = live_first_instance(target);
    }
    if (inst == nullptr) return false;
    if (inst->m_inst_flags & k_IfBoxDirty) Instance_ComputeBoundingBox(inst, true);
    *x = inst->m_x;
    *y = inst->m_y;
    return true;
}

int32_t swap_event_object(int32_t value)
{
    int32_t previous = Error_Context().object;
    Error_Context().object = value;
    return previous;
}

// The internal instance lives in the collector's container until the room ends and the
// camera manager lets it go.

void call_method(CInstance* self, const RValue& method)
{
    RValue result;
    value_init_unset(&result);
    CallMethodValue(self, self, result, 0, method, nullptr);
    free_value(&result);
}

void perform_script(int32_t index, CInstance* self)
{
    RValue result;
    value_init_unset(&result);
    Script_Perform(index, self, self, 0, &result, nullptr);
    free_value(&result);
}

// A view read from a ROOM record becomes a camera of the manager.
int32_t camera_from_view(int32_t, const void* view)
{
    const RoomView& v = *static_cast<const RoomView*>(view);
    // A view rectangle read as a whole number of 2^31 or more no longer fits once it is a float:
    // the conversions back truncate as the converters do.
    ViewDefinition def{TruncToInt32(v.view_x), TruncToInt32(v.view_y), TruncToInt32(v.view_w), TruncToInt32(v.view_h),
                       v.border_h,         v.border_v,         v.speed_h,          v.speed_v,
                       v.object};
    CCamera* camera = CameraManager().CreateFromViewDef(def);
    return camera != nullptr ? camera->GetID() : -1;
}

int32_t camera_clone(int32_t id)
{
    CCamera* camera = CameraManager().CloneForRoom(id);
    return camera != nullptr ? camera->GetID() : -1;
}

// ---- image decodes ----

int64_t submit_image_job(ImageJobFunction fn, void* record, int64_t task_token)
{
    JobManager* jobs = JobManager_Get();
    if (jobs == nullptr || !jobs->Initialised()) {
        fn(record);
        return 0;
    }
    return jobs->Submit(fn, record, int32_t(task_token), nullptr, 0, false);
}

void (*g_free_rooms)() = nullptr;

// Cameras go with the rooms at shutdown, while the collector still holds their script values.
void free_rooms_and_cameras()
{
    if (g_free_rooms) g_free_rooms();
    CameraManager().Clear();
}

bool keep_aspect() { return (GameData().header.info_flags & datafile::gen::k_flag_keep_aspect) != 0; }

// ---- backgrounds ----

// A texture page of a background's image held in memory, loaded at once when asked.
int32_t background_texture(void* bitmap, bool preload)
{
    const auto* image = static_cast<const CBitmap32*>(bitmap);
    if (image == nullptr || !image->IsValid()) return -1;
    int32_t bytes = 0;
    const uint32_t* pixels = image->GetBits(&bytes);
    const int32_t id = TexturePage_CreateFromBitmap(image->GetWidth(), image->GetHeight(),
                                                    reinterpret_cast<const uint8_t*>(pixels));
    if (id >= 0 && preload) TexturePage_Preload(id);
    return id;
}

}  // namespace

CInstance* App_MakeInternalInstance()
{
    CInstance* inst = new CInstance(0, 0, 0, Object_InternalIndex());
    AddToGlobalContainer(inst);
    return inst;
}

void App_InstallDrawing()
{
    // A lost or reset device and the end of the texture pages take every surface with them.
    gfx::Gfx_Hooks().free_all_surfaces = [] { Surface_FreeAll(); };
    gfx::Gfx_Hooks().release_frozen_buffers = VertexBuffer_ReleaseAllGPU;
    TexturePage_SetFreeSurfacesHook(Surface_FreeAll);
    // The pages go at shutdown, and the data file their entries point into is freed right
    // after, so the entry registry forgets the file's entries with them.
    RunnerHooks().texture_pages_free_all = [] {
        TexturePage_FreeAll();
        TextureEntry_ForgetDataFile();
    };

    // Background images held in memory become texture pages of their own.
    BackgroundHooks& backgrounds = Background_Hooks();
    backgrounds.texture_from_bitmap = background_texture;
    backgrounds.texture_free = TexturePage_Free;
    backgrounds.bitmap_delete = [](void* bitmap) { delete static_cast<CBitmap32*>(bitmap); };

    ImageJobs_SetSubmitter(submit_image_job);
    // Texture pages decode ahead straight from the data file, which outlives none of them.
    DataFile_Hooks().before_release = GRTexture_JoinDecodes;

    // A graphics call that failed is reported on the debug console, and in a box only where
    // someone can answer it: a headless game or one run with -noerrors would wait forever.
    gfx::Graphics_SetErrorBoxHook([](const std::string& text) {
        DebugConsole().Output("%s\n", text.c_str());
        const LaunchOptions& options = Launch_Options();
        if (!options.headless && !options.no_errors) TryShowMessageBox(text.c_str());
    });

    // Texture groups: the TGIN reader, the load manager behind the pages (made at start-up),
    // page files read from the save area or beside the game (on workers while asynchronous),
    // one step of the pending loads before each room draw, and the first frame of the
    // placeholder sprite.
    TextureGroup_RegisterReader();
    RunnerHooks().texture_load_manager_create = TextureLoad_Init;
    TextureFileServices files;
    files.save_exists = SaveArea_FileExists;
    files.load_save = SaveArea_LoadFile;
    files.load_bundle = BundleArea_LoadFile;
    files.load_bundle_async = BundleArea_LoadFileAsync;
    TextureLoad_SetFileServices(files);
    TextureLoad_SetSpritePage([](int32_t index) {
        const CSprite* s = Sprite_AtIndex(index);
        const intptr_t value = s ? s->GetTexture(0) : -1;
        if (value == -1) return int32_t(-1);
        if (value >= 0 && value < TexturePage_Count()) return int32_t(value);
        const TextureRef ref = Texture_Resolve(int64_t(value));
        return ref.kind == TextureValueKind::Entry ? ref.page : int32_t(-1);
    });
    Frame_Hooks().texture_loads_update = TextureLoad_Update;
    // knl_release_mode re-binds the vertex writers, submits and freeze: the verifying forms
    // while release mode is off.
    RunnerHooks().vertex_builtins_for_mode = [](bool release) { VertexBuffer_SelectBuiltins(!release); };

    CameraWorld cameras;
    cameras.room_size = room_size;
    cameras.view_camera = view_camera;
    cameras.target_position = target_position;
    cameras.surface_forget_camera = SurfaceStack_ForgetCamera;
    cameras.swap_event_object = swap_event_object;
    cameras.make_internal_instance = App_MakeInternalInstance;
    cameras.call_method = call_method;
    cameras.perform_script = perform_script;
    Camera_SetWorld(cameras);
    RunnerHooks().camera_manager_create = [] { CameraManager().Clear(); };
    if (RunnerHooks().rooms_free_all != free_rooms_and_cameras) {
        g_free_rooms = RunnerHooks().rooms_free_all;
        RunnerHooks().rooms_free_all = free_rooms_and_cameras;
    }
    RoomWorldHooks& h = RoomHooks();
    h.camera_from_view = camera_from_view;
    h.camera_clone = camera_clone;
    h.cameras_room_start = [](CRoom*) { CameraManager().OnRoomStart(); };
    h.app_surface_room_size = Room_UpdateApplicationSurfaceSize;
    // The room's internal instance leaves the container as the manager lets it go.
    h.cameras_room_end = [](CRoom*) {
        if (CInstance* inst = CameraManager().InternalInstance()) GC_UnregisterObject(inst);
        CameraManager().OnRoomEnd();
    };

    // The display's window entries are the app's (App_Install); these answer about the room,
    // its views and the frame being drawn.
    DisplayServices display = Display_Services();
    display.keep_aspect = keep_aspect;
    display.app_surface = Display_ApplicationSurfaceSize;
    display.room_size = room_size;
    display.port_scale = Views_GetPortScale;
    display.current_view = Views_CurrentView;
    display.view_on_screen = [](int32_t view) {
        CRoom* room = Runner_CurrentRoom();
        if (room == nullptr || view < 0 || view >= k_RoomViewCount) return false;
        const RoomView& v = room->views[view];
        return room->views_enabled && v.visible && v.reserved == -1;
    };
    display.show_cursor = [] { return (GameData().header.info_flags & datafile::gen::k_flag_show_cursor) != 0; };
    // display_set_timing_method reaches the frame loop's wait and the presents' pacing.
    display.timing_method_changed = [](int32_t method) {
        Frame_Timing().timing_method = FrameTimingMethod(method);
        gfx::Graphics_Pacing().timing_method = gfx::TimingMethod(method);
    };
    Display_SetServices(display);

    // The surface stack sets up the views' cameras and the GUI projection through the room
    // frame, and places the application surface in the window.
    SurfaceHooks surfaces = Surface_Hooks();
    RoomFrame_FillSurfaceHooks(&surfaces);
    surfaces.culling_off = Sprite_CullingOff;
    surfaces.set_culling_off = Sprite_SetCullingOff;
    surfaces.app_surface_rect = [](int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
        DisplayRect r = Window_GetAppSurfaceRect();
        *left = r.left;
        *top = r.top;
        *right = r.right;
        *bottom = r.bottom;
    };
    surfaces.client_size = [](int32_t* width, int32_t* height) {
        *width = Window_GetClientWidth();
        *height = Window_GetClientHeight();
    };
    // surface_save and screen_save write into the game's save area, through the file sandbox
    // (no link inside the save area is followed out of it).
    surfaces.write_save_file = SaveArea_WriteFile;
    Surface_SetHooks(surfaces);
}
