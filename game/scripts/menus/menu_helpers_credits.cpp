// Script file menu_helpers, the credits and victory texts: two markup strings for the text box
// in its credits mode, their words fetched by key in the current language. The credits name the
// project and the free libraries the game runs on under Linux.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var currentWitch{"currentWitch"}, timePlayedString{"timePlayedString"}, statsCardsCreated{"statsCardsCreated"};
Var statsStardropsEarned{"statsStardropsEarned"}, tutorialExploreStep{"tutorialExploreStep"};
Var statsFamiliarsSummoned{"statsFamiliarsSummoned"}, statsEnemiesDefeated{"statsEnemiesDefeated"};

Fn string_get{"string_get"};
Fn set_font_string{"set_font_string"};
Fn string{"string"};

Value small_font() { return Value("[") + set_font_string(knl_asset::font::fSmall) + "]"; }
Value large_font() { return Value("[") + set_font_string(knl_asset::font::fLarge) + "]"; }
Value heading(const char* key) { return Value("[#ED51B9]- ") + string_get(key) + " -[c_white]"; }
Value line(const Value& text) { return Value("\r\n\t") + text; }

const char* const k_project = "The Kilnary project";

} // namespace

// function credits_text(): the headings and the role words by key, the names as they stand.
KNL_SCRIPT(credits_text)
{
    Value text = Value("[fa_center][fa_top]") + small_font();
    text += heading("ui_credits");
    text += line(Value(k_project) + " - " + string_get("ui_credits_game"));
    text += line(Value(k_project) + " - " + string_get("ui_credits_music"));
    text += Value("\r\n\r\n\t") + heading("ui_credits_tools");
    text += line("The SDL project - SDL2");
    text += line("Xiph.Org - libogg, libvorbis, Tremor");
    text += line("The PNG and zlib developers - libpng, zlib");
    text += line("The FreeType Project - FreeType");
    text += line("The Mesa project - Mesa");
    text += Value("\r\n\r\n\t") + heading("ui_sound");
    text += line(Value(k_project) + " - sound effects synthesized at build time");
    text += "\r\n\t";
    text += line(heading("ui_credits_localization"));
    text += line(k_project);
    text += line(Value("DE - ") + k_project);
    text += line(Value("PL - [fSmallALT]") + k_project + small_font());
    text += line(Value("FR - ") + k_project);
    text += Value("\r\n\r\n\t") + heading("ui_credits_thanks");
    text += line("Debian, json-c, libzip, giflib");
    text += line("libjpeg-turbo, bzip2, Box2D");
    text += line("curl, OpenSSL, libvpx, libwebm");
    text += line("Dear ImGui");
    return f.ret(text);
}

// function victory_screen_text(): the title, the finished run's numbers and the witch's portrait.
// The phoenix has no familiars, so her text leaves their line out.
KNL_SCRIPT(victory_screen_text)
{
    const Value witch = global[currentWitch];
    Value portrait = "[sCardWitch]";
    if (witch == "chaos") portrait = "[sCardWitch2]";
    if (witch == "chef") portrait = "[sCardWitch3]";
    if (witch == "phoenix") portrait = "[sCardWitch4]";

    auto stat = [](const char* lead_in, const char* key, const Value& value) {
        return Value(lead_in) + "[#ED51B9]" + string_get(key) + " [c_white]" + string(value);
    };
    Value text = Value("[scale, 0.5]") + small_font() + "\r\n\t";
    text += Value("[scale, 1][fa_center][fa_top]") + large_font() + "[c_white]" + string_get("victory_victory");
    text += Value("[c_white]") + small_font() + "\r\n\t\r\n\t";
    text += stat("", "victory_time_played", global[timePlayedString]);
    text += stat("\r\n\t", "victory_cards_created", global[statsCardsCreated]);
    text += stat("\r\n\t", "victory_stardrop_coins", global[statsStardropsEarned]);
    text += stat("\r\n\t", "victory_explorations", global[tutorialExploreStep]);
    if (witch != "phoenix") text += stat("\n", "victory_familiars", global[statsFamiliarsSummoned]);
    text += stat("\n", "victory_enemies", global[statsEnemiesDefeated]);
    text += Value("\r\n\t\r\n\t[fa_center][scale, 0.5]") + portrait + "\r\n\t\r\n\t";
    return f.ret(text);
}
