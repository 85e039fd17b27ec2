// The content check: the pinned asset indices, the card and text tables and the font description
// files of the default game, each against the rules the game's code reads them by.
#include "tests/content/content_check.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "tools/datapack/lib/manifest.h"

namespace content_check {

namespace {

using datapack::Manifest;
using datapack::ManifestAsset;
using datapack::ManifestKind;

// The assets the game's code names by index, and the name each must carry.
struct Pin {
    ManifestKind kind;
    int index;
    const char* name;
};
const Pin k_pins[] = {
    {ManifestKind::Object, 4, "obj_input_manager"},  {ManifestKind::Object, 10, "oCamera"},
    {ManifestKind::Object, 5, "oBGBorderFill"},      {ManifestKind::Object, 6, "oBGCrisis"},
    {ManifestKind::Object, 17, "oCloudOverlay"},     {ManifestKind::Object, 18, "oCloudOverlayBig"},
    {ManifestKind::Object, 49, "oPinkOverlay"},      {ManifestKind::Object, 50, "oPinkSparkle"},
    {ManifestKind::Object, 11, "oCard"},             {ManifestKind::Object, 22, "oEndOfDay"},
    {ManifestKind::Object, 25, "oEnvironmentMist"},  {ManifestKind::Object, 32, "oGame"},
    {ManifestKind::Object, 35, "oHaze"},             {ManifestKind::Object, 37, "oHitSparkHeart"},
    {ManifestKind::Object, 39, "oMapMarkerBottomRight"}, {ManifestKind::Object, 40, "oMapMarkerTopLeft"},
    {ManifestKind::Object, 47, "oPing"},             {ManifestKind::Object, 51, "oPlayableSpace"},
    {ManifestKind::Object, 52, "oRoomTransition"},   {ManifestKind::Object, 61, "oTextBox"},
    {ManifestKind::Object, 68, "oVillageSlot"},      {ManifestKind::Object, 72, "parEnvironment"},
    {ManifestKind::Font, 0, "fLarge"},       {ManifestKind::Font, 1, "fLargeALT"},
    {ManifestKind::Font, 2, "fLarger"},      {ManifestKind::Font, 3, "fLargerALT"},
    {ManifestKind::Font, 4, "fMedium"},      {ManifestKind::Font, 5, "fMediumALT"},
    {ManifestKind::Font, 6, "fMediumish"},   {ManifestKind::Font, 7, "fMediumishALT"},
    {ManifestKind::Font, 8, "fSmall"},       {ManifestKind::Font, 9, "fSmallALT"},
    {ManifestKind::Font, 10, "fSmallMedium"}, {ManifestKind::Font, 11, "fSmallMediumALT"},
    {ManifestKind::Room, 1, "Main"},
    {ManifestKind::Room, 2, "Title"},
    {ManifestKind::Sprite, 517, "sCursor"}, {ManifestKind::Sprite, 518, "sCursorGrab"},
    {ManifestKind::Sprite, 519, "sCursorHover"},
    {ManifestKind::Sprite, 7, "sHUDPanel"}, {ManifestKind::Sprite, 703, "sTrackerEntry"},
    {ManifestKind::Sprite, 741, "sWitchIconCelestial"}, {ManifestKind::Sprite, 742, "sWitchIconChaos"},
    {ManifestKind::Sprite, 743, "sWitchIconChef"},      {ManifestKind::Sprite, 744, "sWitchIconPhoenix"},
    {ManifestKind::Sprite, 536, "sGrass1"},    {ManifestKind::Sprite, 537, "sGrass2"},
    {ManifestKind::Sprite, 538, "sGrass3"},    {ManifestKind::Sprite, 539, "sGrass4"},
    {ManifestKind::Sprite, 540, "sGrass5"},    {ManifestKind::Sprite, 541, "sGrassShadow"},
    {ManifestKind::Sprite, 547, "sTreeShadow"}, {ManifestKind::Sprite, 548, "sTreeTop1"},
    {ManifestKind::Sprite, 549, "sTreeTop2"},  {ManifestKind::Sprite, 550, "sTreeTop3"},
    {ManifestKind::Sprite, 551, "sTreeTop4"},  {ManifestKind::Sprite, 552, "sTreeTop5"},
    {ManifestKind::Sprite, 553, "sTreeBase"},
    {ManifestKind::Sprite, 420, "sHeartSpark"}, {ManifestKind::Sprite, 512, "sCloudPuff1"},
    {ManifestKind::Sprite, 513, "sCloudPuff2"}, {ManifestKind::Sprite, 555, "sFrostShard"},
    {ManifestKind::Sprite, 645, "sSparkle1"},   {ManifestKind::Sprite, 646, "sSparkle2"},
    {ManifestKind::Sprite, 660, "sSmokePuff"},
    {ManifestKind::Sprite, 450, "sVoidBossAura"}, {ManifestKind::Sprite, 737, "sVillageOutlineTemple"},
    {ManifestKind::Sprite, 738, "sVillageSlotCollapsed"},
    {ManifestKind::Curve, 0, "curveHop"},    {ManifestKind::Curve, 1, "curveShrink"},
    // The heads-up display's art and sounds.
    {ManifestKind::Sprite, 565, "sHUDSpeedFast"},     {ManifestKind::Sprite, 570, "sHealthPip"},
    {ManifestKind::Sprite, 571, "sHUDHeartEmpty"},    {ManifestKind::Sprite, 572, "sHUDMoon"},
    {ManifestKind::Sprite, 573, "sHUDMoonGlow"},      {ManifestKind::Sprite, 575, "sHUDSpeedPaused"},
    {ManifestKind::Sprite, 576, "sHUDSpeedPlay"},     {ManifestKind::Sprite, 578, "sHUDArmour"},
    {ManifestKind::Sprite, 581, "sLinkRibbon"},       {ManifestKind::Sprite, 582, "sLinkPatternHeight"},
    {ManifestKind::Sprite, 583, "sDayBarFrame"},      {ManifestKind::Sprite, 584, "sDayBarTexture"},
    {ManifestKind::Sprite, 587, "sPortraitCelestial"}, {ManifestKind::Sprite, 588, "sPortraitChaos"},
    {ManifestKind::Sprite, 589, "sPortraitChaosHover"}, {ManifestKind::Sprite, 590, "sPortraitChef"},
    {ManifestKind::Sprite, 591, "sPortraitChefHover"}, {ManifestKind::Sprite, 592, "sPortraitPhoenix"},
    {ManifestKind::Sprite, 593, "sPortraitPhoenixHover"}, {ManifestKind::Sprite, 594, "sPortraitCelestialHover"},
    {ManifestKind::Sprite, 676, "sSpark"},            {ManifestKind::Sprite, 705, "sHUDEnemyButton"},
    {ManifestKind::Sound, 22, "sndCreateMagic"},      {ManifestKind::Sound, 31, "sndHover"},
    {ManifestKind::Sound, 41, "sndFast"},             {ManifestKind::Sound, 42, "sndPause"},
    {ManifestKind::Sound, 43, "sndPlay"},
    {ManifestKind::Object, 38, "oHUD"},               {ManifestKind::Object, 74, "oFolioInit"},
    // The night, the defeat and the victory.
    {ManifestKind::Object, 33, "oGameOver"},          {ManifestKind::Object, 34, "oGameOverOccured"},
    {ManifestKind::Object, 66, "oVictoryScreen"},     {ManifestKind::Object, 69, "oVoidKingDeath"},
    {ManifestKind::Object, 70, "oVoidKingLineart"},   {ManifestKind::Sprite, 516, "sEndOfDayPicture"},
    {ManifestKind::Sprite, 534, "sHeraldBackdrop"},   {ManifestKind::Sprite, 603, "sBurnBanner"},
    {ManifestKind::Sprite, 606, "sGroundStrip"},      {ManifestKind::Sprite, 677, "sEndOfDayEnemies"},
    {ManifestKind::Sound, 46, "sndHeraldTyping"},     {ManifestKind::Sound, 51, "sndNightFall"},
    {ManifestKind::Sound, 52, "sndMorning"},
};

// Sprites that marked-up texts name by name.
const char* const k_named_sprites[] = {"sHUDStardrop", "sHUDCrystal", "sHUDMana", "sHUDPotion", "sHUDFamiliars",
                                       "sHUDEnemy", "sSplashArtBlackSquare"};

}  // namespace

const std::vector<ShaderUniforms>& GameShaderUniforms()
{
    static const std::vector<ShaderUniforms> k = {
        {0, {"u_vTexel", "u_iOutlineSize", "u_iOutlineSamples", "u_vOutlineColor"}},
        {1, {"u_fTime", "u_vColourBlend", "u_vFog", "u_aDataFields", "u_aBezier", "u_fBlinkState",
             "u_iTypewriterMethod", "u_iTypewriterCharMax", "u_fTypewriterSmoothness", "u_vTypewriterStartPos",
             "u_vTypewriterStartScale", "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration",
             "u_fTypewriterWindowArray", "u_vShadowOffset", "u_vShadowColour", "u_vBorderColour",
             "u_fBorderThickness", "u_vOutputSize", "u_vTexel", "u_fMSDFRange"}},
        {2, {"u_fTime", "u_vColourBlend", "u_vFog", "u_aDataFields", "u_aBezier", "u_fBlinkState",
             "u_iTypewriterMethod", "u_iTypewriterCharMax", "u_fTypewriterSmoothness", "u_vTypewriterStartPos",
             "u_vTypewriterStartScale", "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration",
             "u_fTypewriterWindowArray"}},
        {3, {"Value", "PosX", "PosY", "Texture"}},
        {6, {"Intensity", "FPS", "time"}},
        {7, {"Power", "Width", "Speed", "time", "Texture"}},
        {8, {"BlurIntensity", "Texture"}},
        {9, {"WaveSize", "Speed", "Intensity", "time", "Texture"}},
    };
    return k;
}

namespace {

// The rooms' instance code, in the order the board room's instances carry it.
std::vector<std::string> board_codes()
{
    std::vector<std::string> out;
    for (int i = 0; i <= 16; ++i)
        out.push_back("Main_" + std::to_string(i) + (i >= 7 && i <= 12 ? "_PreCreate" : "_Create"));
    return out;
}

// Card types, and the keys whose type the rules fix.
const std::set<std::string> k_types = {"Resource", "Building", "Blueprint", "Enemy", "Witch", "Quest",
                                       "City", "Land", "Pack", "Source", "Village"};
const std::set<std::string> k_witches = {"", "celestial", "chaos", "chef", "phoenix"};
const std::set<std::string> k_cities = {"cFaerieCity0", "cFaerieCity1", "cFaerieCity2", "cFaerieCity3",
                                        "cFaerieCity4", "cFaerieCity5", "cFaerieCapital", "cAncientEmpire",
                                        "cVoidNest", "cVoidHive"};
const std::set<std::string> k_lands = {"cForest", "cMountain", "cPlains", "cMeadow", "cBog",
                                       "cBarrens", "cRuins", "cMoonglade", "cRuinedFoundation"};
const std::set<std::string> k_witch_cards = {"cWitch", "cFatedJudge", "cFireball", "cWeaken", "cWitchsMark",
                                             "cExplosiveBerrySalad", "cFreeze", "cShackle", "cShackledFaerie",
                                             "cShackledVoid"};

const char* const k_languages[] = {"English", "German", "Polish", "French"};

const ManifestAsset* asset_at(const Manifest& m, ManifestKind kind, int index)
{
    for (const ManifestAsset& a : m.list(kind))
        if (a.index == index) return &a;
    return nullptr;
}

const ManifestAsset* asset_named(const Manifest& m, ManifestKind kind, const std::string& name)
{
    for (const ManifestAsset& a : m.list(kind))
        if (!a.placeholder && a.name == name) return &a;
    return nullptr;
}

std::string text_of(json_object* o, const char* key)
{
    json_object* v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_string)) return "";
    return json_object_get_string(v);
}

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// A number as the table's number columns must hold it: optional sign, digits, optional fraction.
bool plain_number(const std::string& s)
{
    static const std::regex k(R"(-?[0-9]+(\.[0-9]+)?)");
    return std::regex_match(s, k);
}

