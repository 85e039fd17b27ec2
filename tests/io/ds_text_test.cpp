// The text form: the exact texts of each kind, round trips of every value kind, the older
// versions and the legacy records, the map's colon text, and texts that lie about their
// counts, sizes or queue positions or end early, which leave the structure as it was.
#include <cctype>
#include <cstring>

#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsText : public DsTest {
protected:
    // Little-endian hex of int32 words.
    static std::string Words(std::initializer_list<int64_t> words)
    {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (int64_t w : words) {
            uint32_t u = uint32_t(w);
            for (int b = 0; b < 4; ++b) {
                uint8_t byte = uint8_t(u >> (8 * b));
                out += digits[byte >> 4];
                out += digits[byte & 15];
            }
        }
        return out;
    }
    static std::string Bytes(const std::string& text)
    {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    static std::string Double(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        std::string out;
        static const char* digits = "0123456789ABCDEF";
        for (int b = 0; b < 8; ++b) {
            uint8_t byte = uint8_t(bits >> (8 * b));
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
        return out;
    }
    static std::string Number(double d) { return Words({0}) + Double(d); }
    static std::string String(const std::string& s) { return Words({1, int64_t(s.size())}) + Bytes(s); }
};

TEST_F(DsText, ListTextsAreExact)
{
    EXPECT_EQ(Call("ds_list_write", {List({"abc"})}).Text(), "2F010000010000000100000003000000616263");
    EXPECT_EQ(Call("ds_list_write", {List()}).Text(), "2F01000000000000");
    Val full = List({1, 2});
    Call("ds_list_read", {full, "2F01000000000000"});
    EXPECT_EQ(Call("ds_list_size", {full}).Num(), 0);
    Val kept = List({"a", "b"});
    Call("ds_list_read", {kept, "FFFFFFFF"});
    EXPECT_EQ(Texts(kept), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DsText, EveryValueKindRoundTrips)
{
    Val refv = Ref(k_RefSprite, 3);
    Val i32;
    i32.v.v64 = 0;
    i32.v.v32 = -7;
    i32.v.kind = uint32_t(RValueKind::Int32);
    Val src = List({1.5, "x y", Val::Array({1, "x", Val::Array({2})}), Val::Int64(int64_t(1) << 40), refv, i32,
                    Val::Bool(true), Val(), ""});
    Val text = Call("ds_list_write", {src});
    Val dst = List({"old"});
    Call("ds_list_read", {dst, text});
    ASSERT_EQ(Call("ds_list_size", {dst}).Num(), 9);
    auto at = [&](int i) { return Call("ds_list_find_value", {dst, i}); };
    EXPECT_EQ(at(0).Num(), 1.5);
    EXPECT_EQ(at(1).Text(), "x y");
    Val arr = at(2);
    ASSERT_EQ(arr.Length(), 3);
    EXPECT_EQ(arr.At(1).Text(), "x");
    EXPECT_EQ(arr.At(2).At(0).Num(), 2);
    EXPECT_EQ(at(3).v.v64, int64_t(1) << 40);
    EXPECT_EQ(at(4).v.kind, uint32_t(RValueKind::Ref));
    EXPECT_EQ(at(4).v.v64, refv.v.v64);
    EXPECT_EQ(at(5).v.kind, uint32_t(RValueKind::Int32));
    EXPECT_EQ(at(5).v.v32, -7);
    EXPECT_EQ(at(6).v.kind, uint32_t(RValueKind::Bool));
    EXPECT_TRUE(at(7).IsUndefined());
    EXPECT_EQ(at(8).v.kind, uint32_t(RValueKind::String));
    EXPECT_EQ(Call("ds_list_write", {dst}).Text(), text.Text());
    // Lower-case digits read alike; a lone digit at the end is ignored.
    std::string lower = text.Text();
    for (char& c : lower) c = char(std::tolower(c));
    Val again = List();
    Call("ds_list_read", {again, (lower + "7").c_str()});
    EXPECT_EQ(Call("ds_list_write", {again}).Text(), text.Text());
}

TEST_F(DsText, StructsAreWrittenAsTheirKindAndReadBackUndefined)
{
    Val obj = Val::Of(Object(NewStruct()));
    Val l = List({obj, 4});
    Val text = Call("ds_list_write", {l});
    EXPECT_EQ(text.Text(), Words({303, 2, 6}) + Number(4));
    EXPECT_EQ(console, "Attempting to WriteValue for unsupported type 6\n");
    console.clear();
    Val back = List();
    Call("ds_list_read", {back, text});
    EXPECT_EQ(console, "Attempting to ReadValue for unsupported type 6\n");
    EXPECT_TRUE(Call("ds_list_find_value", {back, 0}).IsUndefined());
    EXPECT_EQ(Call("ds_list_find_value", {back, 1}).Num(), 4);
}

TEST_F(DsText, MarksAreNotWritten)
{
    Val m = Call("ds_map_create");
    Val l = List({m});
    Call("ds_list_mark_as_map", {l, 0});
    Val back = List();
    Call("ds_list_read", {back, Call("ds_list_write", {l})});
    EXPECT_EQ(Call("ds_list_is_map", {back, 0}).Num(), 0);
    EXPECT_EQ(Call("ds_list_find_value", {back, 0}).v.v64, m.v.v64);
}

TEST_F(DsText, GridsWriteColumnByColumn)
{
    Val g = Call("ds_grid_create", {2, 2});
    Call("ds_grid_set", {g, 0, 0, "a"});
    Call("ds_grid_set", {g, 1, 0, "b"});
    Call("ds_grid_set", {g, 0, 1, "c"});
    Call("ds_grid_set", {g, 1, 1, "d"});
    std::string text = Call("ds_grid_write", {g}).Text();
    EXPECT_EQ(text, Words({603, 2, 2}) + String("a") + String("c") + String("b") + String("d"));
    Val back = Call("ds_grid_create", {1, 1});
    Call("ds_grid_read", {back, text.c_str()});
    EXPECT_EQ(Call("ds_grid_width", {back}).Num(), 2);
    EXPECT_EQ(Call("ds_grid_get", {back, 1, 0}).Text(), "b");
    EXPECT_EQ(Call("ds_grid_get", {back, 0, 1}).Text(), "c");
}

TEST_F(DsText, QueuesWriteEverySlotAndReadBackTheirHead)
{
    Val q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, "first", "second"});
    Call("ds_queue_dequeue", {q});
    std::string text = Call("ds_queue_write", {q}).Text();
    std::string slots = Number(0) + String("second");
    for (int i = 2; i < 16; ++i) slots += Number(0);
    EXPECT_EQ(text, Words({203, 2, 1, 16}) + slots);
    Val back = Call("ds_queue_create");
    Call("ds_queue_read", {back, text.c_str()});
    EXPECT_EQ(Call("ds_queue_head", {back}).Text(), "second");
    EXPECT_EQ(Call("ds_queue_size", {back}).Num(), 1);
}

