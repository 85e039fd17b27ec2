// oCard, Step: the boss cards of the void and faerie crises act on their own. The void kings keep
// their attack bonus, mask and haze, the super second king pings, the third king sends three
// groups of void beasts and ogres when asked (not while a ping is on the board), the super kings
// get their line art; the faerie warlord calls its champion once, sends fighters when asked and
// strikes harder when badly wounded; the void infection breeds motes once a night.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, mask_index{"mask_index"};
Var attackBonus{"attackBonus"}, hazeID{"hazeID"}, currentHP{"currentHP"}, hp{"hp"}, card_scale{"card_scale"};
Var voidKingPingTimer{"voidKingPingTimer"}, voidKingPingTimerSet{"voidKingPingTimerSet"};
Var voidKingSpawnEnemies{"voidKingSpawnEnemies"}, voidKingLineartID{"voidKingLineartID"};
Var faerieWarlordChampionSpawned{"faerieWarlordChampionSpawned"};
Var faerieWarlordChampionSpawnTimer{"faerieWarlordChampionSpawnTimer"};
// Of the haze, the ping, the line art and the end-of-day object.
Var origin{"origin"}, image_blend{"image_blend"}, image_xscale{"image_xscale"}, image_yscale{"image_yscale"};
Var image_angle{"image_angle"}, sprite_index{"sprite_index"}, scaleRate{"scaleRate"}, step{"step"};
// Globals.
Var settingsEnemyFrequency{"settingsEnemyFrequency"}, superVoidKingCards{"superVoidKingCards"};

Fn count_void_enemies{"count_void_enemies"};
Fn create_card{"create_card"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_exists{"instance_exists"};
Fn choose{"choose"};
Fn random_range{"random_range"};

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

// The void's red tint (red 221, green 64, blue 74), as the void strongholds' haze has it.
constexpr double k_void_tint = 4866269;
// The second king's haze is long and low.
constexpr double k_king_haze_width = 9.2;
constexpr double k_king_haze_height = 2;
// The super second king's ping: small, slow and turned on its corner. Its sprite is the one at
// the ping's index in the data file, which the heads-up display also draws as its border.
constexpr double k_ping_scale = 0.4;
constexpr double k_ping_rate_share = 0.1;
constexpr double k_ping_angle = 45;
const Value k_king_ping = sprite::sVignetteBorder;
// The warlord strikes harder once below this share of its hit points.
constexpr double k_warlord_wounded = 0.5;

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }
bool in_group(Frame& f, int n)
{
    if (n == 1) return is_key(f, "cVoidKing1") || is_key(f, "cSuperVoidKing1");
    if (n == 2) return is_key(f, "cVoidKing2") || is_key(f, "cSuperVoidKing2");
    return is_key(f, "cVoidKing3") || is_key(f, "cSuperVoidKing3");
}

// An enemy put down (or leaping out, when jump is set) at the point; never stacked.
void spawn(const Value& made, const Value& px, const Value& py, bool jump)
{
    create_card(made, px, py, jump, false);
}

// A count by the run's enemy frequency: the table's entry for 0 to 3, `other` for anything else.
int by_frequency(const int (&counts)[4], int other)
{
    const Value freq = global[settingsEnemyFrequency];
    for (int i = 0; i < 4; ++i)
        if (freq == i) return counts[i];
    return other;
}

// The third king's three groups: each draws its key and its point, then puts all its enemies
// down at that one point, to the king's right.
void third_king_groups(Frame& f)
{
    int n = global[settingsEnemyFrequency] >= 2 ? 2 : 1;
    if (is_key(f, "cSuperVoidKing3")) n += 2;
    struct Group {
        double ox_from, ox_to, oy_from, oy_to, dy;
    };
    static const Group groups[] = {{-40, 70, -20, 40, -150}, {-40, 70, -40, 20, 150}, {20, 80, -20, 20, 0}};
    for (const Group& g : groups) {
        const Value made = choose("cVoidBeast", "cVoidBeast", "cVoidOgre");
        const Value ox = random_range(g.ox_from, g.ox_to);
        const Value oy = random_range(g.oy_from, g.oy_to);
        const Value px = f[x] + 230 + ox, py = f[y] + g.dy + oy;
        for (int i = 0; i < n; ++i) spawn(made, px, py, false);
    }
}

