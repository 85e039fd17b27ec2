// The text boxes in the game as it ships: kilnary's own data file in the board room at 1920 x
// 1080, boxes opened by the names the text box file's initialiser binds, from an opener instance
// the test makes, and answered with keys and the mouse through the real input library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/screen_checks.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

// The openers of the boxes here: an object with no events of its own, which only carries the
// answer the box writes back (a real screen would act on it).
constexpr int k_opener = object::oBlocker;
namespace sound = knl_asset::sound;


class TextBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_ = board_room::Board({.globals = {{"optionsTutorials", Value(true)}}});
        ASSERT_NE(s_, nullptr);
        // The pointer closes every oTextBox while play runs and no card is pointed at; the boxes
        // here are opened while play is paused, as the menus and the card rules open them.
        s_->set_global("playerPaused", Value(true));
        s_->mouse_move(5, 1070);
        s_->step();
    }

    Scenario& s() { return *s_; }
    int count(int kind) { return Call(s(), "instance_number", {Value(kind)}).to_int(); }
    Value make(int kind) { return Call(s(), "instance_create_depth", {Value(0), Value(0), Value(0), Value(kind)}); }
    Value first(int kind) { return Call(s(), "instance_find", {Value(kind), Value(0)}); }
    double num(const Value& who, const std::string& name)
    {
        const scenario::Answer a = s().var(who.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        if (a.value.is_undefined() || a.value.is_string() || a.value.is_struct() || a.value.is_array()) {
            ADD_FAILURE() << name << " is not a number: " << a.value.text();
            return -12345;
        }
        return a.value.real();
    }
    // A text box function called with `who` as self, as an opener's event calls it.
    void open(const Value& who, const std::vector<Value>& args, const char* name = "text_box_text")
    {
        const scenario::Answer a = cards_fixture::CallAs(s(), who, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
    }
    void TearDown() override
    {
        if (!HasFailure() || s_ == nullptr) return;
        for (const std::string& line : s_->log()) std::printf("log: %s\n", line.c_str());
    }
    Value var(const Value& who, const std::string& name) { return s().var(who.real(), name).value; }
    void press(int key)
    {
        s().key_down(key);
        s().step();
        s().key_up(key);
        s().step();
    }
    int sounds(int asset, size_t from)
    {
        int n = 0;
        const auto& log = s().audio_log();
        for (size_t i = from; i < log.size(); ++i)
            n += log[i].call == "audio_play_sound" && !log[i].arguments.empty() &&
                 log[i].arguments[0] == std::to_string(asset);
        return n;
    }
    bool log_has_error()
    {
        for (const std::string& line : s().log())
            if (line.find("ERROR") != std::string::npos || line.find("error") != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<Scenario> s_;
};

// A message box opens at its anchor, pops in over three drawn frames and fades in over five; closed,
// it leaves one fading copy that is gone five frames later, but none at night or for the credits.
TEST_F(TextBoxes, AMessageBoxOpensAtItsAnchorPopsInAndLeavesAFadingCopy)
{
    const Value opener = make(k_opener);
    open(opener, {Value("A\nB")});
    ASSERT_EQ(count(object::oTextBox), 1);
    const Value box = first(object::oTextBox);
    EXPECT_DOUBLE_EQ(num(box, "x"), 1699);
    EXPECT_NEAR(num(box, "y"), 64.8, 1e-4);
    EXPECT_NEAR(num(box, "bottomY"), 64.8, 1e-4);
    EXPECT_EQ(num(box, "wrap"), 300);
    EXPECT_EQ(num(box, "width"), 200);
    EXPECT_EQ(var(box, "flavor_text").text(), "");
    EXPECT_EQ(num(box, "origin"), opener.real());

    const double scales[] = {1.15, 1.05, 1, 1, 1};
    const double alphas[] = {0.2, 0.4, 0.6, 0.8, 1};
    for (int i = 0; i < 5; ++i) {
        s().step();
        SCOPED_TRACE(i);
        EXPECT_NEAR(num(box, "scale"), scales[i], 1e-9);
        EXPECT_NEAR(num(box, "alpha"), alphas[i], 1e-9);
    }
    EXPECT_NEAR(num(box, "depth"), -4 * 64.8, 1e-3);

    Call(s(), "instance_destroy", {box});
    ASSERT_EQ(count(object::oTextBoxDestroy), 1);
    const Value copy = first(object::oTextBoxDestroy);
    EXPECT_EQ(num(copy, "wrap"), 300);
    EXPECT_EQ(num(copy, "alpha"), 1);
    EXPECT_EQ(var(copy, "text").text(), "A\nB");
    s().step(4);
    EXPECT_EQ(count(object::oTextBoxDestroy), 1);
    s().step();
    EXPECT_EQ(count(object::oTextBoxDestroy), 0);

    // At night, and for the credits, a closing box leaves nothing behind.
    const Value night = make(object::oEndOfDay);
    open(opener, {Value("night")});
    Call(s(), "instance_destroy", {first(object::oTextBox)});
    EXPECT_EQ(count(object::oTextBoxDestroy), 0);
    Call(s(), "instance_destroy", {night});
    open(opener, {Value("credits")});
    s().set_var(first(object::oTextBox).real(), "credits", Value(true));
    Call(s(), "instance_destroy", {first(object::oTextBox)});
    EXPECT_EQ(count(object::oTextBoxDestroy), 0);
}

// Arguments past the text: a flavour line gets its markup, x and y of -1 keep the anchor, y also
// moves bottomY, and a text prompt starts on Yes. With tooltips hidden only prompts open.
TEST_F(TextBoxes, TextBoxTextArgumentsAndHiddenTooltips)
{
    const Value opener = make(k_opener);
    open(opener, {Value("t"), Value(-1), Value(" "), Value(40), Value(0), Value(true), Value(true)});
    const Value box = first(object::oTextBox);
    EXPECT_EQ(num(box, "x"), 40);
    EXPECT_EQ(num(box, "y"), 0);
    EXPECT_EQ(num(box, "bottomY"), 0);
    EXPECT_EQ(num(box, "menuOptionSelected"), 0);
    EXPECT_TRUE(var(box, "leftAligned").truthy());
    EXPECT_EQ(var(box, "flavor_text").text(), "[fSmall][fa_center][fa_bottom][slant][scale,0.85][#867395] ");
    Call(s(), "instance_destroy", {box});

    s().set_global("devHideTooltips", Value(true));
    open(opener, {Value("no")});
    open(opener, {Value("no"), Value(0)});
    open(opener, {Value("yes"), Value(true)});
    EXPECT_EQ(count(object::oTextBox), 1);
    EXPECT_TRUE(var(first(object::oTextBox), "prompt").truthy());
}

// A prompt starts on No and ignores input for its first nine drawn frames; Right then Enter
// answers Yes with the accept sound; Escape answers No with the decline sound.
TEST_F(TextBoxes, APromptTakesItsAnswerFromKeysAfterNineFrames)
{
    const Value opener = make(k_opener);
    s().set_var(opener.real(), "prompting", Value(true));
    open(opener, {Value("Sure?"), Value(true)});
    const Value box = first(object::oTextBox);
    EXPECT_EQ(num(box, "menuOptionSelected"), 1);
    s().step();
    EXPECT_EQ(num(box, "selectX"), num(box, "noX"));
    EXPECT_TRUE(s().global("playerPaused").value.truthy());
    // Frames 2 to 9: Right does nothing yet.
    s().key_down(knl::vk_right);
    s().step();
    s().key_up(knl::vk_right);
    s().step(7);
    EXPECT_EQ(num(box, "menuOptionSelected"), 1);
    EXPECT_EQ(num(box, "waitToInteract"), 1);
    s().step();  // the tenth drawn frame takes input
    EXPECT_EQ(num(box, "waitToInteract"), 0);

    const size_t mark = s().audio_log().size();
    press(knl::vk_right);
    EXPECT_EQ(num(box, "menuOptionSelected"), 0) << "Right from No wraps round to Yes";
    press(knl::vk_enter);
    EXPECT_TRUE(var(opener, "promptAnswer").truthy());
    EXPECT_FALSE(var(opener, "prompting").truthy());
    EXPECT_EQ(count(object::oTextBox), 0);
    EXPECT_EQ(sounds(sound::sndSelect, mark), 1);

    s().set_var(opener.real(), "prompting", Value(true));
    open(opener, {Value("Again?"), Value(true)});
    s().step(10);
    const size_t mark2 = s().audio_log().size();
    press(knl::vk_escape);
    EXPECT_FALSE(var(opener, "promptAnswer").truthy());
    EXPECT_FALSE(var(opener, "prompting").truthy());
    EXPECT_EQ(count(object::oTextBox), 0);
    EXPECT_EQ(sounds(sound::sndBack, mark2), 1);
    EXPECT_EQ(sounds(sound::sndSelect, mark2), 0);
}

// A purchase short of its cost refuses Yes and stays open; the defeat box starts one room
// transition however often Yes is pressed; a prompt whose opener goes ends quietly.
TEST_F(TextBoxes, RefusedPurchaseDefeatScreenAndAVanishedOpener)
{
    const Value buyer = make(k_opener);
    open(buyer, {Value("Buy?"), Value(true)});
    const Value box = first(object::oTextBox);
    s().set_var(box.real(), "purchase", Value(true));
    s().set_var(box.real(), "currency", Value(2));
    s().set_var(box.real(), "cost", Value(5));
    s().step(10);
    press(knl::vk_left);
    ASSERT_EQ(num(box, "menuOptionSelected"), 0);
    const size_t mark = s().audio_log().size();
    s().key_down(knl::vk_enter);
    s().step();
    EXPECT_NEAR(num(box, "scale"), 1.2, 1e-9) << "the refusal pops the box";
    s().key_up(knl::vk_enter);
    s().step();
    EXPECT_EQ(count(object::oTextBox), 1);
    EXPECT_EQ(sounds(sound::sndBack, mark), 1);
    EXPECT_EQ(sounds(sound::sndSelect, mark), 0);
    Call(s(), "instance_destroy", {box});

    // The defeat screen opens its own box.
    const Value defeat = make(object::oGameOver);
    ASSERT_EQ(count(object::oTextBox), 1);
    s().step(10);
    press(knl::vk_left);
    for (int i = 0; i < 5; ++i) press(knl::vk_enter);
    EXPECT_EQ(count(object::oRoomTransition), 1);
    EXPECT_EQ(count(object::oTextBox), 1) << "the defeat box stays";
    EXPECT_EQ(num(first(object::oTextBox), "wrap"), 450);
    press(knl::vk_escape);
    EXPECT_EQ(count(object::oTextBox), 1) << "no cancel while the game over shows";
    Call(s(), "instance_destroy", {first(object::oRoomTransition)});
    Call(s(), "instance_destroy", {first(object::oTextBox)});
    Call(s(), "instance_destroy", {defeat});

    const Value gone = make(k_opener);
    open(gone, {Value("Bye?"), Value(true)});
    s().step(3);
    Call(s(), "instance_destroy", {gone});
    const size_t lines = s().log().size();
    s().step(2);
    EXPECT_EQ(count(object::oTextBox), 0);
    EXPECT_TRUE(s().running());
    for (size_t i = lines; i < s().log().size(); ++i) ADD_FAILURE() << s().log()[i];
}

// The text entry field on its own: typing, the typing limit, word moves, the held-key repeat,
// paste with its cap, and the submission.
class TextEntry : public TextBoxes {
protected:
    void type(const std::string& text)
    {
        for (char c : text) {
            const int key = c == ' ' ? knl::vk_space : (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            s().text(std::string(1, c));
            s().key_down(key);
            s().step();
            s().key_up(key);
            s().step();
        }
    }
    void chord(int modifier, int key)
    {
        s().key_down(modifier);
        s().step();
        press(key);
        s().key_up(modifier);
        s().step();
    }
    double caret() { return num(first(object::ctrl_text_input), "input_text_location"); }
    std::string typed() { return var(first(object::ctrl_text_input), "input_text").text(); }
};

TEST_F(TextEntry, TypingWordMovesRepeatPasteAndSubmission)
{
    make(object::ctrl_text_input);
    s().step();
    const Value field = first(object::ctrl_text_input);
    EXPECT_DOUBLE_EQ(num(field, "x"), 806);
    EXPECT_NEAR(num(field, "y"), 491.4, 1e-4);
    EXPECT_NEAR(num(field, "depth"), -2457, 1e-3);
    EXPECT_TRUE(s().global("playerPaused").value.truthy());
    EXPECT_FALSE(s().global("cameraCanPan").value.truthy());

    type("one two three");
    EXPECT_EQ(typed(), "one two three");
    EXPECT_EQ(caret(), 13);
    for (double at : {7, 3, 0}) {
        chord(knl::vk_control, knl::vk_left);
        EXPECT_EQ(caret(), at);
    }
    for (double at : {4, 8, 13}) {
        chord(knl::vk_control, knl::vk_right);
        EXPECT_EQ(caret(), at);
    }

    // Left held: once at the press, then 75 frames later, then every 3 frames.
    std::vector<int> moved;
    double before = caret();
    s().key_down(knl::vk_left);
    for (int frame = 0; frame < 82; ++frame) {
        s().step();
        if (caret() != before) moved.push_back(frame);
        before = caret();
    }
    s().key_up(knl::vk_left);
    s().step(3);
    EXPECT_EQ(moved, (std::vector<int>{0, 75, 78, 81}));
    EXPECT_EQ(caret(), 9) << "the release stopped the repeat";

    // Typing stops at 20 characters.
    press(knl::vk_down);
    EXPECT_EQ(typed(), "");
    type("abcdefghijklmnopqrst");
    type("u");
    EXPECT_EQ(typed(), "abcdefghijklmnopqrst");

    // Pasting: 30 characters go in whole; a megabyte is cut to 1,000.
    press(knl::vk_down);
    Call(s(), "clipboard_set_text", {Value(std::string(30, 'p'))});
    chord(knl::vk_control, 'V');
    EXPECT_EQ(typed().size(), 30u);
    EXPECT_EQ(caret(), 30);
    press(knl::vk_down);
    Call(s(), "clipboard_set_text", {Value(std::string(1 << 20, 'q'))});
    chord(knl::vk_control, 'V');
    EXPECT_EQ(typed().size(), 1000u);

    press(knl::vk_down);
    type("one two three");
    const size_t lines = s().log().size();
    press(knl::vk_enter);
    EXPECT_EQ(count(object::ctrl_text_input), 0);
    EXPECT_EQ(s().global("text_input_output").value.text(), "one two three");
    EXPECT_FALSE(s().global("playerPaused").value.truthy());
    EXPECT_TRUE(s().global("cameraCanPan").value.truthy());
    const std::vector<std::string> all = s().log();
    const std::vector<std::string> logged(all.begin() + lines, all.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"one two three"}));
}

// A text prompt makes its field; Enter answers Yes with the typed text, Escape discards it.
TEST_F(TextEntry, ATextPromptHandsTheTypedTextOverOrDiscardsIt)
{
    const Value opener = make(k_opener);
    open(opener, {Value("Name?"), Value(true), Value(""), Value(-1), Value(-1), Value(true)});
    s().step();
    ASSERT_EQ(count(object::ctrl_text_input), 1);
    s().step(9);
    type("Mossy");
    size_t lines = s().log().size();
    press(knl::vk_enter);
    EXPECT_TRUE(var(opener, "promptAnswer").truthy());
    EXPECT_EQ(count(object::oTextBox), 0);
    EXPECT_EQ(count(object::ctrl_text_input), 0);
    // The field handed "Mossy" over before the box's last frame made and closed a fresh field.
    std::vector<std::string> all = s().log();
    EXPECT_EQ(std::vector<std::string>(all.begin() + lines, all.end()), (std::vector<std::string>{"Mossy", ""}));

    // Cancel, chosen with the mouse (the keys only answer Yes in a text prompt), discards the text.
    // The submission let play go on; the next question comes while play is paused again.
    s().set_global("playerPaused", Value(true));
    open(opener, {Value("Name?"), Value(true), Value(""), Value(-1), Value(-1), Value(true)});
    s().step(10);
    type("Fern");
    const Value box = first(object::oTextBox);
    s().mouse_move(int(num(box, "noX")), int(num(box, "box_bottom") + 30));
    s().step();
    lines = s().log().size();
    s().mouse_button(1, true);
    s().step();
    s().mouse_button(1, false);
    s().step();
    EXPECT_FALSE(var(opener, "promptAnswer").truthy());
    EXPECT_EQ(s().global("text_input_output").value.text(), "");
    EXPECT_EQ(count(object::oTextBox), 0);
    EXPECT_EQ(count(object::ctrl_text_input), 0);
    all = s().log();
    EXPECT_EQ(std::vector<std::string>(all.begin() + lines, all.end()), (std::vector<std::string>{"Fern"}));
}

// Escape on a text prompt is the cancel: No whatever answer is highlighted, the decline sound, the
// box and its field closed and the typed text discarded. The field has taken Escape as a typed
// character first (the desktop sends its control character), so the text it hands over ends in it.
TEST_F(TextEntry, EscapeCancelsATextPromptWhateverIsHighlighted)
{
    struct Case {
        const char* highlighted;
        bool pointer_on_cancel;
    };
    for (const Case c : {Case{"Confirm", false}, Case{"Cancel", true}}) {
        SCOPED_TRACE(c.highlighted);
        const Value opener = make(k_opener);
        s().set_var(opener.real(), "prompting", Value(true));
        s().set_var(opener.real(), "promptAnswer", Value(true));
        open(opener, {Value("Name?"), Value(true), Value(""), Value(-1), Value(-1), Value(true)});
        s().step(10);
        type("Fern");
        const Value box = first(object::oTextBox);
        if (c.pointer_on_cancel) s().mouse_move(int(num(box, "noX")), int(num(box, "box_bottom") + 30));
        s().step();
        EXPECT_EQ(num(box, "menuOptionSelected"), c.pointer_on_cancel ? 1 : 0);

        const size_t mark = s().audio_log().size();
        const size_t lines = s().log().size();
        s().text("\x1b");
        s().key_down(knl::vk_escape);
        s().step();
        s().key_up(knl::vk_escape);
        s().step();
        EXPECT_FALSE(var(opener, "promptAnswer").truthy());
        EXPECT_FALSE(var(opener, "prompting").truthy());
        EXPECT_EQ(s().global("text_input_output").value.text(), "");
        EXPECT_EQ(count(object::oTextBox), 0);
        EXPECT_EQ(count(object::ctrl_text_input), 0);
        EXPECT_EQ(sounds(sound::sndBack, mark), 1);
        EXPECT_EQ(sounds(sound::sndSelect, mark), 0);
        const std::vector<std::string> all = s().log();
        EXPECT_EQ(std::vector<std::string>(all.begin() + lines, all.end()), (std::vector<std::string>{"Fern\x1b"}));

        Call(s(), "instance_destroy", {opener});
        s().mouse_move(5, 1070);
        s().set_global("playerPaused", Value(true));
        s().step();
    }
}

// A tutorial step opens one box with its text and video, which the interact verb closes only
// after 91 steps; a second request replaces the first; tutorials off show nothing.
TEST_F(TextBoxes, TutorialBoxesShowTheirStepOnceAtATime)
{
    const Value asker = make(k_opener);
    s().set_global("tutorialTextStep", Value("purchase"));
    open(asker, {}, "text_box_tutorial");
    ASSERT_EQ(count(object::oTextBoxTutorial), 1);
    const Value box = first(object::oTextBoxTutorial);
    EXPECT_EQ(var(box, "videoFile").text(), "videos/tutorial_purchase.webm");
    EXPECT_EQ(s().global("tutorialTextStep").value.real(), -4);
    EXPECT_DOUBLE_EQ(num(box, "x"), 960);
    const std::string body = var(box, "text").text();
    EXPECT_EQ(body.rfind("[fSmall][fa_center][fa_top]", 0), 0u) << body;
    s().step();
    EXPECT_TRUE(var(box, "videoOpened").truthy());

    // Pointed at and confirmed before its 91st step, it stays.
    s().mouse_move(960, 100);
    s().step(20);
    press(knl::vk_enter);
    EXPECT_EQ(count(object::oTextBoxTutorial), 1);
    s().step(70);
    press(knl::vk_enter);
    EXPECT_EQ(count(object::oTextBoxTutorial), 0);
    s().mouse_move(5, 1070);

    // Two requests in one frame leave one box, the second's.
    s().set_global("tutorialTextStep", Value("card lock"));
    open(asker, {}, "text_box_tutorial");
    s().set_global("tutorialTextStep", Value("no such step"));
    open(asker, {}, "text_box_tutorial");
    EXPECT_EQ(count(object::oTextBoxTutorial), 1);
    const Value second = first(object::oTextBoxTutorial);
    EXPECT_NE(var(second, "text").text().find("Hello. I am a tutorial box."), std::string::npos);
    EXPECT_EQ(var(second, "videoFile").text(), "");
    Call(s(), "instance_destroy", {second});

    s().set_global("optionsTutorials", Value(false));
    s().set_global("tutorialTextStep", Value("explore"));
    open(asker, {}, "text_box_tutorial");
    EXPECT_EQ(count(object::oTextBoxTutorial), 0);
    EXPECT_EQ(s().global("tutorialTextStep").value.text(), "explore");
}

} // namespace

namespace {

// The board at 1920 x 1080 on pixels with tutorials on, play paused as the boxes are opened and
// the pointer out of the way in a corner.
std::unique_ptr<Scenario> PausedBoardOnPixels()
{
    auto s = board_room::Board({.pixels = true, .globals = {{"optionsTutorials", Value(true)}}});
    if (s == nullptr) return s;
    s->set_global("playerPaused", Value(true));
    s->mouse_move(5, 1070);
    s->step();
    return s;
}

// The purchase step's box plays its clip in the band under its text.
TEST(TutorialVideo, ThePurchaseBoxPlaysItsClipInItsBand)
{
    auto s = PausedBoardOnPixels();
    ASSERT_NE(s, nullptr);
    const Value asker = Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(k_opener)});
    s->set_global("tutorialTextStep", Value("purchase"));
    const scenario::Answer opened = cards_fixture::CallAs(*s, asker, "text_box_tutorial", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    s->step(30);
    const Value box = Call(*s, "instance_find", {Value(object::oTextBoxTutorial), Value(0)});
    const double left = s->var(box.real(), "x").value.real() - s->var(box.real(), "width").value.real() + 50;
    const double top = s->var(box.real(), "box_bottom").value.real() - 204 - 50;
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    // The clip fills the band: its board reaches the band's far corners, and half a second in, the
    // Stardrop Coin it teaches to drag still lies at its place on the left (its pink frame).
    const int right = int(left) + 355, bottom = int(top) + 199;
    for (const auto& [x, y, r, g, b] : {std::tuple{right, int(top) + 4, 78, 66, 61}, std::tuple{right, bottom, 44, 36, 34},
                                        std::tuple{int(left) + 58, int(top) + 100, 229, 140, 198}}) {
        const scenario::Rgba p = frame.at(x, y);
        SCOPED_TRACE(std::to_string(x - int(left)) + "," + std::to_string(y - int(top)));
        EXPECT_LT(std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b), 60) << p.text();
    }
}

} // namespace

