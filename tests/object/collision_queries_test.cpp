// Collision and position queries: the tree and the lists give the same answers on random
// worlds; self and id targets, distances, snapping; the built-ins' target dispatch (arrays,
// references, tilemaps), handle messages and the _list forms with their ordering.
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "collision_fixture.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_queries.h"
#include "engine/object/room_commands.h"
#include "engine/object/rtree.h"
#include "engine/script/builtin_registry.h"

namespace {

using namespace collision_test;

// A ds_list stand-in: lists by id, each a vector of values.
std::map<int32_t, std::vector<RValue>>& Lists()
{
    static std::map<int32_t, std::vector<RValue>> lists;
    return lists;
}

class QueryTest : public CollisionWorldTest {
protected:
    void SetUp() override
    {
        CollisionWorldTest::SetUp();
        Lists().clear();
        Collision_ListHooks().get = [](int32_t id) -> void* {
            auto it = Lists().find(id);
            return it == Lists().end() ? nullptr : &it->second;
        };
        Collision_ListHooks().add = [](void* list, const RValue* v) { static_cast<std::vector<RValue>*>(list)->push_back(*v); };
        Builtin_FreeTable();
        Object_RegisterGameFunctions();
    }
    // oCrowd (object 0) fills the tree with 200 instances; oWallish (object 1: 4 of its own and
    // 2 of its child oWallKid) is the small family, scaled at random, its fourth deactivated.
    void crowd_and_family(std::mt19937& rng, std::vector<CInstance*>* crowd, std::vector<CInstance*>* family)
    {
        load_objects({obj("oCrowd"), obj("oWallish"), obj("oWallKid", {}, false, 1)});
        std::uniform_real_distribution<float> pos(0.0f, 300.0f), scale(0.5f, 6.0f);
        for (int i = 0; i < 200; ++i) crowd->push_back(add(0, pos(rng), pos(rng)));
        for (int i = 0; i < 6; ++i) {
            CInstance* w = add(i < 4 ? 1 : 2, pos(rng), pos(rng));
            Instance_SetImageXScale(w, scale(rng));
            Instance_SetImageYScale(w, scale(rng));
            family->push_back(w);
        }
        Instance_Deactivate((*family)[3]);
    }
public:
    void make_crowd_and_family(std::mt19937& rng, std::vector<CInstance*>* crowd, std::vector<CInstance*>* family)
    {
        crowd_and_family(rng, crowd, family);
    }

protected:
    void TearDown() override
    {
        Builtin_FreeTable();
        Collision_ListHooks() = CollisionListHooks{};
        Collision_TilemapHooks() = CollisionTilemapHooks{};
        CollisionWorldTest::TearDown();
    }
    RValue call(const char* name, CInstance* self, std::vector<RValue> args, CInstance* other = nullptr)
    {
        const BuiltinFunction* f = Builtin_Entry(Builtin_IndexOf(name));
        EXPECT_NE(f, nullptr) << name;
        RValue result;
        value_from_undefined(&result);
        if (f != nullptr) f->function(result, self, other, int(args.size()), args.data());
        return result;
    }
    static RValue num(double d)
    {
        RValue v;
        value_from_real(&v, d);
        return v;
    }
    static RValue ref(int32_t type, int32_t index)
    {
        RValue v;
        value_from_ref(&v, type, index);
        return v;
    }
    static int32_t id_in(const RValue& v)
    {
        if (v.Is(RValueKind::Ref)) return Ref_Index(v.v64);
        return int32_t(v.real);
    }
    // A world of three objects (oKid is oBase's child) at random places and scales.
    std::vector<CInstance*> random_world(uint32_t seed, int n)
    {
        load_objects({obj("oBase"), obj("oKid", {}, false, 0), obj("oOther")});
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(0.0f, 300.0f), scale(0.5f, 3.0f);
        std::vector<CInstance*> all;
        for (int i = 0; i < n; ++i) {
            CInstance* inst = add(int32_t(rng() % 3), pos(rng), pos(rng));
            Instance_SetImageXScale(inst, scale(rng));
            Instance_SetImageYScale(inst, scale(rng));
            all.push_back(inst);
        }
        return all;
    }
};

std::set<CInstance*> as_set(const std::vector<CInstance*>& v) { return std::set<CInstance*>(v.begin(), v.end()); }

bool of_target(CInstance* inst, int32_t target)
{
    if (target == -3) return true;
    if (target >= 100000) return inst->m_id == target;
    return inst->m_object_index == target || Instance_ObjectDef(inst)->HasAncestor(target);
}

TEST_F(QueryTest, TreeAnswersMatchTheInstanceLists)
{
    std::vector<CInstance*> all = random_world(11, 150);
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> pos(-20.0f, 320.0f);
    const int32_t targets[] = {-3, 0, 1, 2};
    for (int q = 0; q < 150; ++q) {
        float x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
        int32_t target = targets[q % 4];
        SCOPED_TRACE(testing::Message() << "query " << q << " target " << target);
        std::set<CInstance*> want_rect, want_line;
        for (CInstance* inst : all) {
            if (!of_target(inst, target)) continue;
            if (Instance_CollisionRectangle(inst, x1, y1, x2, y2, false)) want_rect.insert(inst);
            if (Instance_CollisionLine(inst, x1, y1, x2, y2, false)) want_line.insert(inst);
        }
        std::vector<CInstance*> got;
        Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, false, false, &got);
        ASSERT_EQ(as_set(got), want_rect);
        CInstance* first = Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, false, false, nullptr);
        ASSERT_EQ(first != nullptr, !want_rect.empty());
        if (first != nullptr) {
            ASSERT_TRUE(want_rect.count(first));
        }
        got.clear();
        Command_CollisionLine(nullptr, x1, y1, x2, y2, target, false, false, &got);
        ASSERT_EQ(as_set(got), want_line);

        // Place queries: the tree against a walk with the instance test.
        CInstance* self = all[size_t(q) % all.size()];
        std::set<CInstance*> want_place;
        float ox = self->m_x, oy = self->m_y;
        for (CInstance* inst : all) {
            if (inst == self || !of_target(inst, target)) continue;
            self->m_x = x1, self->m_y = y1;
            Instance_ComputeBoundingBox(self, false);
            bool hit = Instance_InstancesCollide(self, inst, true);
            self->m_x = ox, self->m_y = oy;
            Instance_ComputeBoundingBox(self, false);
            if (hit) want_place.insert(inst);
        }
        const float box_before[4] = {self->m_bbox[0], self->m_bbox[1], self->m_bbox[2], self->m_bbox[3]};
        got.clear();
        Instance_InstancePlace(self, x1, y1, target, &got);
        ASSERT_EQ(as_set(got), want_place);
        EXPECT_EQ(Instance_PlaceEmpty(self, x1, y1, target), want_place.empty());
        // The caller is back where it was, box and all.
        ASSERT_EQ(self->m_x, ox);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(self->m_bbox[k], box_before[k]);
    }
    // After moves the tree still agrees.
    for (int i = 0; i < 100; ++i) Instance_SetPosition(all[size_t(rng() % all.size())], pos(rng), pos(rng));
    for (int q = 0; q < 50; ++q) {
        float x1 = pos(rng), y1 = pos(rng), x2 = x1 + 40, y2 = y1 + 40;
        std::set<CInstance*> want;
        for (CInstance* inst : all)
            if (Instance_CollisionRectangle(inst, x1, y1, x2, y2, false)) want.insert(inst);
        std::vector<CInstance*> got;
        Command_CollisionRectangle(nullptr, x1, y1, x2, y2, -3, false, false, &got);
        ASSERT_EQ(as_set(got), want);
    }
}

