// The night object's shared names and stages: the Create event (create.cpp) sets the variables
// below and decides the night's events, and the Draw GUI event (draw.cpp) runs the stages in
// their fixed order, each in the file of its own: the screen (screen.cpp), the witch card's fight
// (fight.cpp), the step machine (steps.cpp), the step effects (effects.cpp) and the new day
// (new_day.cpp).
#pragma once

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

namespace night {

using knl::Value;
using knl::Var;

// Built-in and board variables.
inline Var x{"x"}, y{"y"}, id{"id"}, image_index{"image_index"}, image_blend{"image_blend"};
inline Var image_alpha{"image_alpha"}, image_angle{"image_angle"}, object_index{"object_index"}, visible{"visible"};
inline Var view_camera{"view_camera"}, view_width{"view_width"}, view_height{"view_height"};
inline Var camDistTarget{"camDistTarget"}, create_x{"create_x"}, create_y{"create_y"};

// The pause and the screen.
inline Var rememberedDaySpeed{"rememberedDaySpeed"}, windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"};
inline Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, fadeSpeed{"fadeSpeed"};
inline Var textAlpha{"textAlpha"}, textAlphaTarget{"textAlphaTarget"}, textY{"textY"};
inline Var councilAlpha{"councilAlpha"}, councilAlphaTarget{"councilAlphaTarget"};
inline Var heraldBGAlpha{"heraldBGAlpha"}, heraldBGAlphaTarget{"heraldBGAlphaTarget"};
inline Var timer{"timer"}, timerSet{"timerSet"}, step{"step"}, complete{"complete"};
inline Var unskippableEvents{"unskippableEvents"};

// The fight.
inline Var hits{"hits"}, hitsStart{"hitsStart"}, hitTimer{"hitTimer"}, hitTimerSet{"hitTimerSet"};
inline Var death{"death"}, deathTimer{"deathTimer"}, combat{"combat"}, combatHappened{"combatHappened"};
inline Var damageTaken{"damageTaken"}, drawCard{"drawCard"}, falling{"falling"}, spinning{"spinning"};
inline Var witchInSound{"witchInSound"}, witchOutSound{"witchOutSound"}, cardY{"cardY"}, cardAngle{"cardAngle"};
inline Var cardScale{"cardScale"}, cardScaleBase{"cardScaleBase"}, cardSpinSpeed{"cardSpinSpeed"};
inline Var cardAnimateCurve{"cardAnimateCurve"}, cardAnimatePercent{"cardAnimatePercent"};

// The night's events.
inline Var lunarPhase{"lunarPhase"}, corpseID{"corpseID"}, ancientWaypoint{"ancientWaypoint"};
inline Var ancientWaypointID{"ancientWaypointID"}, summonKing{"summonKing"};
inline Var faerieHostileID{"faerieHostileID"}, faerieNeutralID{"faerieNeutralID"}, faerieFriendlyID{"faerieFriendlyID"};
inline Var faerieFriendlyCount{"faerieFriendlyCount"}, faerieDestroy{"faerieDestroy"};
inline Var faerieDestroyTarget{"faerieDestroyTarget"}, faerieFriendly{"faerieFriendly"};
inline Var faerieFriendlyTarget{"faerieFriendlyTarget"}, warlord{"warlord"}, infection{"infection"};
inline Var deliverMessage{"deliverMessage"}, judgeTime{"judgeTime"}, lighthouse{"lighthouse"};
inline Var traderTime{"traderTime"}, phoenixTamerTime{"phoenixTamerTime"};

// Shader handles.
inline Var v_Value{"Value"}, PosX{"PosX"}, PosY{"PosY"}, texture{"texture"}, burnSprite{"burnSprite"};
inline Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, Power{"Power"}, Width{"Width"}, Speed{"Speed"};
inline Var CurrentTime{"CurrentTime"}, dropTexture{"dropTexture"}, uvs{"uvs"};

// Globals of the run.
inline Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
inline Var daySpeed{"daySpeed"}, devHideHUD{"devHideHUD"}, optionsFastEnd{"optionsFastEnd"};
inline Var riteOfFateActive{"riteOfFateActive"}, peacefulMode{"peacefulMode"}, currentDay{"currentDay"};
inline Var witchCard{"witchCard"}, currentWitch{"currentWitch"}, devBuild{"devBuild"};
inline Var ancientWaypointActivated{"ancientWaypointActivated"}, voidHeraldDefeated{"voidHeraldDefeated"};
inline Var voidKing1ID{"voidKing1ID"}, voidKing2ID{"voidKing2ID"}, voidKing3ID{"voidKing3ID"};

// Card variables.
inline Var key{"key"}, type{"type"}, state{"state"}, hp{"hp"}, currentHP{"currentHP"}, armor{"armor"};
inline Var buildingSlotID{"buildingSlotID"}, stackCardIDs{"stackCardIDs"}, friendshipState{"friendshipState"};
inline Var productionToggled{"productionToggled"}, stackable{"stackable"};
inline Var originVillage{"originVillage"}, slottedBuildingID{"slottedBuildingID"};

inline const Value k_layer = "Instances";
inline constexpr int k_self = knl_asset::object::oEndOfDay;

// Whether the value names a live instance. The night keeps -1 (and noone) for "no card", which
// the language would read as the running instance itself, so those are never alive here.
bool alive(const Value& instance);
// Whether the running night instance has been destroyed (the witch's death ends it mid-event).
bool gone(knl::Frame& f);

// The wonder-moon flag of this frame: a full-moon night on which a wonder quest is due.
bool wonder_moon();

// The Draw GUI stages, in the order the event runs them.
void veil(knl::Frame& f);
void witch_card(knl::Frame& f);
void pictures(knl::Frame& f, bool wonder);
void banner(knl::Frame& f);
void message(knl::Frame& f);
void step_machine(knl::Frame& f, bool wonder);
void settle(knl::Frame& f);
void readout(knl::Frame& f);

// The effect of the step now fading out (nothing for the steps without one).
void apply_effect(knl::Frame& f, bool wonder);

// The message of a step: its title, and the two elements' texts (the black shadow and the text
// in its colour) the screen draws it with.
Value title(knl::Frame& f);
Value shadow_text(const Value& title);
Value text_text(const Value& title, const char* colour);
inline constexpr const char* k_herald_colour = "[#D83947]";

// Shared operations of the effects: the view-centre spot, the camera focus (distance, target
// point, vertical offset), and taking the running card off the board (restack its list, destroy
// it, drop it from its own stack list, restack).
void view_centre(Value& at_x, Value& at_y);
void camera_focus(const Value& distance, const Value& at_x, const Value& at_y, const Value& offset);
void remove_card(knl::Frame& f);
// The second half of it, for a card just destroyed: out of its own stack list, then restack.
void leave_own_list(knl::Frame& f);

} // namespace night
