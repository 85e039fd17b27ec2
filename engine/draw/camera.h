// Cameras: a rectangle of the room turned into view and projection matrices, following a
// target or driven by scripts, kept in the camera manager's table and used by the room's views.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/rvalue.h"
#include "engine/gfx/matrix.h"

class CInstance;
class IBuffer;
class ValueSlotsProxy;

// What cameras need of the room, the instances and the script runtime. Each entry may be null:
// cameras then behave as without a room, without targets and without an internal instance.
struct CameraWorld {
    // The current room's size; false when there is no current room.
    bool (*room_size)(int32_t* width, int32_t* height) = nullptr;
    // The camera id of view 0..7 of the current room; false when there is no current room.
    bool (*view_camera)(int32_t view, int32_t* camera_id) = nullptr;
    // The position of a followed target: an instance id (100000 and up) or the first instance of
    // an object that is not deleted, deactivated or destroyed; its stale box is recomputed first.
    bool (*target_position)(int32_t target, float* x, float* y) = nullptr;
    // The surface target stack forgets a destroyed camera (its saved entries become -2).
    void (*surface_forget_camera)(int32_t id) = nullptr;
    // Sets the built-in variable event_object and returns its previous value.
    int32_t (*swap_event_object)(int32_t value) = nullptr;
    // An instance of the engine's internal object, self and other of camera scripts.
    CInstance* (*make_internal_instance)() = nullptr;
    // Runs a script slot value: a method (struct/method value) or a script index.
    void (*call_method)(CInstance* self, const RValue& method) = nullptr;
    void (*perform_script)(int32_t index, CInstance* self) = nullptr;
};
void Camera_SetWorld(const CameraWorld& world);
const CameraWorld& Camera_World();

class CCamera {
public:
    CCamera() { Init(); }
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void Init();
    void SetProjMat(const gfx::Matrix& m);
    void SetViewMat(const gfx::Matrix& m);
    const gfx::Matrix& GetViewMat() const { return m_view; }
    const gfx::Matrix& GetProjMat() const { return m_proj; }
    const gfx::Matrix& GetViewProjMat() const { return m_view_proj; }
    const gfx::Matrix& GetInvViewProjMat() const { return m_inv_view_proj; }
    const gfx::Matrix& GetInvViewMat() const { return m_inv_view; }
    const gfx::Matrix& GetInvProjMat() const { return m_inv_proj; }

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    float GetAngle() const { return m_angle; }
    float GetSpeedX() const { return m_speed_x; }
    float GetSpeedY() const { return m_speed_y; }
    float GetBorderX() const { return m_border_x; }
    float GetBorderY() const { return m_border_y; }
    int32_t GetTarget() const { return m_target; }
    int32_t GetID() const { return m_id; }
    bool Is2D() const { return m_is_2d; }
    bool IsDirty() const { return m_dirty; }
    bool IsRoomCopy() const { return m_room_copy; }
    bool KeepAtRoomEnd() const { return m_keep_at_room_end; }
    // Plain setters: none of them marks the camera dirty.
    void SetX(float v) { m_x = v; }
    void SetY(float v) { m_y = v; }
    void SetWidth(float v) { m_width = v; }
    void SetHeight(float v) { m_height = v; }
    void SetAngle(float v) { m_angle = v; }
    void SetSpeed(float x, float y) { m_speed_x = x; m_speed_y = y; }
    void SetBorder(float x, float y) { m_border_x = x; m_border_y = y; }
    void SetTarget(int32_t target) { m_target = target; }
    void SetID(int32_t id) { m_id = id; }
    void Set2D(bool v) { m_is_2d = v; }
    void SetDirty(bool v) { m_dirty = v; }
    void SetRoomCopy(bool v) { m_room_copy = v; }
    void SetKeepAtRoomEnd(bool v) { m_keep_at_room_end = v; }

    void BuildOrthoView(float cx, float cy);
    void BuildPerspectiveView(float cx, float cy);
    // The builder that matches the projection (element 11 zero: orthographic), at the centre.
    void Rebuild();
    // Makes the camera's matrices current (rebuilding a dirty camera first).
    void Apply();
    // Once a frame: the update script, else following the target; then a dirty rebuild.
    void Update();
    bool RunBeginScript();
    bool RunEndScript();
    bool RunUpdateScript();

    // Each checks the value names a script ("<name> :: invalid script reference" otherwise)
    // and stores a counted copy.
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    void SetUpdateScript(const RValue& value);
    const RValue& GetBeginScript() const { return m_begin_script; }
    const RValue& GetEndScript() const { return m_end_script; }
    const RValue& GetUpdateScript() const { return m_update_script; }