// A sweep asked about two targets at once answers what the two sweeps asked one by one answer
// together, whether the targets are searched in the tree, walked as lists (an id) or name
// nothing, also after instances moved between sweeps; the caller is left as it was.
TEST_F(QueryTest, ASweepForTwoTargetsAnswersEitherSweep)
{
    std::vector<CInstance*> all = random_world(31, 120);
    std::mt19937 rng(32);
    std::uniform_real_distribution<float> pos(-20.0f, 320.0f), reach(0.0f, 30.0f);
    const int32_t targets[] = {0, 1, 2, all[5]->m_id, -1};
    int met = 0, missed = 0;
    for (int q = 0; q < 200; ++q) {
        CInstance* self = all[size_t(q) % all.size()];
        const float x1 = pos(rng), y1 = pos(rng), x2 = x1 + reach(rng), y2 = y1 + reach(rng);
        const int32_t a = targets[q % 5], b = targets[(q / 5) % 5];
        SCOPED_TRACE(testing::Message() << "sweep " << q << " targets " << a << ", " << b);
        const bool want = Instance_PlaceSweepMayMeet(self, x1, y1, x2, y2, a) ||
                          Instance_PlaceSweepMayMeet(self, x1, y1, x2, y2, b);
        // The sweeps refresh boxes left out of date; from here on the caller's stays as it is.
        const float box_before[4] = {self->m_bbox[0], self->m_bbox[1], self->m_bbox[2], self->m_bbox[3]};
        ASSERT_EQ(Instance_PlaceSweepMayMeetEither(self, x1, y1, x2, y2, a, b), want);
        ASSERT_EQ(Instance_PlaceSweepMayMeetEither(self, x1, y1, x2, y2, b, a), want);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(self->m_bbox[k], box_before[k]);
        (want ? met : missed) += 1;
        if (q % 7 == 0) Instance_SetPosition(all[size_t(rng() % all.size())], pos(rng), pos(rng));
    }
    EXPECT_GT(met, 20);
    EXPECT_GT(missed, 20);
}

// A probe of two targets asked for caller after caller (the cards of a pile pushed one by one,
// each moved after its question) answers every sweep as Instance_PlaceSweepMayMeetEither does,
// in whole-pixel boxes and in float boxes, with callers turned and scaled; a target instance
// moved in between (which the probe is not made for) is still answered right.
void sweep_probe_against_sweep(QueryTest& t, bool whole_pixels)
{
    Object_SetIntegerBoundingBoxes(whole_pixels);
    std::mt19937 rng(whole_pixels ? 71 : 72);
    std::uniform_real_distribution<float> step(-6.0f, 6.0f), reach(0.0f, 4.0f), angle(0.0f, 360.0f);
    std::vector<CInstance*> crowd, family;
    t.make_crowd_and_family(rng, &crowd, &family);
    for (size_t i = 0; i < crowd.size(); i += 5) Instance_SetImageAngle(crowd[i], angle(rng));
    const int32_t wallish = 1, wall_kid = 2;
    int met = 0, missed = 0;
    for (int pile = 0; pile < 40; ++pile) {
        SweepProbe probe(wallish, wall_kid);
        for (int card = 0; card < 8; ++card) {
            CInstance* self = crowd[size_t(rng() % crowd.size())];
            const float r = reach(rng), x = self->m_x, y = self->m_y;
            SCOPED_TRACE(testing::Message() << "pile " << pile << " card " << card);
            const bool want = Instance_PlaceSweepMayMeetEither(self, x - r, y - r, x + r, y + r, wallish, wall_kid);
            ASSERT_EQ(probe.MayMeet(self, x - r, y - r, x + r, y + r), want);
            (want ? met : missed) += 1;
            Instance_SetPosition(self, x + step(rng), y + step(rng));
            if (pile % 13 == 12 && card == 3) Instance_SetPosition(family[0], x + 3, y);
        }
    }
    EXPECT_GT(met, 10);
    EXPECT_GT(missed, 10);
    Object_SetIntegerBoundingBoxes(false);
}

TEST_F(QueryTest, ASweepProbeAnswersAsTheSweepInWholePixelBoxes) { sweep_probe_against_sweep(*this, true); }
TEST_F(QueryTest, ASweepProbeAnswersAsTheSweepInFloatBoxes) { sweep_probe_against_sweep(*this, false); }

// A target of a handful of instances among many others in the tree (walls among cards): the
// yes-or-no queries (place_meeting, place_empty, sweeps) answer what the instance test over the
// family answers, with members deactivated, scaled, moved and of a child object, and every
// query still refreshes the moved instances first, so the tree changes as it did when the tree
// was searched. instance_place still answers the first instance the tree meets.
TEST_F(QueryTest, SmallTargetsAnswerYesOrNoAsTheTreeDoes)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> pos(0.0f, 300.0f);
    std::vector<CInstance*> crowd, family;
    crowd_and_family(rng, &crowd, &family);
    const int32_t wallish = 1;
    // Name the family once through the tree so its instances are indexed.
    Instance_PlaceMeeting(crowd[0], wallish, 0, 0);
    int met = 0, missed = 0;
    for (int q = 0; q < 300; ++q) {
        CInstance* self = crowd[size_t(q) % crowd.size()];
        const float x = pos(rng), y = pos(rng);
        SCOPED_TRACE(testing::Message() << "query " << q);
        if (q % 5 == 0) Instance_SetPosition(family[size_t(q / 5) % family.size()], pos(rng), pos(rng));
        if (q % 3 == 0) Instance_SetPosition(crowd[size_t(rng() % crowd.size())], pos(rng), pos(rng));
        // What the instance test says over the family's active members.
        bool want = false;
        {
            const float ox = self->m_x, oy = self->m_y;
            self->m_x = x, self->m_y = y;
            Instance_ComputeBoundingBox(self, false);
            for (CInstance* w : family)
                if (w != family[3] && Instance_InstancesCollide(self, w, true)) want = true;
            self->m_x = ox, self->m_y = oy;
            Instance_ComputeBoundingBox(self, false);
        }
        const float box_before[4] = {self->m_bbox[0], self->m_bbox[1], self->m_bbox[2], self->m_bbox[3]};
        ASSERT_EQ(Instance_PlaceMeeting(self, wallish, x, y), want);
        std::vector<CInstance*> moved;
        CollisionTree_MovedList(moved);
        ASSERT_TRUE(moved.empty()) << "the query refreshes the moved instances first";
        ASSERT_EQ(call("place_meeting", self, {num(x), num(y), num(wallish)}).real != 0, want);
        ASSERT_EQ(Instance_PlaceEmpty(self, x, y, wallish), !want);
        CInstance* first = Instance_InstancePlace(self, x, y, wallish, nullptr);
        ASSERT_EQ(first != nullptr, want);
        if (first != nullptr) { ASSERT_NE(std::find(family.begin(), family.end(), first), family.end()); }
        for (int k = 0; k < 4; ++k) ASSERT_EQ(self->m_bbox[k], box_before[k]);
        // A sweep from here to 20 pixels on: the small family alone and beside the crowd.
        bool may = false;
        for (CInstance* w : family) {
            if (w == family[3]) continue;
            const float* b = w->m_bbox;
            const float sweep[4] = {std::min(self->m_bbox[0], self->m_bbox[0] + 20) - 2, self->m_bbox[1] - 2,
                                    self->m_bbox[2] + 20 + 2, self->m_bbox[3] + 2};
            if (!(b[0] > sweep[2] || sweep[0] > b[2] || b[1] > sweep[3] || sweep[1] > b[3])) may = true;
        }
        ASSERT_EQ(Instance_PlaceSweepMayMeet(self, self->m_x, self->m_y, self->m_x + 20, self->m_y, wallish), may);
        ASSERT_EQ(Instance_PlaceSweepMayMeetEither(self, self->m_x, self->m_y, self->m_x + 20, self->m_y, wallish, 2),
                  may);
        (want ? met : missed) += 1;
    }
    EXPECT_GT(met, 10);
    EXPECT_GT(missed, 10);
}

