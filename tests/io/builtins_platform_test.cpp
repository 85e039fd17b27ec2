// The platform group's own rows called by name: Base64 and digests of texts and of files in
// the two areas, the cloud calls' argument checks and answers, the cloud completion's map, the
// analytics pairs, and the other platforms' built-ins that answer a fixed number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/io/async_requests.h"
#include "engine/io/builtins_platform.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/script/builtin_rows.h"
#include "tests/io/file_fixture.h"

namespace {

using filetest::FileTest;
using io_test::Val;

// A map entry's text; "<absent>" when the key is not there.
std::string entry(int32_t map, const char* key)
{
    DsLock lock;
    Val k(key);
    const DsMapNode* node = DsMap_Get(map)->Find(&k.v);
    return node != nullptr ? Val::Of(node->value).Text() : "<absent>";
}

class PlatformRows : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        Platform_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Platform);
    }
    void TearDown() override
    {
        Async_FreeAll();
        FileTest::TearDown();
    }
};

TEST_F(PlatformRows, DigestsOfTextsAreTheStandardOnes)
{
    struct Case {
        const char* row;
        std::string text;
        const char* digest;
    } cases[] = {
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // The 16-bit units of "abc": 61 00 62 00 63 00.
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + "(\"" + c.text + "\")");
        EXPECT_EQ(Text(c.row, {c.text.c_str()}), c.digest);
    }
    EXPECT_EQ(Text("md5_string_unicode", {"abc"}), Md5_OfBytes(std::string("a\0b\0c\0", 6)));
    EXPECT_EQ(Text("sha1_string_unicode", {"abc"}), Sha1_OfBytes(std::string("a\0b\0c\0", 6)));
    EXPECT_NE(Text("md5_string_unicode", {"abc"}), Text("md5_string_utf8", {"abc"}));
}

TEST_F(PlatformRows, UnicodeDigestsTakeSixteenBitUnitsLowBitsFirst)
{
    struct Case {
        const char* text;
        std::string units;
    } cases[] = {
        {"\xC3\xA9", std::string("\xE9\x00", 2)},                   // U+00E9
        {"\xE2\x82\xAC", std::string("\xAC\x20", 2)},               // U+20AC
        {"\xF0\x9F\x98\x80", std::string("\x00\xF6\x01\x00", 4)},   // U+1F600: low 16 bits, then the rest
        {"a\xF0\x9F\x98\x80", std::string("a\x00\x00\xF6\x01\x00", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Digest_Unicode16(c.text), c.units);
        EXPECT_EQ(Text("md5_string_unicode", {c.text}), Md5_OfBytes(c.units));
    }
}

TEST_F(PlatformRows, Base64EncodesAndDecodesUpToTheFirstZeroByte)
{
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"hello", "aGVsbG8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Text("base64_encode", {c.bytes}), c.text);
        EXPECT_EQ(Text("base64_decode", {c.text}), c.bytes);
    }
    // 00 61: the decoded bytes stop at the zero.
    EXPECT_EQ(Text("base64_decode", {"AGE="}), "");
    EXPECT_EQ(Text("base64_decode", {"YQBi"}), "a");
    std::string long_text;
    for (int i = 0; i < 3001; ++i) long_text.push_back(char('!' + i % 90));
    EXPECT_EQ(Text("base64_decode", {Text("base64_encode", {long_text.c_str()}).c_str()}), long_text);
}

TEST_F(PlatformRows, FileDigestsReadTheSaveAreaFirstThenTheProgramArea)
{
    std::string big;
    for (int i = 0; i < 5000; ++i) big.push_back(char(i * 7));
    tree.Write(tree.save / "big.bin", big);  // more than two 2,048-byte blocks
    tree.Write(tree.save / "both.txt", "saved");
    tree.Write(tree.program / "both.txt", "included");
    tree.Write(tree.program / "only.txt", "abc");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"big.bin", big}, {"both.txt", "saved"}, {"only.txt", "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text("md5_file", {c.name}), Md5_OfBytes(c.bytes));
        EXPECT_EQ(Text("sha1_file", {c.name}), Sha1_OfBytes(c.bytes));
    }
    EXPECT_EQ(Text("md5_file", {"only.txt"}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text("md5_file", {"missing.txt"}), "");
    EXPECT_EQ(Text("sha1_file", {"missing.txt"}), "");
}

