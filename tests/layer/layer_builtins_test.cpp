// The layer built-ins called by name: layers (names, ids, depth order, the forced depth, the
// target room), elements and instances on layers, and background, sprite and tile elements.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/layer/builtins_layer.h"
#include "engine/script/builtin_rows.h"
#include "layer_test_support.h"

using namespace layer_test;

namespace {

struct Text {
    explicit Text(const char* s) { RValue_InitString(&v, s); }
    ~Text() { free_value(&v); }
    RValue v;
};

std::vector<double> reals(const RValue& array)
{
    std::vector<double> out;
    if (!array.Is(RValueKind::Array)) return out;
    for (int32_t i = 0; i < array.arr->m_length; ++i) {
        const RValue& item = array.arr->m_items[i];
        out.push_back(item.Is(RValueKind::Ref) ? double(Ref_Index(item.v64)) : item.real);
    }
    return out;
}

CRoom*& OtherRoom()
{
    static CRoom* room = nullptr;
    return room;
}
int32_t& SpriteToRemove()
{
    static int32_t id = -1;
    return id;
}
std::string TextOfResult(const RValue& v) { return v.Is(RValueKind::String) ? std::string(v.str->m_text) : "<not text>"; }
std::vector<int32_t>& Deferred()
{
    static std::vector<int32_t> ids;
    return ids;
}

class LayerBuiltinsTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        OtherRoom() = new CRoom();
        Deferred().clear();
        m_world.room_at_index = [](int32_t index) { return index == 5 ? OtherRoom() : nullptr; };
        m_world.defer_layer_move = [](CInstance* inst) { Deferred().push_back(inst->m_id); };
        Layer_SetWorld(m_world);
        Layer_RegisterBuiltins();
    }
    void TearDown() override
    {
        for (RValue& v : m_results) free_value(&v);
        CLayerManager::TargetRoomIndex() = -1;
        CLayerManager::FreeRoomLayers(OtherRoom());
        delete OtherRoom();
        OtherRoom() = nullptr;
        Builtin_ClearSupplied();
        LayerTest::TearDown();
    }

    // The result stays alive until the test ends.
    const RValue& call(const char* name, std::vector<RValue> args = {})
    {
        BuiltinFn f = Builtin_Supplied(name);
        RValue r;
        value_from_undefined(&r);
        EXPECT_NE(f, nullptr) << name;
        if (f != nullptr) f(r, nullptr, nullptr, int(args.size()), args.data());
        m_results.push_back(r);
        return m_results.back();
    }
    double real(const char* name, std::vector<RValue> args = {}) { return call(name, std::move(args)).real; }
    int32_t ref(const char* name, std::vector<RValue> args = {}) { return Ref_Index(call(name, std::move(args)).v64); }

    std::vector<RValue> m_results;
};

TEST_F(LayerBuiltinsTest, LayersAreNamedFoundAndListedInDepthOrder)
{
    CLayer* first = CLayerManager::AddLayer(m_room, 10, "Background");
    CLayerManager::AddLayer(m_room, 20, "background");
    CLayerManager::AddDynamicLayer(m_room, 10);
    CLayer* unnamed = CLayerManager::AddLayer(m_room, 30, nullptr);

    const int32_t made = ref("layer_create", {num(10)});
    CLayer* layer = CLayerManager::GetLayerFromID(m_room, made);
    ASSERT_NE(layer, nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "_layer_%x", unsigned(made));
    EXPECT_STREQ(layer->name, expected);
    // After the named layer of its depth, and only non-dynamic layers are listed.
    EXPECT_EQ(reals(call("layer_get_all")), (std::vector<double>{double(first->id), double(made),
                                                                  double(first->id + 1), double(unnamed->id)}));
    EXPECT_EQ(reals(call("layer_get_id_at_depth", {num(10)})), (std::vector<double>{double(first->id), double(made)}));
    EXPECT_EQ(reals(call("layer_get_id_at_depth", {num(11)})), (std::vector<double>{-1}));
    // Names ignore case, the lower depth wins, and a numeric text is a name.
    Text name("BACKGROUND"), digits("30");
    EXPECT_EQ(ref("layer_get_id", {name.v}), first->id);
    EXPECT_EQ(real("layer_exists", {digits.v}), 0);
    EXPECT_EQ(real("layer_exists", {num(unnamed->id)}), 1);
    EXPECT_EQ(TextOfResult(call("layer_get_name", {num(unnamed->id)})), "");
    EXPECT_EQ(real("layer_get_name", {num(999)}), -1);
    // A second layer gets the next id.
    EXPECT_EQ(ref("layer_create", {num(0), num(1)}), made + 1);
    EXPECT_STREQ(CLayerManager::GetLayerFromID(m_room, made + 1)->name, "1");
}

