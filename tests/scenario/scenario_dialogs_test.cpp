// Dialogs, file dialogs and the temporary directory in the running game: a datapack-built game
// started through the scenario harness calls the dialog built-ins by name; the headless
// dialogs answer from the file KILNARY_DIALOG_ANSWERS names, and the async answers reach the
// game's async dialog event (other event 63) through the real frame loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/script/builtin_variables.h"
#include "knl_functions.h"
#include "tests/scenario/scenario_manifests.h"
#include "tests/support/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Answer;
using scenario::Options;
using scenario::Scenario;

const std::string k_listener =
    fixture::room(R"({"index": 1, "name": "oKeys", "events": [{"event": "Other", "number": 63}]})",
                  R"({"object": "oKeys", "x": 0, "y": 0, "layer": "Instances"})");

// Every key of an async dialog event's map, as text.
struct DialogEvent {
    double id = -1, status = -1, value = NAN;
    std::string result, username, password;
};
std::vector<DialogEvent> g_events;

void dialog_event(CInstance* self, CInstance*)
{
    Scenario* s = Scenario::Current();
    knl::Value map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.raw());
    const auto field = [&](const char* key) { return s->call("ds_map_find_value", {map, knl::Value(std::string(key))}).value; };
    DialogEvent e;
    e.id = field("id").real();
    e.status = field("status").real();
    const knl::Value value = field("value");
    if (value.is_number()) e.value = value.real();
    e.result = field("result").text();
    e.username = field("username").text();
    e.password = field("password").text();
    g_events.push_back(e);
}

class ScenarioDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("kilnary_dialogs_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        g_events.clear();
    }
    void TearDown() override
    {
        unsetenv("KILNARY_DIALOG_ANSWERS");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void Answers(const std::vector<std::string>& lines)
    {
        // A new file name each time, so the headless dialogs read it afresh.
        static int files = 0;
        const fs::path path = m_root / ("answers" + std::to_string(++files) + ".txt");
        std::ofstream out(path);
        for (const std::string& l : lines) out << l << "\n";
        out.close();
        setenv("KILNARY_DIALOG_ANSWERS", path.c_str(), 1);
    }
    static Options Game()
    {
        Options o;
        o.manifest_text = k_listener;
        o.game = &k_knl_game;
        o.rows = {{"knl_Object_oKeys_Other_63", reinterpret_cast<KnlFunction>(&dialog_event)}};
        return o;
    }
    // Steps until n events came (at most 30 frames).
    static void StepUntil(Scenario& s, size_t n)
    {
        for (int i = 0; i < 30 && g_events.size() < n; ++i) s.step();
    }
    static knl::Value Text(const std::string& t) { return knl::Value(t); }

    fs::path m_root;
};

TEST_F(ScenarioDialogs, AsyncInputAndLoginAnswersArriveAsDialogEvents)
{
    Answers({"text 7", "login abc pw", "login  secret", "cancel"});
    Scenario s(Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const double text_id = s.call("get_string_async", {Text("How many?"), Text("3")}).value.real();
    StepUntil(s, 1);
    const double login_id = s.call("get_login_async", {Text("me"), Text("")}).value.real();
    StepUntil(s, 2);
    const double empty_user = s.call("get_login_async", {Text(""), Text("")}).value.real();
    StepUntil(s, 3);
    const double cancelled = s.call("get_integer_async", {Text("Number?"), knl::Value(5.0)}).value.real();
    StepUntil(s, 4);
    ASSERT_EQ(g_events.size(), 4u);

    EXPECT_EQ(g_events[0].id, text_id);
    EXPECT_EQ(g_events[0].result, "7");
    EXPECT_EQ(g_events[0].value, 7);
    EXPECT_EQ(g_events[0].status, 1);

    EXPECT_EQ(g_events[1].id, login_id);
    EXPECT_EQ(g_events[1].username, "abc");
    EXPECT_EQ(g_events[1].password, "pw");
    EXPECT_EQ(g_events[1].status, 4);

    EXPECT_EQ(g_events[2].id, empty_user);
    EXPECT_EQ(g_events[2].username, "");
    EXPECT_EQ(g_events[2].password, "secret");
    EXPECT_EQ(g_events[2].status, 0);

    EXPECT_EQ(g_events[3].id, cancelled);
    EXPECT_EQ(g_events[3].result, "");
    EXPECT_EQ(g_events[3].value, 0);
    EXPECT_EQ(g_events[3].status, 0);
}

TEST_F(ScenarioDialogs, TwoAsyncMessagesArriveInCallOrderOneAtATime)
{
    Answers({"ok", "ok", "no"});
    Scenario s(Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const double first = s.call("show_message_async", {Text("one")}).value.real();
    const double second = s.call("show_message_async", {Text("two")}).value.real();
    const double question = s.call("show_question_async", {Text("three?")}).value.real();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(question, first + 2);
    StepUntil(s, 3);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].id, first);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(g_events[1].id, second);
    EXPECT_EQ(g_events[2].id, question);
    EXPECT_EQ(g_events[2].status, 0);
    EXPECT_EQ(g_events[2].result, "");
}

