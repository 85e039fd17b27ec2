// The input library's gamepads in its fixture game: the CSV reader and the GUID cut as
// functions, then virtual pads hot-plugged through the harness being identified (ids, type,
// blacklist, database row) and mapped (the fixed XInput table, a database row's buttons, hats,
// half axes and ranges), with the controller files given as the game's files, malformed ones
// included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/input_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;
using input_fixture::At;
using input_fixture::Call;
using input_fixture::Contains;
using input_fixture::Global;
using input_fixture::Member;

// The rows of __input_csv_to_array as text: cells joined by "|", rows by "/".
std::string rows_text(Scenario& s, const Value& rows)
{
    std::string out;
    const int count = int(Call(s, "array_length", {rows}).real());
    for (int r = 0; r < count; ++r) {
        const Value row = At(s, rows, r);
        const int cells = int(Call(s, "array_length", {row}).real());
        if (r > 0) out += "/";
        for (int c = 0; c < cells; ++c) out += (c > 0 ? "|" : "") + At(s, row, c).text();
    }
    return out;
}

TEST(InputCsv, SplitsRowsAndCellsAsTheControllerFilesNeed)
{
    Scenario s{input_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    const struct {
        const char* text;
        const char* rows;
    } cases[] = {
        {"", ""},
        {"\nx", "/x"},
        {"a,,b", "a||b"},
        {",a", "|a"},
        {"a,b,", "a|b"},
        {"a,b,\n", "a|b"},
        {"a,b\r\nc\nd\re", "a|b/c/d/e"},
        {"a\n\n\r\nb", "a/b"},
        {" a , b ", " a | b "},
        {"\"a,b\nc\",d", "a,b\nc|d"},
        {"\"\"", ""},
        {"\"x\"\"y\"", "x\"y"},
        {"x\"\"y", "x\"y"},
        {"a\"b,c\"d,e", "a\"b,c\"d|e"},
        {"\"a\"b", "\"a\"b"},
        {"\"a,b\nc", "\"a,b\nc"},
        {"x,\"a,b\n", "x|\"a,b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rows_text(s, Call(s, "__input_csv_to_array", {Value(c.text)})), c.rows);
    }
    // The empty text is one row of one empty cell; another separator and quote can be given.
    EXPECT_EQ(Call(s, "array_length", {At(s, Call(s, "__input_csv_to_array", {Value("")}), 0)}).real(), 1);
    EXPECT_EQ(rows_text(s, Call(s, "__input_csv_to_array", {Value("a;'b;c';d"), Value(";"), Value("'")})), "a|b;c|d");
}

TEST(InputGuid, CutsVendorAndProductAsTheyStand)
{
    Scenario s{input_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    const struct {
        const char* guid;
        bool legacy;
        const char* vendor;
        const char* product;
        const char* warning;
    } cases[] = {
        {"00000000000000000000000000000000", false, "", "", "Input: Warning! GUID was empty"},
        {"00000000000000000000000000000000", true, "", "", "Input: Warning! GUID was empty"},
        {"03000000341200007856000001000000", false, "3412", "7856", nullptr},
        {"050000005E04000000000000ffffffffEXTRA", false, "5E04", "0000", nullptr},
        {"0300000034120000785600", false, "", "",
         "Input: Warning! GUID \"0300000034120000785600\" does not fit expected pattern. VID+PID cannot be extracted"},
        {"03001234341200007856000000000000", false, "", "",
         "Input: Warning! GUID \"03001234341200007856000000000000\" does not fit expected pattern. VID+PID cannot be "
         "extracted"},
        {"07000000341200007856000000000000", false, "3412", "7856",
         "Input: Warning! GUID \"07000000341200007856000000000000\" driver ID does not match expected (Found \"0700\", "
         "expect either 0300 or 0500)"},
        {"34127856ffffffff", true, "3412", "7856", nullptr},
        {"none", true, "none", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        const size_t before = s.log().size();
        const Value ids = Call(s, "__input_gamepad_guid_parse", {Value(c.guid), Value(c.legacy), Value(false)});
        EXPECT_EQ(Member(s, ids, "vendor").text(), c.vendor);
        EXPECT_EQ(Member(s, ids, "product").text(), c.product);
        const std::vector<std::string> log = s.log();
        const std::vector<std::string> added(log.begin() + long(before), log.end());
        if (c.warning) EXPECT_TRUE(Contains(added, c.warning));
        else EXPECT_TRUE(added.empty()) << added.front();
        // Quiet: the same ids, no line.
        const Value quiet = Call(s, "__input_gamepad_guid_parse", {Value(c.guid), Value(c.legacy), Value(true)});
        EXPECT_EQ(Member(s, quiet, "vendor").text(), c.vendor);
        EXPECT_EQ(s.log().size(), log.size());
    }
}

// The controller files of the pad tests: a type row for the 054C/05C4 joystick, a blacklisted
// 1234/5678, and a database with Windows, Linux and platform-less lines, a duplicate GUID, a
// comment, quotes and CRLF line ends.
const char* const k_ps4_guid = "030000004c050000c405000000000000";
std::map<std::string, std::string> controller_files()
{
    return {
        {"controllertypes.csv", "PS4Controller,4c05c405\r\nXBoxOneController,5e04d102,5e04dd02\r\n"},
        {"controllerblacklist.csv", "All,VID+PID,34127856\nwindows,description contains,fake wheel\n"},
        {"sdl2.txt",
         "# a comment line, then a definition of the 054C/05C4 pad\r\n"
         "030000004c050000c405000000000000,Fixture Pad,a:b0,a:b1,b:b2,dpup:h0.1,dpdown:h1.4,-leftx:a0,+leftx:a3,"
         "lefty:a1~,+righttrigger:a5,guide:b5,x:q?b6,platform:Windows,\r\n"
         "030000004c050000c405000000000000,Fixture Pad Linux,a:b9,platform:Linux,\r\n"
         "03000000aaaa0000bbbb000000000000,\"Quoted, Pad\",a:b0,-rightx:h0.8,+rightx:h0.2\r\n"
         "03000000aaaa0000bbbb000000000000,Second Pad,a:b1,platform:windows\r\n"
         "05000000cccc0000dddd000000000000,By Vendor Pad,a:b3,platform:Windows"},
    };
}

class InputGamepads : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value slot(int index) { return At(s, Global(s, "__input_gamepads"), index); }
    Value mapping(const Value& pad, int input) { return Member(s, Member(s, pad, "mapping_kn_to_raw"), std::to_string(input)); }
    double number(const Value& v, const char* name) { return Member(s, v, name).real(); }
    bool flag(const Value& v, const char* name) { return Member(s, v, name).truthy(); }
    Scenario s{input_fixture::Options(controller_files())};
};

TEST_F(InputGamepads, TheControllerFilesLoadAtStartUp)
{
    const std::vector<std::string> log = s.log();
    for (const char* line :
         {"Input: Loading SDL2 database from \"sdl2.txt\"",
          "Input: 5 controller definitions found, of which 4 are active for this platform",
          "Input: Loading controller type CSV from \"controllertypes.csv\"", "Input: 3 controller type definitions found",
          "Input: Loading controller blacklist CSV from \"controllerblacklist.csv\"",
          "Input: 2 controller blacklist definitions found"}) {
        EXPECT_TRUE(Contains(log, line)) << line;
    }
    bool overwrite = false, no_platform = false;
    for (const std::string& l : log) {
        overwrite |= l.rfind("Input: Warning! Overwriting GUID \"03000000aaaa0000bbbb000000000000\" with ", 0) == 0;
        no_platform |= l.rfind("Input: Warning! Platform not found for ", 0) == 0 && l.find("Quoted, Pad") != std::string::npos;
    }
    EXPECT_TRUE(overwrite);
    EXPECT_TRUE(no_platform);
    const Value database = Global(s, "__input_sdl2_database");
    const Value by_guid = Member(s, database, "by_guid");
    EXPECT_EQ(At(s, Member(s, by_guid, k_ps4_guid), 1).text(), "Fixture Pad") << "the Linux line is not kept";
    EXPECT_EQ(At(s, Member(s, by_guid, "03000000aaaa0000bbbb000000000000"), 1).text(), "Second Pad");
    const Value listed = Member(s, Member(s, database, "by_vendor_product"), "aaaabbbb");
    ASSERT_EQ(Call(s, "array_length", {listed}).real(), 2) << "both lines of the GUID, the first first";
    EXPECT_EQ(At(s, At(s, listed, 0), 1).text(), "Quoted, Pad");
    const Value row = Member(s, by_guid, k_ps4_guid);
    EXPECT_EQ(Call(s, "array_length", {row}).real(), 14) << "no empty cell after the last comma";
    EXPECT_EQ(Member(s, Global(s, "__input_raw_type_dictionary"), "5e04dd02").text(), "XBoxOneController");
    const Value all = Member(s, Global(s, "__input_blacklist_dictionary"), "all");
    EXPECT_TRUE(Member(s, Member(s, all, "vid+pid"), "34127856").truthy()) << "section and kind lowered";
}

TEST_F(InputGamepads, AControllerSlotIsAnXInputPadWithTheFixedTable)
{
    const int pad = s.pad_attach("Virtual Pad");
    s.step(1);
    const Value p = slot(0);
    ASSERT_TRUE(p.is_struct());
    EXPECT_TRUE(Contains(s.log(), "Input: Gamepad 0 discovered, type = \"xbox 360\" (XBox360Controller, guessed=1), "
                                  "description = \"XInput\" (vendor=none, product=)"));
    EXPECT_TRUE(flag(p, "xinput"));
    EXPECT_TRUE(flag(p, "custom_mapping"));
    EXPECT_EQ(Call(s, "array_length", {Member(s, p, "mapping_array")}).real(), 20);
    EXPECT_EQ(number(mapping(p, 32769), "raw"), 12);
    EXPECT_TRUE(flag(mapping(p, 32786), "reverse"));
    EXPECT_EQ(number(mapping(p, 32776), "raw"), 4107);
    EXPECT_TRUE(Contains(s.log(), "Input: Gamepad 0 has a custom mapping, clearing Kilnary's native mapping string"));

    // Its inputs read through the mappings, from the next frame on.
    s.pad_button(pad, "a", true);
    s.pad_axis(pad, "lefty", 1.0);
    s.pad_axis(pad, "righttrigger", 255);
    s.step(1);
    EXPECT_TRUE(Call(s, "input_gamepad_check", {Value(0), Value(32769)}).truthy());
    EXPECT_TRUE(Call(s, "input_gamepad_check_pressed", {Value(0), Value(32769)}).truthy());
    EXPECT_NEAR(Call(s, "input_gamepad_value", {Value(0), Value(32786)}).real(), -1.0, 1e-4) << "y grows downwards";
    EXPECT_NEAR(Call(s, "input_gamepad_value", {Value(0), Value(32776)}).real(), 1.0, 1e-4);
    EXPECT_TRUE(Call(s, "input_gamepad_is_axis", {Value(0), Value(32775)}).truthy());
    EXPECT_FALSE(Call(s, "input_gamepad_is_axis", {Value(0), Value(32789)}).truthy()) << "the guide has no mapping";
    EXPECT_EQ(Call(s, "input_gamepad_get_type", {Value(0)}).text(), "xbox 360");
    s.step(1);
    EXPECT_FALSE(Call(s, "input_gamepad_check_pressed", {Value(0), Value(32769)}).truthy());
    s.pad_button(pad, "a", false);
    s.step(1);
    EXPECT_TRUE(Call(s, "input_gamepad_check_released", {Value(0), Value(32769)}).truthy());
}

TEST_F(InputGamepads, AJoystickIsIdentifiedAndMappedFromItsDatabaseRow)
{
    const int pad = s.joystick_attach("Sony Pad", 0x054C, 0x05C4, 6, 8, 2);
    s.step(1);
    const Value p = slot(4);
    ASSERT_TRUE(p.is_struct());
    EXPECT_EQ(Member(s, p, "guid").text(), k_ps4_guid);
    EXPECT_EQ(Member(s, p, "vendor").text(), "4c05");
    EXPECT_EQ(Member(s, p, "product").text(), "c405");
    EXPECT_FALSE(flag(p, "xinput"));
    EXPECT_EQ(Member(s, p, "raw_type").text(), "PS4Controller");
    EXPECT_FALSE(flag(p, "guessed_type"));
    EXPECT_EQ(Member(s, p, "simple_type").text(), "ps4");
    EXPECT_EQ(Member(s, p, "description").text(), "Fixture Pad");

    // a:b0 then a:b1: the first stays, with a warning; guide and an unparsable letter warn.
    EXPECT_EQ(number(mapping(p, 32769), "raw"), 0);
    for (const char* line :
         {"Input: Warning! Mapping for \"a:b1\" is a redefinition of entry name \"a\"",
          "Input: Warning! Entry name \"guide\" not recognised (full string was \"guide:b5\")",
          "Input: Warning! Mapping entry could not be parsed (full string was \"x:q?b6\")"}) {
        EXPECT_TRUE(Contains(s.log(), line)) << line;
    }
    EXPECT_EQ(number(mapping(p, 32771), "raw"), 6) << "after the bad characters the entry still reads";
    const Value dpup = mapping(p, 32781), dpdown = mapping(p, 32782);
    EXPECT_EQ(number(dpup, "type"), 2);
    EXPECT_EQ(number(dpup, "raw"), 0);
    EXPECT_EQ(number(dpup, "hat_mask"), 1);
    EXPECT_EQ(number(dpdown, "raw"), 1);
    EXPECT_EQ(number(dpdown, "hat_mask"), 4);
    const Value leftx = mapping(p, 32785);
    EXPECT_EQ(number(leftx, "type"), 4);
    EXPECT_EQ(number(leftx, "raw_negative"), 0);
    EXPECT_EQ(number(leftx, "raw_positive"), 3);
    EXPECT_FALSE(flag(leftx, "extend_range"));
    EXPECT_TRUE(flag(mapping(p, 32786), "invert"));
    const Value trigger = mapping(p, 32776);
    EXPECT_EQ(number(trigger, "type"), 4);
    EXPECT_EQ(number(trigger, "raw_positive"), 5);
    EXPECT_TRUE(flag(trigger, "extend_range"));

    s.joystick_hat(pad, 0, 1);
    s.joystick_button(pad, 0, true);
    s.joystick_axis(pad, 3, 0.5);
    s.joystick_axis(pad, 0, -0.5);
    s.step(1);
    EXPECT_TRUE(Call(s, "input_gamepad_check", {Value(4), Value(32781)}).truthy());
    EXPECT_FALSE(Call(s, "input_gamepad_check", {Value(4), Value(32782)}).truthy());
    EXPECT_TRUE(Call(s, "input_gamepad_check", {Value(4), Value(32769)}).truthy());
    EXPECT_NEAR(Call(s, "input_gamepad_value", {Value(4), Value(32785)}).real(), 1.0, 1e-6) << "0.5 - (-0.5)";
    EXPECT_FALSE(Call(s, "input_gamepad_is_axis", {Value(4), Value(32785)}).truthy()) << "a pair is not one axis";
}

// A raw axis is held from beyond 0.2: 0.2 itself is not, 0.20002 is.
TEST_F(InputGamepads, AMappedAxisIsHeldBeyondATwoTenthsMagnitude)
{
    const int pad = s.joystick_attach("Sony Pad", 0x054C, 0x05C4, 6, 8, 2);
    s.step(1);
    for (const auto& [reading, held] : {std::pair{0.2, false}, {0.20002, true}, {-0.3, true}, {0.0, false}}) {
        SCOPED_TRACE(reading);
        s.joystick_axis(pad, 3, reading);
        s.step(1);
        EXPECT_EQ(Call(s, "input_gamepad_check", {Value(4), Value(32785)}).truthy(), held);
    }
}

TEST_F(InputGamepads, ABlacklistedPadReadsNothing)
{
    const int pad = s.joystick_attach("Odd Device", 0x1234, 0x5678, 2, 4, 0);
    s.step(1);
    const Value p = slot(4);
    EXPECT_TRUE(flag(p, "blacklisted"));
    EXPECT_TRUE(Contains(s.log(), "Input: Warning! Controller is blacklisted (cross-platform, found by VID+PID \"34127856\")"));
    EXPECT_EQ(Member(s, p, "description").text(), "Odd Device");
    EXPECT_EQ(Call(s, "array_length", {Member(s, p, "mapping_array")}).real(), 20);
    s.joystick_button(pad, 0, true);
    s.joystick_axis(pad, 0, 1.0);
    s.step(1);
    for (int input : {32769, 32785, 32781}) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(Call(s, "input_gamepad_check", {Value(4), Value(input)}).truthy());
        EXPECT_EQ(Call(s, "input_gamepad_value", {Value(4), Value(input)}).real(), 0);
    }
    // The OS-specific list matches the platform's description with its spaces.
    s.joystick_attach("A Fake Wheel", 0x1111, 0x2222, 2, 4, 0);
    s.step(1);
    EXPECT_TRUE(flag(slot(5), "blacklisted"));
    EXPECT_TRUE(Contains(s.log(), "Input: Warning! Controller is blacklisted (OS-specific, banned substring \"fake wheel\" "
                                  "found in description)"));
}

TEST_F(InputGamepads, APadWithoutARowKeepsTheEnginesMappingAndIsGuessed)
{
    s.joystick_attach("Wireless Controller PS5 DualSense", 0x0E8F, 0x0001, 4, 12, 1);
    s.step(1);
    const Value p = slot(4);
    EXPECT_FALSE(flag(p, "custom_mapping"));
    EXPECT_TRUE(Member(s, p, "sdl2_definition").is_undefined());
    EXPECT_EQ(Member(s, p, "description").text(), "Unknown") << "no database row: the description is Unknown";
    EXPECT_EQ(Member(s, p, "raw_type").text(), "Unknown") << "guessed from \"Unknown\", not the platform's name";
    EXPECT_TRUE(flag(p, "guessed_type"));
    for (const char* line :
         {"Input: Warning! No SDL definition found for 030000008f0e00000100000000000000 (vendor=8f0e, product=0100)",
          "Input: No SDL2 remapping available, falling back to Kilnary's mapping (no mapping)",
          "Input: Warning! VID+PID \"8f0e0100\" not found in raw type database. Guessing controller type based on "
          "description \"Unknown\""}) {
        EXPECT_TRUE(Contains(s.log(), line)) << line;
    }
    // A row found by its GUID (the last one of it), and one by vendor and product alone.
    s.joystick_attach("Other", 0xAAAA, 0xBBBB, 2, 4, 1);
    s.joystick_attach("Another", 0xCCCC, 0xDDDD, 2, 4, 1);
    s.step(1);
    EXPECT_EQ(Member(s, slot(5), "description").text(), "Second Pad");
    EXPECT_EQ(Member(s, slot(6), "description").text(), "By Vendor Pad");
    EXPECT_TRUE(flag(slot(6), "custom_mapping"));
}

// Controller files damaged or edited by hand, perhaps left in the save area: rows the loaders
// cannot store are skipped with a warning and the game starts.
TEST(InputControllerFiles, MalformedRowsAreSkippedWithAWarning)
{
    Scenario s{input_fixture::Options({
        {"controllertypes.csv", "PS4Controller,,4c05c405\n,\n"},
        {"controllerblacklist.csv", "all\n,vid,1234\nall,,x\nall,guid,,abcd\n"},
        {"sdl2.txt", ",Nameless,a:b0,platform:Windows\n"},
    })};
    ASSERT_TRUE(s.started()) << s.error();
    for (const char* line :
         {"Input: Warning! Empty controller type key in row 1 (type \"PS4Controller\"), skipping it",
          "Input: 1 controller type definitions found",
          "Input: Warning! Controller blacklist row 1 needs a section and a kind, skipping it",
          "Input: Warning! Controller blacklist row 2 needs a section and a kind, skipping it",
          "Input: Warning! Controller blacklist row 3 needs a section and a kind, skipping it",
          "Input: Warning! Empty value in controller blacklist row 4, skipping it",
          "Input: 1 controller blacklist definitions found"}) {
        EXPECT_TRUE(Contains(s.log(), line)) << line;
    }
    bool skipped = false;
    for (const std::string& l : s.log()) skipped |= l.rfind("Input: Warning! Definition without a GUID skipped: ", 0) == 0;
    EXPECT_TRUE(skipped);
    s.step(5);
    EXPECT_TRUE(s.running());
}

} // namespace
