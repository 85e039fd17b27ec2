// oEndOfDay's step machine: each step's message fades in, is held, and fades out; the step's
// effect is applied as the fade-out starts, and once the message has gone the next step is chosen
// by the group of the current one, with its sound cue and hold. From day 5 on the player may cut
// a hold short; fast end skips the holds of the plain steps. "end" destroys the night. Also the
// developer readout.
#include "game/objects/oEndOfDay/night.h"

#include "game/game_verbs.h"

using namespace knl;

namespace night {

namespace {

namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var spawnAncientQuest{"spawnAncientQuest"}, previousAncientQuest{"previousAncientQuest"};
Var playingRecordID{"playingRecordID"}, stop{"stop"}, flush{"flush"}, draw{"draw"};

Fn sound_limiter{"sound_limiter"}, audio_play_sound{"audio_play_sound"}, audio_sound_pitch{"audio_sound_pitch"};
Fn keyboard_check_pressed{"keyboard_check_pressed"}, mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn input_check_pressed{"input_check_pressed"}, array_contains{"array_contains"}, instance_destroy{"instance_destroy"};
Fn folio{"folio"}, set_font_string{"set_font_string"}, string{"string"}, string_get{"string_get"};

const Value k_music = knl_asset::object::oMusic;

bool on(const Member& m) { return m.get().truthy(); }
bool is(const Value& s, const char* name) { return EqualsText(s, name); }

enum class Group { A, B, C, D, E, F, G, None };

Group group_of(const Value& s)
{
    if (is(s, "hour")) return Group::A;
    if (is(s, "enemies")) return Group::B;
    if (is(s, "sun")) return Group::C;
    for (const char* n : {"council", "full", "new", "ancient", "revival", "message", "judge", "trader", "phoenix tamer"})
        if (is(s, n)) return Group::D;
    if (is(s, "herald1")) return Group::E;
    for (const char* n : {"herald2", "herald3", "faerie destroy", "faerie friendly", "warlord", "infection", "lighthouse",
                          "king"})
        if (is(s, n)) return Group::F;
    if (is(s, "end")) return Group::G;
    return Group::None;
}

void go(Frame& f, const char* next, int cue = -1)
{
    f[step] = next;
    if (cue >= 0) sound_limiter(cue);
}

void to_end(Frame& f, int cue)
{
    go(f, "end", cue);
    f[complete] = true;
}

// The herald's voice at half pitch; the great events also stop the board's music (and with it a
// record that was playing).
void herald_cue(bool stop_music)
{
    const Value voice = audio_play_sound(sound::sndHeraldTyping, 0, false);
    audio_sound_pitch(voice, 0.5);
    if (!stop_music) return;
    k_music[stop](0.5);
    global[playingRecordID] = -1;
}

// The herald's text types itself in from a fresh element: an element of the same text still in
// the cache from an earlier night would show it typed out already, and silently.
void fresh_herald_text()
{
    const Value t = Value("[jitter]") + string_get("end_herald");
    folio(shadow_text(t))[flush]();
    folio(text_text(t, k_herald_colour))[flush]();
}

// Group B, and group C without the letters: the night's one council, moon or visitor step.
void visitor(Frame& f, bool letters)
{
    if (f[lunarPhase] != "noone") {
        f[step] = Value(f[lunarPhase]);
        sound_limiter(sound::sndBurn);
    } else if (letters && on(f[deliverMessage])) {
        go(f, "message", sound::sndSell);
    } else if (letters && on(f[judgeTime])) {
        go(f, "judge", sound::sndSell);
    } else if (on(f[phoenixTamerTime])) {
        go(f, "phoenix tamer", sound::sndSell);
    } else if (global[spawnAncientQuest].get().truthy() && global[previousAncientQuest] < 3) {
        go(f, "ancient", sound::sndSell);
    } else if (on(f[traderTime])) {
        go(f, "trader", sound::sndUnpause);
    } else if (global[currentDay] >= 5) {
        go(f, "council", sound::sndSell);
    } else {
        to_end(f, sound::sndMorning);
    }
}

// Group D: at most one herald or crisis step.
void herald_or_crisis(Frame& f)
{
    const auto great = [&](const char* next, bool stop_music) {
        f[step] = next;
        f[heraldBGAlphaTarget] = 1;
        herald_cue(stop_music);
    };
    if (f[corpseID] != -1) {
        go(f, "revival");
    } else if (on(f[ancientWaypoint])) {
        great("herald1", true);
    } else if (global[voidHeraldDefeated].get().truthy()) {
        great("herald3", false);
    } else if (on(f[summonKing])) {
        great("king", true);
    } else if (on(f[lighthouse])) {
        great("lighthouse", true);
    } else if (on(f[faerieDestroy])) {
        f[step] = "faerie destroy";
        herald_cue(false);
        const Value city = f[faerieDestroyTarget];
        camera_focus(-650, city[x], city[y], 250);
    } else if (on(f[faerieFriendly])) {
        f[step] = "faerie friendly";
        herald_cue(false);
        const Value city = f[faerieFriendlyTarget];
        camera_focus(-650, city[x], city[y], 250);
    } else if (on(f[warlord])) {
        go(f, "warlord", sound::sndBurn);
    } else if (on(f[infection])) {
        go(f, "infection", sound::sndBurn);
    } else {
        to_end(f, sound::sndMorning);
    }
}

// The next step once the message has faded out; false when the night is over.
bool next_step(Frame& f)
{
    switch (group_of(f[step])) {
    case Group::A: go(f, "enemies"); break;
    case Group::B: visitor(f, true); break;
    case Group::C:
        if (f[hits] > 0)
            go(f, "enemies");
        else
            visitor(f, false);
        break;
    case Group::D: herald_or_crisis(f); break;
    case Group::E:
        go(f, "herald2");
        fresh_herald_text();
        break;
    case Group::F:
        f[step] = "end";
        f[heraldBGAlphaTarget] = 0;
        f[complete] = true;
        break;
    case Group::G: instance_destroy(); return false;
    case Group::None: break;
    }
    return true;
}

void hold(Frame& f)
{
    const Value s = f[step];
    f[timer] = Value(f[timerSet]);
    if (is(s, "full") || is(s, "new") || is(s, "warlord") || is(s, "infection"))
        f[timer] = f[timerSet] * 1.25;
    else if (is(s, "herald1") || is(s, "herald3") || is(s, "king") || is(s, "lighthouse"))
        f[timer] = f[timerSet] * 1.5;
    else if (is(s, "herald2"))
        f[timer] = f[timerSet] * 2.5;
    else if (is(s, "enemies") && f[hits] > 0)
        f[timer] = Value(f[hitTimerSet]);
}

bool quiet_enemies(Frame& f) { return f[step] == "enemies" && f[hits] == 0; }

// From day 5 on, a press cuts the hold of a fully shown message short, in the plain steps.
void skip(Frame& f)
{
    if (!(global[currentDay] >= 5)) return;
    const bool may = quiet_enemies(f) || f[step] == "council" ||
                     (f[timer] < 150 && !array_contains(f[unskippableEvents], f[step]).truthy());
    if (!may || f[textAlpha] != 1) return;
    const bool pressed = keyboard_check_pressed(1).truthy() || mouse_check_button_pressed(-1).truthy() ||
                         input_check_pressed(game::verb::INTERACT).truthy() ||
                         input_check_pressed(game::verb::BACK).truthy() ||
                         input_check_pressed(game::verb::PAUSE).truthy();
    if (pressed) f[timer] = 0;
}

void fast_end(Frame& f)
{
    if (!global[optionsFastEnd].get().truthy()) return;
    if (!(f[step] == "hour" || quiet_enemies(f) || f[step] == "council")) return;
    f[timer] = 0;
    f[falling] = false;
    if (!on(f[combatHappened])) f[drawCard] = false;
}

} // namespace

void step_machine(Frame& f, bool wonder)
{
    if (f[textAlpha] != f[textAlphaTarget] || on(f[combat])) return;
    if (f[timer] > 0) {
        f[timer] -= 1;
        if (f[step] == "enemies" && f[hitsStart] == 0 && f[timer] < f[timerSet] * 0.1) f[spinning] = true;
    } else if (f[textAlphaTarget] == 1) {
        f[textAlphaTarget] = 0;
        if (f[step] == "enemies") f[spinning] = true;
        apply_effect(f, wonder);
    } else {
        if (!next_step(f)) return;
        f[textAlphaTarget] = 1;
        hold(f);
    }
    skip(f);
    fast_end(f);
}

void readout(Frame& f)
{
    if (!global[devBuild].get().truthy()) return;
    const Value line = Value("[") + set_font_string(font::fSmall) + "][fa_left][scale, 0.75]" + "step: " +
                       string(f[step]) + "   timer: " + string(f[timer]) + "   complete: " + string(f[complete]) +
                       "   ancientWaypoint: " + string(f[ancientWaypoint]);
    folio(line)[draw](10, 30);
}

} // namespace night