Value lineart_of(Frame& f)
{
    if (is_key(f, "cSuperVoidKing1")) return sprite::sSuperVoidKing1Lineart;
    if (is_key(f, "cSuperVoidKing2")) return sprite::sSuperVoidKing2Lineart;
    return sprite::sSuperVoidKing3Lineart;
}

} // namespace

namespace card_step {

// Stage 3 (the guard holds the six king keys).
void void_king_rules(Frame& f, Run&)
{
    if (in_group(f, 1)) {
        f[attackBonus] = count_void_enemies() - 1;
        f[mask_index] = sprite::sVoidKingMask;
    }

    if (in_group(f, 2) && f[hazeID] == -1) {
        const Value haze = instance_create_layer(f[x], f[y], "Instances", object::oHaze);
        haze[origin] = f[id];
        f[hazeID] = haze;
        haze[image_blend] = k_void_tint;
        haze[image_xscale] = k_king_haze_width;
        haze[image_yscale] = k_king_haze_height;
        f[mask_index] = sprite::sVoidKingMask;
    }

    if (is_key(f, "cSuperVoidKing2")) {
        if (f[voidKingPingTimer] > 0) {
            f[voidKingPingTimer] -= 1;
        } else {
            f[voidKingPingTimer] = f[voidKingPingTimerSet];
            const Value ping = instance_create_layer(f[x], f[y], "Instances", object::oPing);
            ping[sprite_index] = k_king_ping;
            ping[image_xscale] = k_ping_scale;
            ping[image_yscale] = ping[image_xscale];
            ping[scaleRate] = ping[scaleRate] * k_ping_rate_share;
            ping[image_angle] = k_ping_angle;
        }
    }

    if (in_group(f, 3) && truthy(f[voidKingSpawnEnemies]) && !instance_exists(object::oPing).truthy()) {
        f[voidKingSpawnEnemies] = false;
        third_king_groups(f);
        f[mask_index] = sprite::sVoidKingMask;
    }

    if (card_step::key_in(f, superVoidKingCards) && f[voidKingLineartID] == -1) {
        const Value art = instance_create_layer(f[x], f[y], "Instances", object::oVoidKingLineart);
        art[sprite_index] = lineart_of(f);
        f[voidKingLineartID] = art;
        art[image_xscale] = f[card_scale];
        art[image_yscale] = art[image_xscale];
    }
}

// Stage 4 (the guard holds the warlord's key).
void faerie_warlord(Frame& f, Run&)
{
    if (!truthy(f[voidKingSpawnEnemies]) && !truthy(f[faerieWarlordChampionSpawned])) {
        if (f[faerieWarlordChampionSpawnTimer] > 0) {
            f[faerieWarlordChampionSpawnTimer] -= 1;
        } else {
            f[faerieWarlordChampionSpawned] = true;
            spawn("cFaerieChampion", f[x], f[y], true);
        }
    }
    if (truthy(f[voidKingSpawnEnemies])) {
        f[voidKingSpawnEnemies] = false;
        const int fighters = by_frequency({1, 3, 4, 5}, 3);
        for (int i = 0; i < fighters; ++i) spawn("cFaerieFighter", f[x], f[y], true);
    }
    if (f[currentHP] < f[hp] * k_warlord_wounded) f[attackBonus] = 1;
}

// Stage 5 (the guard holds the infection's key and the end-of-day object's presence): the request
// stands through the night and is served in the first frame of its last step.
void void_infection(Frame& f, Run&)
{
    const Value night = object::oEndOfDay;
    if (night[step] != "end") {
        f[voidKingSpawnEnemies] = true;
        return;
    }
    if (!truthy(f[voidKingSpawnEnemies])) return;
    f[voidKingSpawnEnemies] = false;
    const int motes = by_frequency({0, 1, 2, 3}, 1);
    for (int i = 0; i < motes; ++i) spawn("cVoidMote", f[x], f[y], true);
}

} // namespace card_step
