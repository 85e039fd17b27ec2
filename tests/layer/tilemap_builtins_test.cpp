// The tilemap and tile data word built-ins called by name: cells under pixels, the word's
// bits, the index check against the tile set through both masks, resizing, empty and
// oversized grids, and cells still coded in the room data.
#include <cmath>
#include <vector>

#include "engine/core/reference.h"
#include "engine/layer/builtins_layer.h"
#include "engine/layer/tilemap.h"
#include "engine/runner/background.h"
#include "engine/script/builtin_rows.h"
#include "layer_test_support.h"

using namespace layer_test;

namespace {

class TilemapBuiltinsTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        Layers_GlobalTileMask() = k_TileDefaultMask;
        m_tileset.tile_width = m_tileset.tile_height = 16;
        m_tileset.tile_count = 10;
        m_tileset.tile_columns = 5;
        m_tileset.frame_count = 1;
        TilesetSlot() = &m_tileset;
        m_world.tileset_at = [](int32_t index) { return index == 0 ? TilesetSlot() : nullptr; };
        Layer_SetWorld(m_world);
        Tilemap_SupplyBuiltins();
        m_layer = CLayerManager::AddLayer(m_room, 0, "Tiles");
        m_layer->xoffset = 5;
    }
    void TearDown() override
    {
        Builtin_ClearSupplied();
        TilesetSlot() = nullptr;
        LayerTest::TearDown();
    }
    static CBackgroundAsset*& TilesetSlot()
    {
        static CBackgroundAsset* slot = nullptr;
        return slot;
    }

    RValue call(const char* name, std::vector<RValue> args)
    {
        BuiltinFn f = Builtin_Supplied(name);
        RValue r;
        value_from_undefined(&r);
        EXPECT_NE(f, nullptr) << name;
        if (f != nullptr) f(r, nullptr, nullptr, int(args.size()), args.data());
        return r;
    }
    double real(const char* name, std::vector<RValue> args) { return call(name, std::move(args)).real; }

    // A tilemap on the layer through layer_tilemap_create; its id.
    int32_t create(float x, int32_t width, int32_t height, int32_t tileset = 0)
    {
        RValue r = call("layer_tilemap_create",
                        {num(m_layer->id), num(x), num(0), num(tileset), num(width), num(height)});
        EXPECT_TRUE(r.Is(RValueKind::Ref));
        EXPECT_EQ(Ref_Type(r.v64), k_RefTilemap);
        return Ref_Index(r.v64);
    }

    CBackgroundAsset m_tileset;
    CLayer* m_layer = nullptr;
};

TEST_F(TilemapBuiltinsTest, PixelsMapToCellsFromTheLayerOffsetAndTheGridEdge)
{
    const int32_t t = create(10, 4, 2);
    struct Case {
        float px;
        double column;
    };
    // The grid starts at x 10 + layer offset 5 = 15; four 16-pixel columns.
    for (Case c : {Case{15, 0}, {30.999f, 0}, {31, 1}, {14.9f, -1}, {78.99f, 3}, {79, -1}}) {
        SCOPED_TRACE(c.px);
        EXPECT_EQ(real("tilemap_get_cell_x_at_pixel", {num(t), num(c.px), num(0)}), c.column);
    }
    // Inside across, outside down: both axes are tested.
    EXPECT_EQ(real("tilemap_get_cell_x_at_pixel", {num(t), num(20), num(32)}), -1);
    EXPECT_EQ(real("tilemap_get_cell_y_at_pixel", {num(t), num(20), num(31.5)}), 1);
    // A NaN coordinate is not outside: the getter reads column 0, the cell query gives the
    // integer indefinite value.
    EXPECT_EQ(call("tilemap_set", {num(t), num(3), num(0), num(0)}).real, 1);
    EXPECT_EQ(real("tilemap_get_at_pixel", {num(t), num(std::nan("")), num(0)}), 3);
    EXPECT_EQ(real("tilemap_get_cell_x_at_pixel", {num(t), num(std::nan("")), num(0)}), -2147483648.0);
    EXPECT_TRUE(m_console.empty()) << m_console;
}

