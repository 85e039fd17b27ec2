// Instance commands: the event order of create, change and destroy, copies, destroys by
// target and position, activation by object and region, counts with pending changes, nearest
// and furthest ties, ids by position, and the built-ins' results and messages.
#include "collision_fixture.h"
#include "engine/script/builtin_rows.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "engine/object/rtree.h"
#include "engine/script/builtin_registry.h"

namespace {

using namespace collision_test;

class CommandTest : public CollisionWorldTest {
protected:
    void SetUp() override
    {
        CollisionWorldTest::SetUp();
        Builtin_FreeTable();
        Object_RegisterGameFunctions();
    }
    void TearDown() override
    {
        Builtin_FreeTable();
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
    static int32_t id_in(const RValue& v) { return v.Is(RValueKind::Ref) ? Ref_Index(v.v64) : int32_t(v.real); }
    // Codes: 0 pre-create, 1 create, 2 destroy, 3 clean-up.
    void lifecycle_object()
    {
        load_objects({obj("oLife", {{14, 0, 0}, {0, 0, 1}, {1, 0, 2}, {12, 0, 3}}),
                      obj("oNext", {{14, 0, 4}, {0, 0, 5}})});
    }
    static std::string ev(int code, CInstance* inst) { return std::to_string(code) + ":" + id_of(inst) + ":" + id_of(inst); }
};

TEST_F(CommandTest, CreationRunsPreCreateThenCreateAndEntersTheTree)
{
    lifecycle_object();
    CInstance* inst = Command_CreateInstanceDepth(0, 30, 40, -7, nullptr, nullptr);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(0, inst), ev(1, inst)}));
    EXPECT_NE(inst->m_inst_flags & k_IfCreated, 0u);
    EXPECT_FLOAT_EQ(inst->m_depth, -7.0f);
    EXPECT_FLOAT_EQ(inst->m_x, 30.0f);
    EXPECT_TRUE(CollisionTree_Exists());
    // The built-in answers an instance reference.
    RValue r = call("instance_create_depth", nullptr, {num(0), num(0), num(0), num(0)});
    ASSERT_TRUE(r.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(r.v64), k_RefInstance);
    EXPECT_EQ(Ref_Index(r.v64), InstanceId_Last());
}

TEST_F(CommandTest, CreationFailures)
{
    lifecycle_object();
    Command_CreateInstanceDepth(9, 0, 0, 0, nullptr, nullptr);
    ASSERT_FALSE(ObjectRaisedErrors().empty());
    EXPECT_EQ(ObjectRaisedErrors().back(), "Creating instance for non-existing object: 9");
    // A layer id that names no layer: a console line and noone.
    testing::internal::CaptureStdout();
    RValue r = call("instance_create_layer", nullptr, {num(0), num(0), num(5), num(0)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Specified layer does not exist\n");
    EXPECT_EQ(id_in(r), -4);
    RValue name;
    value_from_undefined(&name);
    RValue_InitString(&name, "Nowhere");
    call("instance_create_layer", nullptr, {num(0), num(0), name, num(0)});
    EXPECT_EQ(ObjectRaisedErrors().back(), "instance_create_layer :: specified layer \"Nowhere\" does not exist");
    free_value(&name);
    // A fifth argument that is not a struct: the error, and the instance made without it.
    r = call("instance_create_depth", nullptr, {num(0), num(0), num(0), num(0), num(3)});
    EXPECT_EQ(ObjectRaisedErrors().back(), "argument 5 needs to be a struct");
    EXPECT_GT(id_in(r), 100000);
    // No room: a reference with id -1.
    Room_SetCurrent(nullptr);
    r = call("instance_create_depth", nullptr, {num(0), num(0), num(0), num(0)});
    EXPECT_EQ(id_in(r), -1);
    Room_SetCurrent(m_room);
}

TEST_F(CommandTest, LayerCreationGoesThroughTheRoomHooks)
{
    lifecycle_object();
    InstanceCommand_Hooks().layer_exists = [](int32_t layer) { return layer == 3; };
    InstanceCommand_Hooks().layer_by_name = [](const char* name) { return std::string(name) == "Instances" ? 3 : -1; };
    static RoomStandIn* room;
    room = m_room;
    InstanceCommand_Hooks().create_on_layer = [](float x, float y, int32_t layer, int32_t object) {
        CInstance* inst = room->CreateInstance(x, y, object);
        inst->m_layer_id = layer;
        return inst;
    };
    CInstance* a = Command_CreateInstanceLayerId(0, 1, 2, 3, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_layer_id, 3);
    CInstance* b = Command_CreateInstanceLayerName(0, 1, 2, "Instances", nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Log().size(), 4u);
}

TEST_F(CommandTest, VariableStructIsSeenByCreateButNotPreCreate)
{
    constexpr int32_t k_var = 250001;
    static std::vector<bool> seen;
    seen.clear();
    static int32_t var_id;
    var_id = k_var;
    // Codes 0 and 1 of this test look for the variable.
    CodeTable_SetFunctionSource(CodeFunctionSource{
        [](int32_t number, const char** name, CodeFunction* fn) {
            if (number < 0 || number > 1) return false;
            *name = number == 0 ? "knl_Object_v0" : "knl_Object_v1";
            *fn = reinterpret_cast<CodeFunction>(+[](CInstance* self, CInstance*) {
                seen.push_back(self->FindMemberById(var_id) != nullptr);
            });
            return true;
        },
        nullptr});
    load_objects({obj("oV", {{14, 0, 0}, {0, 0, 1}})});
    QJObjectBase* vars = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::Struct, false);
    RValue five = num(5);
    assign_value(vars->GetOrCreateMapMember(k_var), &five);
    CInstance* inst = Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, vars);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    RValue* held = inst->FindMemberById(k_var);
    ASSERT_NE(held, nullptr);
    EXPECT_DOUBLE_EQ(held->real, 5.0);
}