    void CopyTransform(const CCamera& source);
    void Serialise(IBuffer& buffer) const;
    void Deserialise(IBuffer& buffer);

    // The projection handed to the device: its second column negated (y grows downwards).
    gfx::Matrix DeviceProjection() const;

private:
    void set_script(RValue& slot, const RValue& value, const char* name);
    bool run_script(const RValue& slot);
    void update_2d();
    void release_scripts();

    ValueSlotsProxy* m_proxy = nullptr;
    gfx::Matrix m_proj, m_view, m_view_proj, m_inv_proj, m_inv_view, m_inv_view_proj;
    float m_x, m_y, m_width, m_height;
    float m_speed_x, m_speed_y, m_border_x, m_border_y;
    float m_angle;
    int32_t m_target, m_id;
    RValue m_begin_script{}, m_end_script{}, m_update_script{};
    bool m_is_2d, m_dirty, m_room_copy, m_keep_at_room_end;
};

// Whether a value can name a script: a number, int32, int64, bool, a method, or a script
// reference. Anything else raises "<name> :: invalid script reference".
void Value_CheckScriptRef(const RValue& value, const char* name);

// A view of a room definition as the ROOM chunk gives it.
struct ViewDefinition {
    int32_t x, y, width, height;
    int32_t border_x, border_y, speed_x, speed_y;
    int32_t follow;
};

class CCameraManager {
public:
    static constexpr int k_view_slots = 9;

    CCameraManager();
    ~CCameraManager();

    CCamera* CreateCamera();
    CCamera* Find(int32_t id);
    int32_t IndexOf(int32_t id);
    void Destroy(int32_t id);
    CCamera* GetActive() const { return m_active; }
    void SetActive(int32_t id) { m_active = Find(id); }
    CCamera* GetDefault();
    CCamera* CreateFromViewDef(const ViewDefinition& view);
    CCamera* CloneForRoom(int32_t id);
    void RefreshViewSlots();
    void OnRoomStart();
    void OnRoomEnd();
    void Clear();
    // Places a loaded camera; false when it was discarded.
    bool AddAt(CCamera* camera, int32_t index);
    void Serialise(IBuffer& buffer) const;
    void Deserialise(IBuffer& buffer);
    // Reads a saved camera block without keeping it: false when it is cut short or damaged
    // (a count the bytes left cannot hold, a camera id outside its table).
    static bool CheckSaved(IBuffer& buffer);

    int32_t Capacity() const { return m_capacity; }
    CCamera* At(int32_t index) const;
    CCamera* ViewSlot(int slot) const { return slot >= 0 && slot < k_view_slots ? m_view_slots[slot] : nullptr; }
    CInstance* InternalInstance() const { return m_internal; }
    // After the rooms of the game data are read: ids are reused only past their cameras.
    void SetFirstFreeSearch(int32_t index) { m_first_free = index; }
    int32_t FirstFreeSearch() const { return m_first_free; }
    int32_t CachedIndex() const { return m_cached; }
    int32_t DefaultCameraId() const { return m_default_id; }
    void SetDefaultCameraId(int32_t id) { m_default_id = id; }

private:
    int32_t place(CCamera* camera);
    void grow_to(int32_t capacity);

    CCamera* m_active = nullptr;
    CInstance* m_internal = nullptr;
    CCamera** m_table = nullptr;
    int32_t m_capacity = 0;
    CCamera* m_view_slots[k_view_slots] = {};
    int32_t m_first_free = 0;
    int32_t m_cached = -1;
    CCamera* m_fallback = nullptr;
    int32_t m_default_id = -1;
};
CCameraManager& CameraManager();

// Camera_CreateDefault: a new camera whose id becomes the default camera id.
int32_t Camera_CreateDefault();

// Typed forms of the camera built-ins' work; argument reading stays in the built-ins.
// camera_create_view: the camera's matrices are built at once.
int32_t CameraFn_CreateView(float x, float y, float width, float height, float angle = 0, int32_t target = -1,
                            float speed_x = -1, float speed_y = -1, float border_x = 0, float border_y = 0);
// camera_copy_transforms; false after raising its error.
bool CameraFn_CopyTransforms(int32_t destination, int32_t source);
// The matrices scripts read, a dirty camera rebuilt first; none for a missing camera.
std::optional<gfx::Matrix> CameraFn_GetViewMat(int32_t id);
std::optional<gfx::Matrix> CameraFn_GetProjMat(int32_t id);
bool CameraFn_SetViewMat(int32_t id, const gfx::Matrix& m);
bool CameraFn_SetProjMat(int32_t id, const gfx::Matrix& m);
// camera_destroy: an active camera stops being active.
void CameraFn_Destroy(int32_t id);
