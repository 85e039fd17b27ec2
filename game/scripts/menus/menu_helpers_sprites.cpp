// Script file menu_helpers, the sprite choosers and story letters: the game's hand-made
// correspondences from a wonder to its picture, from a familiar's card art to its tracker icon,
// from a card to the chaos or chef witch's own art, and from the story's step to the next letter.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var currentWitch{"currentWitch"};
Var storyMessageStep{"storyMessageStep"};

Fn card_sprite_get{"card_sprite_get"};

namespace sprite = knl_asset::sprite;

// The eleven wonders: the key a spell offer names and the key its picture comes from.
const char* const k_wonders[][2] = {
    {"cRecursiveArmor1", "cRecursiveArmor3"},
    {"cLunatorium1", "cLunatorium3"},
    {"cFatedHourglass1", "cFatedHourglass3"},
    {"cVault1", "cVault3"},
    {"cMysticWorkflow1", "cMysticWorkflow3"},
    {"cGrandmasterAlchemist1", "cGrandmasterAlchemist3"},
    {"cRadiantBeacon1", "cRadiantBeacon3"},
    {"cMausoleum1", "cMausoleum3"},
    {"cVoidLantern1", "cVoidLantern3"},
    {"cAcceleratedRites1", "cAcceleratedRites3"},
    {"cTradeConnections1", "cTradeConnections3"},
};

// A familiar's card art and its tracker icon, in the order they are tested; the first row's
// icon is also the icon of any other sprite.
const int32_t k_tracker_icons[][2] = {
    {sprite::sFamiliarArt192, sprite::sTrackerIconDefault},
    {sprite::sFamiliarArt194, sprite::sTrackerIcon686},
    {sprite::sFamiliarArt193, sprite::sTrackerIcon685},
    {sprite::sFamiliarArt195, sprite::sTrackerIcon689},
    {sprite::sFamiliarArt196, sprite::sTrackerIcon690},
    {sprite::sFamiliarArtBramblepeltChaos, sprite::sTrackerIcon691},
    {sprite::sFamiliarArtBramblepeltChef, sprite::sTrackerIcon692},
    {sprite::sFamiliarArtFamiliarChaos, sprite::sTrackerIcon700},
    {sprite::sFamiliarArtFamiliarChef, sprite::sTrackerIcon701},
    {sprite::sFamiliarArtApprenticeChaos, sprite::sTrackerIcon687},
    {sprite::sFamiliarArtEnvoyChaos, sprite::sTrackerIcon695},
    {sprite::sFamiliarArtMerchantChaos, sprite::sTrackerIcon710},
    {sprite::sFamiliarArtWarriorChaos, sprite::sTrackerIcon724},
    {sprite::sFamiliarArtApprenticeChef, sprite::sTrackerIcon688},
    {sprite::sFamiliarArtEnvoyChef, sprite::sTrackerIcon696},
    {sprite::sFamiliarArtMerchantChef, sprite::sTrackerIcon711},
    {sprite::sFamiliarArtWarriorChef, sprite::sTrackerIcon725},
    {sprite::sFamiliarArt210, sprite::sTrackerIcon694},
    {sprite::sFamiliarArt211, sprite::sTrackerIcon702},
    {sprite::sFamiliarArt212, sprite::sTrackerIcon706},
    {sprite::sFamiliarArtFrostweaverChaos, sprite::sTrackerIcon707},
    {sprite::sFamiliarArtFrostweaverChef, sprite::sTrackerIcon708},
    {sprite::sFamiliarArt217, sprite::sTrackerIcon709},
    {sprite::sFamiliarArt220, sprite::sTrackerIcon714},
    {sprite::sFamiliarArtScoutChaos, sprite::sTrackerIcon715},
    {sprite::sFamiliarArtScoutChef, sprite::sTrackerIcon716},
    {sprite::sFamiliarArt223, sprite::sTrackerIcon723},
    {sprite::sFamiliarArt206, sprite::sTrackerIcon693},
    {sprite::sFamiliarArt219, sprite::sTrackerIcon713},
    {sprite::sFamiliarArt188, sprite::sTrackerIcon698},
    {sprite::sFamiliarArt186, sprite::sTrackerIcon697},
};