void check_manifest(const Manifest& m, const Inputs& in, std::vector<std::string>& out)
{
    for (const Pin& p : k_pins) {
        const ManifestAsset* a = asset_at(m, p.kind, p.index);
        const std::string what = std::string(datapack::manifest_kind_singular(p.kind)) + " " + std::to_string(p.index);
        if (!a || a->placeholder)
            out.push_back(what + ": missing, must be \"" + p.name + "\"");
        else if (a->name != p.name)
            out.push_back(what + ": is \"" + a->name + "\", must be \"" + p.name + "\"");
    }
    // Object 73 marks ground a card may not land on: an object without events.
    const ManifestAsset* ground = asset_at(m, ManifestKind::Object, 73);
    if (!ground || ground->placeholder)
        out.push_back("object 73: missing (the ground a jumping card must not land on)");
    else if (!ground->events.empty())
        out.push_back("object 73 (" + ground->name + "): must have no events");
    // Every card steps before the pointer object, which ends a drag when the button is up.
    const ManifestAsset* card = asset_named(m, ManifestKind::Object, "oCard");
    const ManifestAsset* mouse = asset_named(m, ManifestKind::Object, "oMouse");
    if (!mouse)
        out.push_back("object oMouse: missing");
    else if (card && mouse->index < card->index)
        out.push_back("object oMouse (" + std::to_string(mouse->index) + ") must come after oCard (" +
                      std::to_string(card->index) + ")");

    // A leaping card lands once its height, channel "curve1" of the jump curve, is back at 0: the
    // channel must start and end on the ground, or cards would never leave the air.
    const ManifestAsset* hop = asset_at(m, ManifestKind::Curve, 0);
    if (hop && !hop->placeholder) {
        json_object* channels = member(hop->json, "channels");
        json_object* points = nullptr;
        for (size_t i = 0; channels && i < json_object_array_length(channels); ++i) {
            json_object* c = json_object_array_get_idx(channels, i);
            if (text_of(c, "name") == "curve1") points = member(c, "points");
        }
        const auto height = [&](size_t i) {
            return json_object_get_double(json_object_array_get_idx(json_object_array_get_idx(points, i), 1));
        };
        const size_t n = points ? json_object_array_length(points) : 0;
        if (n < 2)
            out.push_back("curve 0 (" + hop->name + "): channel \"curve1\" is missing or has fewer than two points");
        else if (height(0) != 0 || height(n - 1) != 0)
            out.push_back("curve 0 (" + hop->name + "): channel \"curve1\" must start and end at 0");
    }

    // The witch card's spin-out at nightfall ends when its scale, channel "curve1" of the
    // shrinking curve, reaches 0: the channel must end at 0 or below.
    const ManifestAsset* shrink = asset_at(m, ManifestKind::Curve, 1);
    if (shrink && !shrink->placeholder) {
        json_object* channels = member(shrink->json, "channels");
        json_object* points = nullptr;
        for (size_t i = 0; channels && i < json_object_array_length(channels); ++i) {
            json_object* c = json_object_array_get_idx(channels, i);
            if (text_of(c, "name") == "curve1") points = member(c, "points");
        }
        const size_t n = points ? json_object_array_length(points) : 0;
        json_object* last = n ? json_object_array_get_idx(points, n - 1) : nullptr;
        if (n < 2)
            out.push_back("curve 1 (" + shrink->name + "): channel \"curve1\" is missing or has fewer than two points");
        else if (json_object_get_double(json_object_array_get_idx(last, 0)) != 1 ||
                 json_object_get_double(json_object_array_get_idx(last, 1)) > 0)
            out.push_back("curve 1 (" + shrink->name + "): channel \"curve1\" must end at 0 or below at 1");
    }
    // The defeat's marker outlives the room it was made in.
    const ManifestAsset* marker = asset_at(m, ManifestKind::Object, 34);
    json_object* lasting = marker ? member(marker->json, "persistent") : nullptr;
    if (marker && !marker->placeholder && !(lasting && json_object_get_boolean(lasting)))
        out.push_back("object 34 (" + marker->name + "): must be persistent");

    // Sprites run to 744; the named ones exist.
    int highest = -1;
    for (const ManifestAsset& a : m.list(ManifestKind::Sprite)) highest = std::max(highest, a.index);
    if (highest < 744) out.push_back("sprites: the highest index is " + std::to_string(highest) + ", must reach 744");
    for (const char* name : k_named_sprites)
        if (!asset_named(m, ManifestKind::Sprite, name)) out.push_back(std::string("sprite ") + name + ": missing");

    // Sounds 0 to 55: effects in group 0, music (Ogg) in group 1; the battle track loops from
    // 7.013 seconds, so it is longer than that.
    for (int i = 0; i <= 55; ++i) {
        const ManifestAsset* s = asset_at(m, ManifestKind::Sound, i);
        if (!s || s->placeholder) {
            out.push_back("sound " + std::to_string(i) + ": missing");
            continue;
        }
        const std::string group = text_of(s->json, "group");
        json_object* kind = member(s->json, "kind");
        const int k = kind ? json_object_get_int(kind) : 101;
        const bool music = group == "audiogroup_music";
        if (music && k != 102 && k != 103)
            out.push_back("sound " + std::to_string(i) + " (" + s->name + "): music must be Ogg (kind 102 or 103)");
        if (!music && k != 101)
            out.push_back("sound " + std::to_string(i) + " (" + s->name + "): a sound effect must be WAVE (kind 101)");
    }
    // The battle track loops from 7.013 seconds; the title theme plays from 1.2 seconds and its
    // beat is followed for several seconds, at 124 a minute; the board ambience starts at a random
    // whole second up to half its length. Each of them is longer than that use.
    struct Long {
        int index;
        double seconds;
        const char* why;
    };
    for (const Long& l : {Long{32, 8.0, "must last at least 8 seconds"}, Long{49, 8.0, "must last at least 8 seconds"},
                          Long{55, 8.0, "the ambience must last at least 8 seconds"}}) {
        const ManifestAsset* s = asset_at(m, ManifestKind::Sound, l.index);
        if (!s || s->placeholder) continue;
        json_object* seconds = member(member(s->json, "tone"), "seconds");
        if (!seconds || json_object_get_double(seconds) < l.seconds)
            out.push_back("sound " + std::to_string(l.index) + " (" + s->name + "): " + l.why);
        if (l.index != 32 && text_of(s->json, "group") != "audiogroup_music")
            out.push_back("sound " + std::to_string(l.index) + " (" + s->name + "): must be in the music group");
    }
    if (const ManifestAsset* title = asset_at(m, ManifestKind::Sound, 49)) {
        json_object* bpm = member(member(title->json, "tone"), "beats_per_minute");
        if (!bpm || json_object_get_double(bpm) != 124.0)
            out.push_back("sound 49 (" + title->name + "): must beat 124 times a minute");
    }

    // Fonts: baked, and each with its description file beside the data file.
    for (const ManifestAsset& f : m.list(ManifestKind::Font)) {
        if (f.placeholder || text_of(f.json, "source").empty()) {
            out.push_back("font " + std::to_string(f.index) + " (" + f.name + "): no source to bake");
            continue;
        }
        if (!in.files_beside.count(f.name + ".qj"))
            out.push_back("font " + std::to_string(f.index) + " (" + f.name + "): no " + f.name + ".qj beside the data file");
    }

    // Shaders 0 to 9 carry code with every uniform the game sets.
    for (int i = 0; i <= 9; ++i) {
        const ManifestAsset* s = asset_at(m, ManifestKind::Shader, i);
        if (!s || s->placeholder || text_of(s->json, "vertex").empty() || text_of(s->json, "pixel").empty())
            out.push_back("shader " + std::to_string(i) + ": no vertex and pixel code");
    }
    for (const ShaderUniforms& su : GameShaderUniforms()) {
        const ManifestAsset* s = asset_at(m, ManifestKind::Shader, su.index);
        if (!s) continue;
        const std::string code = text_of(s->json, "vertex") + text_of(s->json, "pixel");
        for (const char* u : su.names) {
            const std::regex decl(std::string(R"(uniform\s+\w+\s+)") + u + R"(\s*[;\[])");
            if (!std::regex_search(code, decl))
                out.push_back("shader " + std::to_string(su.index) + " (" + s->name + "): no uniform " + u);
        }
    }

    // Rooms: 0 starts the game with its managers, 1 is the board, 2 the title.
    const ManifestAsset* start = asset_at(m, ManifestKind::Room, 0);
    if (!start || start->placeholder) {
        out.push_back("room 0: missing");
    } else {
        std::set<std::string> found;
        json_object* list = member(start->json, "instances");
        for (size_t i = 0; list && i < json_object_array_length(list); ++i) {
            json_object* e = json_object_array_get_idx(list, i);
            if (text_of(e, "layer") == "Instances") found.insert(text_of(e, "object"));
        }
        for (const char* name : {"oGame", "obj_input_manager", "oMusic"}) {
            if (!found.count(name)) out.push_back(std::string("room 0: no ") + name + " on the layer \"Instances\"");
            const ManifestAsset* o = asset_named(m, ManifestKind::Object, name);
            json_object* persistent = o ? member(o->json, "persistent") : nullptr;
            if (o && !(persistent && json_object_get_boolean(persistent)))
                out.push_back(std::string("object ") + name + ": must be persistent");
        }
    }
    const ManifestAsset* board = asset_at(m, ManifestKind::Room, 1);
    if (board && !board->placeholder) {
        std::set<std::string> layers;
        json_object* list = member(board->json, "layers");
        for (size_t i = 0; list && i < json_object_array_length(list); ++i)
            layers.insert(text_of(json_object_array_get_idx(list, i), "name"));
        for (const char* name : {"Instances", "Environment"})
            if (!layers.count(name)) out.push_back(std::string("room 1 (Main): no layer \"") + name + "\"");
        // The instances carry the board's codes 0 to 16 in order.
        std::vector<std::string> codes;
        json_object* inst = member(board->json, "instances");
        for (size_t i = 0; inst && i < json_object_array_length(inst); ++i) {
            json_object* e = json_object_array_get_idx(inst, i);
            for (const char* key : {"pre_create_code", "creation_code"})
                if (!text_of(e, key).empty()) codes.push_back(text_of(e, key));
        }
        if (codes != board_codes()) out.push_back("room 1 (Main): its instances do not carry Main_0 to Main_16 in order");
        // The camera and the pointer read these by object, which fails when none is placed.
        std::map<std::string, size_t> placed;
        for (size_t i = 0; inst && i < json_object_array_length(inst); ++i)
            placed.emplace(text_of(json_object_array_get_idx(inst, i), "object"), i);
        for (const char* name : {"oCamera", "oMouse", "oPause", "oMapMarkerTopLeft", "oMapMarkerBottomRight",
                                 "oPlayableSpace", "oFamiliarTracker", "oEnvironmentDrawManager", "oBGCrisis",
                                 "oCloudOverlay", "oCloudOverlayBig", "oPinkOverlay"})
            if (!placed.count(name)) out.push_back(std::string("room 1 (Main): no ") + name);
        // The camera's set-up lays the familiar tracker out again, which needs the tracker's own
        // Create to have run: the room's instances are all made before their Create events run.
        if (placed.count("oCamera") && placed.count("oFamiliarTracker") && placed["oFamiliarTracker"] > placed["oCamera"])
            out.push_back("room 1 (Main): oFamiliarTracker must come before oCamera");
        // Cards are drawn only by the card draw manager: none would leave them undrawn, two would
        // draw every card twice.
        size_t managers = 0;
        for (size_t i = 0; inst && i < json_object_array_length(inst); ++i)
            if (text_of(json_object_array_get_idx(inst, i), "object") == "oCardDrawManager") ++managers;
        if (managers != 1)
            out.push_back("room 1 (Main): " + std::to_string(managers) + " oCardDrawManager instances, not one");
        const ManifestAsset* card = asset_named(m, ManifestKind::Object, "oCard");
        json_object* card_visible = card ? member(card->json, "visible") : nullptr;
        if (card && (!card_visible || json_object_get_boolean(card_visible)))
            out.push_back("object oCard: must be invisible (the card draw manager draws cards)");
    }
    if (!asset_at(m, ManifestKind::Room, 2) || asset_at(m, ManifestKind::Room, 2)->placeholder)
        out.push_back("room 2: missing (the title room)");

    // A dressed room draws its decorations through its environment draw manager, which reads the
    // camera by object; the decorations themselves stay out of the room's own draw pass, or each
    // would be drawn (and would sway and drift) twice a frame.
    for (int r : {1, 2}) {
        const ManifestAsset* room = asset_at(m, ManifestKind::Room, r);
        if (!room || room->placeholder) continue;
        std::set<std::string> placed;
        json_object* inst = member(room->json, "instances");
        for (size_t i = 0; inst && i < json_object_array_length(inst); ++i)
            placed.insert(text_of(json_object_array_get_idx(inst, i), "object"));
        const std::string at = "room " + std::to_string(r) + " (" + room->name + "): ";
        if (!placed.count("oEnvironmentDrawManager")) out.push_back(at + "no oEnvironmentDrawManager");
        if (!placed.count("oCamera")) out.push_back(at + "no oCamera for its environment draw manager");
    }
    for (const ManifestAsset& o : m.list(ManifestKind::Object)) {
        if (o.placeholder || text_of(o.json, "parent") != "parEnvironment") continue;
        json_object* visible = member(o.json, "visible");
        if (!visible || json_object_get_boolean(visible))
            out.push_back("object " + o.name + ": a decoration must be invisible (its manager draws it)");
    }
}

