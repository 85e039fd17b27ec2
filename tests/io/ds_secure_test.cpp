// Secure map files and buffers: the machine tag, round trips through a file and a buffer, and
// refusal of files whose tag was changed, cut short or whose payload lies.
#include <string>
#include <vector>

#include "engine/io/base64.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/io/ds_secure.h"
#include "engine/io/json.h"
#include "tests/io/ds_fixture.h"
#include "tests/io/file_fixture.h"

using namespace dstest;

namespace {

class DsSecureTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Buffer_RegisterBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Buffer);
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsTest::TearDown();
    }
    // A map with a text, a number, a list and a nested map.
    Val Sample()
    {
        Val map = Call("ds_map_create");
        Call("ds_map_add", {map, "witch", "Ash"});
        Call("ds_map_add", {map, "day", 4});
        Val deck = List({"wood", "berry"});
        Call("ds_map_add_list", {map, "deck", deck});
        Val inner = Call("ds_map_create");
        Call("ds_map_add", {inner, "x", 1.5});
        Call("ds_map_add_map", {map, "inner", inner});
        return map;
    }
    void ExpectSample(const Val& loaded)
    {
        ASSERT_TRUE(loaded.v.Is(RValueKind::Ref)) << loaded.Text();
        EXPECT_EQ(Call("ds_map_find_value", {loaded, "witch"}).Text(), "Ash");
        EXPECT_EQ(Call("ds_map_find_value", {loaded, "day"}).Num(), 4);
        ASSERT_EQ(Call("ds_map_is_list", {loaded, "deck"}).Num(), 1);
        Val deck = Ref(k_RefDsList, int32_t(Call("ds_map_find_value", {loaded, "deck"}).Num()));
        EXPECT_EQ(Texts(deck), (std::vector<std::string>{"wood", "berry"}));
        ASSERT_EQ(Call("ds_map_is_map", {loaded, "inner"}).Num(), 1);
        Val inner = Ref(k_RefDsMap, int32_t(Call("ds_map_find_value", {loaded, "inner"}).Num()));
        EXPECT_EQ(Call("ds_map_find_value", {inner, "x"}).Num(), 1.5);
    }
    std::string FileText(const char* name)
    {
        return filetest::SandboxTree::Read(files.save / name);
    }
    void WriteText(const char* name, const std::string& text)
    {
        filetest::SandboxTree::Write(files.save / name, text);
    }
    filetest::SandboxTree files;
};

TEST_F(DsSecureTest, TheMachineTagIsEightyHexDigitsOfTheIdentifier)
{
    const std::string tag = DsSecure_MachineTagFor("3d1219c7c4c5404aaa1f6d2a48adfda4");
    ASSERT_EQ(tag.size(), 80u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DsSecure_MachineTagFor("3d1219c7c4c5404aaa1f6d2a48adfda4"), tag);
    for (const char* other : {"3d1219c7c4c5404aaa1f6d2a48adfda5", "NOT SUPPORTED", "x", ""}) {
        SCOPED_TRACE(other);
        EXPECT_NE(DsSecure_MachineTagFor(other), tag);
        EXPECT_EQ(DsSecure_MachineTagFor(other).size(), 80u);
    }
    EXPECT_FALSE(OS_GetMachineId().empty());
    EXPECT_TRUE(DsSecure_CheckTag(DsSecure_MachineTag().c_str()));
}

TEST_F(DsSecureTest, AMapRoundTripsThroughASaveAreaFile)
{
    Val map = Sample();
    EXPECT_EQ(Call("ds_map_secure_save", {map, "progress.dat"}).Num(), 0);
    const std::string text = FileText("progress.dat");
    ASSERT_GT(text.size(), 80u);
    EXPECT_EQ(text.substr(0, 80), DsSecure_MachineTag());
    // The payload is the Base64 of the spaced JSON text and its zero byte, nothing more.
    std::string json;
    ASSERT_TRUE(DsMap_ToJsonText(Slot(map), &json));
    std::vector<uint8_t> decoded(text.size());
    const int32_t n = Base64_Decode(text.c_str() + 80, int32_t(decoded.size()), decoded.data(), false);
    ASSERT_EQ(n, int32_t(json.size() + 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data())), json);

    ExpectSample(Call("ds_map_secure_load", {"progress.dat"}));
    // Names pass the sandbox: one that climbs out of the save area writes nothing.
    Call("ds_map_secure_save", {map, "../escape.dat"});
    EXPECT_FALSE(std::filesystem::exists(files.root / "escape.dat"));
    EXPECT_EQ(Call("ds_map_secure_load", {"../escape.dat"}).Num(), -1);
}

