// The rollback state blob: the instance section's layout, the value encoding with shared and
// cyclic objects, loading back into the running room, damaged input, and the comparer.
#include <cstring>

#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/sequence/anim_curve.h"
#include "tests/rollback/rollback_fixture.h"

namespace {

using rollback_test::Errors;
using rollback_test::Var;

struct Section {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> ids;
};

Section save()
{
    Buffer_Standard b;
    uint8_t* ids = nullptr;
    int32_t id_bytes = 0, count = 0;
    EXPECT_TRUE(RollbackState_WriteInstances(&b, &ids, &id_bytes, &count));
    Section s;
    s.bytes.assign(b.m_data, b.m_data + b.m_used);
    s.ids.assign(ids, ids + id_bytes);
    delete[] ids;
    return s;
}


bool load(const Section& s)
{
    auto b = rollback_test::FixedBuffer(s.bytes);
    return RollbackState_ReadInstances(b.get(), s.ids.data(), int32_t(s.ids.size()));
}

int32_t s32_at(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class StateBlobTest : public rollback_test::RollbackRoomTest {};

TEST_F(StateBlobTest, NoManagedInstanceWritesAnEmptySectionAndList)
{
    Make(2);  // not managed
    const Section s = save();
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(s.ids, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(StateBlobTest, RecordsAreChosenAndSizedByTheirPathRecord)
{
    CInstance* a = Make(0, 10, 20);
    CInstance* deleted = Make(0);
    deleted->m_inst_flags |= k_IfDeleted;
    CInstance* pending = Make(1);
    pending->m_inst_flags |= k_IfDestroyPending;
    CInstance* b = Make(1);
    Instance_EnsurePathRecord(b).path_speed = 3;
    a->m_inst_flags |= k_IfInTree;
    const Section s = save();
    // N, a's record and empty member list, b's record with its path record and member list.
    ASSERT_EQ(s.bytes.size(), size_t(4 + k_RollbackRecordBytes + 4 + k_RollbackRecordPathBytes + 4));
    EXPECT_EQ(s32_at(s.bytes, 0), 2);
    EXPECT_EQ(s.ids.size(), 12u);
    EXPECT_EQ(s32_at(s.ids, 0), 2);
    EXPECT_EQ(s32_at(s.ids, 4), a->m_id);
    EXPECT_EQ(s32_at(s.ids, 8), b->m_id);
    // The on-layer and collision-tree bits are not saved; x follows the record's first rows.
    uint32_t flags = 0;
    std::memcpy(&flags, s.bytes.data() + 4, 4);
    EXPECT_EQ(flags & (k_IfInTree | k_IfOnLayer), 0u);
    float x = 0;
    std::memcpy(&x, s.bytes.data() + 4 + 4 + 14 * 4, 4);
    EXPECT_EQ(x, 10.0f);
}

TEST_F(StateBlobTest, MembersComeInAscendingVariableIdAndUnsetOnesAreSkipped)
{
    CInstance* a = Make(0);
    // Created in reverse id order; one stays unset.
    const int32_t late = Variable_FindOrAddSlot(nullptr, "rb_zeta");
    const int32_t early = Variable_FindOrAddSlot(nullptr, "rb_alpha");
    ASSERT_LT(late, early);
    value_from_real(a->GetOrCreateMember(early), 1);
    value_from_real(a->GetOrCreateMember(late), 2);
    value_init_unset(Var(a, "rb_unset"));
    const Section s = save();
    const size_t members = 4 + k_RollbackRecordBytes;
    EXPECT_EQ(s32_at(s.bytes, members), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes.data() + members + 4)), "rb_zeta");
}

TEST_F(StateBlobTest, AForeignInstanceReferenceIsWrittenAsUndefined)
{
    CInstance* a = Make(0);
    CInstance* scenery = Make(2);
    CInstance* b = Make(1);
    value_from_asset_ref(Var(a, "rb_target"), (int64_t(0x4000001) << 32) | uint32_t(scenery->m_id));
    // Another reference type whose index is a saved instance's id maps to its ordinal.
    value_from_asset_ref(Var(a, "rb_friend"), (int64_t(0x2000001) << 32) | uint32_t(b->m_id));
    const Section s = save();
    std::vector<uint8_t> undefined_kind = {5, 0, 0, 0};
    const std::string text(s.bytes.begin(), s.bytes.end());
    const size_t name = text.find("rb_target");
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + std::ptrdiff_t(name + 10), s.bytes.begin() + std::ptrdiff_t(name + 14)),
              undefined_kind);
    const size_t other = text.find("rb_friend");
    EXPECT_EQ(s32_at(s.bytes, other + 10 + 4), 1);  // b's ordinal