struct CardRow {
    int line = 0;  // row number, the header being 0
    std::vector<std::string> f;
};

void check_cards(const Manifest& m, const Inputs& in, std::vector<std::string>& out)
{
    const auto rows = ReadCsv(in.card_csv);
    if (rows.empty() || rows[0].size() < 23) {
        out.push_back("card_stats.csv: the header must have 23 fields");
        return;
    }
    std::map<std::string, std::vector<int>> rows_of;
    auto where = [](int line, const std::vector<std::string>& f) {
        return "card_stats.csv row " + std::to_string(line) + (f.empty() ? "" : " (" + f[0] + ")");
    };
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& f = rows[r];
        const std::string at = where(int(r), f);
        if (f.size() != 23) {
            out.push_back(at + ": " + std::to_string(f.size()) + " fields, must be 23");
            // The row is there, only short: its fault is named once, not again as a missing key.
            if (f.size() < 23) {
                if (!f.empty()) rows_of[f[0]].push_back(int(r));
                continue;
            }
        }
        if (!IsCardKey(f[0])) out.push_back(at + ": the key is not \"c\" and a name");
        rows_of[f[0]].push_back(int(r));
        static const std::regex k_colour("#[0-9A-F]{6}");
        if (!std::regex_match(f[5], k_colour))
            out.push_back(at + ": colour \"" + f[5] + "\" is not # and six upper-case hexadecimal digits");
        for (int c : {6, 7, 8, 10})
            if (!plain_number(f[c])) out.push_back(at + ": column " + std::to_string(c) + " \"" + f[c] + "\" is no number");
        if (f[10] != "0" && f[10] != "1") out.push_back(at + ": stackable must be 0 or 1");
        if (!k_types.count(f[9])) out.push_back(at + ": unknown type \"" + f[9] + "\"");
        if (!k_witches.count(f[11])) out.push_back(at + ": unknown witch \"" + f[11] + "\"");
        if (!asset_named(m, ManifestKind::Sprite, f[4])) out.push_back(at + ": no sprite \"" + f[4] + "\"");
        // Name, description and flavour in each language: columns 1-3, 14-16, 17-19, 20-22.
        const int first[] = {1, 14, 17, 20};
        for (int l = 0; l < 4; ++l)
            for (int c = 0; c < 3; ++c)
                if (f[first[l] + c].empty())
                    out.push_back(at + ": empty " + k_languages[l] + " " + (c == 0 ? "name" : c == 1 ? "description" : "flavour"));
        // Types the rules depend on.
        const std::string& key = f[0];
        const std::string& type = f[9];
        if (k_cities.count(key) != (type == "City"))
            out.push_back(at + ": " + (type == "City" ? "only the ten cities are City" : "must be City"));
        if (k_lands.count(key) != (type == "Land"))
            out.push_back(at + ": " + (type == "Land" ? "only the nine terrains are Land" : "must be Land"));
        const bool familiar = key.rfind("cFamiliar", 0) == 0 &&
                              std::regex_search(key, std::regex("Blueprint|Home|Neighborhood")) == false;
        if ((k_witch_cards.count(key) || familiar) && type != "Witch") out.push_back(at + ": must be Witch");
        if (type == "Enemy" && plain_number(f[7]) && plain_number(f[8]) &&
            (std::atof(f[7].c_str()) <= 0 || std::atof(f[8].c_str()) <= 0))
            out.push_back(at + ": an Enemy needs hit points and attack above 0");
    }
    for (const auto& [key, lines] : rows_of)
        if (lines.size() > 1)
            out.push_back("card_stats.csv: " + key + " has " + std::to_string(lines.size()) + " rows (" +
                          std::to_string(lines[0]) + " and " + std::to_string(lines[1]) + "), must have one");
    for (const auto& [key, from] : in.code_card_keys)
        if (!rows_of.count(key)) out.push_back("card_stats.csv: no row for " + key + " (named in " + from + ")");
}

