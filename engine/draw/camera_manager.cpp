// The camera manager: the table of cameras by id, the view slots of the current room, room
// transitions, the saved-game camera block, and the typed work of the camera built-ins.
#include <cstdlib>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/draw/camera.h"

CCameraManager& CameraManager()
{
    static CCameraManager manager;
    return manager;
}

CCameraManager::CCameraManager() { grow_to(1); }

CCameraManager::~CCameraManager()
{
    Clear();
    std::free(m_table);
}

void CCameraManager::grow_to(int32_t capacity)
{
    CCamera** table = static_cast<CCamera**>(std::realloc(m_table, sizeof(CCamera*) * size_t(capacity)));
    if (!table) std::abort();
    for (int32_t i = m_capacity; i < capacity; ++i) table[i] = nullptr;
    m_table = table;
    m_capacity = capacity;
}

CCamera* CCameraManager::At(int32_t index) const
{
    return index >= 0 && index < m_capacity ? m_table[index] : nullptr;
}

int32_t CCameraManager::place(CCamera* camera)
{
    int32_t index = -1;
    for (int32_t i = m_first_free < 0 ? 0 : m_first_free; i < m_capacity; ++i) {
        if (!m_table[i]) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        index = m_capacity;
        grow_to(m_capacity * 2);
    }
    m_table[index] = camera;
    camera->SetID(index);
    m_cached = index;
    return index;
}

CCamera* CCameraManager::CreateCamera()
{
    CCamera* camera = new CCamera;
    place(camera);
    return camera;
}

CCamera* CCameraManager::Find(int32_t id)
{
    if (m_cached >= 0 && m_cached < m_capacity && m_table[m_cached] && m_table[m_cached]->GetID() == id)
        return m_table[m_cached];
    for (CCamera* c : m_view_slots)
        if (c && c->GetID() == id) return c;
    if (id == -1) return nullptr;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_table[i] && m_table[i]->GetID() == id) {
            m_cached = i;
            return m_table[i];
        }
    }
    return nullptr;
}

int32_t CCameraManager::IndexOf(int32_t id)
{
    if (m_cached >= 0 && m_cached < m_capacity && m_table[m_cached] && m_table[m_cached]->GetID() == id)
        return m_cached;
    if (id == -1) return -1;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_table[i] && m_table[i]->GetID() == id) {
            m_cached = i;
            return i;
        }
    }
    return -1;
}

void CCameraManager::Destroy(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0) return;
    CCamera* camera = m_table[index];
    if (camera == m_active) m_active = nullptr;
    if (camera == m_fallback) m_fallback = nullptr;
    if (Camera_World().surface_forget_camera) Camera_World().surface_forget_camera(id);
    // The camera's destructor detaches its collector proxy and releases its script slots.
    delete camera;
    m_table[index] = nullptr;
    // The view slots never hold a camera that is gone.
    for (CCamera*& slot : m_view_slots)
        if (slot == camera) slot = nullptr;
    if (m_cached == index) m_cached = -1;
    RefreshViewSlots();
}

CCamera* CCameraManager::GetDefault()
{
    if (!m_fallback) m_fallback = CreateCamera();
    return m_fallback;
}

CCamera* CCameraManager::CreateFromViewDef(const ViewDefinition& v)
{
    CCamera* c = CreateCamera();
    c->SetX(float(v.x));
    c->SetY(float(v.y));
    c->SetWidth(float(v.width));
    c->SetHeight(float(v.height));
    c->SetBorder(float(v.border_x), float(v.border_y));
    c->SetSpeed(float(v.speed_x), float(v.speed_y));
    c->SetAngle(0.0f);
    c->SetTarget(v.follow);
    c->BuildOrthoView(float(v.x) + float(v.width) * 0.5f, float(v.y) + float(v.height) * 0.5f);
    return c;
}

