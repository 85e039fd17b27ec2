// A room drawn headless through the application surface: a colour background, a sprite
// element and an instance with draw and GUI events, seen through two view ports, copied to the
// window inside keep-aspect bars; instances placed on a named layer and depth changes reorder
// the drawing.
#include "engine/draw/display.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_draw.h"
#include "engine/layer/layer_install.h"
#include "engine/layer/room_draw.h"
#include "engine/runner/room_services.h"
#include "layer_test_support.h"
#include "tests/draw/draw_fixture.h"

using namespace layer_test;

namespace {

constexpr uint32_t k_grey = 0xFF808080u, k_magenta = 0xFFFF00FFu;
std::vector<CInstance*> g_object_instances;

void rect(float x, float y, uint32_t colour)
{
    Draw_SetColour(colour & 0xFFFFFF);
    Draw_SetAlpha(1);
    Draw_Rectangle(x, y, x + 3, y + 3, false);
}

class RoomDrawTest : public draw_test::DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Thread_MarkMain();
        GC_Init();
        GC().enabled = false;
        Layers_InitPools();
        LayerIds_Reset();
        Instances().clear();
        g_object_instances.clear();
        RoomFrame_Reset();
        LayerWorld w;
        w.current_room = [] { return CurrentRoom(); };
        w.find_instance = [](int32_t id) -> CInstance* {
            auto it = Instances().find(id);
            return it == Instances().end() ? nullptr : it->second;
        };
        w.object_has_event = [](int32_t object, int32_t type, int32_t sub) {
            return object == 0 && type == 8 && (sub == 0 || sub == 64);
        };
        w.objects_with_event = [](int32_t type, int32_t sub) -> const std::vector<int32_t>* {
            static const std::vector<int32_t> zero{0};
            return type == 8 && (sub == 0 || sub == 64) ? &zero : nullptr;
        };
        w.object_first_instance = [](int32_t object, bool* second) -> CInstance* {
            *second = g_object_instances.size() > 1;
            return object == 0 && !g_object_instances.empty() ? g_object_instances[0] : nullptr;
        };
        w.perform_event = [](CInstance* self, int32_t, int32_t sub) {
            if (sub == 64) rect(0, 0, draw_test::k_yellow);
            else rect(self->m_x, self->m_y, self->m_id == 100001 ? draw_test::k_red : k_magenta);
        };
        w.sprite_exists = [](int32_t s) { return s == 1; };
        w.sprite_draw = [](int32_t, float, float x, float y, float, float, float, uint32_t colour, float) {
            rect(x, y, 0xFF000000u | colour);
        };
        w.keep_aspect = [] { return true; };
        Layer_SetWorld(w);
        DisplayServices d;
        d.app_surface = [](int32_t* width, int32_t* height) {
            *width = 32;
            *height = 32;
            return true;
        };
        d.keep_aspect = [] { return true; };
        Display_SetServices(d);
        SurfaceHooks hooks;
        RoomFrame_FillSurfaceHooks(&hooks);
        Surface_SetHooks(hooks);
        Surface_SetApplicationEnabled(true);
        Surface_SetApplicationDrawEnabled(true);
        Window_SetColour(0x808080);
        Layers_FillRoomHooks(&m_hooks);

        m_room = new CRoom();
        CurrentRoom() = m_room;
        m_room->width = m_room->height = 32;
        m_room->views_enabled = true;
        m_room->show_colour = true;
        m_room->colour = 0;
        m_room->clear_display_buffer = true;
        for (int i = 0; i < 2; ++i) {
            RoomView& v = m_room->views[i];
            v.visible = true;
            v.view_x = 0, v.view_y = 0, v.view_w = 16, v.view_h = 32;
            v.port_x = 16 * i, v.port_y = 0, v.port_w = 16, v.port_h = 32;
            v.reserved = -1;
            v.camera = CameraFn_CreateView(0, 0, 16, 32);
        }
        CLayer* bg = CLayerManager::AddLayer(m_room, 10, "Background");
        auto* be = ElementPool::AllocAs<CLayerBackgroundElement>(LayerElementKind::Background);
        be->background = new CLayerBackground();
        be->background->visible = true;
        be->background->sprite_index = -1;
        be->background->blendColour = 0xFF0000;  // blue
        be->background->blendAlpha = 1.5f;        // taken as fully opaque
        CLayerManager::AddElement(m_room, bg, be, true);
        CLayer* assets = CLayerManager::AddLayer(m_room, 0, "Assets");
        auto* s = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
        s->sprite_index = 1;
        s->x = 8;
        s->y = 20;
        s->image_blend = 0x00FF00;
        CLayerManager::AddElement(m_room, assets, s, true);
        CLayerManager::AddLayer(m_room, -10, "Instances");
        Room_UpdateApplicationSurfaceSize();
    }
    void TearDown() override
    {
        if (m_room) {
            CLayerManager::FreeRoomLayers(m_room);
            CurrentRoom() = nullptr;
            delete m_room;
        }
        Display_SetServices(DisplayServices{});
        Layer_SetWorld(LayerWorld{});
        RoomFrame_Reset();
        Window_SetColour(0);
        DrawTest::TearDown();
    }

    // instance_create_layer: a new instance on the named layer, through the room's hook.
    CInstance* create_on_layer(int32_t id, float x, float y, const char* layer)
    {
        CInstance* inst = new CInstance(x, y, id, 0);
        inst->m_inst_flags |= k_InstVisible;
        inst->m_layer_id = -1;
        Instances()[id] = inst;
        g_object_instances.push_back(inst);
        m_hooks.layer_add_instance_to(m_room, inst, CLayerManager::GetLayerFromName(m_room, layer)->id);
        return inst;
    }

    RoomWorldHooks m_hooks;
    CRoom* m_room = nullptr;
};