void check_strings(const Inputs& in, std::vector<std::string>& out)
{
    const auto rows = ReadCsv(in.strings_csv);
    if (rows.empty() || rows[0].size() < 6) {
        out.push_back("game_strings.csv: the header must have 6 fields");
        return;
    }
    std::map<std::string, int> first_row;
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& f = rows[r];
        const std::string at = "game_strings.csv row " + std::to_string(r) + (f.empty() ? "" : " (" + f[0] + ")");
        if (f.size() != 6) {
            out.push_back(at + ": " + std::to_string(f.size()) + " fields, must be 6");
            if (f.size() < 6) continue;
        }
        if (!first_row.emplace(f[0], int(r)).second)
            out.push_back(at + ": the key is also row " + std::to_string(first_row[f[0]]));
        const int column[] = {1, 3, 4, 5};
        for (int l = 0; l < 4; ++l) {
            const std::string& t = f[column[l]];
            if (t.empty()) out.push_back(at + ": empty " + k_languages[l] + " text");
            if (t.find("[fa_") != std::string::npos || t.find("[js_") != std::string::npos)
                out.push_back(at + ": the " + k_languages[l] + " text carries an alignment tag");
        }
    }
    for (const auto& [key, from] : in.code_text_keys)
        if (!first_row.count(key)) out.push_back("game_strings.csv: no row for " + key + " (named in " + from + ")");
}