CCamera* CCameraManager::CloneForRoom(int32_t id)
{
    CCamera* source = Find(id);
    if (!source) return nullptr;
    CCamera* c = CreateCamera();
    c->SetX(source->GetX());
    c->SetY(source->GetY());
    c->SetWidth(source->GetWidth());
    c->SetHeight(source->GetHeight());
    c->SetSpeed(source->GetSpeedX(), source->GetSpeedY());
    c->SetBorder(source->GetBorderX(), source->GetBorderY());
    c->SetAngle(source->GetAngle());
    c->SetTarget(source->GetTarget());
    c->SetBeginScript(source->GetBeginScript());
    c->SetEndScript(source->GetEndScript());
    c->SetUpdateScript(source->GetUpdateScript());
    c->SetViewMat(source->GetViewMat());
    c->SetProjMat(source->GetProjMat());
    c->SetRoomCopy(true);
    c->SetKeepAtRoomEnd(source->KeepAtRoomEnd());
    return c;
}

void CCameraManager::RefreshViewSlots()
{
    const CameraWorld& world = Camera_World();
    int32_t probe = 0;
    if (!world.view_camera || !world.view_camera(0, &probe)) return;  // no current room
    const int32_t default_index = IndexOf(m_default_id);
    m_view_slots[0] = default_index >= 0 ? m_table[default_index] : nullptr;
    for (int v = 0; v < 8; ++v) {
        int32_t id = -1;
        world.view_camera(v, &id);
        m_view_slots[v + 1] = id == -1 ? nullptr : At(IndexOf(id));
    }
}

void CCameraManager::OnRoomStart()
{
    if (!m_internal && Camera_World().make_internal_instance) m_internal = Camera_World().make_internal_instance();
    RefreshViewSlots();
}

void CCameraManager::OnRoomEnd()
{
    // The collector frees the internal instance once nothing holds it.
    m_internal = nullptr;
    for (int32_t i = m_first_free < 0 ? 0 : m_first_free; i < m_capacity; ++i) {
        CCamera* c = m_table[i];
        if (c && c->IsRoomCopy() && !c->KeepAtRoomEnd()) Destroy(c->GetID());
    }
    for (CCamera*& slot : m_view_slots) slot = nullptr;
}

void CCameraManager::Clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        delete m_table[i];
        m_table[i] = nullptr;
    }
    for (CCamera*& slot : m_view_slots) slot = nullptr;
    m_internal = nullptr;
    m_active = nullptr;
    m_cached = -1;
    m_fallback = nullptr;
}

bool CCameraManager::AddAt(CCamera* camera, int32_t index)
{
    if (index == -1) {
        place(camera);
        return true;
    }
    if (index >= m_capacity) {
        const int64_t doubled = int64_t(m_capacity) * 2;
        const int64_t wanted = doubled > index ? doubled : int64_t(index) + 16;
        if (wanted <= 0x7FFFFFFF) grow_to(int32_t(wanted));
    }
    if (index < 0 || index >= m_capacity) {
        delete camera;
        return false;
    }
    if (m_table[index]) Destroy(m_table[index]->GetID());
    camera->SetID(index);
    m_table[index] = camera;
    return true;
}

void CCameraManager::Serialise(IBuffer& b) const
{
    RValue v;
    value_from_real(&v, double(m_capacity));
    b.Write(BufferDataType::S32, &v);
    for (int32_t i = 0; i < m_capacity; ++i) {
        value_from_real(&v, m_table[i] ? 1.0 : 0.0);
        b.Write(BufferDataType::S32, &v);
        if (m_table[i]) m_table[i]->Serialise(b);
    }
}

bool CCameraManager::CheckSaved(IBuffer& b)
{
    // A camera record: its id, six matrices, nine placement numbers, the target, three script
    // slots and two flags, each four bytes.
    constexpr int32_t k_values = 1 + 6 * 16 + 9 + 1 + 3 + 2;
    bool failed = false;
    auto left = [&b] { return b.IsWrap() ? int64_t(b.m_size) : int64_t(b.m_size) - b.m_position; };
    const double count = b.ReadNumber(BufferDataType::S32, &failed);
    if (failed || count < 0 || count * 4.0 > double(left())) return false;
    for (int32_t i = 0; i < int32_t(count) && !failed; ++i) {
        if (b.ReadNumber(BufferDataType::S32, &failed) == 0) continue;
        if (left() < k_values * 4) return false;
        const double id = b.ReadNumber(BufferDataType::S32, &failed);
        if (id < 0 || id >= count) return false;
        for (int32_t k = 1; k < k_values; ++k) b.ReadNumber(k < 106 ? BufferDataType::F32 : BufferDataType::S32, &failed);
    }
    return !failed;
}