TEST_F(PlatformRows, CloudCallsCheckTheirArgumentsAndAnswerTheNextRequestId)
{
    const int32_t pending = Async_PendingCount();
    const double next = Async_NextRequestId();
    EXPECT_EQ(Num("cloud_string_save", {"data", "description"}), next);
    EXPECT_EQ(Num("cloud_string_save", {"data", 3}), next);
    EXPECT_EQ(Num("cloud_string_save", {1, "description"}), next);
    EXPECT_EQ(Num("cloud_synchronise"), next);
    tree.Write(tree.save / "slot.sav", "payload");
    EXPECT_EQ(Num("cloud_file_save", {"slot.sav", "slot"}), next);
    // No request is made, so no event follows.
    EXPECT_EQ(Async_PendingCount(), pending);
    EXPECT_EQ(Async_NextRequestId(), next);
    EXPECT_TRUE(capture.errors.empty());

    EXPECT_EQ(Num("cloud_file_save", {"missing.sav", "slot"}), 0);
    EXPECT_NE(capture.console.find("ERROR!!! :: Failed to open file: missing.sav\n"), std::string::npos);

    struct Case {
        const char* row;
        std::vector<Val> args;
        const char* error;
    } cases[] = {
        {"cloud_string_save", {1, 2}, "Illegal argument type"},
        {"cloud_file_save", {1, 2}, "Illegal argument type"},
        {"cloud_string_save", {"data"}, "Illegal argument count"},
        {"cloud_file_save", {"a", "b", "c"}, "Illegal argument count"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.row);
        capture.errors.clear();
        EXPECT_EQ(Num(c.row, c.args), 0);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0], c.error);
    }
}

TEST_F(PlatformRows, CloudCompletionMapsDescriptionAndPayloadByStatus)
{
    struct Case {
        int32_t status;
        bool description, error, result;
    } cases[] = {{0, true, false, true}, {1, true, false, false}, {-1, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto* request = new HTTP_REQ_CONTEXT("cloud", 11, nullptr, nullptr, nullptr, true);
        std::memcpy(request->m_data, "descpayload", 11);
        request->m_capacity = 11;
        request->m_received = 4;
        request->m_http_status = c.status;
        int32_t map = -1;
        EXPECT_EQ(CloudFuncAsync(request, nullptr, &map), 67);
        ASSERT_NE(DsMap_Get(map), nullptr);
        EXPECT_EQ(entry(map, "id"), std::to_string(request->m_id));
        EXPECT_EQ(entry(map, "status"), std::to_string(c.status));
        EXPECT_EQ(entry(map, "description"), c.description ? "desc" : "<absent>");
        EXPECT_EQ(entry(map, "errorString"), c.error ? "payload" : "<absent>");
        EXPECT_EQ(entry(map, "resultString"), c.result ? "payload" : "<absent>");
        DsMap_Destroy(map);
        Http_RemoveRequest(request);
    }
    EXPECT_NE(capture.console.find("CloudFuncAsync. nDownloadBufferSize: 11. nDownloadOffset: 4. Buffer: payload.\n"),
              std::string::npos);
}

TEST_F(PlatformRows, AnalyticsPairsMustBeTextThenNumber)
{
    Call("analytics_event", {"level_start"});
    Call("analytics_event_ext", {"level_start", "level", 3, "score", 120});
    Call("analytics_event_ext", {"level_start", "level", 3, "dangling"});
    EXPECT_TRUE(capture.errors.empty());
    for (std::vector<Val> args : {std::vector<Val>{"e", 1, 2}, std::vector<Val>{"e", "k", "v"}}) {
        capture.errors.clear();
        Call("analytics_event_ext", args);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0], "malformed analytics parameter must be string, number pair");
    }
}

TEST_F(PlatformRows, FixedAnswers)
{
    EXPECT_EQ(Num("code_is_compiled"), 1);
    EXPECT_EQ(Text("extension_stubfunc_string"), "");
}

// Every other platform's built-in answers its number, whatever it is given.
TEST_F(PlatformRows, EveryStubAnswersItsNumberWhateverTheArguments)
{
    const BuiltinRowList rows = BuiltinRows_Of(BuiltinRegistrar::Platform);
    int32_t stubs = 0;
    for (int32_t i = 0; i < rows.count; ++i) {
        const BuiltinRow& row = rows.rows[i];
        if (row.fallback != Stub_ReturnMinusOne && row.fallback != Stub_ReturnZero) continue;
        ++stubs;
        SCOPED_TRACE(row.name);
        const double expected = row.fallback == Stub_ReturnMinusOne ? -1 : 0;
        EXPECT_EQ(Num(row.name), expected);
        EXPECT_EQ(Num(row.name, {"text", 2.5, Val()}), expected);
    }
    EXPECT_TRUE(capture.errors.empty());
    // 390 answering -1 and 53 answering 0; the repeated name is one row.
    EXPECT_EQ(stubs, 442);
}

}  // namespace