// The chaos and chef witches' own art for the witch card and the eight familiars.
struct WitchArt {
    const char* key;
    int32_t chaos;
    int32_t chef;
};
const WitchArt k_witch_art[] = {
    {"cWitch", sprite::sWitchChaos, sprite::sWitchChef},
    {"cFamiliar", sprite::sFamiliarArtFamiliarChaos, sprite::sFamiliarArtFamiliarChef},
    {"cFamiliarMerchant", sprite::sFamiliarArtMerchantChaos, sprite::sFamiliarArtMerchantChef},
    {"cFamiliarWarrior", sprite::sFamiliarArtWarriorChaos, sprite::sFamiliarArtWarriorChef},
    {"cFamiliarEnvoy", sprite::sFamiliarArtEnvoyChaos, sprite::sFamiliarArtEnvoyChef},
    {"cFamiliarApprentice", sprite::sFamiliarArtApprenticeChaos, sprite::sFamiliarArtApprenticeChef},
    {"cFamiliarFrostweaver", sprite::sFamiliarArtFrostweaverChaos, sprite::sFamiliarArtFrostweaverChef},
    {"cFamiliarBramblepelt", sprite::sFamiliarArtBramblepeltChaos, sprite::sFamiliarArtBramblepeltChef},
    {"cFamiliarScout", sprite::sFamiliarArtScoutChaos, sprite::sFamiliarArtScoutChef},
};

// The story letters: one row per step that has one (step 5 has none), one column per witch in
// the order the witches are tested.
const char* const k_letter_witches[] = {"celestial", "chef", "chaos", "phoenix"};
struct Letters {
    int step;
    const char* key[4];
};
const Letters k_letters[] = {
    {1, {"cCelestialLetter1", "cChefLetter1", "cChaosLetter1", "cPhoenixLetter1"}},
    {2, {"cCelestialLetter2", "cChefLetter2", "cChaosLetter2", "cPhoenixLetter2"}},
    {3, {"cCelestialLetter3", "cChefLetter3", "cChaosLetter3", "cPhoenixLetter3"}},
    {4, {"cCelestialLetter4", "cChefLetter4", "cChaosLetter4", "cPhoenixLetter4"}},
    {6, {"cReturnOrders", "cReturnOrders", "cReturnOrders", "cReturnOrders"}},
    {7, {"cCelestialLetter5", "cChefLetter5", "cChaosLetter5", "cPhoenixLetter5"}},
};

} // namespace

// function spell_choice_wonder_sprite(key): the picture of a wonder's third tier for the key of
// its first tier; undefined for any other key.
KNL_SCRIPT(spell_choice_wonder_sprite)
{
    const Value wanted = f.arg(0);
    for (const auto& row : k_wonders)
        if (wanted == row[0]) return f.ret(card_sprite_get(row[1]));
    return f.ret(Value());
}

// function familiar_tracker_sprite(sprite): the tracker icon of a familiar's card art.
KNL_SCRIPT(familiar_tracker_sprite)
{
    const Value art = f.arg(0);
    for (const auto& row : k_tracker_icons)
        if (art == row[0]) return f.ret(Value(row[1]));
    return f.ret(Value(k_tracker_icons[0][1]));
}

// function character_specific_sprites(key, sprite): the chaos or chef witch's own art for the
// key, else the sprite given.
KNL_SCRIPT(character_specific_sprites)
{
    const Value wanted = f.arg(0);
    Value out = f.arg(1);
    const Value witch = global[currentWitch];
    for (const WitchArt& row : k_witch_art) {
        if (wanted != row.key) continue;
        if (witch == "chaos") out = row.chaos;
        if (witch == "chef") out = row.chef;
    }
    return f.ret(out);
}

// function letter_get_key(): the key of the playing witch's story letter for the story's step;
// undefined for a step without a letter or a witch outside the four.
KNL_SCRIPT(letter_get_key)
{
    const Value witch = global[currentWitch];
    const Value step = global[storyMessageStep];
    // Steps are numbers: a text such as "2" names no step, though the language's comparison
    // would read it as one.
    if (step.is_string()) return f.ret(Value());
    for (int w = 0; w < 4; ++w) {
        if (witch != k_letter_witches[w]) continue;
        for (const Letters& row : k_letters)
            if (step == row.step) return f.ret(Value(row.key[w]));
        return f.ret(Value());
    }
    return f.ret(Value());
}
