// Values and shared strings: construction, copying, assignment, release and the value stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "tests/support/memory_buffer.h"

namespace {

RValue make_string(const char* text) {
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

RValue make_array(int32_t length) {
    RValue v{};
    v.arr = RefArray_Create();
    v.kind = static_cast<uint32_t>(RValueKind::Array);
    RefArray_EnsureLength(v.arr, length);
    return v;
}

// Arrays are freed by the collector; tests that make them free the records by hand.
void free_array_record(RValue* v) { RefArray_Destroy(v->arr); }

}  // namespace

TEST(RValue, KindWordIsMaskedAndCountedKindsAreStringArrayStruct) {
    for (uint32_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        bool counted = k == 1 || k == 2 || k == 6;
        EXPECT_EQ(RValue_IsCountedKind(k), counted);
        EXPECT_EQ(RValue_IsCountedKind(k | 0xAB000000u), counted);
    }
    EXPECT_FALSE(RValue_IsCountedKind(0xFFFFFF));
    RValue v{};
    v.kind = 0x7F000001u;
    EXPECT_EQ(v.Kind(), RValueKind::String);
}

TEST(RValue, Constructors) {
    RValue v{};
    value_from_bool(&v, 0x101);  // only the low byte counts
    EXPECT_EQ(v.Kind(), RValueKind::Bool);
    EXPECT_EQ(v.real, 1.0);
    value_from_int(&v, -7);
    EXPECT_EQ(v.Kind(), RValueKind::Number);
    EXPECT_EQ(v.real, -7.0);
    value_from_int64(&v, INT64_MIN);
    EXPECT_EQ(v.Kind(), RValueKind::Int64);
    EXPECT_EQ(v.v64, INT64_MIN);
    value_init_unset(&v);
    EXPECT_EQ(v.kind, 0xFFFFFFu);
    EXPECT_EQ(v.v64, 0);
}

TEST(RValue, SelfAssignmentKeepsValueAndCount) {
    RValue s = make_string("same");
    assign_value(&s, &s);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&s), "same");
    EXPECT_EQ(s.str->m_count, 1);
    free_value(&s);
}

// The element lives inside the array the destination holds; the snapshot keeps it valid.
TEST(RValue, AssigningAnElementOverItsArray) {
    RValue a = make_array(2);
    RValue_InitString(&a.arr->m_items[0], "inner");
    RefArray* record = a.arr;
    RValue* element = &record->m_items[0];
    assign_value(&a, element);
    EXPECT_EQ(a.Kind(), RValueKind::String);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&a), "inner");
    EXPECT_EQ(a.str->m_count, 2);  // the array's element and a
    EXPECT_EQ(record->m_count, 0);
    free_value(&a);
    RValue holder{};
    holder.arr = record;
    free_array_record(&holder);
}

TEST(RValue, LiteralTextIsNeverFreed) {
    char text[] = "literal on the stack";  // freeing this would crash
    RValue lit{};
    lit.flags = 5;
    RValue_SetConstString(&lit, text);
    EXPECT_EQ(lit.flags, 5u);
    EXPECT_TRUE(lit.str->IsLiteral());
    EXPECT_EQ(lit.str->Length(), static_cast<int32_t>(std::strlen(text)));
    std::vector<RValue> copies(50);
    for (auto& c : copies) value_copy_construct(&c, &lit);
    EXPECT_EQ(lit.str->m_count, 51);
    for (auto& c : copies) free_value(&c);
    EXPECT_EQ(lit.str->m_count, 1);
    free_value(&lit);  // frees the record only
    EXPECT_STREQ(text, "literal on the stack");
}

TEST(RValue, NullConstStringIsEmptyText) {
    RValue v{};
    RValue_SetConstString(&v, nullptr);
    EXPECT_EQ(v.Kind(), RValueKind::String);
    EXPECT_EQ(v.str->m_text, nullptr);
    EXPECT_EQ(v.str->m_size, 0);
    EXPECT_EQ(RValue_GetTextOrNull(&v), nullptr);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&v), "");
    free_value(&v);
}