TEST_F(RoomDrawTest, ViewPortsGuiAndKeepAspectBars)
{
    CInstance* inst = create_on_layer(100001, 4, 4, "Instances");
    EXPECT_EQ(inst->m_depth, -10.0f);
    Room_DrawFrame();
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    float px, py;
    Views_GetPortScale(&px, &py);
    EXPECT_EQ(px, 1.0f);
    EXPECT_EQ(py, 1.0f);
    // The 32 x 32 application surface fills a 48 x 48 square in the middle of the 64 x 48
    // window, 1.5 window pixels to a surface pixel.
    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {2, 24, k_grey, "left bar"},
        {61, 24, k_grey, "right bar"},
        {16, 9, draw_test::k_red, "instance in view 0"},
        {41, 9, draw_test::k_red, "instance in view 1"},
        {23, 33, draw_test::k_green, "sprite element in view 0"},
        {47, 33, draw_test::k_green, "sprite element in view 1"},
        {12, 42, draw_test::k_blue, "colour background"},
        {36, 42, draw_test::k_blue, "colour background in view 1"},
        {10, 2, draw_test::k_yellow, "GUI at the GUI origin"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(Pixel(p.x, p.y), p.colour);
    }
}

TEST_F(RoomDrawTest, LayerOrderDecidesWhatIsOnTopAndFollowsDepthChanges)
{
    CInstance* a = create_on_layer(100001, 4, 4, "Instances");
    CInstance* b = new CInstance(4, 4, 100002, 0);
    b->m_inst_flags |= k_InstVisible;
    b->m_layer_id = -1;
    b->m_depth = -5;
    Instances()[100002] = b;
    g_object_instances.push_back(b);
    m_hooks.layer_add_instance(m_room, b);
    // Layers draw from the greatest depth to the smallest: depth -10 over depth -5, both over
    // the background at depth 10.
    Room_DrawFrame();
    EXPECT_EQ(Pixel(16, 9), draw_test::k_red);
    a->m_depth = 5;
    m_hooks.process_deferred_layer_move(a);
    CLayer* moved = CLayerManager::GetLayerFromID(m_room, a->m_layer_id);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->dynamic);
    EXPECT_EQ(moved->depth, 5);
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    Room_DrawFrame();
    EXPECT_EQ(Pixel(16, 9), k_magenta);
}

// A colour background over the whole surface is laid as a clear only where the quad would
// overwrite every pixel (opaque, with states that take the source whole): the pixel is what
// the quad leaves, over the room's red, whichever way it was laid.
TEST_F(RoomDrawTest, AColourBackgroundOverTheWholeSurfaceLeavesWhatItsQuadWould)
{
    m_room->views_enabled = false;
    m_room->colour = 0x0000FF;  // red under the background
    CLayerBackground* bg = nullptr;
    for (CLayerElement* e = CLayerManager::GetLayerFromName(m_room, "Background")->elements.head; e; e = e->next)
        if (e->type == LayerElementKind::Background) bg = static_cast<CLayerBackgroundElement*>(e)->background;
    ASSERT_NE(bg, nullptr);
    struct Case {
        const char* what;
        float alpha;
        int blend;  // Graphics_SetBlendMode's kind: 0 normal, 1 additive
        uint32_t expect;
    } cases[] = {
        {"opaque, normal blending", 1.0f, 0, draw_test::k_blue},
        {"opaque past one", 1.5f, 0, draw_test::k_blue},
        {"half clear: blended with the red", 0.5f, 0, 0xFF7F0080u},
        {"opaque but added to the red", 1.0f, 1, 0xFFFF00FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bg->blendAlpha = c.alpha;
        gfx::Graphics_SetBlendMode(c.blend);
        Room_DrawFrame();
        gfx::Graphics_SetBlendMode(0);
        const uint32_t px = Pixel(12, 42);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int((px >> (8 * k)) & 0xFF), int((c.expect >> (8 * k)) & 0xFF), 1) << "channel " << k;
    }
}

