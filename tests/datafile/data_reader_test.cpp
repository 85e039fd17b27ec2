// The bounds-checked reader: reads inside the window succeed, anything past it fails once
// and reads nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "engine/datafile/data_reader.h"

namespace {

const uint8_t k_file[] = {1, 2, 3, 4, 5, 6, 7, 8, 'h', 'i', 0, 'x', 'y'};

struct ReaderFixture {
    std::vector<uint8_t> file = std::vector<uint8_t>(std::begin(k_file), std::end(k_file));
    ReadErrors errors;
    DataReader reader(uint32_t begin, uint32_t length)
    {
        return DataReader(file.data(), uint32_t(file.size()), begin, length, &errors);
    }
};

TEST(DataReader, ReadsLittleEndianFieldsInsideTheWindow)
{
    ReaderFixture f;
    DataReader r = f.reader(0, 8);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u32(), 0x06050403u);
    EXPECT_EQ(r.u8_at(7), 8);
    EXPECT_EQ(r.u64_at(0), 0x0807060504030201ull);
    EXPECT_EQ(r.tell(), 6u);
    EXPECT_TRUE(r.ok());
}

TEST(DataReader, ReadsPastTheWindowFailAndGiveZero)
{
    struct Case {
        const char* name;
        uint32_t (*read)(DataReader&);
    };
    const Case cases[] = {
        {"u32 straddling the end", [](DataReader& r) { r.seek(6); return r.u32(); }},
        {"u32_at past the end", [](DataReader& r) { return r.u32_at(8); }},
        {"u64_at at a huge position", [](DataReader& r) { return uint32_t(r.u64_at(0xFFFFFFFCu)); }},
        {"seek past the end", [](DataReader& r) { return uint32_t(r.seek(9)) ? 1u : 0u; }},
        {"skip past the end", [](DataReader& r) { return r.skip(0xFFFFFFFFu) ? 1u : 0u; }},
        {"count that does not fit", [](DataReader& r) { return r.fits(0x40000000u, 4) ? 1u : 0u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture f;
        DataReader r = f.reader(0, 8);
        EXPECT_EQ(c.read(r), 0u);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(f.errors.failed());
        EXPECT_FALSE(f.errors.message().empty());
    }
}

TEST(DataReader, FirstFailureKeepsItsMessage)
{
    ReaderFixture f;
    DataReader r = f.reader(0, 4);
    r.u32_at(4);
    std::string first = f.errors.message();
    r.u32_at(100);
    EXPECT_EQ(f.errors.message(), first);
}

TEST(DataReader, TextsAreFoundByAbsoluteOffsetAndMustEndInsideTheFile)
{
    ReaderFixture f;
    DataReader r = f.reader(0, 4);
    EXPECT_STREQ(r.string_at(8), "hi");
    EXPECT_EQ(r.string_at(0), nullptr); // offset 0 means no text
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.string_at(11), nullptr); // "xy" runs to the end of the file
    EXPECT_FALSE(r.ok());

    ReaderFixture g;
    DataReader s = g.reader(0, 4);
    EXPECT_EQ(s.string_at(13), nullptr); // one past the end
    EXPECT_NE(g.errors.message().find("outside the file"), std::string::npos);
}

TEST(DataReader, WindowsMustLieInsideTheFile)
{
    ReaderFixture f;
    DataReader r = f.reader(0, 4);
    DataReader inner = r.window(8, 3);
    EXPECT_TRUE(inner.ok());
    EXPECT_EQ(inner.u8_at(1), 'i');
    DataReader bad = r.window(12, 2);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.length(), 0u);
    EXPECT_EQ(bad.u8(), 0);
    EXPECT_TRUE(f.errors.failed());

    ReaderFixture g;
    DataReader wrap = g.reader(0, 4).window(0xFFFFFFFFu, 2); // offset + length wraps 32 bits
    EXPECT_FALSE(wrap.ok());
    EXPECT_EQ(g.reader(5, 9).length(), 0u); // a window constructed past the file is empty
}

TEST(DataReader, MutableBytesOnlyInsideTheFile)
{
    ReaderFixture f;
    DataReader r = f.reader(0, 4);
    uint8_t* p = r.mutable_at(9, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.mutable_at(10, 4), nullptr);
    EXPECT_TRUE(f.errors.failed());
}

} // namespace

TEST(DataReader, FloatsTruncateIntoInt32AndSayWhenTheyDidNotFit)
{
    struct Case {
        float value;
        int32_t want;
        bool changed;
    };
    const Case cases[] = {
        {12.9f, 12, false},           {-12.9f, -12, false},
        {2147483520.0f, 2147483520, false}, {-2147483648.0f, INT32_MIN, false},
        {2147483648.0f, INT32_MAX, true}, {-2147483904.0f, INT32_MIN, true},
        {__builtin_inff(), INT32_MAX, true}, {-__builtin_inff(), INT32_MIN, true},
        {__builtin_nanf(""), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bool changed = !c.changed;
        EXPECT_EQ(DataFile_TruncToInt32(c.value, &changed), c.want);
        EXPECT_EQ(changed, c.changed);
    }
}
