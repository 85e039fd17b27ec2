// The ImGui input dialogs: the form runs in a loop of its own on the thread whose SDL OpenGL
// context is current (the game's main thread), pumping SDL's events and drawing over the
// window until OK or Cancel; the game takes no step meanwhile. Return accepts and Escape
// cancels once the frame that saw them has taken the text typed before them. A quit request
// cancels and is handed back to the game afterwards.
#include "platform/dialogs/imgui/imgui_dialogs.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/dialogs/sdl/sdl_dialogs.h"

#ifndef GL_CLIP_ORIGIN
#define GL_CLIP_ORIGIN 0x935C
#define GL_CLIP_DEPTH_MODE 0x935D
#define GL_LOWER_LEFT 0x8CA1
#define GL_NEGATIVE_ONE_TO_ONE 0x935E
#endif

namespace platform {

namespace {

struct Field {
    const char* label;
    std::string* value;
    bool password;
};

// The few GL calls the form makes around ImGui's own drawing, so the engine's state (its
// offscreen target, viewport, clear colour and clip convention) is as it was afterwards.
struct Gl {
    using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
    using BindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
    using Viewport = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei);
    using ClearColor = void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
    using Clear = void(APIENTRY*)(GLbitfield);
    using GetFloatv = void(APIENTRY*)(GLenum, GLfloat*);
    using ClipControl = void(APIENTRY*)(GLenum, GLenum);
    GetIntegerv get_integerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    GetFloatv get_floatv = reinterpret_cast<GetFloatv>(SDL_GL_GetProcAddress("glGetFloatv"));
    BindFramebuffer bind_framebuffer = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    Viewport viewport = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
    ClearColor clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    Clear clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    ClipControl clip_control = reinterpret_cast<ClipControl>(SDL_GL_GetProcAddress("glClipControl"));
    bool ok() const { return get_integerv && get_floatv && bind_framebuffer && viewport && clear_color && clear; }
};

class SavedGl {
public:
    explicit SavedGl(const Gl& gl) : m_gl(gl)
    {
        gl.get_integerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        gl.get_integerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        gl.get_integerv(GL_VIEWPORT, m_viewport);
        gl.get_floatv(GL_COLOR_CLEAR_VALUE, m_clear);
        if (gl.clip_control != nullptr) {
            gl.get_integerv(GL_CLIP_ORIGIN, &m_origin);
            gl.get_integerv(GL_CLIP_DEPTH_MODE, &m_depth);
            gl.clip_control(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        }
    }
    ~SavedGl()
    {
        if (m_gl.clip_control != nullptr && m_origin != 0) m_gl.clip_control(GLenum(m_origin), GLenum(m_depth));
        m_gl.bind_framebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
        m_gl.bind_framebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
        m_gl.viewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        m_gl.clear_color(m_clear[0], m_clear[1], m_clear[2], m_clear[3]);
    }
    SavedGl(const SavedGl&) = delete;
    SavedGl& operator=(const SavedGl&) = delete;

private:
    const Gl& m_gl;
    GLint m_draw = 0, m_read = 0, m_viewport[4] = {0, 0, 0, 0}, m_origin = 0, m_depth = 0;
    GLfloat m_clear[4] = {0, 0, 0, 0};
};

int place_cursor_at_end(ImGuiInputTextCallbackData* data)
{
    auto* placed = static_cast<bool*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && !*placed) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        *placed = true;
    }
    return 0;
}