void CCameraManager::Deserialise(IBuffer& b)
{
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_table[i]) Destroy(m_table[i]->GetID());
    RValue v;
    value_init_unset(&v);
    b.Read(BufferDataType::S32, &v);
    const int32_t count = RValue_ToInt32(&v);
    for (int32_t i = 0; i < count; ++i) {
        b.Read(BufferDataType::S32, &v);
        if (RValue_ToInt32(&v) == 0) continue;
        CCamera* camera = new CCamera;
        camera->Deserialise(b);
        AddAt(camera, camera->GetID());
    }
    free_value(&v);
}

int32_t Camera_CreateDefault()
{
    CCamera* c = CameraManager().CreateCamera();
    CameraManager().SetDefaultCameraId(c->GetID());
    return c->GetID();
}

int32_t CameraFn_CreateView(float x, float y, float width, float height, float angle, int32_t target, float speed_x,
                            float speed_y, float border_x, float border_y)
{
    CCamera* c = CameraManager().CreateCamera();
    c->SetX(x);
    c->SetY(y);
    c->SetWidth(width);
    c->SetHeight(height);
    c->SetAngle(angle);
    c->SetTarget(target);
    c->SetSpeed(speed_x, speed_y);
    c->SetBorder(border_x, border_y);
    c->Rebuild();
    return c->GetID();
}

bool CameraFn_CopyTransforms(int32_t destination, int32_t source)
{
    CCamera* to = CameraManager().Find(destination);
    if (!to) {
        RaiseError("camera_copy_transforms() - camera to copy to doesn't exist");
        return false;
    }
    CCamera* from = CameraManager().Find(source);
    if (!from) {
        RaiseError("camera_copy_transforms() - camera to copy from doesn't exist");
        return false;
    }
    if (to == from) {
        RaiseError("camera_copy_transforms() - source and destination cameras are the same");
        return false;
    }
    to->SetX(from->GetX());
    to->SetY(from->GetY());
    to->SetWidth(from->GetWidth());
    to->SetHeight(from->GetHeight());
    to->SetSpeed(from->GetSpeedX(), from->GetSpeedY());
    to->SetBorder(from->GetBorderX(), from->GetBorderY());
    to->SetAngle(from->GetAngle());
    to->SetViewMat(from->GetViewMat());
    to->SetProjMat(from->GetProjMat());
    return true;
}

std::optional<gfx::Matrix> CameraFn_GetViewMat(int32_t id)
{
    CCamera* c = CameraManager().Find(id);
    if (!c) return std::nullopt;
    if (c->IsDirty()) c->Rebuild();
    return c->GetViewMat();
}

std::optional<gfx::Matrix> CameraFn_GetProjMat(int32_t id)
{
    CCamera* c = CameraManager().Find(id);
    if (!c) return std::nullopt;
    if (c->IsDirty()) c->Rebuild();
    return c->DeviceProjection();
}

bool CameraFn_SetViewMat(int32_t id, const gfx::Matrix& m)
{
    CCamera* c = CameraManager().Find(id);
    if (!c) return false;
    if (c->IsDirty()) c->Rebuild();
    c->SetViewMat(m);
    return true;
}

bool CameraFn_SetProjMat(int32_t id, const gfx::Matrix& m)
{
    CCamera* c = CameraManager().Find(id);
    if (!c) return false;
    if (c->IsDirty()) c->Rebuild();
    c->SetProjMat(m);
    return true;
}

void CameraFn_Destroy(int32_t id)
{
    CCameraManager& m = CameraManager();
    if (m.GetActive() && m.GetActive()->GetID() == id) m.SetActive(-1);
    m.Destroy(id);
}