// The instances of the small family a search of the tree over box meets and test passes, in the
// order the tree meets them: what a query that searches the tree answers (its first, or its list).
template <class Test>
std::vector<CInstance*> family_in_tree_order(const float* box, const std::vector<CInstance*>& family, Test test)
{
    struct Walk {
        const std::vector<CInstance*>* family;
        Test* test;
        std::vector<CInstance*> hits;
    } walk{&family, &test, {}};
    const RTreeRect r = RTreeRect_FromBox(box);
    const float lo[2] = {r.min_x, r.min_y}, hi[2] = {r.max_x, r.max_y};
    CollisionTree_Get()->Search(lo, hi, [](CInstance* inst, void* c) {
        auto* w = static_cast<Walk*>(c);
        const bool member = std::find(w->family->begin(), w->family->end(), inst) != w->family->end();
        if (member && (inst->m_inst_flags & k_IfSkipMask) == 0 && (*w->test)(inst)) w->hits.push_back(inst);
        return true;
    }, &walk);
    return walk.hits;
}

// Where a small family lies among many others, collision_rectangle and instance_place (the
// queries that search the tree; points and ellipses walk the lists) answer the first instance
// the tree meets, and their list forms every hit in the tree's order, whether
// they meet none of the family, one member or several overlapping members (where the tree's
// order decides which comes first).
TEST_F(QueryTest, SmallTargetsAnswerTheFirstInstanceTheTreeMeets)
{
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> pos(0.0f, 300.0f), size(1.0f, 120.0f);
    std::vector<CInstance*> crowd, family;
    crowd_and_family(rng, &crowd, &family);
    const int32_t wallish = 1;
    Instance_PlaceMeeting(crowd[0], wallish, 0, 0);
    int seen[3] = {0, 0, 0};  // queries that met no member, one, several
    for (int q = 0; q < 400; ++q) {
        SCOPED_TRACE(testing::Message() << "query " << q);
        if (q % 7 == 0) Instance_SetPosition(family[size_t(q / 7) % family.size()], pos(rng), pos(rng));
        if (q % 3 == 0) Instance_SetPosition(crowd[size_t(rng() % crowd.size())], pos(rng), pos(rng));
        const float x1 = pos(rng), y1 = pos(rng), x2 = x1 + size(rng), y2 = y1 + size(rng);
        const bool prec = q % 2 == 0;
        struct Case {
            const char* name;
            std::function<CInstance*(std::vector<CInstance*>*)> query;
            float box[4];
            std::function<bool(CInstance*)> test;
        };
        CInstance* self = crowd[size_t(q) % crowd.size()];
        const float px = pos(rng), py = pos(rng);
        // instance_place's box is the caller's at the trial place; its test the instance test there.
        float place_box[4];
        {
            const float ox = self->m_x, oy = self->m_y;
            self->m_x = px, self->m_y = py;
            Instance_ComputeBoundingBox(self, false);
            std::copy(self->m_bbox, self->m_bbox + 4, place_box);
            self->m_x = ox, self->m_y = oy;
            Instance_ComputeBoundingBox(self, false);
        }
        const Case cases[] = {
            {"rectangle", [&](auto* out) { return Command_CollisionRectangle(nullptr, x1, y1, x2, y2, wallish, prec, false, out); },
             {x1, y1, x2, y2}, [&](CInstance* w) { return Instance_CollisionRectangle(w, x1, y1, x2, y2, prec); }},
            {"place", [&](auto* out) { return Instance_InstancePlace(self, px, py, wallish, out); },
             {place_box[0], place_box[1], place_box[2], place_box[3]}, [&](CInstance* w) {
                 const float ox = self->m_x, oy = self->m_y;
                 self->m_x = px, self->m_y = py;
                 Instance_ComputeBoundingBox(self, false);
                 const bool hit = Instance_InstancesCollide(self, w, true);
                 self->m_x = ox, self->m_y = oy;
                 Instance_ComputeBoundingBox(self, false);
                 return hit;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CInstance* first = c.query(nullptr);
            std::vector<CInstance*> listed;
            EXPECT_EQ(c.query(&listed), nullptr);
            // The queries flushed the moved instances: the tree is as they searched it.
            const std::vector<CInstance*> want = family_in_tree_order(c.box, family, c.test);
            ASSERT_EQ(first, want.empty() ? nullptr : want.front());
            ASSERT_EQ(listed, want);
            ++seen[std::min<size_t>(want.size(), 2)];
        }
    }
    EXPECT_GT(seen[0], 50);
    EXPECT_GT(seen[1], 50);
    EXPECT_GT(seen[2], 5);
}

// A probe kept over a rectangle answers, at places inside it and outside, what the place test
// of each target answers (a small family walked as a list of its own, a crowd searched in the
// tree), while the caller moves between the tests; every test refreshes the moved instances
// first, as the place test does, and leaves the caller's box as the caller's place gives it.
// The near state a long search keeps: it must change with anything a place test in the
// rectangle could see (an instance of the family moved, turned to another frame, scaled, taken
// out, or come in from afar), and stay the same through what it cannot (an instance far off
// moving, a flag the tests do not read).
TEST_F(QueryTest, TheNearStateChangesWithWhatThePlaceTestsCouldSee)
{
    load_objects({obj("oCrowd"), obj("oWallish"), obj("oWallKid", {}, false, 1)});
    CInstance* near = add(1, 50, 50);
    CInstance* kid = add(2, 60, 60);
    CInstance* far = add(1, 500, 500);
    CInstance* crowd = add(0, 40, 40);  // another object's instance: never in the family's state
    const float rect[4] = {0, 0, 100, 100};
    const auto state = [&] {
        std::vector<double> out;
        Collision_NearState(1, rect, out);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool seen;
    };
    const Case cases[] = {
        {"an instance far off moves", [&] { Instance_SetPosition(far, 520, 500); }, false},
        {"a flag the tests do not read", [&] { near->m_inst_flags ^= k_IfVisible; }, false},
        {"another object's instance moves", [&] { Instance_SetPosition(crowd, 45, 40); }, false},
        {"a near instance moves a pixel", [&] { Instance_SetPosition(kid, 61, 60); }, true},
        {"a near instance shows another frame", [&] { near->m_image_index += 1; }, true},
        {"a near instance is scaled", [&] { Instance_SetImageXScale(near, 2); }, true},
        {"an instance comes in from afar", [&] { Instance_SetPosition(far, 80, 80); }, true},
        {"a near instance is deactivated", [&] { Instance_Deactivate(kid); }, true},
    };
    const std::vector<double> first = state();
    // Both near instances of the family (the child's too), and only them.
    EXPECT_NE(std::find(first.begin(), first.end(), double(near->m_id)), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), double(kid->m_id)), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), double(far->m_id)), first.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> before = state();
        c.change();
        // The boxes brought up to date, as the next place test brings them.
        for (CInstance* inst : {near, kid, far, crowd}) Instance_ComputeBoundingBox(inst, true);
        EXPECT_EQ(state() != before, c.seen);
    }
}