// Runs the form; true on OK. has_window is false (and nothing shown) without a current SDL
// OpenGL window.
bool run_form(const char* title, const char* prompt, const std::vector<Field>& fields, bool* has_window)
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    const Gl gl;
    *has_window = window != nullptr && context != nullptr && gl.ok();
    if (!*has_window) return false;
    SavedGl saved(gl);

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* ours = ImGui::CreateContext();
    ImGui::SetCurrentContext(ours);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    const bool text_input_was_on = SDL_IsTextInputActive() == SDL_TRUE;
    SDL_StartTextInput();

    const std::string caption = std::string(title != nullptr && title[0] != '\0' ? title : "Kilnary") + "###form";
    int decided = -1;  // 1 OK, 0 Cancel
    bool cursor_placed = false;
    bool accept = false, cancel = false, quit = false;
    for (int frame = 0; decided < 0; ++frame) {
        // The first frames only draw, so the text field holds the keyboard focus before any
        // typed text arrives.
        if (frame >= 2) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) {
                    quit = cancel = true;
                    continue;
                }
                if (e.type == SDL_KEYDOWN) {
                    const SDL_Keycode key = e.key.keysym.sym;
                    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                        accept = true;
                        continue;
                    }
                    if (key == SDLK_ESCAPE) {
                        cancel = true;
                        continue;
                    }
                }
                ImGui_ImplSDL2_ProcessEvent(&e);
            }
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImGuiViewport* view = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(ImVec2(view->Pos.x + view->Size.x * 0.5f, view->Pos.y + view->Size.y * 0.5f),
                                ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSizeConstraints(ImVec2(260, 0), ImVec2(view->Size.x, view->Size.y));
        ImGui::Begin(caption.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoMove);
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
        if (prompt != nullptr && prompt[0] != '\0') ImGui::TextUnformatted(prompt);
        ImGui::PopTextWrapPos();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i == 0 && frame == 0) ImGui::SetKeyboardFocusHere();
            ImGuiInputTextFlags flags = fields[i].password ? ImGuiInputTextFlags_Password : 0;
            // The first field starts with its cursor after the default text, as a line editor does.
            if (i == 0 && !cursor_placed) flags |= ImGuiInputTextFlags_CallbackAlways;
            ImGui::InputText(fields[i].label, fields[i].value, flags, place_cursor_at_end, &cursor_placed);
        }
        if (ImGui::Button("OK")) accept = true;
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) cancel = true;
        ImGui::End();
        ImGui::Render();

        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
        gl.viewport(0, 0, width, height);
        gl.clear_color(0.08f, 0.08f, 0.1f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
        if (accept) decided = 1;
        else if (cancel) decided = 0;
        else SDL_Delay(5);
    }

    if (!text_input_was_on) SDL_StopTextInput();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ours);
    ImGui::SetCurrentContext(previous);
    if (quit) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    return decided == 1;
}

class ImGuiDialogsImpl final : public IDialogs {
public:
    MessageBoxButton ShowMessage(const char* title, const char* text) override
    {
        return SdlDialogs().ShowMessage(title, text);
    }
    bool TryShowMessage(const char* title, const char* text) override { return SdlDialogs().TryShowMessage(title, text); }
    MessageBoxButton AskYesNo(const char* title, const char* text) override { return SdlDialogs().AskYesNo(title, text); }
    ErrorDialogButton ShowErrorBox(const char* text, bool allow_ignore) override
    {
        return SdlDialogs().ShowErrorBox(text, allow_ignore);
    }
    bool SetClipboardText(const char* text) override { return SdlDialogs().SetClipboardText(text); }

    TextAnswer AskText(const char* title, const char* prompt, const char* initial) override
    {
        std::string text = initial != nullptr ? initial : "";
        bool has_window = false;
        const bool ok = run_form(title, prompt, {{"##text", &text, false}}, &has_window);
        if (!has_window) return HeadlessDialogs().AskText(title, prompt, initial);
        return {ok, ok ? text : std::string()};
    }

    LoginAnswer AskLogin(const char* title, const char* user, const char* password) override
    {
        std::string u = user != nullptr ? user : "";
        std::string p = password != nullptr ? password : "";
        bool has_window = false;
        const bool ok = run_form(title, nullptr, {{"Username", &u, false}, {"Password", &p, true}}, &has_window);
        if (!has_window) return HeadlessDialogs().AskLogin(title, user, password);
        if (!ok) return {};
        return {true, u, p};
    }

    TextAnswer ChooseFile(const FileDialogSpec& spec) override
    {
        const std::string zenity = Dialogs_HaveDisplay() ? Zenity_Find() : std::string();
        if (!zenity.empty()) {
            bool ran = false;
            TextAnswer answer = Zenity_ChooseFile(zenity, spec, &ran);
            if (ran) return answer;
        }
        if (SDL_GL_GetCurrentWindow() == nullptr) return HeadlessDialogs().ChooseFile(spec);
        std::string start = spec.folder;
        if (!start.empty() && start.back() != '/') start += '/';
        start += spec.name;
        const char* title = !spec.title.empty() ? spec.title.c_str() : spec.save ? "Save" : "Open";
        return AskText(title, "File name:", start.c_str());
    }

    const char* Name() const override { return "imgui"; }
};

}  // namespace

IDialogs& ImGuiDialogs()
{
    static ImGuiDialogsImpl dialogs;
    return dialogs;
}

}  // namespace platform