TEST_F(LayerBuiltinsTest, ForcedDepthIsClampedAndKeptWhateverTheFlag)
{
    struct Case {
        bool force;
        double depth, stored;
    };
    for (Case c : {Case{true, 20000, 16000}, {false, -20000, -16000}, {true, 12.7, 12}}) {
        SCOPED_TRACE(c.depth);
        call("layer_force_draw_depth", {num(c.force), num(c.depth)});
        EXPECT_EQ(real("layer_is_draw_depth_forced"), c.force ? 1 : 0);
        EXPECT_EQ(real("layer_get_forced_depth"), c.stored);
    }
    call("layer_force_draw_depth", {num(0), num(0)});
}

TEST_F(LayerBuiltinsTest, DepthMovesReorderTheLayerAndItsInstances)
{
    CLayer* a = CLayerManager::AddLayer(m_room, 10, "a");
    CLayer* b = CLayerManager::AddLayer(m_room, 20, "b");
    CLayer* c = CLayerManager::AddLayer(m_room, 20, "c");
    CLayer* d = CLayerManager::AddLayer(m_room, 30, "d");
    CInstance* inst = make(100001, 30);
    CLayerManager::AddInstanceToLayer(m_room, d, inst);
    call("layer_depth", {num(d->id), num(20)});  // decreasing: before the layers of its new depth
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{a->id, d->id, b->id, c->id}));
    EXPECT_EQ(inst->m_depth, 20);
    EXPECT_EQ(Deferred(), (std::vector<int32_t>{100001}));
    call("layer_depth", {num(a->id), num(20)});  // increasing: after them
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{d->id, b->id, c->id, a->id}));
    call("layer_depth", {num(999), num(1)});
    EXPECT_EQ(m_console, "layer_depth() - can't find specified layer\n");
}

TEST_F(LayerBuiltinsTest, TheTargetRoomTakesNewLayersAndElementsWithoutBuildingThem)
{
    call("layer_set_target_room", {num(5)});
    EXPECT_EQ(real("layer_get_target_room"), 5);
    const int32_t layer = ref("layer_create", {num(0), num(0)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, layer), nullptr);
    ASSERT_NE(CLayerManager::GetLayerFromID(OtherRoom(), layer), nullptr);
    const int32_t sprite = int32_t(real("layer_sprite_create", {num(layer), num(1), num(2), num(3)}));
    CLayerElement* e = CLayerManager::GetElementFromID(OtherRoom(), sprite);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->instantiated);
    call("layer_reset_target_room");
    EXPECT_EQ(real("layer_get_target_room"), -1);
    EXPECT_EQ(real("layer_sprite_get_x", {num(sprite)}), -1) << "the current room has no such element";
}