TEST_F(CommandTest, CopyMakesANewInstanceAndRunsEventsOnRequest)
{
    lifecycle_object();
    CInstance* src = Command_CreateInstanceDepth(0, 12, 34, 0, nullptr, nullptr);
    Log().clear();
    CInstance* quiet = Command_InstanceCopy(src, false);
    ASSERT_NE(quiet, nullptr);
    EXPECT_NE(quiet->m_id, src->m_id);
    EXPECT_FLOAT_EQ(quiet->m_x, 12.0f);
    EXPECT_TRUE(Log().empty());
    CInstance* loud = Command_InstanceCopy(src, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(0, loud), ev(1, loud)}));
    EXPECT_EQ(Command_InstanceNumber(0), 3);
    Command_InstanceCopy(nullptr, false);
    EXPECT_EQ(ObjectRaisedErrors().back(), "instance_copy : source is not an instance");
}

TEST_F(CommandTest, ChangeRunsDestroyCleanUpPreCreateCreateAndCountsAtOnce)
{
    lifecycle_object();
    CInstance* inst = make(0);
    Instance_ChangeObject(inst, 0, true);  // the same object: nothing at all
    EXPECT_TRUE(Log().empty());
    Instance_ChangeObject(inst, 1, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(2, inst), ev(3, inst), ev(4, inst), ev(5, inst)}));
    // Still in oLife's lists until the flush, yet counted as oNext already.
    EXPECT_EQ(Command_InstanceNumber(1), 1);
    EXPECT_EQ(Command_InstanceNumber(0), 0);
    Object_ProcessDeferred();
    EXPECT_EQ(Command_InstanceNumber(1), 1);
    Log().clear();
    Instance_ChangeObject(inst, 0, false);
    EXPECT_TRUE(Log().empty());
    Instance_ChangeObject(inst, 42, true);
    EXPECT_EQ(ObjectRaisedErrors().back(), "Asking to change into non-existing object: 42");
}

TEST_F(CommandTest, DestroyRunsItsEventsOnceAndByTarget)
{
    lifecycle_object();
    CInstance* a = make(0);
    CInstance* b = make(0);
    CInstance* c = make(0);
    Instance_DestroyOne(a);
    Instance_DestroyOne(a);  // once only
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(2, a), ev(3, a)}));
    EXPECT_NE(a->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_EQ(Instance_DeletedCount(), 1);
    Log().clear();
    // instance_destroy (target, false): the clean-up event only.
    call("instance_destroy", nullptr, {num(b->m_id), num(0)});
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(3, b)}));
    Log().clear();
    // No arguments: self, with events.
    call("instance_destroy", c, {});
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(2, c), ev(3, c)}));
    EXPECT_EQ(Command_InstanceNumber(0), 0);
    EXPECT_EQ(Instance_DeletedCount(), 3);
}

