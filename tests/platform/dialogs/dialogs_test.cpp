// The dialogs back ends: the headless answers file, zenity's file chooser started from an
// argument list (a stand-in zenity records what it was given), and the ImGui text form on a
// real SDL OpenGL window (on a display only), fed with queued SDL events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/dynlib/dynlib.h"
#include "platform/dialogs/imgui/imgui_dialogs.h"
#include "platform/dialogs/sdl/sdl_dialogs.h"

namespace {

namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir()
    {
        path = fs::temp_directory_path() / ("kilnary_dialogs_platform_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void write_file(const fs::path& p, const std::string& text)
{
    std::ofstream(p) << text;
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HeadlessDialogs, AnswerFromTheFileInOrderThenWithTheirDefaults)
{
    ScratchDir dir;
    const fs::path answers = dir.path / "answers.txt";
    write_file(answers, "text 7\ncancel\nok\nlogin abc p w\nlogin  pw\nno\nfile /tmp/x y\nok\n");
    setenv("KILNARY_DIALOG_ANSWERS", answers.c_str(), 1);
    platform::IDialogs& d = platform::HeadlessDialogs();
    platform::TextAnswer t = d.AskText("t", "p", "start");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.text, "7");
    EXPECT_FALSE(d.AskText("t", "p", "start").ok);
    t = d.AskText("t", "p", "start");  // "ok" keeps the default
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.text, "start");
    platform::LoginAnswer l = d.AskLogin("Login", "", "");
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.user, "abc");
    EXPECT_EQ(l.password, "p w");
    l = d.AskLogin("Login", "", "");
    EXPECT_EQ(l.user, "");
    EXPECT_EQ(l.password, "pw");
    EXPECT_EQ(d.AskYesNo("q", "?"), platform::MessageBoxButton::No);
    t = d.ChooseFile({});
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.text, "/tmp/x y");
    EXPECT_EQ(d.ShowMessage("m", "text"), platform::MessageBoxButton::Ok);
    // The file is used up: inputs cancel, questions say yes.
    EXPECT_FALSE(d.AskText("t", "p", "").ok);
    EXPECT_FALSE(d.AskLogin("Login", "u", "p").ok);
    EXPECT_FALSE(d.ChooseFile({}).ok);
    EXPECT_EQ(d.AskYesNo("q", "?"), platform::MessageBoxButton::Yes);
    unsetenv("KILNARY_DIALOG_ANSWERS");
    EXPECT_FALSE(d.AskText("t", "p", "").ok);
}

// The same name written again holds new answers: they are taken from its first line, not
// after the lines the old file had (tests and scripts reuse one scratch name).
TEST(HeadlessDialogs, AFileWrittenAgainUnderTheSameNameIsReadFromItsStart)
{
    ScratchDir dir;
    const fs::path answers = dir.path / "answers.txt";
    write_file(answers, "text first\ntext second\n");
    setenv("KILNARY_DIALOG_ANSWERS", answers.c_str(), 1);
    platform::IDialogs& d = platform::HeadlessDialogs();
    EXPECT_EQ(d.AskText("t", "p", "").text, "first");
    write_file(answers, "text again\nno\n");
    EXPECT_EQ(d.AskText("t", "p", "").text, "again");
    EXPECT_EQ(d.AskYesNo("q", "?"), platform::MessageBoxButton::No);
    EXPECT_FALSE(d.AskText("t", "p", "").ok) << "used up";
    // A file that is removed and the variable still naming it: nothing to answer with.
    fs::remove(answers);
    EXPECT_EQ(d.AskYesNo("q", "?"), platform::MessageBoxButton::Yes);
    unsetenv("KILNARY_DIALOG_ANSWERS");
}