TEST_F(QueryTest, AProbeAnswersWhatThePlaceTestAnswersWhileTheCallerMoves)
{
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> pos(0.0f, 300.0f), step(-30.0f, 30.0f);
    std::vector<CInstance*> crowd, family;
    crowd_and_family(rng, &crowd, &family);
    const int32_t crowd_object = 0, wallish = 1;
    Instance_PlaceMeeting(crowd[0], wallish, 0, 0);
    Instance_PlaceMeeting(crowd[0], crowd_object, 0, 0);
    // What the instance test says for the caller at (x, y) over the given instances.
    const auto meets_any = [](CInstance* self, float x, float y, const std::vector<CInstance*>& others,
                              const CInstance* left_out) {
        const float ox = self->m_x, oy = self->m_y;
        self->m_x = x, self->m_y = y;
        Instance_ComputeBoundingBox(self, false);
        bool met = false;
        for (CInstance* o : others)
            if (o != self && o != left_out && Instance_InstancesCollide(self, o, true)) met = true;
        self->m_x = ox, self->m_y = oy;
        Instance_ComputeBoundingBox(self, false);
        return met;
    };
    int met_wall = 0, met_crowd = 0, tests = 0;
    for (int round = 0; round < 30; ++round) {
        CInstance* self = crowd[size_t(rng() % crowd.size())];
        const float cx = self->m_x, cy = self->m_y;
        PlaceProbe probe(self, cx - 25, cy - 25, cx + 25, cy + 25, wallish, crowd_object);
        for (int t = 0; t < 12; ++t, ++tests) {
            // Mostly inside the rectangle, now and then beyond it.
            const float x = cx + step(rng) * (t % 4 == 3 ? 3.0f : 0.8f), y = cy + step(rng) * 0.8f;
            SCOPED_TRACE(testing::Message() << "round " << round << " test " << t);
            if (t % 3 == 1) Instance_SetPosition(self, self->m_x + 1, self->m_y);
            const bool want_wall = meets_any(self, x, y, family, family[3]);
            const bool want_crowd = meets_any(self, x, y, crowd, nullptr);
            bool wall = false, near = false;
            CollisionTree_FlushMoved();
            if (t % 3 == 1) Instance_SetPosition(self, self->m_x - 1, self->m_y);
            probe.Meets(x, y, &wall, &near);
            ASSERT_EQ(wall, want_wall);
            ASSERT_EQ(near, want_crowd);
            std::vector<CInstance*> moved;
            CollisionTree_MovedList(moved);
            ASSERT_TRUE(moved.empty()) << "the test refreshes the moved instances first";
            // The caller is back where it stands, its box worked out there.
            const float here[2] = {self->m_x, self->m_y};
            float box[4];
            ASSERT_TRUE(Instance_BoxesAt(self, here, 1, box));
            for (int k = 0; k < 4; ++k) ASSERT_EQ(self->m_bbox[k], box[k]);
            met_wall += wall ? 1 : 0;
            met_crowd += near ? 1 : 0;
        }
    }
    EXPECT_GT(met_wall, 10);
    EXPECT_GT(met_crowd, 10);
    EXPECT_LT(met_crowd, tests);
}

// A run of places asked of a probe at once is answered, place after place, as the place test
// of each target answers it, for as long as the kept boxes decide and the places lie inside
// the rectangle; it stops at the first place outside, and at once while the probe has not
// asked a place of its own since it kept what lies near or since something moved, and it
// moves nothing.
TEST_F(QueryTest, ARunOfPlacesAskedAtOnceIsAnsweredAsThePlaceTestAnswersIt)
{
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> step(-20.0f, 20.0f);
    std::vector<CInstance*> crowd, family;
    crowd_and_family(rng, &crowd, &family);
    const int32_t crowd_object = 0, wallish = 1;
    Instance_PlaceMeeting(crowd[0], wallish, 0, 0);
    Instance_PlaceMeeting(crowd[0], crowd_object, 0, 0);
    int answered = 0, met_wall = 0, met_crowd = 0, longest = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CInstance* self = crowd[size_t(rng() % crowd.size())];
        const float cx = self->m_x, cy = self->m_y;
        PlaceProbe probe(self, cx - 25, cy - 25, cx + 25, cy + 25, wallish, crowd_object);
        // More places than one run of boxes holds.
        constexpr int k_places = 40;
        float places[2 * k_places];
        for (int i = 0; i < k_places; ++i) places[2 * i] = cx + step(rng), places[2 * i + 1] = cy + step(rng);
        // The last place lies beyond the rectangle.
        places[2 * (k_places - 1)] = cx + 40;
        bool wall[k_places], near[k_places];
        // Nothing kept yet, then kept but not asked since.
        ASSERT_EQ(probe.MeetsKept(places, k_places, wall, near), 0);
        bool w = false, n = false;
        probe.Meets(cx, cy, &w, &n);
        ASSERT_EQ(probe.MeetsKept(places, k_places, wall, near), 0);
        probe.Meets(cx, cy, &w, &n);
        const int got = probe.MeetsKept(places, k_places, wall, near);
        ASSERT_LT(got, k_places);
        // Asked whether either is met, the second target is passed over where the first is met:
        // such places are answered even where the second would need more than the boxes.
        bool wall_either[k_places], near_either[k_places];
        const int got_either = probe.MeetsKept(places, k_places, wall_either, near_either, true);
        ASSERT_GE(got_either, got);
        ASSERT_LT(got_either, k_places);
        for (int i = 0; i < got_either; ++i) {
            SCOPED_TRACE(testing::Message() << "place " << i);
            const bool want_wall = Instance_PlaceMeeting(self, wallish, places[2 * i], places[2 * i + 1]);
            const bool want_near = Instance_PlaceMeeting(self, crowd_object, places[2 * i], places[2 * i + 1]);
            ASSERT_EQ(wall_either[i], want_wall);
            ASSERT_EQ(near_either[i], want_wall ? false : want_near);
            if (i >= got) continue;
            ASSERT_EQ(wall[i], want_wall);
            ASSERT_EQ(near[i], want_near);
            met_wall += wall[i] ? 1 : 0;
            met_crowd += near[i] ? 1 : 0;
        }
        std::vector<CInstance*> moved;
        CollisionTree_MovedList(moved);
        ASSERT_TRUE(moved.empty());
        ASSERT_EQ(self->m_x, cx);
        ASSERT_EQ(self->m_y, cy);
        answered += got;
        longest = std::max(longest, got_either);
        // Once the caller has moved, the run is not answered until a place has been asked again.
        Instance_SetPosition(self, cx + 1, cy);
        ASSERT_EQ(probe.MeetsKept(places, k_places, wall, near), 0);
        Instance_SetPosition(self, cx, cy);
    }
    EXPECT_GT(answered, 150);
    EXPECT_GT(met_wall, 5);
    EXPECT_GT(met_crowd, 5);
    // Some runs went past the first run of boxes.
    EXPECT_GT(longest, 32);
}