TEST_F(RoomDrawTest, InvisibleLayerDrawsNothing)
{
    create_on_layer(100001, 4, 4, "Instances");
    CLayerManager::GetLayerFromName(m_room, "Instances")->visible = false;
    Room_DrawFrame();
    EXPECT_EQ(Pixel(16, 9), draw_test::k_blue);
}

}  // namespace

// The GUI size scripts read: the application surface's while it follows the display, the back
// buffer's when maximised or without the surface, each over its scale with the fraction dropped.
TEST_F(RoomDrawTest, GuiSizeFollowsTheSurfaceOrTheBackBufferOverItsScale)
{
    Room_DrawFrame();
    struct Case {
        const char* what;
        bool app_surface;
        int32_t set_w, set_h;  // display_set_gui_size when set_w > -2
        int32_t argc;          // else display_set_gui_maximise with these arguments
        float args[4];
        int32_t width, height;
    } cases[] = {
        {"nothing set: the application surface", true, -1, -1, 0, {}, 32, 32},
        {"nothing set, no application surface: the back buffer", false, -1, -1, 0, {}, 64, 48},
        {"a set size", true, 100, 50, 0, {}, 100, 50},
        {"maximised: the back buffer", true, -2, 0, 0, {}, 64, 48},
        {"maximised over scales 3 and 7", true, -2, 0, 2, {3, 7}, 21, 6},
        {"a scale of 0 counts as 1", true, -2, 0, 2, {0, 0}, 64, 48},
        {"-1 and -1 keep the scales", true, -2, 0, 2, {-1, -1}, 64, 48},
        {"offsets do not change the size", true, -2, 0, 4, {2, 2, 5, 5}, 32, 24},
        {"a tiny scale is held to the integer range", true, -2, 0, 2, {1e-30f, -1e-30f}, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface_SetApplicationEnabled(c.app_surface);
        if (c.set_w > -2) Display_SetGuiSize(c.set_w, c.set_h);
        else Display_SetGuiMaximise(c.argc, c.args);
        EXPECT_EQ(Display_GetGuiWidth(), c.width);
        EXPECT_EQ(Display_GetGuiHeight(), c.height);
    }
    Surface_SetApplicationEnabled(true);
}

// The default draws of a layer's instances reach the sprite area as runs: each run ends where
// anything else of the layer is drawn (here a draw event), in the walk's order, and the walk
// goes on as it did draw by draw: an instance a draw event takes off the layer is not drawn, an
// invisible one is passed over, and a deactivated one ends the layer. Without the run hook the
// instances are drawn one by one in the same order.
namespace {
std::vector<std::string> g_drawn;
CRoom* g_walked_room = nullptr;
CInstance* g_taken_off = nullptr;
}  // namespace

TEST_F(RoomDrawTest, DefaultDrawsReachTheSpriteAreaAsRunsInTheWalksOrder)
{
    // Object 0 has a Draw event (the fixture's world), object 1 draws by default.
    const auto make = [&](int32_t id, int32_t object) {
        CInstance* inst = create_on_layer(id, 4, 4, "Instances");
        inst->m_object_index = object;
        return inst;
    };
    // Instances join the front of their layer: made last to first.
    make(9, 1);
    CInstance* deactivated = make(8, 1);
    make(7, 1);
    CInstance* invisible = make(6, 1);
    CInstance* taken_off = make(5, 1);
    make(4, 1);
    make(3, 0);
    make(2, 1);
    make(1, 1);
    invisible->m_inst_flags &= ~k_InstVisible;
    deactivated->m_inst_flags |= k_InstDeactivated;
    g_walked_room = m_room;
    const LayerWorld fixture_world = Layer_World();
    const auto walk = [&](bool runs) {
        g_drawn.clear();
        g_taken_off = taken_off;
        LayerWorld w = fixture_world;
        w.perform_event = [](CInstance* self, int32_t, int32_t) {
            g_drawn.push_back("event " + std::to_string(self->m_id));
            if (g_taken_off != nullptr) CLayerManager::RemoveInstance(g_walked_room, g_taken_off);
            g_taken_off = nullptr;
        };
        w.sprite_exists = [](int32_t) { return true; };
        w.sprite_draw_instance = [](CInstance* inst, bool) { g_drawn.push_back(std::to_string(inst->m_id)); };
        w.sprite_draw_instances = nullptr;
        if (runs)
            w.sprite_draw_instances = [](CInstance* const* instances, int32_t count) {
                std::string run = "run";
                for (int32_t i = 0; i < count; ++i) run += " " + std::to_string(instances[i]->m_id);
                g_drawn.push_back(run);
            };
        Layer_SetWorld(w);
        Room_DrawLayers(LayerViewExtents{0, 0, 32, 32});
        Layer_SetWorld(fixture_world);
        return g_drawn;
    };
    const std::vector<std::string> one_by_one = walk(false);
    EXPECT_EQ(one_by_one, (std::vector<std::string>{"1", "2", "event 3", "4", "7"}));
    EXPECT_EQ(walk(true), (std::vector<std::string>{"run 1 2", "event 3", "run 4 7"}));
}