namespace {

int Distance(const scenario::Rgba& a, const scenario::Rgba& b)
{
    return std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b));
}

// Whether column x shows a caret from row top to row bottom: one colour all the way (the
// drawing colour in force, whichever it is), standing out from the pixels three columns to
// either side.
bool CaretColumn(const scenario::Image& frame, int x, int top, int bottom)
{
    const scenario::Rgba colour = frame.at(x, top);
    for (int y = top; y <= bottom; ++y) {
        const scenario::Rgba p = frame.at(x, y);
        if (Distance(p, colour) > 6) return false;
        if (Distance(p, frame.at(x - 3, y)) < 60 || Distance(p, frame.at(x + 3, y)) < 60) return false;
    }
    return true;
}

// A caret in one of the columns x - 1 to x + 1.
bool CaretDrawn(const scenario::Image& frame, int x, int top, int bottom)
{
    for (int dx = -1; dx <= 1; ++dx)
        if (CaretColumn(frame, x + dx, top, bottom)) return true;
    return false;
}

// Nothing drawn in columns x - 1 to x + 1 from top to bottom: each pixel looks like the one three
// columns to its left.
bool NothingDrawn(const scenario::Image& frame, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (Distance(frame.at(x + dx, y), frame.at(x + dx - 3, y)) > 30) return false;
    return true;
}