TEST_F(ScenarioDialogs, ModalInputsAnswerAtOnce)
{
    Answers({"text 12ab", "cancel", "cancel", "text letters", "no", "yes"});
    Scenario s(Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    Answer a = s.call("get_integer", {Text("n"), Text("")});
    EXPECT_EQ(a.value.real(), 12);
    a = s.call("get_integer", {Text("n"), Text("")});
    EXPECT_TRUE(a.value.is_undefined());
    a = s.call("get_string", {Text("s"), Text("x")});
    ASSERT_TRUE(a.value.is_string());
    EXPECT_EQ(a.value.text(), "");
    EXPECT_EQ(s.call("get_integer", {Text("n"), Text("")}).value.real(), 0);
    EXPECT_EQ(s.call("show_question", {Text("q")}).value.real(), 0);
    EXPECT_EQ(s.call("show_question", {Text("q")}).value.real(), 1);
    EXPECT_EQ(s.call("load_info", {Text("x")}).value.real(), 0);
    // The message is the error's whole text, percent signs and all.
    a = s.call("show_error", {Text("100% broken"), knl::Value(0.0)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("100% broken"), std::string::npos) << a.error;
}

TEST_F(ScenarioDialogs, AChosenSavePathOutsideTheAreasBecomesWritableAlone)
{
    const fs::path outside = m_root / "elsewhere";
    fs::create_directories(outside);
    Answers({"file " + (outside / "notes").string(), "cancel"});
    Scenario s(Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const std::string chosen = s.call("get_save_filename", {Text("Text|*.txt|All|*.*"), Text("")}).value.text();
    EXPECT_EQ(chosen, (outside / "notes.txt").string());
    const double file = s.call("file_text_open_write", {Text(chosen)}).value.real();
    EXPECT_GE(file, 0);
    s.call("file_text_write_string", {knl::Value(file), Text("kept")});
    s.call("file_text_close", {knl::Value(file)});
    std::ifstream in(outside / "notes.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kept");
    // Its neighbour stays out of reach.
    const double neighbour = s.call("file_text_open_write", {Text((outside / "other.txt").string())}).value.real();
    EXPECT_LT(neighbour, 0);
    EXPECT_FALSE(fs::exists(outside / "other.txt"));
    // Cancel gives the empty string.
    EXPECT_EQ(s.call("get_open_filename", {Text("Text|*.txt"), Text("")}).value.text(), "");
}

TEST_F(ScenarioDialogs, TheTemporaryDirectoryIsPrivateNewEachStartUpAndGoneAfter)
{
    setenv("TMPDIR", m_root.c_str(), 1);
    std::string first, second;
    {
        Scenario s(Game());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        first = s.global("temp_directory").value.text();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back(), '/');
        EXPECT_EQ(first.rfind(m_root.string() + "/", 0), 0u) << first;
        struct stat st{};
        ASSERT_EQ(::stat(first.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Files may be written there.
        const double f = s.call("file_text_open_write", {Text(first + "scratch.txt")}).value.real();
        EXPECT_GE(f, 0);
        s.call("file_text_close", {knl::Value(f)});
        EXPECT_TRUE(fs::exists(first + "scratch.txt"));
    }
    EXPECT_FALSE(fs::exists(first));
    {
        Scenario s(Game());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        second = s.global("temp_directory").value.text();
    }
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(second));
    unsetenv("TMPDIR");
}

TEST_F(ScenarioDialogs, TheCacheDirectoryIsPrivateAndStays)
{
    const fs::path cache = m_root / "cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    std::string dir;
    {
        Scenario s(Game());
        ASSERT_TRUE(s.started()) << s.error();
        s.step();
        dir = s.global("cache_directory").value.text();
        EXPECT_EQ(dir, (cache / "scenario_fixture").string() + "/");
        struct stat st{};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(fs::is_directory(dir));
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