TEST_F(CommandTest, DestroyFromInsideTheDestroyEventDoesNothingMore)
{
    // Code 8 destroys self silently: the destroy event destroys its own instance again.
    load_objects({obj("oSelf", {{1, 0, 8}, {12, 0, 3}})});
    CInstance* a = make(0);
    Instance_DestroyOne(a);
    EXPECT_EQ(Log(), (std::vector<std::string>{ev(3, a)}));
}

TEST_F(CommandTest, PositionCommandsActOnInstancesHoldingThePoint)
{
    lifecycle_object();
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(0, 5, 0);
    CInstance* far = add(0, 100, 0);
    Command_PositionChange(7, 5, 1, false);
    EXPECT_EQ(a->m_object_index, 1);
    EXPECT_EQ(b->m_object_index, 1);
    EXPECT_EQ(far->m_object_index, 0);
    Command_PositionDestroy(105, 5);
    EXPECT_NE(far->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_EQ(a->m_inst_flags & k_IfDeleted, 0u);
}

TEST_F(CommandTest, NearestAndFurthestKeepTheEarlierInstanceOnATie)
{
    load_objects({obj("oA"), obj("oB", {}, false, 0)});
    CInstance* left = add(0, -10, 0);
    CInstance* right = add(1, 10, 0);
    CInstance* mid = add(1, 0, 3);
    EXPECT_EQ(Command_InstanceNearest(0, 0, 1), mid);
    EXPECT_EQ(Command_InstanceNearest(0, 10, 0), mid);  // the family list holds the child's
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), left);
    EXPECT_EQ(Command_InstanceNearest(0, 0, right->m_id), nullptr);
    Instance_SetPosition(mid, 0, 30);
    EXPECT_EQ(Command_InstanceNearest(0, 0, -3), left);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), mid);
    EXPECT_EQ(id_in(call("instance_nearest", nullptr, {num(0), num(0), num(55)})), -4);
}

TEST_F(CommandTest, FindNumberExistsAndIdGet)
{
    load_objects({obj("oA"), obj("oB")});
    CInstance* a0 = make(0);
    CInstance* b0 = make(1);
    CInstance* a1 = make(0);
    EXPECT_EQ(Command_InstanceFind(nullptr, nullptr, 0, 1), a1);
    EXPECT_EQ(Command_InstanceFind(nullptr, nullptr, 0, -1), nullptr);
    EXPECT_EQ(Command_InstanceFind(nullptr, nullptr, 0, 2), nullptr);
    EXPECT_EQ(id_in(call("instance_find", nullptr, {num(0), num(-1)})), -4);
    EXPECT_EQ(Command_InstanceNumber(-3), 3);
    EXPECT_EQ(Command_InstanceNumber(b0->m_id), 1);
    EXPECT_EQ(Instance_Exists(a0, nullptr, -1), 1);
    EXPECT_EQ(Command_InstanceIdGet(1), b0->m_id);
    EXPECT_EQ(Command_InstanceIdGet(3), -4);
    EXPECT_EQ(Command_InstanceIdGet(-1), -4);
    RValue undef;
    value_from_undefined(&undef);
    EXPECT_DOUBLE_EQ(call("instance_exists", nullptr, {undef}).real, 0.0);
    EXPECT_DOUBLE_EQ(call("instance_exists", nullptr, {num(1)}).real, 1.0);
    Instance_Deactivate(b0);
    EXPECT_DOUBLE_EQ(call("instance_exists", nullptr, {num(1)}).real, 0.0);
    EXPECT_EQ(Command_InstanceNumber(-3), 2);
}

