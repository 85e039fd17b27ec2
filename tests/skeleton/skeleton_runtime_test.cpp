// The skeleton runtime on a hand-made three-bone fixture: atlas text, skeleton JSON, world
// vertices, animation timing, events, mixing, bounds and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/skeleton/skel.h"
#include "tests/support/source_tree.h"

namespace {

std::string fixture(const char* name)
{
    std::ifstream in(kilnary_test::SourceDir() + "/tests/fixtures/skeleton/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> g_page_paths;

struct Trio : ::testing::Test {
    skel::Atlas* atlas = nullptr;
    skel::JsonReader* reader = nullptr;
    skel::SkeletonData* data = nullptr;
    skel::Skeleton* sk = nullptr;
    void SetUp() override
    {
        skel::SetYDown(false);
        g_page_paths.clear();
        skel::SetAtlasHooks({[](skel::AtlasPage* p, const char* path) { g_page_paths.push_back(path); (void)p; }, nullptr});
        const std::string a = fixture("trio.atlas"), j = fixture("trio.json");
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(j.empty());
        atlas = skel::Atlas_Read(a.data(), a.size(), "art", nullptr);
        ASSERT_NE(atlas, nullptr);
        reader = skel::JsonReader_Create(atlas);
        data = skel::JsonReader_Read(reader, j.data(), j.size());
        ASSERT_NE(data, nullptr) << reader->error;
        sk = skel::Skeleton_Create(data);
    }
    void TearDown() override
    {
        skel::Skeleton_Free(sk);
        skel::SkeletonData_Free(data);
        skel::JsonReader_Free(reader);
        skel::Atlas_Free(atlas);
        skel::SetAtlasHooks({});
        skel::SetYDown(false);
    }
    void pose_walk(float t)
    {
        sk->SetBonesToSetupPose();
        sk->SetSlotsToSetupPose();
        skel::AnimationStateData* sd = skel::AnimationStateData_Create(data);
        skel::AnimationState* st = skel::AnimationState_Create(sd, nullptr, nullptr);
        st->SetAnimation(0, data->FindAnimation("walk"), true);
        st->Update(t);
        st->Apply(*sk);
        sk->UpdateWorldTransform();
        skel::AnimationState_Free(st);
        skel::AnimationStateData_Free(sd);
    }
};

TEST_F(Trio, AtlasPagesRegionsAndUVs)
{
    ASSERT_EQ(g_page_paths.size(), 1u);
    EXPECT_EQ(g_page_paths[0], "art/trio.png");
    EXPECT_EQ(atlas->PageCount(), 1);
    EXPECT_EQ(atlas->pages->width, 64);
    EXPECT_EQ(atlas->pages->format, "RGBA8888");
    const skel::AtlasRegion* arm = atlas->FindRegion("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(arm->u, 0.25f);
    EXPECT_FLOAT_EQ(arm->u2, 0.5f);
    EXPECT_FLOAT_EQ(arm->v2, 0.5f);
    const skel::AtlasRegion* hat = atlas->FindRegion("hat");
    ASSERT_NE(hat, nullptr);  // the "bounds"/"offsets" form
    EXPECT_EQ(hat->x, 32);
    EXPECT_EQ(hat->original_width, 16);
}

TEST(Atlas, DirectorySeparatorAndPageHookSizeRule)
{
    struct Case {
        const char* dir;
        const char* path;
    } cases[] = {{"", "p.png"}, {"a/", "a/p.png"}, {"a\\", "a\\p.png"}, {"a", "a/p.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        g_page_paths.clear();
        // The hook gives the page a size twice the text's: the uvs follow the hook's size.
        skel::SetAtlasHooks({[](skel::AtlasPage* p, const char* path) {
                                 g_page_paths.push_back(path);
                                 p->width *= 2;
                             },
                             nullptr});
        const std::string text = "p.png\nsize: 10, 10\nr\n  xy: 5, 0\n  size: 5, 5\n";
        skel::Atlas* a = skel::Atlas_Read(text.data(), text.size(), c.dir, nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(g_page_paths.size(), 1u);
        EXPECT_EQ(g_page_paths[0], c.path);
        EXPECT_FLOAT_EQ(a->regions->u, 0.25f);
        skel::Atlas_Free(a);
    }
    skel::SetAtlasHooks({});
}

TEST_F(Trio, DataHasBonesSlotsSkinsEventsAnimations)
{
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[2]->parent, data->bones[1]);
    ASSERT_EQ(data->slots.size(), 5u);
    EXPECT_EQ(data->slots[1]->blend, skel::BlendMode::Additive);
    EXPECT_FLOAT_EQ(data->slots[1]->color.g, 127.0f / 255.0f);
    EXPECT_TRUE(data->slots[4]->has_dark);
    EXPECT_FLOAT_EQ(data->slots[4]->dark.b, 0x30 / 255.0f);
    ASSERT_NE(data->default_skin, nullptr);
    EXPECT_EQ(data->skins.size(), 3u);
    EXPECT_EQ(data->events.size(), 2u);
    ASSERT_NE(data->FindAnimation("walk"), nullptr);
    EXPECT_FLOAT_EQ(data->FindAnimation("walk")->duration, 1.0f);
    EXPECT_FLOAT_EQ(data->FindAnimation("idle")->duration, 0.4f);
    const skel::Attachment* mesh = data->default_skin->GetAttachment(1, "arm");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, skel::AttachmentType::Mesh);
}

TEST_F(Trio, WorldVerticesAtHalfASecond)
{
    pose_walk(0.5f);
    // The body moved half of its 20 pixels; its region is 10 x 20 about the bone at (10, 10).
    const skel::Slot* body = sk->FindSlot("body");
    float v[8];
    static_cast<const skel::RegionAttachment*>(body->attachment)->ComputeWorldVertices(*body->bone, v, 0, 2);
    const float want[8] = {5, 0, 5, 20, 15, 20, 15, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], want[i], 1e-4f) << i;

    // The arm turned 45 degrees about (10, 30); the mesh's first vertex is half body, half arm.
    const skel::Slot* arm = sk->FindSlot("arm");
    const auto* mesh = static_cast<const skel::MeshAttachment*>(arm->attachment);
    ASSERT_EQ(mesh->world_vertices_length, 8);
    float m[8];
    mesh->ComputeWorldVertices(*arm, 0, 8, m, 0, 2);
    const float h = std::sqrt(0.5f);
    const float arm_x = -4 * h + -24 * -h + 10, arm_y = -4 * h + -24 * h + 30;
    EXPECT_NEAR(m[0], (6 + arm_x) / 2, 1e-4f);
    EXPECT_NEAR(m[1], (6 + arm_y) / 2, 1e-4f);
    EXPECT_NEAR(m[2], -4 * h + 4 * -h + 10, 1e-4f);
    EXPECT_NEAR(m[3], -4 * h + 4 * h + 30, 1e-4f);
}

TEST_F(Trio, YDownFlipsTheDataAboutTheSkeletonPosition)
{
    skel::SetYDown(true);
    sk->x = 100;
    sk->y = 100;
    pose_walk(0.5f);
    const skel::Bone* body = sk->FindBone("body");
    EXPECT_NEAR(body->world_x, 110, 1e-4f);
    EXPECT_NEAR(body->world_y, 90, 1e-4f);
    float lx, ly;
    body->WorldToLocal(110, 80, &lx, &ly);
    EXPECT_NEAR(lx, 0, 1e-4f);
    EXPECT_NEAR(ly, 10, 1e-4f);
}

std::vector<std::string> g_events;
void record(skel::AnimationState*, skel::EventKind kind, skel::TrackEntry*, skel::Event* e)
{
    if (kind == skel::EventKind::Event) g_events.push_back(e->data->name.c_str());
}

TEST_F(Trio, EventsFireOnceAlsoAcrossALoopWrap)
{
    skel::AnimationStateData* sd = skel::AnimationStateData_Create(data);
    skel::AnimationState* st = skel::AnimationState_Create(sd, nullptr, record);
    st->SetAnimation(0, data->FindAnimation("walk"), true);
    g_events.clear();
    struct Step {
        float delta;
        std::vector<std::string> fired;
    } steps[] = {
        {0.0f, {"tap"}},          // time 0 is passed on the first apply
        {0.4f, {}},               // 0.4
        {0.2f, {"step"}},         // 0.6
        {0.0f, {}},               // the same time again fires nothing
        {0.3f, {}},               // 0.9
        {0.7f, {"tap", "step"}},  // 1.6: the wrap passes 1.0 and 1.5, each once
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        g_events.clear();
        st->Update(s.delta);
        st->Apply(*sk);
        EXPECT_EQ(g_events, s.fired);
    }
    // Time moved backwards fires nothing.
    g_events.clear();
    st->GetCurrent(0)->track_time = 1.2f;
    st->Update(0);
    st->Apply(*sk);
    EXPECT_TRUE(g_events.empty());
    skel::AnimationState_Free(st);
    skel::AnimationStateData_Free(sd);
}

TEST_F(Trio, MixIsLinearOverItsDuration)
{
    skel::AnimationStateData* sd = skel::AnimationStateData_Create(data);
    ASSERT_TRUE(sd->SetMixByName("walk", "idle", 0.2f));
    skel::AnimationState* st = skel::AnimationState_Create(sd, nullptr, nullptr);
    st->SetAnimation(0, data->FindAnimation("walk"), true);
    st->Update(0.5f);
    st->Apply(*sk);
    EXPECT_NEAR(sk->FindBone("body")->x, 10, 1e-4f);
    skel::TrackEntry* e = st->SetAnimation(0, data->FindAnimation("idle"), true);
    EXPECT_FLOAT_EQ(e->mix_duration, 0.2f);
    // walk keeps running under the mix; idle holds x at 0 (stepped) until 0.4 s.
    struct Point {
        float delta, x;
    } points[] = {{0.05f, 11 * 0.75f}, {0.05f, 12 * 0.5f}, {0.05f, 13 * 0.25f}, {0.05f, 0}, {0.05f, 0}};
    for (const Point& p : points) {
        st->Update(p.delta);
        st->Apply(*sk);
        EXPECT_NEAR(sk->FindBone("body")->x, p.x, 1e-3f);
    }
    // The arm's rotation, keyed only by walk, is back at its setup value once the mix is done.
    EXPECT_NEAR(sk->FindBone("arm")->rotation, 0, 1e-4f);
    EXPECT_EQ(e->mixing_from, nullptr);
    skel::AnimationState_Free(st);
    skel::AnimationStateData_Free(sd);
}

TEST_F(Trio, SlotTimelinesColourAttachmentAndDrawOrder)
{
    skel::AnimationStateData* sd = skel::AnimationStateData_Create(data);
    skel::AnimationState* st = skel::AnimationState_Create(sd, nullptr, nullptr);
    st->SetAnimation(0, data->FindAnimation("idle"), false);
    st->Update(0.3f);
    st->Apply(*sk);
    EXPECT_NEAR(sk->FindSlot("arm")->color.r, 0.25f, 1e-4f);
    EXPECT_EQ(sk->draw_order[2]->data->name, "body");  // moved up two places at 0.2 s
    EXPECT_EQ(sk->FindBone("body")->x, 0.0f);          // stepped key holds
    st->SetAnimation(0, data->FindAnimation("walk"), true);
    st->Update(0.8f);
    st->Apply(*sk);
    EXPECT_EQ(sk->FindSlot("hat")->attachment, nullptr);  // walk empties the hat at 0.75 s
    EXPECT_EQ(sk->draw_order[0]->data->name, "body");     // idle's draw order went back to setup
    skel::AnimationState_Free(st);
    skel::AnimationStateData_Free(sd);
}

TEST_F(Trio, SkinsSwitchWhatShows)
{
    sk->SetSlotsToSetupPose();
    const skel::Attachment* default_hat = sk->FindSlot("hat")->attachment;
    ASSERT_NE(default_hat, nullptr);
    EXPECT_FALSE(sk->SetSkinByName("nope"));
    EXPECT_EQ(sk->skin, nullptr);
    ASSERT_TRUE(sk->SetSkinByName("red"));
    sk->SetSlotsToSetupPose();
    const skel::Attachment* red_hat = sk->FindSlot("hat")->attachment;
    ASSERT_NE(red_hat, nullptr);
    EXPECT_NE(red_hat, default_hat);
    // Combining two skins shares their attachments; the later skin wins for the same key.
    skel::Skin* both = skel::Skin_Create("both");
    both->AddSkin(*data->FindSkin("red"));
    both->AddSkin(*data->FindSkin("blue"));
    EXPECT_EQ(both->entries.size(), 3u);
    EXPECT_EQ(both->GetAttachment(4, "b"), data->FindSkin("blue")->GetAttachment(4, "b"));
    skel::Skin_Free(both);
    EXPECT_NE(data->FindSkin("red")->GetAttachment(4, "a"), nullptr);  // still alive
}

TEST_F(Trio, BoundsPolygonsPointsAndSegments)
{
    pose_walk(0.0f);
    skel::SkeletonBounds* b = skel::SkeletonBounds_Create();
    b->Update(*sk, true);
    ASSERT_EQ(b->polygons.size(), 1u);
    EXPECT_FLOAT_EQ(b->min_x, -10);
    EXPECT_FLOAT_EQ(b->max_y, 30);
    EXPECT_NE(b->ContainsPoint(0, 10), nullptr);
    EXPECT_EQ(b->ContainsPoint(11, 10), nullptr);
    // A segment counts only where it crosses an edge: wholly inside is no hit.
    EXPECT_EQ(b->IntersectsSegment(-5, 5, 5, 5), nullptr);
    EXPECT_NE(b->IntersectsSegment(-5, 5, 15, 5), nullptr);
    skel::SkeletonBounds_Free(b);
}

TEST_F(Trio, ClippedTrianglesStayInsideTheClipPolygon)
{
    pose_walk(0.0f);
    skel::SkeletonClipping* c = skel::SkeletonClipping_Create();
    const skel::Slot* clip = sk->FindSlot("clip");
    c->ClipStart(*clip, static_cast<skel::ClippingAttachment*>(clip->attachment));
    ASSERT_TRUE(c->IsClipping());
    // The hat region (16 x 16 about (0, 32)) straddles the triangle's sloping edges.
    const skel::Slot* hat = sk->FindSlot("hat");
    const auto* region = static_cast<const skel::RegionAttachment*>(hat->attachment);
    float v[8];
    region->ComputeWorldVertices(*hat->bone, v, 0, 2);
    const uint16_t tris[6] = {0, 1, 2, 2, 3, 0};
    c->ClipTriangles(v, 8, tris, 6, region->uvs, 2);
    ASSERT_GE(c->clipped_triangles.size(), 3u);
    auto inside = [](float x, float y) {
        const float e = 1e-3f;
        return y >= -e && 2 * x + y <= 40 + e && -2 * x + y <= 40 + e;
    };
    for (size_t i = 0; i + 1 < c->clipped_vertices.size(); i += 2)
        EXPECT_TRUE(inside(c->clipped_vertices[i], c->clipped_vertices[i + 1]))
            << c->clipped_vertices[i] << ", " << c->clipped_vertices[i + 1];
    // A uv stays inside the region's rectangle.
    for (size_t i = 0; i + 1 < c->clipped_uvs.size(); i += 2) {
        EXPECT_GE(c->clipped_uvs[i], region->region->u - 1e-5f);
        EXPECT_LE(c->clipped_uvs[i], region->region->u2 + 1e-5f);
    }
    c->ClipEnd(*sk->FindSlot("arm"));  // the end slot ends it
    EXPECT_FALSE(c->IsClipping());
    skel::SkeletonClipping_Free(c);
}

TEST(SkeletonJson, BadTextLeavesAnErrorAndNoData)
{
    skel::JsonReader* r = skel::JsonReader_Create(nullptr);
    struct Case {
        const char* text;
        const char* error_part;
    } cases[] = {
        {"{\"bones\": [ {\"name\": \"a\" ", "ends inside"},
        {"{\"bones\": [ {\"name\": \"a\", \"parent\": \"zz\"} ]}", "Parent bone not found: zz"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}],"
         " \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"x\": {}}}}]}",
         "Region not found in atlas: x"},
        {"[1, 2]", "not an object"},
        {"{\"bones\": nope}", "Invalid skeleton JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(skel::JsonReader_Read(r, c.text, std::strlen(c.text)), nullptr);
        EXPECT_NE(r->error.find(c.error_part), std::string::npos) << r->error;
    }
    // Unterminated text read to the end of the top-level object; unknown keys are no error.
    const char text[] = {'{', '"', 'z', '"', ':', '1', '}', 'G', 'A', 'R', 'B'};
    skel::SkeletonData* d = skel::JsonReader_Read(r, text, sizeof text);
    EXPECT_NE(d, nullptr) << r->error;
    skel::SkeletonData_Free(d);
    skel::JsonReader_Free(r);
}

}  // namespace
