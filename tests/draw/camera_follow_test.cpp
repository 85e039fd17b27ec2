// Tests of cameras following a target with borders, speeds and the room's edges, the update
// script replacing following, the manager's table, room copies and the saved-game block.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/errors.h"
#include "engine/draw/camera.h"
#include "engine/core/conversion.h"
#include "engine/core/ibuffer.h"
#include "tests/support/memory_buffer.h"

namespace {

// The two buffer types of the camera block, little-endian as the engine's buffers write them.
class CameraBlockBuffer final : public StreamOnlyBuffer {
public:
    int Write(BufferDataType type, const RValue* value) override
    {
        const double d = RValue_ToReal(value);
        uint8_t bytes[4];
        if (type == BufferDataType::S32) {
            const int32_t v = int32_t(d);
            std::memcpy(bytes, &v, 4);
        } else if (type == BufferDataType::F32) {
            const float v = float(d);
            std::memcpy(bytes, &v, 4);
        } else {
            return -1;
        }
        m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
        return 0;
    }
    int Read(BufferDataType type, RValue* out) override
    {
        if (m_pos + 4 > m_bytes.size()) return -1;
        if (type == BufferDataType::S32) {
            int32_t v;
            std::memcpy(&v, &m_bytes[m_pos], 4);
            value_from_real(out, v);
        } else {
            float v;
            std::memcpy(&v, &m_bytes[m_pos], 4);
            value_from_real(out, v);
        }
        m_pos += 4;
        return 0;
    }
    void Rewind() { m_pos = 0; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

float g_target_x = 0, g_target_y = 0;
int32_t g_room_w = 0, g_room_h = 0;
int32_t g_views[8];
int g_scripts_run = 0;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CameraManager().Clear();
        CameraManager().SetFirstFreeSearch(0);
        CameraWorld w;
        w.target_position = [](int32_t target, float* x, float* y) {
            if (target != 7) return false;
            *x = g_target_x;
            *y = g_target_y;
            return true;
        };
        w.room_size = [](int32_t* rw, int32_t* rh) {
            if (g_room_w == 0) return false;
            *rw = g_room_w;
            *rh = g_room_h;
            return true;
        };
        w.view_camera = [](int32_t v, int32_t* id) {
            if (g_room_w == 0) return false;
            *id = g_views[v];
            return true;
        };
        w.perform_script = [](int32_t, CInstance*) { ++g_scripts_run; };
        Camera_SetWorld(w);
        g_room_w = g_room_h = 0;
        for (int32_t& v : g_views) v = -1;
        g_scripts_run = 0;
        SetRaiseErrorHandler([](const char* m) { Errors().push_back(m); });
        Errors().clear();
    }
    void TearDown() override
    {
        CameraManager().Clear();
        Camera_SetWorld(CameraWorld{});
        SetRaiseErrorHandler(nullptr);
    }
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> e;
        return e;
    }
};