// The entry field's caret in the frame: a 33-pixel line at the field's corner while the text is
// empty, after the typed characters (as tall as the text) once there is text; it hides and shows
// every 27 frames, and a key press shows it at once.
TEST(TextEntryCaret, DrawnAfterTheTextAndBlinkingEvery27Frames)
{
    auto s = PausedBoardOnPixels();
    ASSERT_NE(s, nullptr);
    Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(object::ctrl_text_input)});
    s->step();
    const Value field = Call(*s, "instance_find", {Value(object::ctrl_text_input), Value(0)});
    const double fx = s->var(field.real(), "x").value.real(), fy = s->var(field.real(), "y").value.real();
    ASSERT_EQ(fx, 806);
    const int top = int(std::ceil(fy)), x0 = int(fx);
    const auto blink = [&] { return s->var(field.real(), "input_line_blink").value.truthy(); };

    // Empty: 33 pixels tall at the corner, nothing beside or below it.
    ASSERT_TRUE(blink());
    scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    EXPECT_TRUE(CaretDrawn(frame, x0, top, top + 32));
    EXPECT_TRUE(NothingDrawn(frame, x0, top + 33, top + 40)) << "below the 33 pixels";
    EXPECT_TRUE(NothingDrawn(frame, x0, top - 8, top - 1)) << "above the field";
    EXPECT_TRUE(NothingDrawn(frame, x0 + 8, top, top + 32)) << "beside the caret";

    // The blink: it hides on the 27th frame after it showed and shows again 27 frames later; every
    // frame's pixels follow the flag.
    int shown_for = 0;
    while (blink() && shown_for < 40) {
        s->step();
        ++shown_for;
    }
    int hidden_for = 0;
    while (!blink() && hidden_for < 40) {
        EXPECT_TRUE(NothingDrawn(s->frame_screenshot(), x0, top, top + 32)) << "hidden frame " << hidden_for;
        s->step();
        ++hidden_for;
    }
    EXPECT_EQ(hidden_for, 27);
    EXPECT_TRUE(CaretDrawn(s->frame_screenshot(), x0, top, top + 32));

    // Typed text: the caret after the characters before it, as tall as the text. Wait for the
    // hidden half of the blink, then a key shows the caret again at once.
    while (blink()) s->step();
    s->text("n");
    s->key_down('N');
    s->step();
    s->key_up('N');
    EXPECT_TRUE(blink()) << "a key press shows the caret";
    for (const char* ch : {"o", "n"}) {
        s->text(ch);
        s->key_down('O');
        s->step();
        s->key_up('O');
        s->step();
    }
    ASSERT_EQ(s->var(field.real(), "input_text").value.text(), "non");
    s->key_down(knl::vk_left);
    s->step();
    s->key_up(knl::vk_left);
    s->step();
    ASSERT_EQ(s->var(field.real(), "input_text_location").value.real(), 2);
    Call(*s, "draw_set_font", {Call(*s, "set_font", {Value(knl_asset::font::fMedium)})});
    const double cx = fx + Call(*s, "string_width", {Value("no")}).real();
    const double h = Call(*s, "string_height", {Value("non")}).real();
    ASSERT_TRUE(blink());
    frame = s->frame_screenshot();
    EXPECT_TRUE(CaretDrawn(frame, int(std::lround(cx)), top + 1, int(fy + h) - 1)) << "caret at " << cx;
    // The line is as tall as the text's line, which reaches below the letters' images: there the
    // field's corner shows nothing, so the caret has moved on.
    ASSERT_GT(h, 30);
    EXPECT_TRUE(NothingDrawn(frame, x0, int(fy + h) - 3, int(fy + h) - 1)) << "a caret left at the field's corner";
}

} // namespace