TEST_F(TilemapBuiltinsTest, TileWordsAreTakenApartAndPutTogether)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"tile_set_index", {double(0x10000005), 7}, double(0x10000007)},
        {"tile_set_index", {0, double(0x80000)}, double(0x80000)},  // spills into bit 19
        {"tile_set_empty", {double(0x1FF80007)}, double(0x1FF80000)},
        {"tile_set_flip", {double(0x20000001), 0.5}, 1},
        {"tile_set_flip", {1, 0.51}, double(0x20000001)},
        {"tile_set_mirror", {1, 1}, double(0x10000001)},
        {"tile_set_rotate", {double(0x80000001u), 1}, double(int32_t(0xC0000001u))},  // bit 31: negative
        {"tile_set_rotate", {-1, 0}, double(int32_t(0xBFFFFFFFu))},                   // -1 is 4294967295
        {"tile_get_index", {double(0x7FFFFFFF)}, double(0x7FFFF)},
        {"tile_get_empty", {double(0x70080000)}, 1},
        {"tile_get_empty", {1}, 0},
        {"tile_get_mirror", {double(0x10000000)}, 1},
        {"tile_get_flip", {double(0x10000000)}, 0},
        {"tile_get_rotate", {double(0x40000000)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(num(a));
        EXPECT_EQ(real(c.name, args), c.expected);
    }
    // The getters report under their longer names.
    EXPECT_EQ(real("tile_get_index", {}), -1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "tilemap_tile_get_index() - wrong number of arguments");
}