// The controller files as the input library reads them: the type table's rows are a known type
// and keys of eight lower-case hex digits (vendor then product as the GUID writes them); the
// blacklist's rows a known section, a known kind and non-empty values; the database only
// comment lines (the engine maps the pads it knows).
void check_controller_files(const Inputs& in, std::vector<std::string>& out)
{
    static const std::set<std::string> k_types = {
        "SteamController", "SteamControllerV2", "XBox360Controller", "XBoxOneController", "PS3Controller",
        "PS4Controller", "PS5Controller", "SwitchProController", "SwitchJoyConLeft", "SwitchJoyConRight",
        "SwitchJoyConPair", "CommunityStadia", "CommunityLuna", "CommunityLikeXBox", "Community8BitDo"};
    static const std::regex k_key("[0-9a-f]{8}");
    std::set<std::string> seen;
    const auto types = ReadCsv(in.controller_types_csv);
    if (types.empty()) out.push_back("controllertypes.csv: no rows");
    for (size_t r = 0; r < types.size(); ++r) {
        const auto& f = types[r];
        const std::string at = "controllertypes.csv row " + std::to_string(r + 1) + " (" + f[0] + ")";
        if (!k_types.count(f[0])) out.push_back(at + ": unknown type");
        if (f.size() < 2) out.push_back(at + ": no key");
        for (size_t c = 1; c < f.size(); ++c) {
            if (!std::regex_match(f[c], k_key)) out.push_back(at + ": key \"" + f[c] + "\" is not 8 lower-case hex digits");
            if (!seen.insert(f[c]).second) out.push_back(at + ": key \"" + f[c] + "\" is listed twice");
        }
    }
    static const std::set<std::string> k_sections = {"all", "windows"};
    static const std::set<std::string> k_kinds = {"vid+pid", "guid", "vid", "description contains"};
    const auto blacklist = ReadCsv(in.controller_blacklist_csv);
    for (size_t r = 0; r < blacklist.size(); ++r) {
        const auto& f = blacklist[r];
        const std::string at = "controllerblacklist.csv row " + std::to_string(r + 1);
        if (f.size() < 3) {
            out.push_back(at + ": needs a section, a kind and values");
            continue;
        }
        if (!k_sections.count(f[0])) out.push_back(at + ": section \"" + f[0] + "\" is never consulted");
        if (!k_kinds.count(f[1]) || (f[1] == "vid" && f[0] == "all"))
            out.push_back(at + ": kind \"" + f[1] + "\" is never consulted in section \"" + f[0] + "\"");
        for (size_t c = 2; c < f.size(); ++c) {
            if (f[c].empty()) out.push_back(at + ": an empty value");
            const bool lower = std::none_of(f[c].begin(), f[c].end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
            if (!lower) out.push_back(at + ": value \"" + f[c] + "\" has capitals, which never match");
            if (f[1] == "description contains" && f[0] == "all" && f[c].find(' ') != std::string::npos)
                out.push_back(at + ": value \"" + f[c] + "\" has a space, which never matches in section all");
        }
    }
    size_t line_start = 0;
    for (int line = 1; line_start < in.sdl2_txt.size(); ++line) {
        size_t end = in.sdl2_txt.find('\n', line_start);
        if (end == std::string::npos) end = in.sdl2_txt.size();
        const std::string text = in.sdl2_txt.substr(line_start, end - line_start);
        if (!text.empty() && text[0] != '#')
            out.push_back("sdl2.txt line " + std::to_string(line) + ": only comment lines are expected");
        line_start = end + 1;
    }
}

// The rows of a list of texts that are rightly alike, each as "key field language"; "#" lines are
// comments, and a row of another width is named.
std::set<std::string> listed_texts(const std::string& csv, const std::string& file, std::vector<std::string>& out)
{
    std::set<std::string> listed;
    size_t line = 0;
    for (const auto& f : ReadCsv(csv)) {
        ++line;
        if (f.empty() || f[0].empty() || f[0][0] == '#') continue;
        if (f.size() != 3)
            out.push_back(file + " row " + std::to_string(line) + ": needs a key, a field and a language");
        else
            listed.insert(f[0] + " " + f[1] + " " + f[2]);
    }
    return listed;
}

// A translated cell equal to its English text is a text nobody translated, unless the list of
// texts that are rightly the same names it; a row of that list whose cells differ is stale.
void check_same_texts(const Inputs& in, std::vector<std::string>& out)
{
    static const char* const k_fields[] = {"name", "description", "flavour"};
    static const char* const k_names[] = {"german", "polish", "french"};
    const std::set<std::string> allowed = listed_texts(in.same_texts_csv, "same_texts.csv", out);
    std::set<std::string> used, keys;
    auto same = [&](const std::string& where, const std::string& key, const std::string& field, int language,
                    const std::string& english, const std::string& translated) {
        const std::string entry = key + " " + field + " " + k_names[language];
        keys.insert(key);
        if (english != translated) return;
        if (allowed.count(entry))
            used.insert(entry);
        else if (!english.empty())
            out.push_back(where + ": the " + k_languages[language + 1] + " " + field + " is the English one, \"" + english + "\"");
    };
    const auto cards = ReadCsv(in.card_csv);
    for (size_t r = 1; r < cards.size(); ++r) {
        const auto& f = cards[r];
        if (f.size() != 23) continue;
        for (int l = 0; l < 3; ++l)
            for (int c = 0; c < 3; ++c)
                same("card_stats.csv row " + std::to_string(r) + " (" + f[0] + ")", f[0], k_fields[c], l, f[1 + c],
                     f[14 + 3 * l + c]);
    }
    const auto texts = ReadCsv(in.strings_csv);
    for (size_t r = 1; r < texts.size(); ++r) {
        const auto& f = texts[r];
        if (f.size() != 6) continue;
        for (int l = 0; l < 3; ++l)
            same("game_strings.csv row " + std::to_string(r) + " (" + f[0] + ")", f[0], "text", l, f[1], f[3 + l]);
    }
    // A row of the list whose key has no well-formed row is left to the table checks, which name it.
    for (const std::string& entry : allowed)
        if (!used.count(entry) && keys.count(entry.substr(0, entry.find(' ')))) out.push_back("same_texts.csv: \"" + entry + "\" is no longer the same as the English text");
}

// Each card says in its own words what it does and what it is: a description or flavour that
// another card carries word for word in the same language is a text written once and pasted
// under many cards. Texts that are rightly shared are listed, every card of the group by itself;
// a listed row whose text has come to be the card's own is stale.
void check_own_card_texts(const Inputs& in, std::vector<std::string>& out)
{
    static const char* const k_fields[] = {"description", "flavour"};
    static const char* const k_names[] = {"english", "german", "polish", "french"};
    const std::set<std::string> allowed = listed_texts(in.shared_card_texts_csv, "shared_card_texts.csv", out);
    const auto cards = ReadCsv(in.card_csv);
    // Text -> the rows that carry it, per language and field; columns as the card table has them.
    const int first[] = {1, 14, 17, 20};
    std::set<std::string> used;
    for (int l = 0; l < 4; ++l)
        for (int c = 0; c < 2; ++c) {
            std::map<std::string, std::vector<size_t>> rows_of;
            for (size_t r = 1; r < cards.size(); ++r)
                if (cards[r].size() == 23 && !cards[r][first[l] + 1 + c].empty())
                    rows_of[cards[r][first[l] + 1 + c]].push_back(r);
            for (const auto& [text, rows] : rows_of) {
                for (size_t r : rows) {
                    const std::string& key = cards[r][0];
                    // A doubled row of the same key is the table checks' fault, named there.
                    const auto other_row = std::find_if(rows.begin(), rows.end(), [&](size_t o) { return cards[o][0] != key; });
                    if (other_row == rows.end()) continue;
                    const std::string entry = key + " " + k_fields[c] + " " + k_names[l];
                    if (allowed.count(entry)) {
                        used.insert(entry);
                        continue;
                    }
                    const std::string& other = cards[*other_row][0];
                    out.push_back("card_stats.csv row " + std::to_string(r) + " (" + key + "): the " + k_languages[l] +
                                  " " + k_fields[c] + " is also " + other + "'s, \"" + text + "\"");
                }
            }
        }
    for (const std::string& entry : allowed)
        if (!used.count(entry)) out.push_back("shared_card_texts.csv: \"" + entry + "\" is no longer shared with another card");
}

// Nothing of the default game may still be a stand-in: a gap in the sprite or sound indices is a
// named placeholder slot, sprites are drawn by the art recipes (without them every sprite keeps
// the plain or checkered pages of the manifest's textures), and a sound without a recipe keeps
// its plain sine tone.
void check_placeholders(const Manifest& m, const Inputs& in, std::vector<std::string>& out)
{
    for (ManifestKind kind : {ManifestKind::Sprite, ManifestKind::Sound})
        for (const ManifestAsset& a : m.list(kind))
            if (a.placeholder)
                out.push_back(std::string(datapack::manifest_kind_singular(kind)) + " " + std::to_string(a.index) +
                              ": a placeholder slot (" + a.name + ")");
    json_object* root = json_tokener_parse(in.manifest_json.c_str());
    json_object* recipes = member(member(root, "art"), "recipes");
    if (!recipes || !json_object_is_type(recipes, json_type_array) || json_object_array_length(recipes) == 0)
        out.push_back("manifest: no art recipes, so every sprite is a placeholder page");
    json_object_put(root);
    // A rule that paints nothing but one flat colour draws a stand-in page, unless the sprite is
    // meant to be plain: a square the game scales, or an overlay it tints.
    static const std::set<std::string> k_plain = {"sSplashArtBlackSquare", "sPlayableSpace", "sBGCrisis", "sPinkOverlay"};
    for (const std::string& text : in.art_recipes) {
        json_object* book = json_tokener_parse(text.c_str());
        json_object* rules = member(book, "sprites");
        for (size_t i = 0; rules && json_object_is_type(rules, json_type_array) && i < json_object_array_length(rules); ++i) {
            json_object* rule = json_object_array_get_idx(rules, i);
            json_object* layers = member(rule, "layers");
            bool flat = layers && json_object_is_type(layers, json_type_array) && json_object_array_length(layers) > 0;
            for (size_t l = 0; flat && l < json_object_array_length(layers); ++l) {
                json_object* layer = json_object_array_get_idx(layers, l);
                flat = text_of(layer, "op") == "fill" && !member(layer, "gradient") && !member(layer, "radial");
            }
            const std::string match = text_of(rule, "match");
            if (flat && !k_plain.count(match))
                out.push_back("art rule \"" + match + "\": one flat colour, a stand-in page");
        }
        json_object_put(book);
    }
    for (const ManifestAsset& a : m.list(ManifestKind::Sound))
        if (!a.placeholder && !in.sound_recipes.count(a.name))
            out.push_back("sound " + std::to_string(a.index) + " (" + a.name + "): no recipe, so it is a plain tone");
}

}  // namespace