TEST_F(DsText, PriorityStackAndMapRoundTrip)
{
    Val p = Call("ds_priority_create");
    Call("ds_priority_add", {p, "lo", 1});
    Call("ds_priority_add", {p, "hi", 9});
    std::string ptext = Call("ds_priority_write", {p}).Text();
    EXPECT_EQ(ptext, Words({503, 2}) + Number(1) + Number(9) + String("lo") + String("hi"));
    Val p2 = Call("ds_priority_create");
    Call("ds_priority_read", {p2, ptext.c_str()});
    EXPECT_EQ(Call("ds_priority_find_max", {p2}).Text(), "hi");

    Val s = Call("ds_stack_create");
    Call("ds_stack_push", {s, 1, 2});
    std::string stext = Call("ds_stack_write", {s}).Text();
    EXPECT_EQ(stext, Words({103, 2}) + Number(1) + Number(2));
    Val s2 = Call("ds_stack_create");
    Call("ds_stack_read", {s2, stext.c_str()});
    EXPECT_EQ(Call("ds_stack_top", {s2}).Num(), 2);

    Val m = Call("ds_map_create");
    Call("ds_map_add", {m, "k", "v"});
    Call("ds_map_add", {m, 2, 3});
    std::string mtext = Call("ds_map_write", {m}).Text();
    Val m2 = Call("ds_map_create");
    Call("ds_map_add", {m2, "other", 1});
    Call("ds_map_read", {m2, mtext.c_str()});
    EXPECT_EQ(Call("ds_map_size", {m2}).Num(), 2);
    EXPECT_EQ(Call("ds_map_find_value", {m2, "k"}).Text(), "v");
    EXPECT_EQ(Call("ds_map_find_value", {m2, 2}).Num(), 3);
    EXPECT_EQ(Call("ds_map_exists", {m2, "other"}).Num(), 0);
    // A repeated key keeps its first value.
    Val m3 = Call("ds_map_create");
    Call("ds_map_read", {m3, (Words({403, 2}) + String("k") + Number(1) + String("k") + Number(2)).c_str()});
    EXPECT_EQ(Call("ds_map_size", {m3}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m3, "k"}).Num(), 1);
}

