// The room the object passes act on, the instance-id table, instance creation and the
// engine's pending room code. The runner's rooms implement IObjectRoom; RoomStandIn is a
// room of our own for tests that run the object area without rooms.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// A view as the outside-view passes see it: whether it takes part and, when it has a
// camera, the four corners of the area it shows (c0..c3 as x, y pairs).
struct ViewArea {
    bool visible = false;
    bool has_camera = false;
    float corners[8] = {};
};

class IObjectRoom {
public:
    virtual ~IObjectRoom() = default;
    virtual int32_t room_width() = 0;
    virtual int32_t room_height() = 0;
    virtual bool room_persistent() { return false; }
    // The active and deactivated lists, linked through the instances' room links.
    virtual CInstance* first_active() = 0;
    virtual CInstance* first_deactivated() = 0;
    // CRoom::UpdateActiveLists: moves instances between the lists by their flag 0x2.
    virtual void update_active_lists() = 0;
    virtual bool room_views_enabled() { return false; }
    // View j (0-7); false when the room has no such view.
    virtual bool view(int32_t, ViewArea*) { return false; }
    // A new instance of the object at (x, y) with the next instance id, in the id table and
    // at the end of the active list; no events run (the instance commands add those).
    virtual CInstance* create_instance(float x, float y, int32_t object_index) = 0;
    // Takes every instance flagged deleted out of the room and the id table.
    virtual void remove_dead_instances() = 0;
};

IObjectRoom* Room_Current();
void Room_SetCurrent(IObjectRoom* room);
// create_instance of the current room; null when there is none.
CInstance* Room_CreateInstance(float x, float y, int32_t object_index);

// The pending room code: -1 none, a room index, -100 end, -200 restart, -400 end after an
// error; and the current room index.
int32_t& Room_PendingCode();
int32_t& Room_CurrentIndex();
int32_t& Room_TransitionKind();

// The instance-id table.
CInstance* FindInstanceByIdObject(int32_t id);
void InstanceId_Add(CInstance* inst);
void InstanceId_Remove(CInstance* inst);
// The id of the most recently created instance; creation pre-increments it.
int32_t& InstanceId_Last();
int32_t InstanceId_Count();
void InstanceId_Clear();

// A room of our own: the two lists, a size, views, instance creation and the removal of
// dead instances. Tests and start-up use it while rooms are not built.
class RoomStandIn : public IObjectRoom {
public:
    RoomStandIn(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    ~RoomStandIn() override;

    int32_t room_width() override { return m_width; }
    int32_t room_height() override { return m_height; }
    bool room_persistent() override { return m_persistent; }
    CInstance* first_active() override { return m_active.head; }
    CInstance* first_deactivated() override { return m_deactivated.head; }
    void update_active_lists() override;
    bool room_views_enabled() override { return m_views_enabled; }
    bool view(int32_t j, ViewArea* out) override;
    CInstance* create_instance(float x, float y, int32_t object_index) override { return CreateInstance(x, y, object_index); }
    void remove_dead_instances() override { RemoveDeadInstances(); }

    CInstance* CreateInstance(float x, float y, int32_t object_index);
    // Unlinks and frees every instance flagged deleted.
    void RemoveDeadInstances();
    // Frees every instance of both lists.
    void FreeAll();
    // A view whose camera shows the rectangle (x, y, w, h); or without camera.
    void SetView(int32_t j, bool visible, bool has_camera, float x, float y, float w, float h);

    int32_t active_count() const { return m_active.count; }
    int32_t deactivated_count() const { return m_deactivated.count; }

    bool m_persistent = false;
    bool m_views_enabled = false;

private:
    struct List {
        CInstance* head = nullptr;
        CInstance* tail = nullptr;
        int32_t count = 0;
        void append(CInstance* inst);
        void remove(CInstance* inst);
    };
    void free_instance(CInstance* inst);

    int32_t m_width;
    int32_t m_height;
    List m_active;
    List m_deactivated;
    ViewArea m_views[8];
};

// Installs the object subsystem's IInstanceWorld for variable access and `with`.
void Object_InstallInstanceWorld();

// Everything the object area installs at start-up: the OBJT reader, the instance hooks, the
// instance world and the game-function registrar.
void ObjectArea_Install();