// The boxes worked out for places an instance is not at are the boxes it gets when it is moved
// there, turned, scaled and mirrored alike, in float boxes and in whole-pixel boxes.
TEST_F(QueryTest, BoxesWorkedOutElsewhereAreTheBoxesThere)
{
    std::vector<CInstance*> all = random_world(61, 40);
    std::mt19937 rng(62);
    std::uniform_real_distribution<float> pos(-50.0f, 350.0f), scale(-3.0f, 3.0f), angle(0.0f, 360.0f);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 3 == 0) Instance_SetImageAngle(all[i], angle(rng));
        if (i % 2 == 0) Instance_SetImageXScale(all[i], scale(rng));
    }
    for (int q = 0; q < 400; ++q) {
        Object_SetIntegerBoundingBoxes(q >= 200);
        CInstance* inst = all[size_t(q) % all.size()];
        const float places[4] = {pos(rng) + 0.37f, pos(rng), pos(rng), pos(rng) - 0.5f};
        float boxes[8];
        SCOPED_TRACE(testing::Message() << "query " << q);
        ASSERT_TRUE(Instance_BoxesAt(inst, places, 2, boxes));
        // The same from a shape kept earlier, and from one kept before the scale changed.
        const KeptBoxShape kept = Instance_KeepBoxShape(inst);
        float kept_boxes[8];
        ASSERT_TRUE(Instance_BoxesAtKept(inst, kept, places, 2, kept_boxes));
        for (int k = 0; k < 8; ++k) ASSERT_EQ(kept_boxes[k], boxes[k]);
        const float xscale = inst->m_image_xscale;
        Instance_SetImageXScale(inst, xscale * 2);
        float grown[8], grown_kept[8];
        ASSERT_TRUE(Instance_BoxesAt(inst, places, 2, grown));
        ASSERT_TRUE(Instance_BoxesAtKept(inst, kept, places, 2, grown_kept));
        for (int k = 0; k < 8; ++k) ASSERT_EQ(grown_kept[k], grown[k]);
        Instance_SetImageXScale(inst, xscale);
        const float x = inst->m_x, y = inst->m_y;
        for (int p = 0; p < 2; ++p) {
            inst->m_x = places[2 * p], inst->m_y = places[2 * p + 1];
            Instance_ComputeBoundingBox(inst, false);
            for (int k = 0; k < 4; ++k) ASSERT_EQ(boxes[4 * p + k], inst->m_bbox[k]) << "place " << p << " edge " << k;
        }
        inst->m_x = x, inst->m_y = y;
        Instance_ComputeBoundingBox(inst, false);
    }
    Object_SetIntegerBoundingBoxes(false);
}

// The collision worked out from a box at a place the instance is not at is the collision of the
// instance placed there, for boxes turned, scaled and mirrored; the plain boxes are always
// decided, and a precise or turned shape is left to the placed test.
TEST_F(QueryTest, ABoxWorkedOutElsewhereCollidesAsTheInstancePlacedThere)
{
    std::vector<CInstance*> all = random_world(71, 60);
    m_sprites.sprites[1] = box_sprite(2, 1, 13, 7, 1, 3, 2);  // precise
    m_sprites.sprites[2] = box_sprite(0, 0, 19, 4, 2, 10, 2); // turned rectangle
    m_sprites.sprites[3] = box_sprite(1, 2, 8, 12, 0, 4, 6);  // plain, off-centre origin
    std::mt19937 rng(72);
    std::uniform_real_distribution<float> pos(0.0f, 300.0f), scale(-3.0f, 3.0f), angle(0.0f, 360.0f), near(-12.0f, 12.0f);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 5 == 1) Instance_SetSpriteIndex(all[i], 1);
        if (i % 5 == 2) Instance_SetSpriteIndex(all[i], 2);
        if (i % 5 == 3) Instance_SetSpriteIndex(all[i], 3);
        if (i % 4 == 0) Instance_SetImageAngle(all[i], angle(rng));
        if (i % 3 == 0) Instance_SetImageXScale(all[i], scale(rng));
    }
    // Boxes out of date are left to the placed test, which refreshes them.
    for (CInstance* inst : all) Instance_ComputeBoundingBox(inst, true);
    int decided_count = 0, hits = 0;
    for (int q = 0; q < 3000; ++q) {
        CInstance* a = all[size_t(rng() % all.size())];
        CInstance* b = all[size_t(rng() % all.size())];
        // Mostly near b, so that boxes touch, overlap and miss by a little.
        const float place[2] = {b->m_x + near(rng) + (q % 3 == 0 ? 0.5f : 0.0f), b->m_y + near(rng)};
        float box[4];
        ASSERT_TRUE(Instance_BoxesAt(a, place, 1, box));
        bool decided = false;
        const bool got = Instance_BoxCollides(a, box, Instance_BoxShape(a), b, Instance_BoxShape(b), &decided);
        const float x = a->m_x, y = a->m_y;
        a->m_x = place[0], a->m_y = place[1];
        Instance_ComputeBoundingBox(a, false);
        const bool want = Instance_InstancesCollide(a, b, true);
        a->m_x = x, a->m_y = y;
        Instance_ComputeBoundingBox(a, false);
        SCOPED_TRACE(testing::Message() << "query " << q);
        const bool plain = a->m_sprite_index != 1 && a->m_sprite_index != 2 && b->m_sprite_index != 1 &&
                           b->m_sprite_index != 2;
        if (plain) { ASSERT_TRUE(decided); }
        if (!decided) continue;
        ASSERT_EQ(got, want);
        ++decided_count;
        hits += got ? 1 : 0;
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, decided_count - 100);
}