// A text past the pool sizes lives on the manager heap, where this thread's counters see its
// free; the record itself is a pool element and is not counted.
TEST(RValue, LastReleaseFreesOwnedTextOnce) {
    std::string big(3000, 'q');
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    RValue s = make_string(big.c_str());
    MemoryThreadCounters made = MemoryManager_ThreadCounters();
    EXPECT_EQ(made.bytes, before.bytes + 3001);
    EXPECT_EQ(made.blocks, before.blocks + 1);
    RValue a{}, b{};
    value_copy_construct(&a, &s);
    assign_value(&b, &a);
    EXPECT_EQ(s.str->m_count, 3);
    free_value(&s);
    free_value(&a);
    EXPECT_EQ(MemoryManager_ThreadCounters().bytes, made.bytes);
    free_value(&b);
    EXPECT_EQ(MemoryManager_ThreadCounters().bytes, before.bytes);
    EXPECT_EQ(MemoryManager_ThreadCounters().blocks, before.blocks);
    EXPECT_EQ(b.str, nullptr);
}

TEST(RValue, AssignStringResetsFlagsAndReleasesOld) {
    RValue v = make_string("old");
    v.flags = 7;
    RValue_AssignString(&v, "new");
    EXPECT_EQ(v.flags, 0u);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&v), "new");
    RValue_AssignString(&v, nullptr);
    EXPECT_EQ(v.Kind(), RValueKind::String);
    EXPECT_EQ(RValue_GetTextOrNull(&v), nullptr);
    free_value(&v);
}

TEST(RValue, CopyCarriesFlagsAndNullPayloads) {
    RValue src{};
    src.flags = 7;
    src.kind = static_cast<uint32_t>(RValueKind::Array);
    src.arr = nullptr;
    RValue dst{};
    value_copy_construct(&dst, &src);
    EXPECT_EQ(dst.flags, 7u);
    EXPECT_EQ(dst.arr, nullptr);
    src.kind = static_cast<uint32_t>(RValueKind::Object);
    src.obj = nullptr;
    value_copy_construct(&dst, &src);
    EXPECT_EQ(dst.obj, nullptr);
}

TEST(RValue, ArrayCountsFollowTheCopyOnWriteSwitch) {
    RValue a = make_array(1);
    g_ArrayCurrentOwner = 42;
    RValue b{};
    value_copy_construct(&b, &a);
    EXPECT_EQ(a.arr->m_count, 2);
    EXPECT_EQ(a.arr->m_owner, 42u);  // stamped on first copy
    g_ArrayCopyOnWrite = false;
    RValue c{};
    value_copy_construct(&c, &a);
    free_value(&b);
    EXPECT_EQ(a.arr->m_count, 2);  // untouched while the switch is off
    g_ArrayCopyOnWrite = true;
    g_ArrayCurrentOwner = 0;
    free_value(&c);
    EXPECT_EQ(a.arr->m_count, 1);
    free_array_record(&a);
}

namespace {
struct Owned final : OwnedByValue {
    explicit Owned(int* counter) : m_counter(counter) {}
    ~Owned() override { ++*m_counter; }
    int* m_counter;
};
}  // namespace

TEST(RValue, OwningPtrDeletesOnRelease) {
    int deleted = 0;
    RValue v{};
    value_from_ptr(&v, new Owned(&deleted));
    v.flags = k_PtrOwnsObject;
    free_value(&v);  // ptr is not a counted kind
    EXPECT_EQ(deleted, 0);
    release_value_ref(&v);
    EXPECT_EQ(deleted, 1);
}

TEST(RValue, ArgumentArrayPadsWithUndefined) {
    RValue s = make_string("arg");
    RValue n{};
    value_from_real(&n, 2.5);
    RValue* values[] = {&s, &n};
    ArgumentArray args = make_argument_array(2, 4, values);
    ASSERT_EQ(args.count, 4);
    EXPECT_STREQ(RValue_GetTextOrEmpty(args.args[0]), "arg");
    EXPECT_EQ(s.str->m_count, 2);
    EXPECT_EQ(args.args[1]->real, 2.5);
    EXPECT_EQ(args.args[2]->Kind(), RValueKind::Undefined);
    EXPECT_EQ(args.args[3]->Kind(), RValueKind::Undefined);
    destroy_argument_array(&args);
    EXPECT_EQ(s.str->m_count, 1);
    EXPECT_EQ(args.args, nullptr);
    free_value(&s);
}