std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    auto end_row = [&] {
        if (any || !field.empty() || !row.empty()) {
            row.push_back(field);
            rows.push_back(row);
        }
        row.clear();
        field.clear();
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
        } else {
            field += c;
        }
    }
    end_row();
    return rows;
}

std::string WriteCsv(const std::vector<std::vector<std::string>>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string& f = row[i];
            std::string field = f;
            if (f.find_first_of(",\"\r\n") != std::string::npos) {
                field = "\"";
                for (char c : f) field += c == '"' ? std::string("\"\"") : std::string(1, c);
                field += "\"";
            }
            out += (i ? "," : "") + field;
        }
        out += "\n";
    }
    return out;
}

int64_t ColourOfText(const std::string& text)
{
    int64_t v = 0;
    for (char c : text) {
        const char* digits = "0123456789ABCDEF";
        const char* p = c ? std::strchr(digits, c) : nullptr;
        v = p ? v * 16 + (p - digits) : -1;
    }
    v &= 0xFFFFFF;
    // The text is red, green, blue; the engine keeps red in the low byte.
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
}

bool IsCardKey(const std::string& key)
{
    static const std::regex k_card("c[A-Z][A-Za-z0-9]+");
    return std::regex_match(key, k_card);
}

void KeysInSource(const std::string& source, std::vector<std::string>* card_keys, std::vector<std::string>* text_keys)
{
    static const std::regex k_card(R"re("(c[A-Z][A-Za-z0-9]+)")re");
    static const std::regex k_text(R"re("((ui|tooltip|tutorial|prompt|victory|end)_[a-z0-9_ ]+)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), k_card), e; it != e; ++it) card_keys->push_back((*it)[1]);
    for (std::sregex_iterator it(source.begin(), source.end(), k_text), e; it != e; ++it) text_keys->push_back((*it)[1]);
}

std::vector<std::string> Check(const Inputs& in)
{
    std::vector<std::string> out;
    Manifest m;
    std::string error;
    if (!datapack::parse_manifest(in.manifest_json, m, &error)) {
        out.push_back("manifest: " + error);
        return out;
    }
    check_manifest(m, in, out);
    check_cards(m, in, out);
    check_strings(in, out);
    check_controller_files(in, out);
    check_same_texts(in, out);
    check_own_card_texts(in, out);
    check_placeholders(m, in, out);
    return out;
}

}  // namespace content_check