TEST_F(CameraTest, FollowingWithBordersSpeedsAndRoomEdges)
{
    struct Case {
        const char* name;
        float x, width, border, speed, target;
        int32_t room_w;
        float want_x;
    };
    const Case cases[] = {
        {"inside the borders: stays", 100, 200, 50, -1, 200.7f, 0, 100},
        {"past the left border", 100, 200, 50, -1, 120, 0, 70},
        {"past the right border", 100, 200, 50, -1, 290, 0, 140},
        {"wide borders centre the target", 100, 200, 100, -1, 500.9f, 0, 400},
        {"speed limits the move", 100, 200, 50, 10, 290, 0, 110},
        {"speed 0 never moves", 100, 200, 50, 0, 290, 0, 100},
        {"small move within speed", 100, 200, 50, 60, 290, 0, 140},
        {"never left of 0", 0, 200, 50, -1, 10, 0, 0},
        {"room's right edge", 100, 200, 50, -1, 990, 1000, 800},
        {"view wider than the room", 0, 300, 50, -1, 120, 200, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_room_w = c.room_w;
        g_room_h = c.room_w ? 10000 : 0;
        CCamera cam;
        cam.SetX(c.x);
        cam.SetY(0);
        cam.SetWidth(c.width);
        cam.SetHeight(100);
        cam.SetBorder(c.border, 0);
        cam.SetSpeed(c.speed, -1);
        cam.SetTarget(7);
        cam.BuildOrthoView(c.x + c.width / 2, 50);
        g_target_x = c.target;
        g_target_y = 50;
        cam.Update();
        EXPECT_FLOAT_EQ(cam.GetX(), c.want_x);
        // The matrices follow the new position.
        EXPECT_FLOAT_EQ(cam.GetViewMat().m[12], -(c.want_x + c.width / 2));
    }
}

TEST_F(CameraTest, VerticalFollowingAndMissingTargets)
{
    CCamera cam;
    cam.SetWidth(100);
    cam.SetHeight(100);
    cam.SetBorder(0, 20);
    cam.SetSpeed(-1, -1);
    cam.SetTarget(7);
    g_target_x = 50;
    g_target_y = 300;
    cam.Update();
    EXPECT_FLOAT_EQ(cam.GetY(), 220);
    cam.SetTarget(8);  // names nothing: the camera stays
    g_target_y = 0;
    cam.Update();
    EXPECT_FLOAT_EQ(cam.GetY(), 220);
}

TEST_F(CameraTest, UpdateScriptReplacesFollowing)
{
    CCamera cam;
    cam.SetWidth(100);
    cam.SetHeight(100);
    cam.SetSpeed(-1, -1);
    cam.SetTarget(7);
    g_target_x = 500;
    RValue script;
    value_from_real(&script, 3);
    cam.SetUpdateScript(script);
    CameraManager().OnRoomStart();  // no internal instance: the script counts as run
    cam.Update();
    EXPECT_FLOAT_EQ(cam.GetX(), 0);
    value_from_real(&script, -1);  // no script: following again
    cam.SetUpdateScript(script);
    cam.Update();
    EXPECT_FLOAT_EQ(cam.GetX(), 400);
}

TEST_F(CameraTest, ScriptSlotsRefuseValuesThatNameNoScript)
{
    CCamera cam;
    RValue text;
    RValue_InitString(&text, "nope");
    cam.SetBeginScript(text);
    free_value(&text);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "camera_set_begin_script :: invalid script reference");
}

TEST_F(CameraTest, TableDoublesAndReusesFreedIds)
{
    CCameraManager& m = CameraManager();
    const int32_t start = m.Capacity();
    std::vector<int32_t> ids;
    for (int i = 0; i < start + 1; ++i) ids.push_back(CameraFn_CreateView(0, 0, 10, 10));
    EXPECT_EQ(m.Capacity(), start * 2);
    EXPECT_EQ(ids.back(), start);  // the new id is the old capacity
    m.SetActive(ids[1]);
    CameraFn_Destroy(ids[1]);
    EXPECT_EQ(m.GetActive(), nullptr);
    EXPECT_EQ(m.Find(ids[1]), nullptr);
    EXPECT_EQ(m.CreateCamera()->GetID(), ids[1]);
    // Ids before the first free search index are kept for the room definitions' cameras.
    CameraFn_Destroy(ids[0]);
    m.SetFirstFreeSearch(2);
    EXPECT_NE(m.CreateCamera()->GetID(), ids[0]);
}

TEST_F(CameraTest, CopyTransformsChecksBothCameras)
{
    const int32_t a = CameraFn_CreateView(10, 20, 30, 40, 15);
    const int32_t b = CameraFn_CreateView(0, 0, 1, 1);
    EXPECT_FALSE(CameraFn_CopyTransforms(99, a));
    EXPECT_FALSE(CameraFn_CopyTransforms(a, 99));
    EXPECT_FALSE(CameraFn_CopyTransforms(a, a));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"camera_copy_transforms() - camera to copy to doesn't exist",
                                                  "camera_copy_transforms() - camera to copy from doesn't exist",
                                                  "camera_copy_transforms() - source and destination cameras are the same"}));
    ASSERT_TRUE(CameraFn_CopyTransforms(b, a));
    const CCamera* cb = CameraManager().Find(b);
    EXPECT_EQ(cb->GetWidth(), 30);
    EXPECT_EQ(cb->GetAngle(), 15);
    EXPECT_EQ(cb->GetViewMat().m[12], CameraManager().Find(a)->GetViewMat().m[12]);
}