// The one-walk list answers what instance_find answers for 0, 1, 2, ... over a target with
// instances of another object between, a deactivated one and a destroyed one, for an object,
// all and a single instance.
TEST_F(CommandTest, FindAllListsWhatFindAnswersInOrder)
{
    load_objects({obj("oA"), obj("oB")});
    make(0);
    make(1);
    CInstance* a1 = make(0);
    make(0);
    CInstance* a3 = make(0);
    make(1);
    const int32_t a3_id = a3->m_id;
    Instance_Deactivate(a1);
    Instance_DestroyOne(a3);
    for (int32_t target : {0, 1, -3, a3_id}) {
        SCOPED_TRACE(target);
        std::vector<CInstance*> found{a1};
        Command_InstanceFindAll(nullptr, nullptr, target, &found);
        std::vector<CInstance*> expected;
        for (int32_t n = 0; CInstance* inst = Command_InstanceFind(nullptr, nullptr, target, n); ++n)
            expected.push_back(inst);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(int32_t(found.size()), Command_InstanceNumber(target));
    }
}

TEST_F(CommandTest, DeactivationAndActivationByObjectAllAndRegion)
{
    load_objects({obj("oA"), obj("oB")});
    CInstance* a = add(0, 0, 0);    // box 0..10
    CInstance* b = add(1, 20, 0);   // box 20..30
    CInstance* c = add(1, 100, 0);  // far away
    // inside true: an instance whose box only touches the region's edge is deactivated.
    Command_DeactivateRegion(nullptr, 10, 0, 10, 10, true, false);
    EXPECT_NE(a->m_inst_flags & k_IfDeactivated, 0u);
    EXPECT_NE(b->m_inst_flags & k_IfDeactivated, 0u);
    EXPECT_EQ(c->m_inst_flags & k_IfDeactivated, 0u);
    Object_ProcessDeferred();
    EXPECT_EQ(m_room->deactivated_count(), 2);
    Instance_ActivateTarget(nullptr, nullptr, 1);
    EXPECT_EQ(b->m_inst_flags & k_IfDeactivated, 0u);
    EXPECT_NE(a->m_inst_flags & k_IfDeactivated, 0u);
    // Activated this step, still on the deactivated list: counted, found and region-tested.
    EXPECT_EQ(Command_InstanceNumber(1), 2);
    Command_ActivateAll();
    Object_ProcessDeferred();
    EXPECT_EQ(m_room->deactivated_count(), 0);
    // deactivate_all with notme keeps the caller.
    Command_DeactivateAll(c, true);
    EXPECT_NE(a->m_inst_flags & k_IfDeactivated, 0u);
    EXPECT_EQ(c->m_inst_flags & k_IfDeactivated, 0u);
    Object_ProcessDeferred();
    // inside false: everything wholly outside the region is activated.
    Command_ActivateRegion(15, 0, 10, 10, false);
    EXPECT_NE(b->m_inst_flags & k_IfDeactivated, 0u);
    EXPECT_EQ(a->m_inst_flags & k_IfDeactivated, 0u);
    Instance_ActivateTarget(nullptr, nullptr, b->m_id);
    EXPECT_EQ(b->m_inst_flags & k_IfDeactivated, 0u);
}

TEST_F(CommandTest, ActivateRegionTestsASpriteLessInstanceByItsPosition)
{
    datapack::ObjectSpec bare = object_spec("oBare");
    load_objects({bare});
    CInstance* p = make(0, 50, 50);
    Command_DeactivateObject(nullptr, nullptr, 0);
    Object_ProcessDeferred();
    Command_ActivateRegion(0, 0, 40, 40, true);
    EXPECT_NE(p->m_inst_flags & k_IfDeactivated, 0u);
    Command_ActivateRegion(45, 45, 10, 10, true);
    EXPECT_EQ(p->m_inst_flags & k_IfDeactivated, 0u);
}