TEST_F(LayerBuiltinsTest, BackgroundsStartWithTheirDefaultsAndMissWithTheirOwnValues)
{
    CLayer* layer = CLayerManager::AddLayer(m_room, 0, "Back");
    const double bg = real("layer_background_create", {num(layer->id), num(7)});
    const double sprite = real("layer_sprite_create", {num(layer->id), num(0), num(0), num(1)});
    struct Case {
        const char* getter;
        double fresh, miss;
    };
    const Case cases[] = {
        {"layer_background_get_visible", 1, 1}, {"layer_background_get_sprite", 7, -1},
        {"layer_background_get_htiled", 0, 0},  {"layer_background_get_vtiled", 0, 0},
        {"layer_background_get_stretch", 0, 0}, {"layer_background_get_xscale", 1, 1},
        {"layer_background_get_yscale", 1, 1},  {"layer_background_get_blend", 4294967295.0, 0},
        {"layer_background_get_alpha", 1, 0},   {"layer_background_get_index", 0, -1},
        {"layer_background_get_speed", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.getter);
        EXPECT_EQ(real(c.getter, {num(bg)}), c.fresh);
        EXPECT_EQ(real(c.getter, {num(sprite)}), c.miss);
    }
    // One function under two names; an index on a sprite that does not exist is kept as given.
    EXPECT_EQ(Builtin_Supplied("layer_background_change"), Builtin_Supplied("layer_background_sprite"));
    call("layer_background_change", {num(bg), num(9)});
    EXPECT_EQ(real("layer_background_get_sprite", {num(bg)}), 9);
    call("layer_background_index", {num(bg), num(7.5)});
    EXPECT_EQ(real("layer_background_get_index", {num(bg)}), 7.5);
    call("layer_background_change");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "layer_background_sprite() - wrong number of arguments");
    // A setter on a missing element converts nothing.
    Text word("word");
    call("layer_background_alpha", {num(999), word.v});
    EXPECT_EQ(Errors().size(), 1u);
    // Made by script, it has no name: the layer's own background is not it.
    EXPECT_EQ(real("layer_background_get_id", {num(layer->id)}), -1);
    EXPECT_EQ(real("layer_background_exists", {num(layer->id), num(bg)}), 1);
    call("layer_background_destroy", {num(sprite)});
    EXPECT_EQ(real("layer_sprite_exists", {num(layer->id), num(sprite)}), 0);
}

TEST_F(LayerBuiltinsTest, SpriteAndTileSettersTouchOnlyTheirKind)
{
    CLayer* layer = CLayerManager::AddLayer(m_room, 0, "Assets");
    const double sprite = real("layer_sprite_create", {num(layer->id), num(4), num(5), num(2)});
    const double tile = real("layer_tile_create",
                             {num(layer->id), num(1), num(2), num(3), num(16), num(32), num(8), num(4)});
    EXPECT_EQ(reals(call("layer_tile_get_region", {num(tile)})), (std::vector<double>{16, 32, 8, 4}));
    EXPECT_EQ(real("layer_tile_get_visible", {num(tile)}), 1);
    call("layer_tile_visible", {num(tile), num(0)});
    EXPECT_EQ(real("layer_tile_get_visible", {num(tile)}), 0);
    call("layer_tile_visible", {num(tile), num(0.1)});
    EXPECT_EQ(real("layer_tile_get_visible", {num(tile)}), 1);
    // Blends of -1 read back unsigned.
    call("layer_sprite_blend", {num(sprite), num(-1)});
    call("layer_tile_blend", {num(tile), num(-1)});
    EXPECT_EQ(real("layer_sprite_get_blend", {num(sprite)}), 4294967295.0);
    EXPECT_EQ(real("layer_tile_get_blend", {num(tile)}), 4294967295.0);
    // Each kind's setters pass the other kinds by.
    EXPECT_EQ(real("layer_sprite_x", {num(tile), num(50)}), -1);
    call("layer_tile_x", {num(sprite), num(60)});
    EXPECT_EQ(real("layer_tile_get_x", {num(tile)}), 1);
    EXPECT_EQ(real("layer_sprite_get_x", {num(sprite)}), 4);
    // layer_tile_exists: any kind by id alone, only tiles on a layer.
    EXPECT_EQ(real("layer_tile_exists", {num(sprite)}), 1);
    EXPECT_EQ(real("layer_tile_exists", {num(layer->id), num(sprite)}), 0);
    call("layer_tile_exists", {num(1), num(2), num(3)});
    call("layer_tile_get_x");
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "layer_tile_exists() - takes one or two parameters");
    EXPECT_EQ(Errors()[1], "\"layer_tile_get_x\"() - wrong number of arguments");
    // A missing layer is a console line for tiles and a runtime error for sprites.
    EXPECT_EQ(real("layer_tile_create", {num(999), num(0), num(0), num(0), num(0), num(0), num(0), num(0)}), -1);
    EXPECT_EQ(m_console, "layer_tile_create() - could not find specified layer in current room\n");
    call("layer_sprite_create", {num(999), num(0), num(0), num(0)});
    EXPECT_EQ(Errors().back(), "layer_sprite_create() - could not find specified layer in current room\n");
    call("layer_tile_destroy", {num(sprite)});
    EXPECT_EQ(real("layer_tile_exists", {num(sprite)}), 0);
}