TEST_F(CameraTest, RoomCopiesLiveUntilTheRoomEnds)
{
    CCameraManager& m = CameraManager();
    const int32_t def = Camera_CreateDefault();
    CCamera* view_def = m.CreateFromViewDef(ViewDefinition{0, 0, 320, 240, 32, 32, 4, 4, 7});
    m.SetFirstFreeSearch(m.CachedIndex());
    CCamera* copy = m.CloneForRoom(view_def->GetID());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsRoomCopy());
    EXPECT_EQ(copy->GetTarget(), 7);
    EXPECT_EQ(copy->GetSpeedX(), 4);
    EXPECT_EQ(m.CloneForRoom(1234), nullptr);
    g_room_w = 640;
    g_views[0] = copy->GetID();
    m.OnRoomStart();
    EXPECT_EQ(m.ViewSlot(0), m.Find(def));
    EXPECT_EQ(m.ViewSlot(1), copy);
    const int32_t copy_id = copy->GetID();
    m.OnRoomEnd();
    EXPECT_EQ(m.Find(copy_id), nullptr);
    EXPECT_NE(m.Find(view_def->GetID()), nullptr);
    EXPECT_EQ(m.ViewSlot(1), nullptr);
}

TEST_F(CameraTest, DestroyedCameraLeavesNoViewSlotBehind)
{
    CCameraManager& m = CameraManager();
    CCamera* c = m.CreateCamera();
    g_room_w = 100;
    g_views[2] = c->GetID();
    m.OnRoomStart();
    ASSERT_EQ(m.ViewSlot(3), c);
    g_room_w = 0;  // no current room: slots are not refreshed, but the destroyed one is gone
    m.Destroy(c->GetID());
    EXPECT_EQ(m.ViewSlot(3), nullptr);
    EXPECT_EQ(m.Find(g_views[2]), nullptr);
}

TEST_F(CameraTest, SavedGameBlockRoundTrips)
{
    CCameraManager& m = CameraManager();
    const int32_t a = CameraFn_CreateView(5, 6, 70, 80, 12, 7, 3, 4, 1, 2);
    const int32_t b = CameraFn_CreateView(0, 0, 10, 10);
    CameraFn_Destroy(CameraFn_CreateView(0, 0, 1, 1));  // leaves an empty entry
    const gfx::Matrix view = m.Find(a)->GetViewMat();
    CameraBlockBuffer buffer;
    m.Serialise(buffer);
    // Capacity, then per entry a presence word and, for a camera, 1 + 96 + 9 + 1 + 3 + 2 words.
    EXPECT_EQ(buffer.Size(), size_t(4 * (1 + m.Capacity() + 2 * 112)));
    m.Clear();
    m.CreateCamera();
    buffer.Rewind();
    m.Deserialise(buffer);
    const CCamera* ca = m.Find(a);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(m.Find(b), nullptr);
    EXPECT_EQ(ca->GetID(), a);
    EXPECT_EQ(ca->GetX(), 5);
    EXPECT_EQ(ca->GetHeight(), 80);
    EXPECT_EQ(ca->GetAngle(), 12);
    EXPECT_EQ(ca->GetTarget(), 7);
    EXPECT_EQ(ca->GetSpeedY(), 4);
    EXPECT_EQ(ca->GetBorderX(), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ca->GetViewMat().m[i], view.m[i]);
    EXPECT_EQ(ca->GetBeginScript().real, -1.0);
}

TEST_F(CameraTest, AddAtGrowsOrDiscards)
{
    CCameraManager& m = CameraManager();
    EXPECT_TRUE(m.AddAt(new CCamera, 40));
    EXPECT_GE(m.Capacity(), 41);
    EXPECT_EQ(m.Find(40)->GetID(), 40);
    EXPECT_FALSE(m.AddAt(new CCamera, -5));
    CCamera* replacement = new CCamera;
    EXPECT_TRUE(m.AddAt(replacement, 40));
    EXPECT_EQ(m.Find(40), replacement);
}

}  // namespace