TEST(RValue, TextHelpers) {
    char* both = ConcatStrings("ab", "cd");
    EXPECT_STREQ(both, "abcd");
    FreeMemory(both);
    char* left = ConcatStrings(nullptr, "cd");
    EXPECT_STREQ(left, "cd");
    FreeMemory(left);
    EXPECT_EQ(ConcatStrings(nullptr, nullptr), nullptr);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    EXPECT_EQ(StrNLen("abcdef", 3), 3u);
    EXPECT_EQ(StrNLen("ab", 10), 2u);
    EXPECT_EQ(StrNLen(nullptr, 10), 0u);
}

TEST(RValue, TextBufferGrowsByHalf) {
    TextBuffer buf{nullptr, 0, 0};
    ASSERT_TRUE(text_buffer_append(&buf, "hello"));
    EXPECT_GE(buf.capacity, 6);
    std::string expected = "hello";
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(text_buffer_append(&buf, "-x"));
        expected += "-x";
    }
    EXPECT_EQ(std::string(buf.text), expected);
    EXPECT_EQ(buf.length, static_cast<int32_t>(expected.size()));
    EXPECT_LT(buf.length, buf.capacity);
    text_buffer_free(&buf);
    EXPECT_EQ(buf.text, nullptr);
    EXPECT_EQ(buf.capacity, 0);
    EXPECT_EQ(buf.length, 0);
}

TEST(RValue, ValueStreamRoundTrip) {
    RValue inner = make_array(2);
    value_from_real(&inner.arr->m_items[0], 1.25);
    RValue_InitString(&inner.arr->m_items[1], "deep");
    RValue outer = make_array(8);
    RValue* e = outer.arr->m_items;
    value_from_real(&e[0], -3.5);
    RValue_InitString(&e[1], "text");
    value_from_bool(&e[2], 1);
    value_from_int64(&e[3], 0x123456789LL);
    e[4].kind = static_cast<uint32_t>(RValueKind::Int32);
    e[4].v32 = -9;
    value_from_asset_ref(&e[5], (3LL << 32) | 7);
    value_from_undefined(&e[6]);
    value_copy_construct(&e[7], &inner);

    MemoryBuffer buffer;
    Value_WriteToBuffer(&buffer, &outer);
    buffer.Rewind();
    RValue back{};
    Value_ReadFromBuffer(&buffer, &back);

    ASSERT_EQ(back.Kind(), RValueKind::Array);
    ASSERT_EQ(back.arr->m_length, 8);
    RValue* b = back.arr->m_items;
    EXPECT_EQ(b[0].real, -3.5);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&b[1]), "text");
    EXPECT_EQ(b[2].Kind(), RValueKind::Bool);
    EXPECT_EQ(b[2].real, 1.0);
    EXPECT_EQ(b[3].Kind(), RValueKind::Int64);
    EXPECT_EQ(b[3].v64, 0x123456789LL);
    EXPECT_EQ(b[4].Kind(), RValueKind::Int32);
    EXPECT_EQ(b[4].v32, -9);
    EXPECT_EQ(b[5].Kind(), RValueKind::Ref);
    EXPECT_EQ(b[5].v64, (3LL << 32) | 7);
    EXPECT_EQ(b[6].Kind(), RValueKind::Undefined);
    ASSERT_EQ(b[7].Kind(), RValueKind::Array);
    ASSERT_EQ(b[7].arr->m_length, 2);
    EXPECT_EQ(b[7].arr->m_items[0].real, 1.25);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&b[7].arr->m_items[1]), "deep");

    RValue nested = b[7];
    free_array_record(&nested);
    b[7].kind = static_cast<uint32_t>(RValueKind::Undefined);
    free_array_record(&back);
    free_value(&e[7]);
    e[7].kind = static_cast<uint32_t>(RValueKind::Undefined);
    free_array_record(&outer);
    free_array_record(&inner);
}

// A value read back from a stream: arrays (the collector's to free) are destroyed by hand,
// nested ones first.
static void free_read_value(RValue* v) {
    if (v->Kind() == RValueKind::Array && v->arr != nullptr) {
        for (int32_t i = 0; i < v->arr->m_length; ++i) free_read_value(&v->arr->m_items[i]);
        RefArray_Destroy(v->arr);
        value_from_undefined(v);
        return;
    }
    free_value(v);
}

