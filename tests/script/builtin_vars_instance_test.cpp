// Instance built-in variables: the motion couplings through instance behaviour, alarms with
// their index rule, path and timeline defaults, image and sprite fields, flags, and the
// physics variables without a body.
#include "engine/core/reference.h"
#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

TEST_F(MiscTest, InstanceVariablesRegisterBelowTheInstanceBoundary)
{
    EXPECT_EQ(BuiltinVar_Find("x"), 0);
    EXPECT_LT(BuiltinVar_Find("drawn_by_sequence"), BuiltinVar_InstanceBoundary());
    EXPECT_EQ(BuiltinVar_Find("argument_relative"), BuiltinVar_InstanceBoundary());
    EXPECT_FALSE(BuiltinVar_IsWritable(BuiltinVar_Find("bbox_left")));
    EXPECT_TRUE(BuiltinVar_IsWritable(BuiltinVar_Find("alarm")));
}

TEST_F(MiscTest, HSpeedAndVSpeedGiveSpeedAndDirection)
{
    Set("hspeed", 3);
    Set("vspeed", -4);
    EXPECT_DOUBLE_EQ(Num("speed"), 5);
    EXPECT_NEAR(Num("direction"), 53.13, 0.01);

    Set("hspeed", 0);
    Set("vspeed", 5);
    EXPECT_DOUBLE_EQ(Num("direction"), 270);
}

TEST_F(MiscTest, DirectionWrapsAndDrivesTheSpeeds)
{
    Set("speed", 2);
    Set("direction", -90);
    EXPECT_DOUBLE_EQ(Num("direction"), 270);
    EXPECT_DOUBLE_EQ(Num("hspeed"), 0);  // snapped, not -3.6e-7
    EXPECT_DOUBLE_EQ(Num("vspeed"), 2);
}

TEST_F(MiscTest, AlarmIndexOutsideTheRangeAddressesAlarmZero)
{
    Set("alarm", 7, 12);
    EXPECT_EQ(self_->GetAlarm(0), 7);
    Set("alarm", 2.9, 3);
    EXPECT_EQ(self_->GetAlarm(3), 2);  // truncated toward zero
    EXPECT_DOUBLE_EQ(Num("alarm", -1), 7);
    EXPECT_DOUBLE_EQ(Num("alarm", 3), 2);
}

TEST_F(MiscTest, PathRecordDefaultsUntilTheFirstWrite)
{
    EXPECT_DOUBLE_EQ(Num("path_scale"), 1);
    EXPECT_DOUBLE_EQ(Num("timeline_index"), -1);
    Val index = Get("path_index");
    ASSERT_TRUE(index.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(index.v.v64), k_RefPath);
    EXPECT_EQ(Ref_Index(index.v.v64), -1);

    Set("path_speed", 3);
    EXPECT_DOUBLE_EQ(Num("path_scale"), 0);  // the record exists now, its scale starts at 0
    EXPECT_DOUBLE_EQ(Num("path_speed"), 3);
    Set("path_position", 1.5);
    EXPECT_DOUBLE_EQ(Num("path_position"), 1);  // clamped to 0..1
    Set("timeline_index", 2.6);
    EXPECT_DOUBLE_EQ(Num("timeline_index"), 3);
}

TEST_F(MiscTest, ImageSingleAndImageIndex)
{
    self_->m_image_index = 4;
    self_->m_image_speed = 0;
    Set("image_single", -1);
    EXPECT_FLOAT_EQ(self_->m_image_speed, 1);
    EXPECT_FLOAT_EQ(self_->m_image_index, 4);
    EXPECT_DOUBLE_EQ(Num("image_single"), -1);

    Set("image_single", 2);
    EXPECT_FLOAT_EQ(self_->m_image_speed, 0);
    EXPECT_DOUBLE_EQ(Num("image_single"), 2);
    Set("image_index", 17.5);  // stored as given, no wrapping
    EXPECT_DOUBLE_EQ(Num("image_index"), 17.5);
}

TEST_F(MiscTest, SpriteIndexUnchangedLeavesImageAndBoundsAlone)
{
    self_->m_sprite_index = 3;
    self_->m_image_index = 2;
    self_->m_inst_flags &= ~0x8u;
    Set("sprite_index", 3);
    EXPECT_FLOAT_EQ(self_->m_image_index, 2);
    EXPECT_EQ(self_->m_inst_flags & 0x8u, 0u);
    Val sprite = Get("sprite_index");
    ASSERT_TRUE(sprite.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(sprite.v.v64), k_RefSprite);
    EXPECT_EQ(Ref_Index(sprite.v.v64), 3);
}

TEST_F(MiscTest, FlagsAndTheSimpleDrawFlag)
{
    Set("visible", 0.4);  // rounds to 0
    EXPECT_DOUBLE_EQ(Num("visible"), 0);
    Set("visible", 0.6);
    EXPECT_DOUBLE_EQ(Num("visible"), 1);
    Set("timeline_running", 1);
    EXPECT_NE(self_->m_inst_flags & 0x800u, 0u);

    self_->m_image_angle = 0;
    self_->m_image_alpha = 1;
    self_->m_image_blend = 0xFFFFFF;
    Set("image_alpha", 0.5);
    EXPECT_EQ(self_->m_inst_flags & k_InstSimpleDraw, 0u);
    Set("image_alpha", 1);
    EXPECT_NE(self_->m_inst_flags & k_InstSimpleDraw, 0u);
}

TEST_F(MiscTest, IdOfAnInstanceAndOfAPlainStruct)
{
    Val id = Get("id");
    ASSERT_TRUE(id.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(id.v.v64), k_RefInstance);
    EXPECT_EQ(Ref_Index(id.v.v64), 100001);

    QJObjectBase* plain = NewStruct();
    plain->m_class_name = "Object";
    Val struct_id;
    EXPECT_TRUE(BuiltinVar_Get(reinterpret_cast<CInstance*>(plain), VarId("id"), k_NoArrayIndex, &struct_id.v));
    EXPECT_DOUBLE_EQ(struct_id.Num(), -1);
}

TEST_F(MiscTest, PhysicsWithoutABody)
{
    world.names[0] = "oPlayer";
    InstanceVar_Hooks().object_name = [](int32_t) -> const char* { return "oPlayer"; };
    EXPECT_TRUE(Get("phy_mass").IsUndefined());
    EXPECT_FALSE(Set("phy_rotation", 10));
    EXPECT_EQ(LastError(),
              "Can not set the physics property for object \"oPlayer\", as physics have not been enabled for this object.");
    Errors().clear();
    InstanceVar_Hooks().phy_has_body = [](CInstance*) { return true; };
    EXPECT_FALSE(Set("phy_position_x", 10));
    EXPECT_EQ(LastError(), "Can not set any physics properties as physics has not been in this room.");
    Get("phy_collision_x", -1);
    EXPECT_EQ(LastError(), "Invalid index passed to phy_collision_x -1");
}

TEST_F(MiscTest, LayerOfAnInstanceOffARealLayerReadsMinusOne)
{
    self_->m_inst_flags |= k_InstOnLayer;
    InstanceVar_Hooks().instance_layer = [](CInstance*, int32_t*) { return false; };  // an automatic depth layer
    Val layer = Get("layer");
    ASSERT_TRUE(layer.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(layer.v.v64), k_RefLayer);
    EXPECT_EQ(Ref_Index(layer.v.v64), -1);
}

} // namespace