TEST(ZenityFilters, PairsBecomeDescriptionAndPatternList)
{
    const struct {
        const char* filter;
        std::vector<std::string> out;
    } cases[] = {
        {"Text|*.txt", {"Text | *.txt"}},
        {"Images|*.png;*.jpg|Text|*.txt|All|*.*", {"Images | *.png *.jpg", "Text | *.txt", "All | *.*"}},
        {"|", {}},
        {"", {}},
        {"|*.sav", {"*.sav | *.sav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(platform::Zenity_Filters(c.filter), c.out);
    }
}

// A stand-in zenity: writes each argument on a line of args.txt and answers with the text of
// answer.txt (exit 1, Cancel, when there is none).
fs::path fake_zenity(const fs::path& dir)
{
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path script = bin / "zenity";
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (dir / "args.txt").string() +
                           "\"\n[ -f \"" + (dir / "answer.txt").string() + "\" ] || exit 1\ncat \"" +
                           (dir / "answer.txt").string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

TEST(Zenity, RunsFromAnArgumentListAndReadsTheChosenPath)
{
    ScratchDir dir;
    const fs::path zenity = fake_zenity(dir.path);
    write_file(dir.path / "answer.txt", "/home/player/my notes\n");
    platform::FileDialogSpec spec;
    spec.save = true;
    spec.filter = "Text|*.txt";
    spec.name = "a name; rm -rf $HOME `x`";
    spec.folder = "/start";
    spec.title = "Save 'it'";
    bool ran = false;
    const platform::TextAnswer a = platform::Zenity_ChooseFile(zenity.string(), spec, &ran);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "/home/player/my notes");
    EXPECT_EQ(read_file(dir.path / "args.txt"),
              "--file-selection\n--save\n--confirm-overwrite\n--title=Save 'it'\n"
              "--filename=/start/a name; rm -rf $HOME `x`\n--file-filter=Text | *.txt\n");

    fs::remove(dir.path / "answer.txt");
    const platform::TextAnswer cancel = platform::Zenity_ChooseFile(zenity.string(), {}, &ran);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(cancel.ok);

    // Found on PATH.
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path != nullptr ? old_path : "";
    setenv("PATH", ("relative:" + (dir.path / "bin").string() + ":/usr/bin").c_str(), 1);
    EXPECT_EQ(platform::Zenity_Find(), zenity.string());
    setenv("PATH", saved.c_str(), 1);
}

TEST(ImGuiDialogs, WithoutAWindowTheyAnswerAsTheHeadlessOnes)
{
    ScratchDir dir;
    write_file(dir.path / "answers.txt", "text typed\n");
    setenv("KILNARY_DIALOG_ANSWERS", (dir.path / "answers.txt").c_str(), 1);
    const platform::TextAnswer a = platform::ImGuiDialogs().AskText("t", "p", "");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "typed");
    unsetenv("KILNARY_DIALOG_ANSWERS");
}

// Without a display the SDL boxes are not tried (SDL would copy the process to find out, and
// the copy can hang on a lock another thread held): they answer as the headless ones at once.
TEST(SdlDialogs, WithoutADisplayTheyAnswerAsTheHeadlessOnes)
{
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, bool>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(value != nullptr ? value : "", value != nullptr);
        unsetenv(name);
    }
    ScratchDir dir;
    write_file(dir.path / "answers.txt", "no\n");
    setenv("KILNARY_DIALOG_ANSWERS", (dir.path / "answers.txt").c_str(), 1);
    platform::IDialogs& d = platform::SdlDialogs();
    EXPECT_FALSE(d.TryShowMessage("t", "text"));
    EXPECT_EQ(d.AskYesNo("q", "?"), platform::MessageBoxButton::No);
    EXPECT_EQ(d.ShowMessage("m", "text"), platform::MessageBoxButton::Ok);
    unsetenv("KILNARY_DIALOG_ANSWERS");
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i].second) setenv(names[i], saved[i].first.c_str(), 1);
}

// A real window with an OpenGL 3.3 context on the display (skipped without one).
class ImGuiOnADisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow("dialogs", 0, 0, 320, 200, SDL_WINDOW_OPENGL);
        if (m_window == nullptr) GTEST_SKIP() << SDL_GetError();
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context == nullptr) GTEST_SKIP() << SDL_GetError();
        SDL_GL_MakeCurrent(m_window, m_context);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        // Leak-checked builds keep the libraries SDL opened, so what they hold at exit is named.
        if (platform::dynlib::k_leak_checked) platform::dynlib::KeepLoadedUntilExit();
        if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
        if (m_window != nullptr) SDL_DestroyWindow(m_window);
        SDL_Quit();
    }
    static void push_text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static void push_key(SDL_Keycode sym, SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

TEST_F(ImGuiOnADisplay, TypedTextAndReturnAnswerTheForm)
{
    push_text("7");
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    platform::TextAnswer a = platform::ImGuiDialogs().AskText("Kilnary", "How many?", "");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.text, "7");

    // Escape cancels, whatever was typed; a default is kept and extended.
    push_text("x");
    push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(platform::ImGuiDialogs().AskText("Kilnary", "p", "").ok);
    push_text("b");
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    a = platform::ImGuiDialogs().AskText("Kilnary", "p", "a");
    EXPECT_EQ(a.text, "ab");

    // A quit request cancels the form and reaches the game afterwards.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(platform::ImGuiDialogs().AskLogin("Login", "u", "p").ok);
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
}

}  // namespace