    value_assign_real(Var(a, "rb_target"), 9);
    ASSERT_TRUE(load(s));
    EXPECT_TRUE(Var(a, "rb_target")->Is(RValueKind::Undefined));
    const RValue* f = Var(a, "rb_friend");
    ASSERT_TRUE(f->Is(RValueKind::Ref));
    EXPECT_EQ(uint64_t(f->v64), (uint64_t(0x4000001) << 32) | uint32_t(b->m_id));
}

// A graph of every object kind the blob carries: a struct that holds itself and the other
// instance, an array shared by two instances and holding itself, a bound method and a curve.
void build_graph(CInstance* a, CInstance* b, bool with_null_array = true)
{
    RValue s;
    RValue_NewStruct(&s);
    value_copy_construct(Var(s.obj, "rb_self"), &s);
    value_from_object(Var(s.obj, "rb_other"), b);
    RValue_InitString(Var(s.obj, "rb_name"), "shared");
    assign_value(Var(a, "rb_struct"), &s);
    assign_value(Var(b, "rb_struct"), &s);

    RValue arr;
    arr.kind = uint32_t(RValueKind::Array);
    arr.flags = 0;
    arr.arr = RefArray_Create();
    RefArray_EnsureLength(arr.arr, 3);
    value_from_real(&arr.arr->m_items[0], 1.5);
    copy_value_ref(&arr.arr->m_items[1], &arr);
    arr.arr->m_items[1].kind = arr.kind;
    value_from_int64(&arr.arr->m_items[2], int64_t(1) << 40);
    assign_value(Var(a, "rb_array"), &arr);
    assign_value(Var(b, "rb_array"), &arr);
    free_value(&arr);

    RValue m;
    MakeMethodValue(&m, -1, s.obj);
    assign_value(Var(a, "rb_method"), &m);

    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->SetName("bounce");
    auto* channel = new CAnimCurveChannel();
    channel->SetName("y");
    channel->m_type = 1;
    auto* p0 = new CCurvePoint();
    auto* p1 = new CCurvePoint();
    p1->m_posx = 1;
    p1->m_value = 0.25f;
    p1->m_out_y = 2;
    channel->SetPoints({p0, p1});
    curve->SetChannels({channel});
    value_from_object(Var(b, "rb_curve"), curve);
    value_from_bool(Var(b, "rb_flag"), 1);
    if (!with_null_array) return;
    RValue null_array;
    null_array.kind = uint32_t(RValueKind::Array);
    null_array.flags = 0;
    null_array.arr = nullptr;
    *Var(b, "rb_nothing") = null_array;
}