TEST_F(CommandTest, TheGroupRegistersItsRowsInOrder)
{
    const char* const order[] = {
        "move_random", "move_snap", "move_towards_point", "move_contact_solid", "move_contact_all",
        "move_outside_solid", "move_outside_all", "move_and_collide", "move_bounce_solid", "move_bounce_all",
        "move_wrap", "motion_set", "motion_add",
        "place_free", "place_empty", "place_meeting", "place_snapped", "distance_to_point", "distance_to_object",
        "path_start", "path_end", "mp_linear_step", "mp_linear_path", "mp_linear_step_object",
        "mp_linear_path_object", "mp_potential_settings", "mp_potential_step", "mp_potential_path",
        "mp_potential_step_object", "mp_potential_path_object", "collision_point", "collision_point_list", "collision_rectangle", "collision_rectangle_list",
        "collision_circle", "collision_circle_list", "collision_ellipse", "collision_ellipse_list", "collision_line",
        "collision_line_list", "instance_position", "instance_position_list", "instance_place",
        "instance_place_list", "position_empty", "position_meeting", "instance_find", "instance_exists",
        "instance_number", "instance_nearest", "instance_furthest", "instance_create_depth",
        "instance_create_layer", "instance_copy", "instance_change", "instance_destroy", "position_destroy",
        "position_change", "instance_id_get", "instance_deactivate_all", "instance_deactivate_object",
        "instance_deactivate_region", "instance_activate_all", "instance_activate_object",
        "instance_activate_region", "room_goto", "room_goto_previous", "room_goto_next", "room_previous",
        "room_next", "room_restart", "game_end", "game_restart", "game_change", "sleep",
        "scheduler_resolution_set", "scheduler_resolution_get", "point_in_rectangle", "point_in_triangle",
        "point_in_circle", "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle"};
    // The whole group registers; the object area's rows keep this order among the rows of
    // the grids and saved games, which other areas supply.
    ASSERT_EQ(Builtin_Count(), BuiltinRows_Of(BuiltinRegistrar::Game).count);
    int32_t previous = -1;
    for (const char* own : order) {
        const int32_t index = Builtin_IndexOf(own);
        EXPECT_GT(index, previous) << own;
        EXPECT_FALSE(Builtin_IsPending(index)) << own;
        previous = index;
    }
    for (const char* waiting : {"mp_grid_create", "game_save"})
        EXPECT_TRUE(Builtin_IsPending(Builtin_IndexOf(waiting))) << waiting;
    int32_t argc = 0;
    const char* name = nullptr;
    BuiltinFn fn = nullptr;
    Builtin_GetEntry(Builtin_IndexOf("instance_destroy"), &name, &fn, &argc);
    EXPECT_EQ(argc, -1);
    Builtin_GetEntry(Builtin_IndexOf("instance_position_list"), &name, &fn, &argc);
    EXPECT_EQ(argc, 4);
}

} // namespace

namespace {

using namespace collision_test;

class RollbackCommandTest : public CollisionWorldTest {
protected:
    void TearDown() override
    {
        Collision_Services() = CollisionServices{};
        CollisionWorldTest::TearDown();
    }
};

TEST_F(RollbackCommandTest, ManagedDestroysWaitForTheSessionUnlessImmediate)
{
    datapack::ObjectSpec m = obj("oManaged", {{1, 0, 2}, {12, 0, 3}});
    m.managed = true;
    load_objects({m});
    CInstance* a = make(0);
    CInstance* b = make(0);
    Collision_Services().rollback_active = [] { return true; };
    Instance_Destroy(nullptr, nullptr, a->m_id, true, false);
    EXPECT_NE(a->m_inst_flags & k_IfDestroyPending, 0u);
    EXPECT_NE(a->m_inst_flags & 0x400000u, 0u);
    EXPECT_EQ(a->m_inst_flags & k_IfDeleted, 0u);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Instance_PendingDestroyCount(), 1);
    // A pending instance no longer counts; immediate destroys run at once.
    EXPECT_EQ(Command_InstanceNumber(0), 1);
    Instance_Destroy(nullptr, nullptr, b->m_id, false, true);
    EXPECT_NE(b->m_inst_flags & k_IfDeleted, 0u);
    // While the session forbids changes to managed objects, destroying one is an error.
    InstanceCommand_Hooks().managed_change_refused = [] { return "not now"; };
    CInstance* c = make(0);
    Instance_Destroy(nullptr, nullptr, c->m_id, true, false);
    EXPECT_EQ(ObjectRaisedErrors().back(),
              "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    Command_InstanceChange(c, 0, true);
    EXPECT_EQ(ObjectRaisedErrors().back(), "Unable to change managed object: not now");
    Instance_PendingDestroyCount() = 0;
}

} // namespace