namespace {

// A prompt the game asks (the save slots' delete question, of two lines, built as that screen
// builds it), once its pop-in and fade-in are over, against its reference (regenerated with
// KILNARY_UPDATE_GOLDENS set): the dimmed board, the frame and its shadow, the question inside the
// frame, the marker on No and both answers under the frame.
TEST(TextBoxLook, TheDeleteQuestionMatchesItsReference)
{
    auto s = PausedBoardOnPixels();
    ASSERT_NE(s, nullptr);
    const Value opener = Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(k_opener)});
    const std::string question = "[fSmall][fa_center][fa_middle]" + Call(*s, "string_get", {Value("ui_save_slot_delete")}).text() +
                                 " 1?\n" + Call(*s, "string_get", {Value("ui_save_slot_delete_1")}).text();
    const scenario::Answer opened = cards_fixture::CallAs(*s, opener, "text_box_text", {Value(question), Value(true)});
    ASSERT_TRUE(opened.ok) << opened.error;
    s->step(12);
    const Value box = Call(*s, "instance_find", {Value(object::oTextBox), Value(0)});
    ASSERT_EQ(s->var(box.real(), "alpha").value.real(), 1);
    ASSERT_EQ(s->var(box.real(), "scale").value.real(), 1);
    const scenario::Comparison c =
        s->compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/text_box_prompt.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

