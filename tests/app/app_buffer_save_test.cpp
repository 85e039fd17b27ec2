// The whole app running a datapack-built game's save pattern through buffers: an object's
// events call the buffer built-ins by name, as compiled code does, to write the saved game as
// one string into a buffer of exactly its size, save it into the save area under a temporary
// XDG_DATA_HOME, load it back and read it; an empty file loads and reads 0 with a console line.
// The same run moves surface pixels through a buffer, hands a buffer to the vertex built-ins
// and counts buffers for debug_event; shutdown frees what the game left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/gfx/vertex_format.h"
#include "engine/io/buffer_table.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "bufsave", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oSaver", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmSave", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oSaver", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

constexpr const char* k_saved_game = R"({"day":4,"deck":["wood","berry","stone"],"witch":"Ash"})";
constexpr int k_fixed = 0, k_grow = 1, k_u8 = 1, k_string = 11, k_f32 = 8;

// A value owned by the event code.
struct Value {
    RValue v;
    Value() { value_from_undefined(&v); v.flags = 0; }
    Value(double d) { value_from_real(&v, d); v.flags = 0; }
    Value(int i) : Value(double(i)) {}
    Value(const char* s) { RValue_InitString(&v, s); v.flags = 0; }
    Value(const Value& o) { value_copy_construct(&v, &o.v); }
    Value& operator=(const Value& o) { assign_value(&v, &o.v); return *this; }
    ~Value() { free_value(&v); }
    double num() const
    {
        if (v.Is(RValueKind::Int32)) return v.v32;
        if (v.Is(RValueKind::Int64)) return double(v.v64);
        return v.Is(RValueKind::Number) || v.Is(RValueKind::Bool) ? v.real : __builtin_nan("");
    }
};

// Calls a built-in by its name, as compiled code names it.
Value call(const char* name, std::vector<Value> args = {})
{
    int32_t id = -1;
    Value result;
    EXPECT_TRUE(Code_FindFunctionId(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (Value& a : args) pointers.push_back(&a.v);
    Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), id, pointers.data());
    return result;
}

struct SaveRun {
    int frame = 0;
    double write_code = -99, save_code = -99;
    std::string read_back;
    double empty_read = -99;
    std::string console_after_empty_read;
    std::vector<uint8_t> surface_bytes;
    double pixel_after_set = -1;
    double vertices = -1;
    std::vector<uint8_t> vertex_bytes;
    int32_t buffer_count = -1;
    double debug_buffer_count = -1;
} g_run;

std::string g_console;

void saver_begin_step(CInstance*, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        // The game's save: a fixed buffer of the text's length and its zero.
        const Value b = call("buffer_create", {double(std::strlen(k_saved_game) + 1), k_fixed, 1});
        g_run.write_code = call("buffer_write", {b, k_string, k_saved_game}).num();
        g_run.save_code = call("buffer_save", {b, "savedgame1.save"}).num();
        call("buffer_delete", {b});
        const Value empty = call("buffer_create", {0, k_grow, 1});
        call("buffer_save", {empty, "empty.save"});
        call("buffer_delete", {empty});
    } else if (g_run.frame == 2) {
        const Value b = call("buffer_load", {"savedgame1.save"});
        const Value text = call("buffer_read", {b, k_string});
        g_run.read_back = RValue_TextOf(&text.v);
        call("buffer_delete", {b});
        const Value e = call("buffer_load", {"empty.save"});
        g_console.clear();
        g_run.empty_read = call("buffer_read", {e, k_string}).num();
        g_run.console_after_empty_read = g_console;
        call("buffer_delete", {e});
    } else if (g_run.frame == 3) {
        // A 2 x 2 surface cleared red comes out as four RGBA pixels; blue bytes go back in.
        const Value surface = call("surface_create", {2, 2});
        call("surface_set_target", {surface});
        call("draw_clear", {0x0000FF});
        call("surface_reset_target");
        const Value pixels = call("buffer_create", {0, k_grow, 1});
        call("buffer_get_surface", {pixels, surface, 0});
        IBuffer* p = Buffer_Get(Ref_Index(pixels.v.v64));
        if (p != nullptr) g_run.surface_bytes.assign(p->m_data, p->m_data + p->m_used);
        const Value blue = call("buffer_create", {16, k_fixed, 1});
        for (int i = 0; i < 4; ++i) {
            call("buffer_write", {blue, k_u8, 0});
            call("buffer_write", {blue, k_u8, 0});
            call("buffer_write", {blue, k_u8, 255});
            call("buffer_write", {blue, k_u8, 255});
        }
        call("buffer_set_surface", {blue, surface, 0});
        g_run.pixel_after_set = call("surface_getpixel", {surface, 1, 1}).num();
        call("surface_free", {surface});
        // Three 2-D positions handed to the vertex built-ins through a buffer, and back.
        VertexFormat_Begin(0);
        VertexFormat_AddPosition();
        const Value format = double(VertexFormat_End());
        const Value vertices = call("buffer_create", {24, k_fixed, 4});
        for (int i = 0; i < 6; ++i) call("buffer_write", {vertices, k_f32, double(i)});
        Value format_ref;
        value_from_ref(&format_ref.v, k_RefVertexFormat, int32_t(format.num()));
        const Value vb = call("vertex_create_buffer_from_buffer", {vertices, format_ref});
        g_run.vertices = call("vertex_get_number", {vb}).num();
        const Value copy = call("buffer_create_from_vertex_buffer", {vb, k_fixed, 1});
        IBuffer* c = Buffer_Get(Ref_Index(copy.v.v64));
        if (c != nullptr) g_run.vertex_bytes.assign(c->m_data, c->m_data + c->m_size);
        // Left for the shutdown to free: pixels, blue, vertices and the copy.
        g_run.buffer_count = Buffer_Count(nullptr, nullptr);
        const Value counts = call("debug_event", {"ResourceCounts", 1});
        if (counts.v.Is(RValueKind::Object)) {
            if (RValue* n = counts.v.obj->FindMemberByName("bufferCount"))
                g_run.debug_buffer_count = n->Is(RValueKind::Int32) ? n->v32 : RValue_ToReal(n);
        }
    } else {
        Game_RequestEnd();
    }
}

class AppBufferSaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }

    void SetUp() override
    {
        g_run = SaveRun{};
        m_root = std::filesystem::temp_directory_path() / ("kilnary_app_buffers_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_had_xdg = xdg != nullptr;
        if (xdg != nullptr) m_xdg = xdg;
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);

        std::string error;
        ASSERT_TRUE(m_game.Build(k_manifest, (m_root / "game.win").string(),
                                 {{"knl_Object_oSaver_Step_1", app_test::Event(saver_begin_step)}}, &error))
            << error;
        DebugConsole().SetCapture(&g_console);
    }

    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        if (m_had_xdg) setenv("XDG_DATA_HOME", m_xdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::vector<uint8_t> file(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_root;
    std::string m_xdg;
    bool m_had_xdg = false;
    app_test::FixtureGame m_game;
};

TEST_F(AppBufferSaveTest, SavedGameRoundTripsThroughTheSaveArea)
{
    ASSERT_EQ(m_game.Run(), 0);
    ASSERT_EQ(g_run.frame, 4);

    // The save-area file holds exactly the text and its zero.
    EXPECT_EQ(g_run.write_code, 0);
    EXPECT_EQ(g_run.save_code, 0);
    const std::filesystem::path area = m_root / "bufsave";
    std::vector<uint8_t> expected(k_saved_game, k_saved_game + std::strlen(k_saved_game) + 1);
    EXPECT_EQ(file(area / "savedgame1.save"), expected);
    EXPECT_EQ(g_run.read_back, k_saved_game);
    // The empty file loads; reading it answers 0 on the console, and the game went on.
    ASSERT_TRUE(std::filesystem::exists(area / "empty.save"));
    EXPECT_EQ(std::filesystem::file_size(area / "empty.save"), 0u);
    EXPECT_EQ(g_run.empty_read, 0);
    EXPECT_EQ(g_run.console_after_empty_read, "Attempting to read from outside the buffer, returning 0\n");

    // Surface pixels out (red) and in (blue).
    ASSERT_EQ(g_run.surface_bytes.size(), 16u);
    for (size_t i = 0; i < 16; i += 4) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<uint8_t>(g_run.surface_bytes.begin() + long(i), g_run.surface_bytes.begin() + long(i) + 4),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
    }
    EXPECT_EQ(g_run.pixel_after_set, double(0xFF0000));
    // The vertex built-ins found the byte buffer; its bytes came back unchanged.
    EXPECT_EQ(g_run.vertices, 3);
    ASSERT_EQ(g_run.vertex_bytes.size(), 24u);
    float second_y;
    std::memcpy(&second_y, g_run.vertex_bytes.data() + 12, 4);
    EXPECT_EQ(second_y, 3.0f);
    // debug_event counts the live buffers; shutdown freed them.
    EXPECT_EQ(g_run.buffer_count, 4);
    EXPECT_EQ(g_run.debug_buffer_count, 4);
    EXPECT_EQ(Buffer_Count(nullptr, nullptr), 0);
}

}  // namespace