TEST_F(LayerBuiltinsTest, ElementsAreListedTypedAndMoved)
{
    CLayer* a = CLayerManager::AddLayer(m_room, 0, "a");
    CLayer* b = CLayerManager::AddLayer(m_room, 1, "b");
    CInstance* live = make(100001, 0, 0, 0, 3);
    CInstance* gone = make(100002, 0, 0, 0, 3);
    CLayerManager::AddInstanceToLayer(m_room, a, live);
    CLayerManager::AddInstanceToLayer(m_room, a, gone);
    gone->m_inst_flags |= k_InstDeleted;
    const double sprite = real("layer_sprite_create", {num(a->id), num(0), num(0), num(0)});
    EXPECT_EQ(reals(call("layer_get_all_elements", {num(a->id)})).size(), 2u);
    EXPECT_EQ(real("layer_get_element_type", {num(sprite)}), 4);
    EXPECT_EQ(real("layer_instance_get_instance", {num(sprite)}), -4);
    // An element moves by layer id or reference only, keeping its one entry in the id map.
    const int32_t entries = rl()->element_hash.Count();
    RValue target;
    value_from_ref(&target, k_RefLayer, b->id);
    call("layer_element_move", {num(sprite), target});
    EXPECT_EQ(real("layer_get_element_layer", {num(sprite)}), b->id);
    EXPECT_EQ(rl()->element_hash.Count(), entries);
    EXPECT_EQ(a->elements.count, 2);
    EXPECT_EQ(b->elements.count, 1);
    call("layer_element_move", {num(sprite), num(999)});
    EXPECT_EQ(m_console, "layer_element_move() - can't find target layer\n");
    // 100000 and above is an instance id, below an object index.
    EXPECT_EQ(call("layer_has_instance", {num(a->id), num(100001)}).real, 1);
    EXPECT_EQ(call("layer_has_instance", {num(b->id), num(100001)}).real, 0);
    EXPECT_EQ(call("layer_has_instance", {num(a->id), num(3)}).real, 1);
    EXPECT_EQ(call("layer_has_instance", {num(b->id), num(3)}).real, 0);
}

// A destroy event that removes the element the walk would resume from: the walk finds its
// place again by id instead of following a pooled element, so every instance goes.
TEST_F(LayerBuiltinsTest, DestroyingALayersInstancesSurvivesDestroyEventsThatRemoveElements)
{
    CLayer* layer = CLayerManager::AddLayer(m_room, 0, "Doomed");
    const double sprite = real("layer_sprite_create", {num(layer->id), num(0), num(0), num(0)});
    CLayerManager::AddInstanceToLayer(m_room, layer, make(100002));
    CLayerManager::AddInstanceToLayer(m_room, layer, make(100001));
    // The sprite first, then the two instances.
    CLayerElement* s = CLayerManager::GetElementFromID(m_room, int32_t(sprite));
    layer->elements.Unlink(s);
    layer->elements.PushFront(s);
    SpriteToRemove() = int32_t(sprite);
    m_world.destroy_instance = [](int32_t id) {
        Destroyed().push_back(id);
        if (SpriteToRemove() >= 0) CLayerManager::RemoveElement(CurrentRoom(), SpriteToRemove(), false, false);
        SpriteToRemove() = -1;
    };
    Layer_SetWorld(m_world);
    call("layer_destroy_instances", {num(layer->id)});
    EXPECT_EQ(Destroyed(), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(layer->elements.count, 0);
}

}  // namespace