// Any prompt is held by its box: a question of six lines centred on the box's anchor and a
// flavour line of two lie inside the frame, clear of its border, no divider runs through the
// question, and the answers lie under the frame, over none of the text, inside the window.
TEST(TextBoxLook, APromptOfManyLinesWithAFlavourLineLiesInsideItsFrameAboveItsAnswers)
{
    auto s = PausedBoardOnPixels();
    ASSERT_NE(s, nullptr);
    const Value opener = Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(k_opener)});
    const scenario::Answer opened = cards_fixture::CallAs(
        *s, opener, "text_box_text",
        {Value("[fSmall][fa_center][fa_middle]Trade the wandering merchant three crystals for a sealed letter? "
               "The letter opens at dawn, and nobody may read it before the witch has seen it, not even the merchant."),
         Value(true), Value("Merchants keep their word until sunset, and a little after it.")});
    ASSERT_TRUE(opened.ok) << opened.error;
    s->step(12);
    screen_checks::TextRecorder recorder(*s);
    s->step(1);
    const std::vector<screen_checks::DrawnText> texts = recorder.texts();
    const std::vector<screen_checks::DrawnSprite> sprites = recorder.sprites();
    if (const char* keep = std::getenv("KILNARY_SHOT_DIR"); keep != nullptr && *keep != 0)
        screen_checks::WritePng(std::string(keep) + "/long_prompt.png", s->frame_screenshot());
    const auto text_with = [&](const std::string& words) -> const screen_checks::DrawnText* {
        for (const screen_checks::DrawnText& t : texts)
            if (t.text.find(words) != std::string::npos && !t.glyphs.empty()) return &t;
        return nullptr;
    };
    const screen_checks::DrawnText* question = text_with("wandering merchant");
    const screen_checks::DrawnText* flavour = text_with("keep their word");
    const screen_checks::DrawnText* yes = text_with("Yes");
    const screen_checks::DrawnText* no = text_with("No");
    ASSERT_TRUE(question != nullptr && flavour != nullptr && yes != nullptr && no != nullptr);
    ASSERT_GE(question->bottom() - question->top(), 5 * 25) << "the question is not of many lines";
    // The frame: the last of the frame sprite's two draws (the first is its shadow).
    const screen_checks::DrawnSprite* frame = nullptr;
    for (const screen_checks::DrawnSprite& d : sprites) {
        if (d.name == "sTextBoxFrame") frame = &d;
        EXPECT_NE(d.name, "sTextBoxDivider") << "a divider runs through the question";
    }
    ASSERT_NE(frame, nullptr);
    constexpr double border = 10;
    for (const screen_checks::DrawnText* t : {question, flavour}) {
        SCOPED_TRACE(t->text);
        EXPECT_GE(t->top(), frame->y0 + border);
        EXPECT_LE(t->bottom(), frame->y1 - border);
        EXPECT_GE(t->left(), frame->x0 + border);
        EXPECT_LE(t->right(), frame->x1 - border);
    }
    EXPECT_LE(question->bottom(), flavour->top()) << "the flavour line runs into the question";
    for (const screen_checks::DrawnText* answer : {yes, no}) {
        SCOPED_TRACE(answer->text);
        EXPECT_GT(answer->top(), frame->y1) << "an answer lies over the frame";
        EXPECT_LT(answer->bottom(), 1080);
    }
}

} // namespace