TEST_F(TilemapBuiltinsTest, StoredWordsAreCheckedThroughBothMasksAndKeptUnmasked)
{
    const int32_t t = create(0, 3, 2);
    EXPECT_EQ(real("tilemap_get_global_mask", {}), 2147483647.0);
    // Index 10 is outside a tile set of 10 tiles.
    EXPECT_EQ(call("tilemap_set", {num(t), num(0x1000000A), num(1), num(1)}).real, 0);
    EXPECT_EQ(m_console, "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(real("tilemap_get", {num(t), num(1), num(1)}), 0);
    // With the tilemap's mask at 0 every effective index is 0: the word is stored as given.
    call("tilemap_set_mask", {num(t), num(0)});
    EXPECT_EQ(call("tilemap_set", {num(t), num(0x9000000A), num(1), num(1)}).real, 1);
    EXPECT_EQ(real("tilemap_get", {num(t), num(1), num(1)}), double(0x9000000Au));
    EXPECT_EQ(real("tilemap_get_mask", {num(t)}), 0);
    // Outside the grid: -1 and false, nothing printed.
    m_console.clear();
    EXPECT_EQ(real("tilemap_get", {num(t), num(3), num(0)}), -1);
    EXPECT_EQ(real("tilemap_get", {num(t), num(0), num(-1)}), -1);
    EXPECT_EQ(call("tilemap_set", {num(t), num(1), num(0), num(2)}).real, 0);
    EXPECT_TRUE(m_console.empty()) << m_console;
    // A tileset index that names no tile set stores any word.
    call("tilemap_tileset", {num(t), num(99)});
    call("tilemap_set_mask", {num(t), num(0x7FFFFFFF)});
    EXPECT_EQ(call("tilemap_set", {num(t), num(500), num(0), num(0)}).real, 1);
    EXPECT_EQ(real("tilemap_get", {num(t), num(0), num(0)}), 500);
}

TEST_F(TilemapBuiltinsTest, ResizingKeepsTheOverlap)
{
    const int32_t t = create(0, 3, 2);
    for (int i = 0; i < 6; ++i) call("tilemap_set", {num(t), num(i + 1), num(i % 3), num(i / 3)});
    call("tilemap_set_width", {num(t), num(5)});
    EXPECT_EQ(real("tilemap_get_width", {num(t)}), 5);
    const double expected[2][5] = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(real("tilemap_get", {num(t), num(x), num(y)}), expected[y][x]);
    call("tilemap_set_height", {num(t), num(0)});
    EXPECT_EQ(real("tilemap_get_height", {num(t)}), 1);
    EXPECT_EQ(real("tilemap_get", {num(t), num(2), num(0)}), 3);
}

TEST_F(TilemapBuiltinsTest, EmptyAndOversizedGrids)
{
    const int32_t empty = create(0, 0, 4);
    EXPECT_EQ(call("tilemap_set", {num(empty), num(1), num(0), num(0)}).real, 0);
    EXPECT_EQ(m_console, "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    call("tilemap_get", {num(empty), num(0), num(0)});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "tilemap_get() - tilemap element corrupted");
    // A negative side counts as 0.
    const int32_t negative = create(0, -3, 2);
    EXPECT_EQ(real("tilemap_get_width", {num(negative)}), 0);
    // A product no tilemap can hold makes nothing.
    Errors().clear();
    const int32_t before = m_layer->elements.count;
    RValue r = call("layer_tilemap_create", {num(m_layer->id), num(0), num(0), num(0), num(100000), num(100000)});
    EXPECT_EQ(Ref_Index(r.v64), -1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "layer_tilemap_create() - a tilemap of 100000 by 100000 cells is too large");
    EXPECT_EQ(m_layer->elements.count, before);
}

TEST_F(TilemapBuiltinsTest, CellsStillCodedInTheRoomDataAreExpandedBeforeAnyCellOperation)
{
    // Runs: three words of 2, then one literal word 4 (a 2 x 2 grid).
    const uint8_t runs[] = {0x82, 2, 0, 0, 0, 0x01, 4, 0, 0, 0};
    auto make = [&] {
        auto* e = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
        e->tileset_index = 0;
        e->width = e->height = 2;
        e->rle = runs;
        e->rle_size = sizeof runs;
        CLayerManager::AddElement(m_room, m_layer, e, false);
        return e->id;
    };
    const int32_t set = make(), clear = make(), resize = make(), at_pixel = make();
    EXPECT_EQ(call("tilemap_set", {num(set), num(7), num(0), num(0)}).real, 1);
    EXPECT_EQ(real("tilemap_get", {num(set), num(1), num(1)}), 4) << "the other cells are the decoded ones";
    call("tilemap_set_width", {num(resize), num(3)});
    EXPECT_EQ(real("tilemap_get", {num(resize), num(1), num(0)}), 2);
    EXPECT_EQ(real("tilemap_get", {num(resize), num(1), num(1)}), 4);
    EXPECT_EQ(real("tilemap_get_at_pixel", {num(at_pixel), num(5 + 16), num(16)}), 4);
    call("tilemap_clear", {num(clear), num(9)});
    EXPECT_EQ(real("tilemap_get", {num(clear), num(1), num(1)}), 9);
    EXPECT_EQ(runs[0], 0x82);
    EXPECT_EQ(runs[6], 4) << "the room data is never written";
}

TEST_F(TilemapBuiltinsTest, LayerQueriesFindTheTilemapNearestTheTail)
{
    const int32_t first = create(0, 1, 1), second = create(0, 1, 1);
    // New elements go to the front of the list, so the first one made is nearer the tail.
    RValue id = call("layer_tilemap_get_id", {num(m_layer->id)});
    EXPECT_EQ(Ref_Index(id.v64), first);
    EXPECT_EQ(real("layer_tilemap_exists", {num(m_layer->id), num(first)}), 1);
    RValue name;
    RValue_InitString(&name, "TILES");
    EXPECT_EQ(real("layer_tilemap_exists", {name, num(second)}), 1);
    free_value(&name);
    EXPECT_EQ(real("layer_tilemap_exists", {num(999), num(first)}), 0);
    EXPECT_EQ(m_console, "layer_tilemap_exists() - specified tilemap not found\n");
    call("layer_tilemap_destroy", {num(first)});
    EXPECT_EQ(Ref_Index(call("layer_tilemap_get_id", {num(m_layer->id)}).v64), second);
    EXPECT_EQ(real("tilemap_get_tile_width", {num(second)}), 16);
    call("tilemap_tileset", {num(second), num(5)});
    call("tilemap_get_tile_height", {num(second)});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "tilemap_get_tile_height() - could not find tileset for this map");
}

}  // namespace