TEST_F(StateBlobTest, AGraphOfSharedAndCyclicObjectsLoadsBackByteForByte)
{
    CInstance* a = Make(0, 1, 2);
    CInstance* b = Make(1, 3, 4);
    build_graph(a, b, false);
    RValue empty;
    empty.kind = uint32_t(RValueKind::Array);
    empty.flags = 0;
    empty.arr = nullptr;
    *Var(a, "rb_nothing") = empty;
    const Section first = save();
    EXPECT_TRUE(Errors().empty());

    // Change what the blob holds, then load it over the live instances.
    a->m_x = 99;
    value_assign_real(Var(a, "rb_struct"), 0);
    value_assign_real(Var(b, "rb_array"), 0);
    ASSERT_TRUE(load(first));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(a->m_x, 1.0f);
    // Both instances hold one struct again, and one array that holds itself.
    const RValue* sa = Var(a, "rb_struct");
    const RValue* sb = Var(b, "rb_struct");
    ASSERT_TRUE(sa->Is(RValueKind::Object));
    EXPECT_EQ(sa->obj, sb->obj);
    EXPECT_STREQ(sa->obj->m_class_name, "___struct___");
    EXPECT_EQ(Var(sa->obj, "rb_self")->obj, sa->obj);
    EXPECT_EQ(Var(sa->obj, "rb_other")->obj, b);
    const RValue* arr = Var(b, "rb_array");
    ASSERT_TRUE(arr->Is(RValueKind::Array));
    EXPECT_EQ(arr->arr, Var(a, "rb_array")->arr);
    EXPECT_EQ(arr->arr->m_items[1].arr, arr->arr);
    EXPECT_EQ(static_cast<CScriptRef*>(Var(a, "rb_method")->obj)->m_bound_self.obj, sa->obj);
    auto* curve = static_cast<CAnimCurve*>(Var(b, "rb_curve")->obj);
    ASSERT_EQ(curve->m_channels.size(), 1u);
    EXPECT_EQ(curve->m_channels[0]->m_points[1]->m_out_y, 2.0f);
    // A null array comes back as an empty array.
    ASSERT_TRUE(Var(a, "rb_nothing")->Is(RValueKind::Array));
    ASSERT_NE(Var(a, "rb_nothing")->arr, nullptr);
    EXPECT_EQ(Var(a, "rb_nothing")->arr->m_length, 0);

    // Written again (the null array put back) the state is the same bytes.
    free_value(Var(a, "rb_nothing"));
    *Var(a, "rb_nothing") = empty;
    const Section again = save();
    EXPECT_EQ(again.ids, first.ids);
    EXPECT_EQ(again.bytes, first.bytes);
}