// The box test of one instance over many places at once answers each place still open as the
// test of that place alone answers it (met, undecided, or left open where it is not met), leaves
// the places already answered as they are, and with the tree's overlap first passes over the
// places whose box the instance's box does not reach, a box out of date among them.
TEST_F(QueryTest, ABoxTestOverManyPlacesAnswersEachAsTheTestOfThatPlace)
{
    std::vector<CInstance*> all = random_world(81, 50);
    m_sprites.sprites[1] = box_sprite(2, 1, 13, 7, 1, 3, 2);  // precise
    m_sprites.sprites[2] = box_sprite(0, 0, 19, 4, 2, 10, 2); // turned rectangle
    std::mt19937 rng(82);
    std::uniform_real_distribution<float> near(-14.0f, 14.0f);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 6 == 1) Instance_SetSpriteIndex(all[i], 1);
        if (i % 6 == 2) Instance_SetSpriteIndex(all[i], 2);
    }
    for (CInstance* inst : all) Instance_ComputeBoundingBox(inst, true);
    constexpr int k_places = 12;
    int met = 0, open = 0, undecided = 0;
    for (int q = 0; q < 400; ++q) {
        SCOPED_TRACE(testing::Message() << "query " << q);
        CInstance* a = all[size_t(rng() % all.size())];
        CInstance* b = q % 10 == 0 ? a : all[size_t(rng() % all.size())];
        // Now and then b's box is out of date, as after a move not yet refiled.
        const bool stale = q % 7 == 3 && b != a;
        if (stale) b->m_inst_flags |= k_IfBoxDirty;
        float places[2 * k_places], boxes[4 * k_places];
        for (int j = 0; j < k_places; ++j) places[2 * j] = b->m_x + near(rng), places[2 * j + 1] = b->m_y + near(rng);
        ASSERT_TRUE(Instance_BoxesAt(a, places, k_places, boxes));
        const bool tree = q % 2 == 1;
        uint8_t state[k_places];
        for (int j = 0; j < k_places; ++j) state[j] = j % 5 == 4 ? (j % 2 ? k_BoxMet : k_BoxUndecided) : k_BoxPending;
        uint8_t before[k_places];
        std::copy(state, state + k_places, before);
        Instance_BoxCollidesPending(a, boxes, k_places, Instance_BoxShape(a), b, Instance_BoxShape(b), tree, state);
        for (int j = 0; j < k_places; ++j) {
            SCOPED_TRACE(testing::Message() << "place " << j);
            if (before[j] != k_BoxPending) {
                ASSERT_EQ(state[j], before[j]);
                continue;
            }
            uint8_t want = k_BoxPending;
            const bool reached = RTreeRect_FromBox(b->m_bbox).Overlaps(RTreeRect_FromBox(boxes + 4 * j));
            if (!tree || reached) {
                bool decided = false;
                const bool hit =
                    Instance_BoxCollides(a, boxes + 4 * j, Instance_BoxShape(a), b, Instance_BoxShape(b), &decided);
                want = !decided ? k_BoxUndecided : hit ? k_BoxMet : k_BoxPending;
            }
            ASSERT_EQ(state[j], want);
            met += want == k_BoxMet ? 1 : 0;
            open += want == k_BoxPending ? 1 : 0;
            undecided += want == k_BoxUndecided ? 1 : 0;
        }
        if (stale) b->m_inst_flags &= ~k_IfBoxDirty;
    }
    EXPECT_GT(met, 50);
    EXPECT_GT(open, 50);
    EXPECT_GT(undecided, 50);
}

TEST_F(QueryTest, ListShapesAndTargetsAgreeWithDirectTests)
{
    std::vector<CInstance*> all = random_world(21, 80);
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> pos(0.0f, 300.0f);
    for (int q = 0; q < 100; ++q) {
        float x = pos(rng), y = pos(rng), r = 30.0f;
        int32_t target = q % 2 == 0 ? -3 : 0;
        std::set<CInstance*> want_pt, want_el;
        for (CInstance* inst : all) {
            if (!of_target(inst, target)) continue;
            if (Instance_CollisionPoint(inst, x, y, true)) want_pt.insert(inst);
            if (Instance_CollisionEllipse(inst, x - r, y - r, x + r, y + r, false)) want_el.insert(inst);
        }
        std::vector<CInstance*> got;
        Command_InstancePosition(x, y, target, &got);
        ASSERT_EQ(as_set(got), want_pt);
        got.clear();
        Collision_EllipseQuery(nullptr, x - r, y - r, x + r, y + r, target, false, false, &got);
        ASSERT_EQ(as_set(got), want_el);
    }
}

TEST_F(QueryTest, SelfAndIdTargets)
{
    load_objects({obj("oA")});
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(0, 5, 0);
    EXPECT_EQ(Instance_InstancePlace(a, 0, 0, a->m_id, nullptr), nullptr);  // never meets itself
    EXPECT_EQ(Instance_InstancePlace(a, 0, 0, b->m_id, nullptr), b);
    EXPECT_TRUE(id_in(call("instance_place", a, {num(0), num(0), num(0)})) == b->m_id);
    EXPECT_FALSE(call("place_meeting", a, {num(0), num(0), num(-1)}).real != 0);
    EXPECT_TRUE(call("place_meeting", a, {num(0), num(0), num(-2)}, b).real != 0);
    EXPECT_EQ(id_in(call("collision_point", a, {num(1), num(1), num(-1), num(0), num(0)})), -4);
    // notme leaves the caller out only.
    EXPECT_EQ(id_in(call("collision_point", a, {num(6), num(1), num(0), num(0), num(1)})), b->m_id);
    EXPECT_EQ(id_in(call("collision_point", a, {num(1), num(1), num(0), num(0), num(1)})), -4);
    EXPECT_TRUE(call("position_meeting", a, {num(1), num(1), num(-1)}).real != 0);
    EXPECT_FALSE(call("position_empty", a, {num(1), num(1)}).real != 0);
    EXPECT_TRUE(call("position_empty", a, {num(100), num(100)}).real != 0);
    // A caller that is not an instance.
    EXPECT_TRUE(Instance_PlaceEmpty(nullptr, 0, 0, -3));
    ASSERT_FALSE(ObjectRaisedErrors().empty());
    EXPECT_EQ(ObjectRaisedErrors().back(), "current self is not an instance");
}