// An array that holds itself is written once, its place inside itself as undefined: the
// writer neither runs down the stack nor writes what a reader would refuse.
TEST(RValue, ValueStreamWritesAnArrayHoldingItselfOnce) {
    RValue loop = make_array(3);
    value_from_real(&loop.arr->m_items[0], 2);
    value_from_real(&loop.arr->m_items[1], 3);
    loop.arr->m_items[2] = loop;  // the array's own reference, not counted: freed by hand below

    MemoryBuffer buffer;
    Value_WriteToBuffer(&buffer, &loop);
    buffer.Rewind();
    RValue back{};
    ASSERT_TRUE(Value_ReadFromBuffer(&buffer, &back));
    ASSERT_EQ(back.Kind(), RValueKind::Array);
    ASSERT_EQ(back.arr->m_length, 3);
    EXPECT_EQ(back.arr->m_items[0].real, 2);
    EXPECT_EQ(back.arr->m_items[1].real, 3);
    EXPECT_EQ(back.arr->m_items[2].Kind(), RValueKind::Undefined);

    free_read_value(&back);
    value_from_undefined(&loop.arr->m_items[2]);
    free_array_record(&loop);
}

// Streams that are cut short or damaged answer false at once, without allocating what a
// damaged count asks for; kinds that cannot come back from a stream read as undefined.
TEST(RValue, ValueStreamRefusesDamagedStreams) {
    auto s32 = [](MemoryBuffer& b, int32_t v) {
        RValue n;
        value_from_real(&n, v);
        b.Write(BufferDataType::S32, &n);
    };
    struct Case {
        const char* what;
        void (*fill)(MemoryBuffer&, void (*)(MemoryBuffer&, int32_t));
        bool ok;
        RValueKind kind;
    };
    const Case cases[] = {
        {"a number cut short", [](MemoryBuffer& b, void (*w)(MemoryBuffer&, int32_t)) { w(b, 0); w(b, 7); }, false,
         RValueKind::Number},
        {"an array count no stream could hold", [](MemoryBuffer& b, void (*w)(MemoryBuffer&, int32_t)) {
             w(b, 2);
             w(b, 1000000000);
             w(b, 0);
         }, false, RValueKind::Undefined},
        {"a negative array count", [](MemoryBuffer& b, void (*w)(MemoryBuffer&, int32_t)) { w(b, 2); w(b, -1); }, false,
         RValueKind::Undefined},
        {"arrays nested 2000 deep", [](MemoryBuffer& b, void (*w)(MemoryBuffer&, int32_t)) {
             for (int i = 0; i < 2000; ++i) {
                 w(b, 2);
                 w(b, 1);
             }
             w(b, 5);
         }, false, RValueKind::Array},
        {"a struct (kind alone)", [](MemoryBuffer& b, void (*w)(MemoryBuffer&, int32_t)) { w(b, 6); }, true,
         RValueKind::Undefined},
        {"nothing at all", [](MemoryBuffer&, void (*)(MemoryBuffer&, int32_t)) {}, false, RValueKind::Undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBuffer buffer;
        c.fill(buffer, s32);
        buffer.Rewind();
        RValue back{};
        EXPECT_EQ(Value_ReadFromBuffer(&buffer, &back), c.ok);
        EXPECT_EQ(back.Kind(), c.kind);
        free_read_value(&back);
    }

}

// Releases on another thread (the collector's freeing thread) race main-thread copies of the
// same string; the count must come out exact and the text freed once.
TEST(RValue, StringCountsStayExactAcrossThreads) {
    RValue s = make_string("shared between threads");
    constexpr int k_n = 20000;
    std::vector<RValue> to_release(k_n);
    for (auto& c : to_release) value_copy_construct(&c, &s);
    std::vector<RValue> made(k_n);
    std::thread releaser([&] {
        for (auto& c : to_release) free_value(&c);
    });
    for (auto& c : made) value_copy_construct(&c, &s);
    releaser.join();
    EXPECT_EQ(s.str->m_count, 1 + k_n);
    for (auto& c : made) free_value(&c);
    EXPECT_EQ(s.str->m_count, 1);
    free_value(&s);
}
