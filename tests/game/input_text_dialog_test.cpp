// The input library's asynchronous text dialog and its keyboard layout guess in the fixture game,
// through the real frame loop: the headless dialogs answer from the file KILNARY_DIALOG_ANSWERS
// names, the answer reaches an instance's Dialog event, which hands it to the library; the
// guess reads the locale the process environment gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/input_fixture.h"

namespace {

namespace fs = std::filesystem;
using knl::Value;
using scenario::Scenario;
using input_fixture::Call;
using input_fixture::Contains;
using input_fixture::Global;
using ::testing::HasSubstr;

knl::Fn dialog_async_event{"input_string_dialog_async_event"};
knl::Var v_message{"message"};
bool g_call_from_step = false;
std::string g_step_error;

} // namespace

// The listener's Dialog event passes the answer to the library, as a game's text screen does.
KNL_EVENT(oDialogUser, Other, 63) { dialog_async_event(); }

// Its step event makes the same call when a test asks, catching what it raises.
KNL_EVENT(oDialogUser, Step, 0)
{
    if (!g_call_from_step) return;
    g_call_from_step = false;
    try {
        dialog_async_event();
    } catch (const knl::Thrown& e) {
        const Value thrown = knl::Caught(e);
        g_step_error = thrown.is_struct() ? Value(thrown[v_message]).text() : thrown.text();
    }
}

namespace {

// The input fixture with one more object, oDialogUser, placed in its room.
scenario::Options DialogGame()
{
    scenario::Options o = input_fixture::Options();
    std::string& m = o.manifest_text;
    const std::string objects = "\"objects\": [";
    m.insert(m.find(objects) + objects.size(),
             "{\"index\": 1, \"name\": \"oDialogUser\", \"events\": [{\"event\": \"Other\", \"number\": 63}, "
             "{\"event\": \"Step\", \"number\": 0}]}, ");
    const std::string instances = "\"instances\": [";
    m.insert(m.find(instances) + instances.size(), "{\"object\": \"oDialogUser\", \"x\": 0, \"y\": 0, \"layer\": \"Instances\"}, ");
    o.rows = {{"knl_Object_oDialogUser_Other_63", reinterpret_cast<KnlFunction>(&knl_Object_oDialogUser_Other_63)},
              {"knl_Object_oDialogUser_Step_0", reinterpret_cast<KnlFunction>(&knl_Object_oDialogUser_Step_0)}};
    return o;
}

class InputTextDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_call_from_step = false;
        g_step_error.clear();
    }
    // The headless dialogs' answers, in a file of a new name (so they are read afresh).
    void Answers(const std::vector<std::string>& lines)
    {
        static int files = 0;
        m_answers = fs::temp_directory_path() /
                    ("kilnary_input_dialog_" + std::to_string(::getpid()) + "_" + std::to_string(++files) + ".txt");
        std::ofstream out(m_answers);
        for (const std::string& line : lines) out << line << "\n";
        out.close();
        setenv("KILNARY_DIALOG_ANSWERS", m_answers.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KILNARY_DIALOG_ANSWERS");
        fs::remove(m_answers);
    }
    // Steps until the library's request is answered (at most 30 frames).
    static void StepUntilAnswered(Scenario& s)
    {
        for (int i = 0; i < 30 && Call(s, "input_string_async_is_active").truthy(); ++i) s.step();
    }
    fs::path m_answers;
};

TEST_F(InputTextDialog, AnAnswerThroughTheDialogEventBecomesTheText)
{
    Answers({"text Bob", "cancel", "cancel"});
    Scenario s(DialogGame());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    Call(s, "input_string_set", {Value("old")});
    EXPECT_TRUE(Call(s, "input_string_async_get", {Value("Your name?")}).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: Async dialog is not suitable for use on the current platform"));
    EXPECT_TRUE(Call(s, "input_string_async_is_active").truthy());
    const std::string id = Global(s, "__input_async_id").text();
    EXPECT_FALSE(Call(s, "input_string_async_get", {Value("Again?")}).truthy());
    EXPECT_TRUE(Contains(s.log(), "Input: Async string get prompt refused: waiting for callback ID \"" + id + "\""));

    StepUntilAnswered(s);
    EXPECT_FALSE(Call(s, "input_string_async_is_active").truthy());
    EXPECT_EQ(Call(s, "input_string_get").text(), "Bob");
    EXPECT_EQ(Global(s, "keyboard_string").text(), "Bob") << "typing goes on from the answer";

    // A cancel puts back the text from before the dialog, unless empty answers are allowed.
    Call(s, "input_string_set", {Value("before")});
    EXPECT_TRUE(Call(s, "input_string_async_get", {Value("Name?"), Value("preset")}).truthy());
    StepUntilAnswered(s);
    EXPECT_EQ(Call(s, "input_string_get").text(), "before");
    EXPECT_TRUE(Call(s, "input_string_async_get", {Value("Name?"), Value(), Value(true)}).truthy());
    StepUntilAnswered(s);
    EXPECT_EQ(Call(s, "input_string_get").text(), "");
}

TEST_F(InputTextDialog, OutsideTheDialogEventItIsAnErrorAndAnotherAnswerIsPassedOver)
{
    Answers({"text Bob", "text Ann"});
    Scenario s(DialogGame());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    g_call_from_step = true;
    s.step();
    EXPECT_THAT(g_step_error, HasSubstr("Input:\nAsync dialogue used in invalid event (oDialogUser, 3, 0)"));

    // Another request of the engine's own is answered first: the library passes it over.
    Call(s, "input_string_set", {Value("keep")});
    Call(s, "get_string_async", {Value("Engine's own?"), Value("")});
    EXPECT_TRUE(Call(s, "input_string_async_get", {Value("Library's?")}).truthy());
    StepUntilAnswered(s);
    EXPECT_FALSE(Call(s, "input_string_async_is_active").truthy());
    EXPECT_EQ(Call(s, "input_string_get").text(), "Ann") << "the engine's 'Bob' was not the library's answer";
}

TEST(InputKeyboardLayout, GuessedFromTheLocale)
{
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
        unsetenv(name);
    }
    {
        Scenario s(input_fixture::Options());
        ASSERT_TRUE(s.started()) << s.error();
        const std::pair<const char*, const char*> cases[] = {
            {"de_DE.UTF-8", "QWERTZ"}, {"fr_FR.UTF-8", "AZERTY"}, {"fr_CA.UTF-8", "QWERTY"}, {"en_GB.UTF-8", "QWERTY"},
            {"de_CH", "QWERTZ"},       {"fr_CH.UTF-8", "QWERTZ"}, {"fr_BE@euro", "AZERTY"},  {"hsb_DE.UTF-8", "QWERTZ"},
            {"tzm_DZ", "AZERTY"},      {"nl_NL.UTF-8", "QWERTY"}, {"de_de.UTF-8", "QWERTY"}, {"fr", "QWERTY"},
            {"C", "QWERTY"},
        };
        for (const auto& [lang, layout] : cases) {
            SCOPED_TRACE(lang);
            setenv("LANG", lang, 1);
            EXPECT_EQ(Call(s, "input_guess_keyboard_layout").text(), layout);
        }
    }
    for (const Saved& v : saved) {
        if (v.set) setenv(v.name, v.value.c_str(), 1);
        else unsetenv(v.name);
    }
}

} // namespace