TEST_F(StateBlobTest, ALoadDestroysNewerManagedInstancesAndKeepsScheduledDestroys)
{
    CInstance* a = Make(0);
    const Section s = save();
    CInstance* later = Make(1);
    CInstance* doomed = Make(1);
    doomed->m_inst_flags |= k_IfDestroyPending;
    doomed->m_rollback_destroy_frame = 4;
    Run_SetRollbackFrame(5);
    CInstance* scenery = Make(2);
    ASSERT_TRUE(load(s));
    EXPECT_NE(later->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_EQ(doomed->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_EQ(scenery->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_EQ(a->m_inst_flags & k_IfDeleted, 0u);
    Run_SetRollbackFrame(0);
}

TEST_F(StateBlobTest, AMissingInstanceIsMadeAgainAndStructReferencesToItsOldIdFail)
{
    CInstance* a = Make(0, 5, 6);
    CInstance* b = Make(1);
    RValue s;
    RValue_NewStruct(&s);
    value_from_object(Var(s.obj, "rb_who"), a);
    assign_value(Var(b, "rb_note"), &s);
    const Section saved = save();
    a->m_inst_flags |= k_IfDeleted;
    m_room->RemoveDeadInstances(false);
    ASSERT_TRUE(load(saved));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Couldn't find instance"), std::string::npos);
    EXPECT_EQ(m_room->active.Count(), 2);
    CInstance* remade = m_room->active.First() == b ? m_room->active.Next(b) : m_room->active.First();
    EXPECT_EQ(remade->m_object_index, 0);
    EXPECT_EQ(remade->m_x, 5.0f);
    EXPECT_NE(remade->m_id, a->m_id);
}

TEST_F(StateBlobTest, SingleValuesRoundTripWithoutMapping)
{
    RValue v;
    RValue_NewStruct(&v);
    RValue_InitString(Var(v.obj, "rb_name"), "ada");
    value_from_asset_ref(Var(v.obj, "rb_ref"), 17);
    Buffer_Standard out;
    RollbackSerializer writer({});
    ASSERT_TRUE(writer.WriteValue(&out, nullptr, &v));
    auto in = rollback_test::FixedBuffer(std::vector<uint8_t>(out.m_data, out.m_data + out.m_used));
    RollbackDeserializer reader({});
    RValue back;
    ASSERT_TRUE(reader.ReadValue(in.get(), nullptr, nullptr, &back));
    ASSERT_TRUE(back.Is(RValueKind::Object));
    EXPECT_STREQ(RValue_GetTextOrEmpty(Var(back.obj, "rb_name")), "ada");
    EXPECT_EQ(uint64_t(Var(back.obj, "rb_ref")->v64), (uint64_t(0x4000001) << 32) | 17u);
    EXPECT_EQ(in->m_position, out.m_used);
}

TEST_F(StateBlobTest, AValueOfAnUnsavableKindRaisesItsError)
{
    RValue v;
    v.kind = uint32_t(RValueKind::Vec3);
    v.v64 = 0;
    Buffer_Standard out;
    RollbackSerializer writer({});
    writer.WriteValue(&out, nullptr, &v);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Can't serialize RValue with kind=4 (vec3).");
}

// Damaged blobs: every cut of a real one, and hand-made lengths and texts.
TEST_F(StateBlobTest, DamagedBlobsEndInAnErrorOrAStop)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    build_graph(a, b);
    const Section whole = save();
    for (size_t cut = 0; cut < whole.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Errors().clear();
        Section part{std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.begin() + std::ptrdiff_t(cut)), {}};
        auto buffer = rollback_test::FixedBuffer(part.bytes);
        std::vector<CInstance*> detached;
        const bool ok = RollbackState_ReadDetached(buffer.get(), &detached);
        EXPECT_FALSE(ok && Errors().empty() && cut > 4);
        EXPECT_LE(buffer->m_position, int32_t(cut));
        RollbackState_FreeDetached(&detached);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"negative array length", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "Invalid count -1"},
        {"huge array length", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "Invalid count"},
        {"unterminated text", {1, 0, 0, 0, 'a', 'b'}, "ends too early"},
        {"unknown kind", {4, 0, 0, 0}, "Invalid RValue in deserialisation."},
        {"bad reference kind", {2, 0, 0, 0, 9}, "Invalid ReferenceKind 9"},
        {"unknown RefID", {2, 0, 0, 0, 1, 7, 0, 0, 0}, "RefID 7 has no object"},
        {"weak reference", {6, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "OBJECT_KIND=6"},
        {"array kind in a struct", {6, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 0}, "OBJECT_KIND=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors().clear();
        auto in = rollback_test::FixedBuffer(c.bytes);
        RollbackDeserializer reader({});
        RValue v;
        reader.ReadValue(in.get(), nullptr, nullptr, &v);
        ASSERT_FALSE(Errors().empty());
        EXPECT_NE(Errors()[0].find(c.error), std::string::npos) << Errors()[0];
        EXPECT_LE(in->m_position, int32_t(c.bytes.size()));
        free_value(&v);
    }
}

// Blobs with bytes changed at random (a fixed seed): every read ends, within the bytes given.
TEST_F(StateBlobTest, BlobsWithChangedBytesNeverReadPastTheirEnd)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    build_graph(a, b);
    const Section whole = save();
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = whole.bytes;
        const int changes = 1 + int(next() % 4);
        for (int k = 0; k < changes; ++k) bytes[next() % bytes.size()] = uint8_t(next());
        if (next() % 4 == 0) bytes.resize(next() % bytes.size());
        auto buffer = rollback_test::FixedBuffer(bytes);
        std::vector<CInstance*> detached;
        RollbackState_ReadDetached(buffer.get(), &detached);
        ASSERT_LE(buffer->m_position, int32_t(bytes.size())) << "round " << round;
        RollbackState_FreeDetached(&detached);
    }
}

TEST_F(StateBlobTest, TheDiffPrintsOneLinePerDifference)
{
    CInstance* a = Make(0, 1, 1);
    Make(1);
    value_from_real(Var(a, "rb_score"), 3);
    std::vector<uint8_t> head(12, 0);
    head[0] = 7;
    const Section base = save();
    a->m_x = 2;
    const Section rollback = save();
    std::vector<uint8_t> x = head, y = head;
    x.insert(x.end(), base.bytes.begin(), base.bytes.end());
    y.insert(y.end(), rollback.bytes.begin(), rollback.bytes.end());
    m_console.clear();
    RollbackStateDiff().Run(x.data(), int32_t(x.size()), y.data(), int32_t(y.size()));
    EXPECT_NE(m_console.find("Instance 0 (oPlayer) diff in i_x: 1.000000 2.000000\n"), std::string::npos) << m_console;
    size_t lines = 0;
    for (size_t at = m_console.find(" diff in "); at != std::string::npos; at = m_console.find(" diff in ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u);

    m_console.clear();
    RollbackStateDiff().Run(x.data(), int32_t(x.size()), x.data(), int32_t(x.size()));
    EXPECT_EQ(m_console, "============= Diff =============\nDiff at byte position " + std::to_string(x.size()) +
                             "\n=========== End Diff ===========\n");
}

}  // namespace