TEST_F(DsSecureTest, AnEmptyMapSavesItsBracesAndLoadsEmpty)
{
    Val map = Call("ds_map_create");
    Call("ds_map_secure_save", {map, "empty.dat"});
    char expected[16];
    Base64_Encode(reinterpret_cast<const uint8_t*>("{ }"), 4, expected, sizeof expected);
    EXPECT_EQ(FileText("empty.dat").substr(80), expected);
    Val loaded = Call("ds_map_secure_load", {"empty.dat"});
    ASSERT_TRUE(loaded.v.Is(RValueKind::Ref));
    EXPECT_EQ(Call("ds_map_size", {loaded}).Num(), 0);
}

TEST_F(DsSecureTest, AChangedTagCharacterOrAMissingFileAnswersMinusOne)
{
    Val map = Sample();
    Call("ds_map_secure_save", {map, "good.dat"});
    const std::string good = FileText("good.dat");
    for (size_t at : {size_t(0), size_t(17), size_t(40), size_t(79)}) {
        SCOPED_TRACE(at);
        std::string bad = good;
        bad[at] = bad[at] == '0' ? '1' : '0';
        WriteText("bad.dat", bad);
        const int32_t maps = LiveMaps();
        Val loaded = Call("ds_map_secure_load", {"bad.dat"});
        EXPECT_TRUE(loaded.v.Is(RValueKind::Number));
        EXPECT_EQ(loaded.Num(), -1);
        EXPECT_EQ(LiveMaps(), maps);
    }
    EXPECT_EQ(Call("ds_map_secure_load", {"missing.dat"}).Num(), -1);
    WriteText("short.dat", good.substr(0, 79));
    EXPECT_EQ(Call("ds_map_secure_load", {"short.dat"}).Num(), -1);
}

TEST_F(DsSecureTest, ACutOrLyingPayloadFailsCleanly)
{
    Val map = Sample();
    Call("ds_map_secure_save", {map, "good.dat"});
    const std::string good = FileText("good.dat");
    const std::string tag = good.substr(0, 80);
    char no_zero[64];
    // JSON text whose encoding carries no terminating zero, and text that is no JSON at all.
    Base64_Encode(reinterpret_cast<const uint8_t*>("{\"a\":1}"), 7, no_zero, sizeof no_zero);
    char not_json[64];
    Base64_Encode(reinterpret_cast<const uint8_t*>("not json"), 9, not_json, sizeof not_json);
    struct Case {
        const char* what;
        std::string text;
        bool map;  // the answer is a map handle (slot -1 when the JSON does not read)
        int32_t slot;
    } cases[] = {
        {"cut in half", good.substr(0, 80 + (good.size() - 80) / 2), true, -1},
        {"tag only", tag, true, -1},
        {"no zero byte", tag + no_zero, true, 0},
        {"not json", tag + not_json, true, -1},
        {"garbage", tag + std::string(300, '\xff'), true, -1},
        {"padding first", tag + "====" + good.substr(80), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("case.dat", c.text);
        Val loaded = Call("ds_map_secure_load", {"case.dat"});
        ASSERT_TRUE(loaded.v.Is(RValueKind::Ref)) << loaded.Text();
        if (c.slot < 0) EXPECT_EQ(Slot(loaded), -1);
        else EXPECT_GE(Slot(loaded), 0);
    }
}

TEST_F(DsSecureTest, BuffersHoldTheSameTextAtTheirPosition)
{
    Val map = Sample();
    Val buffer = Call("buffer_create", {16, 1, 1});
    Call("buffer_write", {buffer, 1, 7});  // one byte before the text
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {map, buffer}).Num(), 0);
    Call("ds_map_secure_save", {map, "file.dat"});
    IBuffer* b = Buffer_Get(Slot(buffer));
    ASSERT_NE(b, nullptr);
    const std::string file = FileText("file.dat");
    ASSERT_EQ(b->m_used, int32_t(file.size() + 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->m_data) + 1, file.size()), file);

    Call("buffer_seek", {buffer, 0, 1});
    ExpectSample(Call("ds_map_secure_load_buffer", {buffer}));
    // From the start the first byte spoils the tag; no buffer at all answers -1 too.
    Call("buffer_seek", {buffer, 0, 0});
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {buffer}).Num(), -1);
    Call("buffer_delete", {buffer});
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {buffer}).Num(), -1);
}

}  // namespace