TEST_F(DsText, OlderVersionsAndLegacyRecords)
{
    struct Case {
        const char* what;
        std::string text;
        bool legacy;
        std::vector<std::string> elements;
    };
    // Version 301 arrays are rows of rows; 302 arrays are flat when their first count is 1.
    const Case cases[] = {
        {"301 numbers, strings and a bool with no payload", Words({301, 3}) + Number(2) + String("s") + Words({13}),
         false, {"2", "s", "0"}},
        {"301 array of rows", Words({301, 1, 2, 2, 1}) + Number(1) + Words({1}) + Number(2), false, {"[ [ 1 ],[ 2 ] ]"}},
        {"302 flat array", Words({302, 1, 2, 1, 2}) + Number(7) + Number(8), false, {"[ 7,8 ]"}},
        {"302 rows", Words({302, 1, 2, 2, 0, 1}) + Number(9), false, {"[ [  ],[ 9 ] ]"}},
        {"legacy records keep the string", Words({303, 2, 0}) + Double(5) + Words({1}) + Bytes("a") + Words({1}) +
                                               Double(0) + Words({0}),
         true, {"a", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val l = List({"old"});
        std::vector<Val> args = {l, c.text.c_str()};
        if (c.legacy) args.push_back(1);
        Call("ds_list_read", args);
        EXPECT_EQ(Texts(l), c.elements);
    }
}

TEST_F(DsText, TheMapColonTextKeepsRepeatedKeys)
{
    // Flag bit 0: string key; bit 1: string value. Numbers are the double's bytes, most
    // significant first.
    std::string text = "3:6B:76,0:4000000000000000:3FF0000000000000,1:6B:4014000000000000,3:6B:77";
    Val m = Call("ds_map_create");
    Call("ds_map_add", {m, "gone", 1});
    Call("ds_map_read", {m, text.c_str()});
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 4);
    EXPECT_EQ(Call("ds_map_find_value", {m, 2}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, "k"}).Text(), "v") << "the first of the repeated keys";
    EXPECT_EQ(Call("ds_map_exists", {m, "gone"}).Num(), 0);
    Call("ds_map_read", {m, "x"});
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 0) << "a text too short empties the map";
}

TEST_F(DsText, LyingOrCutTextsLeaveTheStructureUnchanged)
{
    std::string abc = Call("ds_list_write", {List({"abc", 1})}).Text();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case lists[] = {
        {"2^31 elements claimed", Words({303, int64_t(1) << 31}) + Number(1)},
        {"more elements than bytes", Words({303, 1000}) + Number(1)},
        {"negative count", Words({303, -1})},
        {"cut in the middle of a record", abc.substr(0, abc.size() - 6)},
        {"cut inside a string", abc.substr(0, 30)},
        {"a string longer than the text", Words({303, 1, 1, 500}) + Bytes("abc")},
        {"an array claiming too much", Words({303, 1, 2, 100000}) + Number(1)},
        {"arrays nested past any sense", Words({303, 1}) + [] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += Words({2, 1});
             return s + Words({5});
         }()},
        {"wrong version", Words({403, 0})},
        {"nothing", ""},
        {"not hexadecimal", "zz"},
    };
    for (const Case& c : lists) {
        SCOPED_TRACE(c.what);
        Val l = List({"keep", 2});
        Call("ds_list_read", {l, c.text.c_str()});
        EXPECT_EQ(Texts(l), (std::vector<std::string>{"keep", "2"}));
    }
    const Case queues[] = {
        {"head after tail", Words({203, 1, 2, 2}) + Number(0) + Number(0)},
        {"tail past capacity", Words({203, 3, 0, 2}) + Number(0) + Number(0)},
        {"negative head", Words({203, 1, -1, 2}) + Number(0) + Number(0)},
        {"capacity past the bytes", Words({203, 0, 0, 1 << 30})},
    };
    for (const Case& c : queues) {
        SCOPED_TRACE(c.what);
        Val q = Call("ds_queue_create");
        Call("ds_queue_enqueue", {q, "stay"});
        Call("ds_queue_read", {q, c.text.c_str()});
        EXPECT_EQ(Call("ds_queue_head", {q}).Text(), "stay");
        EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 1);
    }
    const Case grids[] = {
        {"cells past the bytes", Words({603, 100000, 100000})},
        {"negative width", Words({603, -2, 2})},
        {"cut", Words({603, 1, 2}) + Number(1)},
    };
    for (const Case& c : grids) {
        SCOPED_TRACE(c.what);
        Val g = Call("ds_grid_create", {1, 1});
        Call("ds_grid_set", {g, 0, 0, "stay"});
        Call("ds_grid_read", {g, c.text.c_str()});
        EXPECT_EQ(Call("ds_grid_get", {g, 0, 0}).Text(), "stay");
    }
    Val s = Call("ds_stack_create");
    Call("ds_stack_push", {s, "stay"});
    Call("ds_stack_read", {s, (Words({103, 5}) + Number(1)).c_str()});
    EXPECT_EQ(Call("ds_stack_top", {s}).Text(), "stay");
    Val p = Call("ds_priority_create");
    Call("ds_priority_add", {p, "stay", 1});
    Call("ds_priority_read", {p, (Words({503, 1}) + Number(1)).c_str()});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "stay");
    // A map is emptied first, whatever follows.
    Val m = Call("ds_map_create");
    Call("ds_map_add", {m, "k", 1});
    Call("ds_map_read", {m, (Words({403, 3}) + String("k") + Number(1)).c_str()});
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 0);
}

} // namespace
