// oEndOfDay's fight: the witch card drops into the night, every enemy that can attack strikes it
// once (armour first, one point a blow), hearts burst at each blow, and the card spins away when
// the fight is over. At 0 hit points a sun altar in a building slot saves her and the night goes
// to "sun"; without one the witch card is destroyed and the run is lost.
#include "game/objects/oEndOfDay/night.h"

using namespace knl;

namespace night {

namespace {

namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;
namespace object = knl_asset::object;

Var witchArmorDamaged{"witchArmorDamaged"}, witchHPPrevious{"witchHPPrevious"}, witchDamageTaken{"witchDamageTaken"};
Var sunAltars{"sunAltars"}, direction{"direction"}, origin{"origin"};
Var transform{"transform"}, draw{"draw"};

Fn approach{"approach"}, sound_limiter{"sound_limiter"}, instance_destroy{"instance_destroy"};
Fn instance_create_layer{"instance_create_layer"}, draw_sprite_ext{"draw_sprite_ext"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"}, random_range{"random_range"};
Fn lengthdir_x{"lengthdir_x"}, lengthdir_y{"lengthdir_y"}, animcurve_channel_evaluate{"animcurve_channel_evaluate"};
Fn folio{"folio"}, set_font_string{"set_font_string"}, string{"string"}, show_debug_message{"show_debug_message"};

// The badges' pink.
constexpr double k_badge = 12145133;

bool on(const Member& m) { return m.get().truthy(); }

int witch_sprite()
{
    const Value w = global[currentWitch];
    if (w == "chaos") return sprite::sWitchChaos;
    if (w == "chef") return sprite::sWitchChef;
    if (w == "phoenix") return sprite::sWitchPhoenix;
    return sprite::sWitchCelestial;
}

void fall(Frame& f)
{
    if (f[step] == "enemies") f[drawCard] = true;
    if (!on(f[spinning]) && f[cardAngle] != 0) f[cardAngle] = approach(f[cardAngle], 0, f[cardSpinSpeed] * 3);
    if (!on(f[witchInSound])) {
        sound_limiter(sound::sndEntry);
        f[witchInSound] = true;
    }
    if (f[cardY] < f[windowCenterY]) {
        f[cardY] = approach(f[cardY], f[windowCenterY], 30);
    } else {
        f[falling] = false;
        f[cardAngle] = 0;
    }
}

// One blow, armour first; a blow that leaves no hit points marks the death.
void blow(Frame& f)
{
    f[damageTaken] = true;
    f[hits] -= 1;
    const Value night_id = f[id];
    const Value witch = global[witchCard];
    if (!alive(witch)) return;
    With(witch, [&] {
        if (f[armor] > 0) {
            f[armor] -= 1;
            global[witchArmorDamaged] = true;
            sound_limiter(sound::sndArmorHit);
        } else if (f[currentHP] > 0) {
            global[witchHPPrevious] = Value(f[currentHP]);
            f[currentHP] -= 1;
            global[witchDamageTaken] = 1;
            sound_limiter(sound::sndHit);
        }
        if (f[currentHP] <= 0) night_id[death] = true;
    });
}

void attacks(Frame& f)
{
    if (f[hitTimer] > 0) {
        f[hitTimer] -= 1;
    } else if (f[hits] > 0) {
        blow(f);
        f[hitTimer] = Value(f[hitTimerSet]);
    } else {
        f[combat] = false;
        f[spinning] = true;
    }
}

// The first altar placed in a slot is spent. The witch is saved even when none is found (the
// count of altars says there is one); that mismatch is logged.
void rescue(Frame& f)
{
    bool spent = false;
    With(Value(object::oCard), [&] {
        if (f[key] == "cSunAltar" && f[buildingSlotID] != -1 && f[state] == "placed") {
            remove_card(f);
            spent = true;
            return false;
        }
        return true;
    });
    if (!spent)
        show_debug_message(Value("oEndOfDay: the sun altar count is ") + string(global[sunAltars]) +
                           " but no altar stands in a slot; the witch is saved without one");
    f[combat] = false;
    f[hitsStart] = Value(f[hits]);
    f[hitTimer] = Value(f[hitTimerSet]);
    f[death] = false;
    f[deathTimer] = f[hitTimerSet] * 0.8;
    f[timer] = Value(f[timerSet]);
    f[step] = "sun";
}

void dying(Frame& f)
{
    if (f[deathTimer] > 0) {
        f[deathTimer] -= 1;
    } else if (global[sunAltars] > 0) {
        rescue(f);
    } else {
        // The card's Destroy event opens the defeat screen, which ends this night.
        const Value witch = global[witchCard];
        if (alive(witch)) With(witch, [] { instance_destroy(); });
    }
}

// The number beside a badge, at the screen centre (not at the falling card's height).
void badge_number(Frame& f, const Value& colour, const Value& n, const Value& lift)
{
    Value element = folio(Value("[") + set_font_string(font::fLarge) + "][fa_center][fa_middle]" + colour + string(n));
    element[transform](f[cardScale], f[cardScale], f[image_angle]);
    element[draw](f[windowCenterX] + 100, f[windowCenterY] + 149 - lift);
}

void card(Frame& f, int witch_art)
{
    draw_sprite_ext(witch_art, f[image_index], f[windowCenterX], f[cardY], f[cardScale], f[cardScale], f[cardAngle],
                    f[image_blend], f[image_alpha]);
    const Value witch = global[witchCard];
    if (f[cardAngle] != 0 || !alive(witch)) return;
    draw_sprite_ext(sprite::sBadgeHP, f[image_index], f[windowCenterX], f[cardY], f[cardScale], f[cardScale],
                    f[cardAngle], k_badge, f[image_alpha]);
    const bool low = witch[currentHP] <= 1 && witch[hp] > 1;
    badge_number(f, low ? "[c_red]" : "[c_white]", witch[currentHP], 0);
    if (witch[armor] > 0) {
        draw_sprite_ext(sprite::sBadgeArmor, f[image_index], f[windowCenterX], f[cardY] - 70, f[cardScale],
                        f[cardScale], f[cardAngle], k_badge, f[image_alpha]);
        badge_number(f, "[c_white]", witch[armor], 70);
    }
}

// Sixteen hearts around the card, each thrown out along its own direction.
void burst(Frame& f, int witch_art)
{
    f[damageTaken] = false;
    f[cardScale] += 0.2;
    const double s = 1.25;
    const Value w = sprite_get_width(witch_art) * s * 0.5, h = sprite_get_height(witch_art) * s * 0.5;
    for (int i = 0; i < 16; ++i) {
        const Value dir = Value(360.0 / 16 * i) + random_range(-20, 20);
        const Value heart = instance_create_layer(f[windowCenterX] + lengthdir_x(w, dir),
                                                  f[windowCenterY] + lengthdir_y(h, dir), k_layer, object::oHitSparkHeart);
        heart[direction] = dir;
        heart[origin] = Value(f[object_index]);
    }
}

// The spin-out speeds up by a fifth every frame while the card shrinks along the curve. It ends
// when the curve reaches 0, or at the curve's end whatever its value there, so a curve that never
// falls to 0 cannot spin the card for ever.
void spin(Frame& f)
{
    if (!on(f[witchOutSound])) {
        sound_limiter(sound::sndExit);
        f[witchOutSound] = true;
    }
    f[cardSpinSpeed] += f[cardSpinSpeed] * 0.2;
    f[cardAngle] += Value(f[cardSpinSpeed]);
    if (f[cardScale] > 0 && f[cardAnimatePercent] < 1) {
        f[cardAnimatePercent] += 0.02;
        f[cardScale] = animcurve_channel_evaluate(f[cardAnimateCurve], f[cardAnimatePercent]);
    } else {
        f[spinning] = false;
        f[drawCard] = false;
    }
}

} // namespace

void witch_card(Frame& f)
{
    const int art = witch_sprite();
    if (on(f[falling])) fall(f);
    if (!on(f[falling]) && on(f[combat])) attacks(f);
    if (on(f[death])) {
        dying(f);
        if (gone(f)) return;
    }
    if (on(f[drawCard]) && f[step] != "end") card(f, art);
    if (on(f[damageTaken]) && !on(f[spinning])) burst(f, art);
    if (!on(f[spinning]) && on(f[combat]) && f[step] == "enemies")
        f[cardScale] = approach(f[cardScale], f[cardScaleBase], 0.05);
    if (on(f[spinning])) spin(f);
}

} // namespace night