TEST_F(QueryTest, PlaceFreeLooksOnlyAtSolids)
{
    load_objects({obj("oMover"), obj("oWall", {}, true), obj("oDecor")});
    CInstance* m = add(0, 0, 0);
    add(1, 100, 0);
    add(2, 50, 0);
    EXPECT_TRUE(Instance_PlaceFree(m, 50, 0));
    EXPECT_FALSE(Instance_PlaceFree(m, 95, 0));
    EXPECT_TRUE(Instance_PlaceFree(m, 111, 0));
    EXPECT_FLOAT_EQ(m->m_x, 0.0f);
    EXPECT_TRUE(Instance_PlaceEmpty(m, 30, 30, -3));
    EXPECT_FALSE(Instance_PlaceEmpty(m, 50, 0, -3));
}

TEST_F(QueryTest, DistancesAndSnapping)
{
    load_objects({obj("oA"), obj("oB")});
    CInstance* a = add(0, 0, 0);
    EXPECT_FLOAT_EQ(Instance_DistanceToObject(a, nullptr, 1), 1000000.0f);
    CInstance* b = add(1, 13, 14);  // gaps 3 and 4
    EXPECT_FLOAT_EQ(Instance_DistanceToObject(a, nullptr, 1), 5.0f);
    Instance_SetPosition(b, 5, 5);
    EXPECT_FLOAT_EQ(Instance_DistanceToObject(a, nullptr, 1), 0.0f);
    EXPECT_DOUBLE_EQ(Instance_DistanceToPoint(a, 5, 5), 0.0);
    EXPECT_DOUBLE_EQ(Instance_DistanceToPoint(a, 13, 14), 5.0);
    struct Case {
        float x;
        double h, v;
        bool snapped;
    } cases[] = {{32.0004f, 16, 0, true}, {32.002f, 16, 0, false}, {40.0f, 16, 0, false}, {40.0f, 0, 0, true},
                 {48.0f, 16, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        a->m_x = c.x;
        a->m_y = 0;
        EXPECT_EQ(Instance_PlaceSnapped(a, c.h, c.v), c.snapped);
    }
}

TEST_F(QueryTest, ArraysReferencesAndHandleMessages)
{
    load_objects({obj("oA"), obj("oB")});
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(1, 100, 0);
    RValue arr;
    value_init_unset(&arr);
    arr.flags = 0;
    arr.arr = RefArray_Create();
    arr.kind = uint32_t(RValueKind::Array);
    RefArray_EnsureLength(arr.arr, 2);
    *RefArray::Item(arr.arr, 0) = num(0);
    *RefArray::Item(arr.arr, 1) = ref(k_RefObject, 1);
    // The first element misses at (101, 1), the second hits.
    EXPECT_EQ(id_in(call("collision_rectangle", nullptr, {num(101), num(1), num(102), num(2), arr, num(0), num(0)})), b->m_id);
    EXPECT_EQ(id_in(call("collision_rectangle", nullptr, {num(1), num(1), num(2), num(2), arr, num(0), num(0)})), a->m_id);
    EXPECT_EQ(id_in(call("collision_rectangle", nullptr,
                         {num(1), num(1), num(2), num(2), ref(k_RefInstance, a->m_id), num(0), num(0)})),
              a->m_id);
    RValue r = call("collision_rectangle", nullptr, {num(1), num(1), num(2), num(2), ref(k_RefDsList, 3), num(0), num(0)});
    ASSERT_FALSE(ObjectRaisedErrors().empty());
    EXPECT_EQ(ObjectRaisedErrors().back(),
              "collision_rectangle being called with handle that isn't a tilemap, instance or object 33554433\n");
    call("collision_circle", nullptr, {num(1), num(1), num(3), ref(k_RefSprite, 0), num(0), num(0)});
    EXPECT_EQ(ObjectRaisedErrors().back(),
              "Collision test being called with handle that isn't a tilemap, instance or object 16777217\n");
    (void)r;
}

TEST_F(QueryTest, TilemapTargetsGoThroughTheTilemapHooks)
{
    load_objects({obj("oA")});
    add(0, 0, 0);
    Collision_TilemapHooks().point = [](int32_t, float x, float, bool) { return x >= 50.0f; };
    RValue tm = ref(k_RefTilemap, 9);
    RValue miss = call("instance_position", nullptr, {num(20), num(200), tm});
    EXPECT_TRUE(miss.Is(RValueKind::Number) && miss.real == -4.0);
    RValue hit = call("instance_position", nullptr, {num(60), num(200), tm});
    ASSERT_TRUE(hit.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(hit.v64), k_RefTilemap);
    EXPECT_EQ(Ref_Index(hit.v64), 9);
    EXPECT_TRUE(call("position_meeting", nullptr, {num(60), num(200), tm}).real != 0);
}

TEST_F(QueryTest, ListFormsAppendInOrderFoundOrByDistance)
{
    load_objects({obj("oA")});
    CInstance* far = add(0, 40, 0);
    CInstance* near = add(0, 10, 0);
    CInstance* tie = add(0, 10, 20);  // as far from (10, 10) as near
    Lists()[1];
    RValue n = call("collision_rectangle_list", nullptr,
                    {num(0), num(-1), num(20), num(21), num(0), num(0), num(0), num(1), num(1)});
    EXPECT_DOUBLE_EQ(n.real, 2.0);
    ASSERT_EQ(Lists()[1].size(), 2u);
    std::set<int32_t> got{id_in(Lists()[1][0]), id_in(Lists()[1][1])};
    EXPECT_EQ(got, (std::set<int32_t>{near->m_id, tie->m_id}));  // equal distance: either order
    // Ordered from the start of the line: nearest first.
    Lists()[2];
    n = call("collision_line_list", nullptr,
             {num(60), num(5), num(0), num(5), num(0), num(0), num(0), num(2), num(1)});
    EXPECT_DOUBLE_EQ(n.real, 2.0);
    ASSERT_EQ(Lists()[2].size(), 2u);
    EXPECT_EQ(id_in(Lists()[2][0]), far->m_id);
    EXPECT_EQ(id_in(Lists()[2][1]), near->m_id);
    // A missing list: nothing added, the result left unset.
    RValue none = call("collision_point_list", nullptr, {num(45), num(5), num(0), num(0), num(0), num(77), num(0)});
    EXPECT_TRUE(none.Is(RValueKind::Undefined));
    EXPECT_EQ(Lists().count(77), 0u);
    // instance_place_list and instance_position_list.
    Lists()[3];
    n = call("instance_place_list", far, {num(5), num(5), num(-3), num(3), num(0)});
    EXPECT_DOUBLE_EQ(n.real, 1.0);  // near only; the caller never meets itself
    EXPECT_EQ(id_in(Lists()[3][0]), near->m_id);
    Lists()[4];
    n = call("instance_position_list", nullptr, {num(12), num(5), num(0), num(4)});
    EXPECT_DOUBLE_EQ(n.real, 1.0);
    EXPECT_EQ(id_in(Lists()[4][0]), near->m_id);
}

// A target walked through its list answers at its edges as the instance test does, in both box
// modes (whole-pixel boxes that only touch stay apart), and a member that moved since the last
// query is boxed anew before it is tested, wherever its old box lay.
TEST_F(QueryTest, AWalkedTargetAnswersAtItsEdgesAsTheInstanceTestDoes)
{
    load_objects({obj("oA"), obj("oB")});
    std::vector<CInstance*> many;
    for (int i = 0; i < 40; ++i) many.push_back(add(0, float(i * 15), 0));
    CInstance* target = add(1, 100, 100);
    CInstance* self = many[0];
    ASSERT_EQ(Collision_PrepareTree(0), QuerySource::Tree);
    ASSERT_EQ(Collision_PrepareTree(1), QuerySource::Lists);
    const float offsets[] = {-10.5f, -10.0f, -9.5f, -9.0f, -0.5f, 0.0f, 4.0f, 9.0f, 9.5f, 10.0f, 10.5f};
    for (const bool whole_pixels : {false, true}) {
        Object_SetIntegerBoundingBoxes(whole_pixels);
        Instance_ComputeBoundingBox(target, true);
        for (const float dx : offsets) {
            for (const float dy : offsets) {
                const float x = 100 + dx, y = 100 + dy;
                SCOPED_TRACE(testing::Message() << "whole pixels " << whole_pixels << " at " << x << ", " << y);
                bool want = false;
                {
                    const float ox = self->m_x, oy = self->m_y;
                    self->m_x = x, self->m_y = y;
                    Instance_ComputeBoundingBox(self, false);
                    want = Instance_InstancesCollide(self, target, true);
                    self->m_x = ox, self->m_y = oy;
                    Instance_ComputeBoundingBox(self, false);
                }
                EXPECT_EQ(Instance_PlaceMeeting(self, 1, x, y), want);
                EXPECT_EQ(Instance_InstancePlace(self, x, y, 1, nullptr), want ? target : nullptr);
            }
        }
    }
    Object_SetIntegerBoundingBoxes(false);
    // Moved far from where its box was worked out, the target is met only where it stands now.
    Instance_SetPosition(target, 400, 400);
    ASSERT_NE(target->m_inst_flags & k_IfBoxDirty, 0u);
    EXPECT_FALSE(Instance_PlaceMeeting(self, 1, 100, 100));
    EXPECT_EQ(target->m_inst_flags & k_IfBoxDirty, 0u);
    Instance_SetPosition(target, 300, 300);
    EXPECT_TRUE(Instance_PlaceMeeting(self, 1, 302, 303));
}

// A point an instance's own box surely leaves out is one the point query over that instance (by
// its id) answers no for, and off the box's edges it is told so; on the box, with the box out of
// date, or at a point that is no number, the query is left to answer.
TEST_F(QueryTest, APointOffAnInstancesBoxIsOffTheInstance)
{
    load_objects({obj("oA")});
    CInstance* self = add(0, 100, 100);
    const float offsets[] = {-10.5f, -10.0f, -9.5f, -0.5f, 0.0f, 4.0f, 9.0f, 9.5f, 10.0f, 10.5f};
    for (const bool whole_pixels : {false, true}) {
        Object_SetIntegerBoundingBoxes(whole_pixels);
        Instance_ComputeBoundingBox(self, true);
        int off = 0, on = 0;
        for (const float dx : offsets) {
            for (const float dy : offsets) {
                const float x = 100 + dx, y = 100 + dy;
                SCOPED_TRACE(testing::Message() << "whole pixels " << whole_pixels << " at " << x << ", " << y);
                const bool surely_off = Collision_PointSurelyOff(self, x, y);
                const bool met = Command_CollisionPoint(self, x, y, self->m_id, true, false, nullptr) == self;
                const float* bb = self->m_bbox;
                const float e = whole_pixels ? 1.0f : 0.0f;
                const bool in_box = x >= bb[0] && x < bb[2] + e && y >= bb[1] && y < bb[3] + e;
                EXPECT_EQ(surely_off, !in_box);
                if (surely_off) {
                    EXPECT_FALSE(met);
                }
                if (in_box) {
                    EXPECT_TRUE(met);
                }
                (surely_off ? off : on) += 1;
            }
        }
        EXPECT_GT(off, 0);
        EXPECT_GT(on, 0);
    }
    Object_SetIntegerBoundingBoxes(false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Collision_PointSurelyOff(self, nan, 100));
    EXPECT_FALSE(Collision_PointSurelyOff(nullptr, 0, 0));
    // Moved, its box is out of date until a query works it out: the query is made.
    Instance_SetPosition(self, 400, 400);
    ASSERT_NE(self->m_inst_flags & k_IfBoxDirty, 0u);
    EXPECT_FALSE(Collision_PointSurelyOff(self, 401, 401));
    EXPECT_FALSE(Collision_PointSurelyOff(self, 100, 100));
    EXPECT_EQ(Command_CollisionPoint(self, 401, 401, self->m_id, true, false, nullptr), self);
    EXPECT_TRUE(Collision_PointSurelyOff(self, 100, 100));
}

TEST_F(QueryTest, ObjectsEnterTheTreeOnFirstQueryAndSmallOnesAreWalked)
{
    load_objects({obj("oA"), obj("oB")});
    std::vector<CInstance*> many;
    for (int i = 0; i < 40; ++i) many.push_back(add(0, float(i * 15), 0));
    CInstance* lone = add(1, 0, 50);
    EXPECT_EQ(many[0]->m_inst_flags & k_IfInTree, 0u);
    EXPECT_EQ(Collision_PrepareTree(0), QuerySource::Tree);
    EXPECT_NE(ObjectDef_Find(0)->m_flags & k_ObjTreeTracked, 0u);
    for (CInstance* inst : many) EXPECT_NE(inst->m_inst_flags & k_IfInTree, 0u);
    // The tree now has more levels than oB has instances: oB is walked, not indexed.
    ASSERT_GT(CollisionTree_Get()->RootLevel(), 1);
    EXPECT_EQ(Collision_PrepareTree(1), QuerySource::Lists);
    EXPECT_EQ(lone->m_inst_flags & k_IfInTree, 0u);
    EXPECT_EQ(Collision_PrepareTree(lone->m_id), QuerySource::Lists);
    EXPECT_EQ(Collision_PrepareTree(-1), QuerySource::Nothing);
    EXPECT_EQ(Collision_PrepareTree(55), QuerySource::Nothing);
    // All instances: everything goes in.
    EXPECT_EQ(Collision_PrepareTree(-3), QuerySource::Tree);
    EXPECT_TRUE(CollisionTree_AllInstances());
    EXPECT_NE(lone->m_inst_flags & k_IfInTree, 0u);
    // An indexed instance that moves is refreshed before the next query.
    Instance_SetPosition(lone, 500, 500);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 505, 505, -3, false, false, nullptr), lone);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 500, 500, 502, 502, 1, false, false, nullptr), lone);
}

} // namespace
