// Controller mapping strings: parsing with its messages, printing back, the database's lookup
// and the translation of a raw state; and the pad record's dead zone, threshold and index rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/input/gamepad.h"
#include "engine/input/gamepad_mapping.h"
#include "platform/gamepad/gamepad.h"

namespace {

// The debug console's lines while alive.
struct Captured {
    std::string text;
    bool echo = DebugConsole().Echo();
    Captured()
    {
        DebugConsole().SetEcho(false);
        DebugConsole().SetCapture(&text);
    }
    ~Captured()
    {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(echo);
    }
};

struct Parsed {
    GamepadMapping* m;
    explicit Parsed(const char* text) : m(GamepadMapping_Parse(text)) {}
    ~Parsed() { GamepadMapping_Free(m); }
};

TEST(GamepadMapping, ParsesAndPrintsInEntryOrder)
{
    Parsed p("GUIDXYZ,My Pad,a:b1,leftx:a0,platform:Windows,");
    ASSERT_NE(p.m, nullptr);
    EXPECT_EQ(p.m->guid, "GUIDXYZ");
    EXPECT_EQ(p.m->name, "My Pad");
    EXPECT_EQ(p.m->entries[0].kind, MappingKind::Button);
    EXPECT_EQ(p.m->entries[0].index, 1);
    EXPECT_EQ(p.m->entries[16].kind, MappingKind::Axis);
    EXPECT_EQ(p.m->entries[16].index, 0);
    EXPECT_EQ(GamepadMapping_ToString(*p.m), "GUIDXYZ,My Pad,platform:Windows,a:b1,leftx:a0,");
}

TEST(GamepadMapping, FieldsOfEveryKind)
{
    struct Case {
        const char* field;
        int32_t entry;
        MappingKind kind;
        int32_t index, mask, half;
        const char* message;  // "" for none
    };
    const Case cases[] = {
        {"dpup:h0.1", 12, MappingKind::Hat, 0, 1, 0, ""},
        {"dpleft:h1.8", 14, MappingKind::Hat, 1, 8, 0, ""},
        {"lefttrigger:+a2", 6, MappingKind::Axis, 2, -1, 1, ""},
        {"-leftx:-a3", 18, MappingKind::Axis, 3, -1, 2, ""},
        {"START:b7", 9, MappingKind::Button, 7, -1, 0, ""},
        {"a:q3", 0, MappingKind::None, -1, -1, 0, "Unable to parse gamepad mapping value - q3"},
        // A hat without its mask, and a negative index, are refused rather than read past.
        {"dpup:h0", 12, MappingKind::None, -1, -1, 0, "Unable to parse gamepad mapping value - h0"},
        {"leftx:a-1", 16, MappingKind::None, -1, -1, 0, "Unable to parse gamepad mapping value - a-1"},
        {"a:", 0, MappingKind::None, -1, -1, 0, ""},
        {"nosuchinput:b2", 0, MappingKind::None, -1, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Captured out;
        Parsed p((std::string("g,n,") + c.field + ",").c_str());
        ASSERT_NE(p.m, nullptr);
        const MappingEntry& e = p.m->entries[size_t(c.entry)];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.index, c.index);
        EXPECT_EQ(e.hat_mask, c.mask);
        EXPECT_EQ(e.half, c.half);
        EXPECT_EQ(out.text, c.message);
    }
}

TEST(GamepadMapping, PlatformsAndBadLines)
{
    struct Case {
        const char* text;
        int32_t platform;
        const char* printed;
    };
    const Case cases[] = {
        {"g,n,platform:Linux,", 6, "g,n,platform:linux,"},
        {"g,n,platform:mac os x,", 1, "g,n,platform:Mac OS X,"},
        {"g,n,platform:Android,", 4, "g,n,platform:android,"},
        {"g,n,platform:iOS,", 0, "g,n,platform:Windows,"},
        // A field without a colon ends the list.
        {"g,n,a:b1,junk,b:b2,", 0, "g,n,platform:Windows,a:b1,"},
        {",,", 0, ",,platform:Windows,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p(c.text);
        ASSERT_NE(p.m, nullptr);
        EXPECT_EQ(p.m->platform, c.platform);
        EXPECT_EQ(GamepadMapping_ToString(*p.m), c.printed);
    }
    Captured out;
    EXPECT_EQ(GamepadMapping_Parse("only,one"), nullptr);
    EXPECT_EQ(out.text, "Unable to parse mapping string - only,one\n");
}

TEST(GamepadMapping, TheDatabaseFindsTheNewestOfThisPlatform)
{
    GamepadMappingDB_Clear();
    Captured out;
    const std::string text =
        "# Windows\r\n\r\n"
        "030000004c050000c405000000000000,Old,a:b0,platform:Windows,\n"
        "030000004c050000c405000000000000,Linux One,a:b2,platform:Linux,\n"
        "bad line\n"
        "030000004C050000C405000000000000,New,a:b1,platform:Windows,\n";
    EXPECT_EQ(GamepadMappingDB_AddText(text.c_str(), text.size()), 3);
    EXPECT_EQ(out.text, "Unable to parse mapping string - bad line\n");
    std::array<uint8_t, 16> guid{0x03, 0, 0, 0, 0x4c, 0x05, 0, 0, 0xc4, 0x05};
    const GamepadMapping* found = GamepadMappingDB_Find(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "New");
    EXPECT_TRUE(found->in_database);
    guid[4] = 0x4d;
    EXPECT_EQ(GamepadMappingDB_Find(guid), nullptr);
    EXPECT_EQ(GamepadMappingDB_AddText(nullptr, 0), 0);
    GamepadMappingDB_Clear();
}

// Queued texts (the system's own mappings) are parsed at the first read, and stand where they
// would had each been pushed when queued: behind what was pushed since, before what was there.
TEST(GamepadMapping, QueuedTextsAreParsedWhenReadInThePlaceTheyWereQueued)
{
    GamepadMappingDB_Clear();
    Captured out;
    const std::string older = "030000004c050000c405000000000000,Older,a:b0,\n";
    ASSERT_EQ(GamepadMappingDB_AddText(older.c_str(), older.size()), 1);
    GamepadMappingDB_Queue({"030000004c050000c405000000000000,Q1,a:b1,platform:Windows,", "bad text",
                            "030000004c050000cc09000000000000,Q2,a:b2,platform:Windows,"},
                           [](GamepadMapping* m) { m->platform = 0; });
    const std::string newer = "03000000de280000ff11000000000000,Newer,a:b3,\n";
    ASSERT_EQ(GamepadMappingDB_AddText(newer.c_str(), newer.size()), 1);
    EXPECT_EQ(out.text, "") << "nothing parsed before the database is read";

    std::vector<std::string> names;
    for (const GamepadMapping* m = GamepadMappingDB_First(); m != nullptr; m = m->next) {
        names.push_back(m->name);
        EXPECT_TRUE(m->in_database);
        EXPECT_EQ(m->platform, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Newer", "Q2", "Q1", "Older"}));
    EXPECT_EQ(out.text, "Unable to parse mapping string - bad text\n");
    const std::array<uint8_t, 16> guid{0x03, 0, 0, 0, 0x4c, 0x05, 0, 0, 0xc4, 0x05};
    ASSERT_NE(GamepadMappingDB_Find(guid), nullptr);
    EXPECT_EQ(GamepadMappingDB_Find(guid)->name, "Q1") << "the queued entry is newer than the one before it";

    // Emptying the database drops texts not yet parsed.
    GamepadMappingDB_Queue({"030000004c050000c405000000000000,Dropped,a:b1,"}, nullptr);
    GamepadMappingDB_Clear();
    EXPECT_EQ(GamepadMappingDB_First(), nullptr);
}

// Texts queued to be fetched are asked for at the database's first read, not when queued, and
// then join as queued texts do: behind the entries pushed since.
int g_fetches = 0;
std::vector<std::string> fetch_two()
{
    ++g_fetches;
    return {"030000004c050000c405000000000000,F1,a:b1,platform:Windows,",
            "030000004c050000cc09000000000000,F2,a:b2,platform:Windows,"};
}

TEST(GamepadMapping, FetchedTextsAreAskedForAtTheFirstRead)
{
    GamepadMappingDB_Clear();
    g_fetches = 0;
    const std::string older = "030000004c050000c405000000000000,Older,a:b0,\n";
    ASSERT_EQ(GamepadMappingDB_AddText(older.c_str(), older.size()), 1);
    GamepadMappingDB_QueueFetched(fetch_two, [](GamepadMapping* m) { m->platform = 0; });
    const std::string newer = "03000000de280000ff11000000000000,Newer,a:b3,\n";
    ASSERT_EQ(GamepadMappingDB_AddText(newer.c_str(), newer.size()), 1);
    EXPECT_EQ(g_fetches, 0) << "nothing asked for before the database is read";

    std::vector<std::string> names;
    for (const GamepadMapping* m = GamepadMappingDB_First(); m != nullptr; m = m->next) names.push_back(m->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Newer", "F2", "F1", "Older"}));
    const std::array<uint8_t, 16> guid{0x03, 0, 0, 0, 0x4c, 0x05, 0, 0, 0xc4, 0x05};
    ASSERT_NE(GamepadMappingDB_Find(guid), nullptr);
    EXPECT_EQ(GamepadMappingDB_Find(guid)->name, "F1");
    EXPECT_EQ(g_fetches, 1) << "asked for once";

    // Emptying the database before the first read asks for nothing.
    GamepadMappingDB_QueueFetched(fetch_two, nullptr);
    GamepadMappingDB_Clear();
    EXPECT_EQ(GamepadMappingDB_First(), nullptr);
    EXPECT_EQ(g_fetches, 1);
}

TEST(GamepadMapping, SystemGuidsBecomeTheDatabaseForm)
{
    platform::gamepad::DeviceInfo d;
    // A system GUID: bus 3, a checksum, vendor 0x054C, product 0x05C4, a version.
    d.guid = {0x03, 0x00, 0x12, 0x34, 0x4c, 0x05, 0x00, 0x00, 0xc4, 0x05, 0x00, 0x00, 0x11, 0x81, 0x00, 0x00};
    d.vendor = 0x054C;
    d.product = 0x05C4;
    EXPECT_EQ(Gamepad_GuidText(platform::gamepad::DatabaseGuid(d)), "030000004c050000c405000000000000");
    // Without a vendor and product the GUID stays as it is.
    d.vendor = d.product = 0;
    EXPECT_EQ(Gamepad_GuidText(platform::gamepad::DatabaseGuid(d)), "030012344c050000c405000011810000");
}

TEST(GamepadMapping, RawStateThroughTheMapping)
{
    Parsed p("g,n,a:b1,leftx:a0,righttrigger:+a5,lefttrigger:a2,dpup:h0.1,-lefty:b3,+lefty:b4,rightx:a9,");
    ASSERT_NE(p.m, nullptr);
    const float axes[6] = {-0.5f, 0, 0.5f, 0, 0, -0.3f};
    const float buttons[5] = {0, 0.75f, 0, 1, 1};
    const int32_t hats[1] = {3};
    struct Case {
        int32_t input;
        float expected;
    };
    const Case cases[] = {
        {0, 0.75f},   // a button's pressure
        {16, -0.5f},  // a full axis passes through
        {7, 0.0f},    // the positive half of an axis at -0.3 produces nothing
        {6, 0.75f},   // a whole axis as a trigger: -1..1 to 0..1
        {12, 1.0f},   // the hat shares a bit with the mask
        {19, 1.0f},   // +lefty is tried first and is pressed: its range is 0..1
        {22, -1.0f},  // an axis beyond the count gives the low end
        {1, 0.0f},    // nothing bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_FLOAT_EQ(getMappedPadValueForMappingInput(*p.m, c.input, axes, 6, buttons, 5, hats, 1), c.expected);
    }
    uint8_t marks[6];
    GamepadMapping_MarkButtons(*p.m, marks, 6);
    EXPECT_EQ(std::string(marks, marks + 6), std::string("\0\1\0\1\1\0", 6));
    GamepadMapping_MarkAxes(*p.m, marks, 6);
    EXPECT_EQ(std::string(marks, marks + 6), std::string("\1\0\1\0\0\1", 6));
}

TEST(GamepadRecord, DeadZoneThresholdAndIndexFlags)
{
    Gamepad pad(4, 2);
    const float buttons[4] = {0.5f, 0.49f, 1, 0};
    const float axes[2] = {0.6f, -0.6f};
    pad.Update(buttons, axes);
    pad.deadzone = 0.2f;
    EXPECT_NEAR(pad.AxisValue(0), 0.5f, 1e-6);
    EXPECT_NEAR(pad.AxisValue(1), -0.5f, 1e-6);
    EXPECT_NEAR(pad.AxisValue(1 | k_PadInvert), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(pad.AxisValue(2 | k_PadCross), 1.0f);  // button 2 read as an axis
    EXPECT_EQ(pad.AxisValue(5), 0);
    EXPECT_EQ(pad.AxisValue(-1), 0);
    EXPECT_TRUE(pad.ButtonCheck(0));
    EXPECT_FALSE(pad.ButtonCheck(1));
    EXPECT_TRUE(pad.ButtonPressed(0));
    // Axes read as buttons: 0x1000 the positive side, 0x2000 the negative one.
    EXPECT_TRUE(pad.ButtonCheck(0 | k_PadCross));
    EXPECT_FALSE(pad.ButtonCheck(1 | k_PadCross));
    EXPECT_NEAR(pad.ButtonValue(1 | k_PadCross | k_PadNegative), 0.6f, 1e-6);
    EXPECT_FALSE(pad.ButtonCheck(9 | k_PadCross));
    const float none[4] = {0, 0, 0, 0};
    pad.Update(none, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(0));
    EXPECT_FALSE(pad.ButtonReleased(1));
    // With a dead zone of 1 every value outside it is full.
    pad.deadzone = 1.0f;
    EXPECT_EQ(pad.AxisValue(0), 0);
}

TEST(GamepadRecord, ScriptConstantsPerSlotKind)
{
    struct Case {
        int32_t constant;
        int32_t standard, other;
        bool axis;
    };
    const Case cases[] = {
        {0x8001, 12, 0, false},  {0x8004, 15, 3, false}, {0x8007, 10, 6, false}, {0x8009, 5, 8, false},
        {0x800A, 4, 9, false},   {0x800D, 0, 12, false}, {0x8010, 3, 15, false}, {0x801F, 0, 16, false},
        {0x802A, 0, 27, false},  {0x9000, 0, 0x9000, false}, {7, 7, 7, false},
        {0x8011, 0, 0, true},    {0x8012, 1 | k_PadInvert, 1, true}, {0x8014, 3 | k_PadInvert, 3, true},
        {0x8020, 0, 0x8020, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        EXPECT_EQ(c.axis ? Gamepad_MapAxisIndex(0, c.constant) : Gamepad_MapButtonIndex(3, c.constant), c.standard);
        EXPECT_EQ(c.axis ? Gamepad_MapAxisIndex(4, c.constant) : Gamepad_MapButtonIndex(11, c.constant), c.other);
    }
}

}  // namespace
