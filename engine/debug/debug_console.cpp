// The overlay's log window and command line: every debug-console print is captured (any thread,
// under the log lock; at most 10,240 characters, cut at a line break), and a typed line runs a
// built-in, script or extension function by name, or reads a built-in variable.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/number.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/debug/debug_console.h"
#include "engine/debug/debug_controls.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"

namespace {

std::recursive_mutex g_ImGuiTextMutex;
std::string g_log;
constexpr size_t k_LogLimit = 10240;

// Drops everything before the end of the first line break that ends beyond the excess.
void trim_log()
{
    if (g_log.size() <= k_LogLimit) return;
    const size_t excess = g_log.size() - k_LogLimit;
    for (size_t i = 0; i < g_log.size(); ++i) {
        const char c = g_log[i];
        if (c != '\r' && c != '\n') continue;
        size_t end = i + 1;
        if (end < g_log.size() && (g_log[end] == '\r' || g_log[end] == '\n') && g_log[end] != c) ++end;
        if (end > excess) {
            g_log.erase(0, end);
            return;
        }
        i = end - 1;
    }
}

CInstance* global_instance() { return reinterpret_cast<CInstance*>(g_GlobalObject); }

void make_argument(const char* word, RValue* out)
{
    double number = 0;
    if (word == nullptr) {
        value_from_undefined(out);
    } else if (std::strcmp(word, "global") == 0) {
        value_from_object(out, g_GlobalObject);
    } else if (Asset_RefByName(word, out)) {
        // the asset's reference
    } else if (std::strcmp(word, "true") == 0) {
        value_from_bool(out, 1);
    } else if (std::strcmp(word, "false") == 0) {
        value_from_bool(out, 0);
    } else if (ParseNumberString(word, &number)) {
        value_from_real(out, number);
    } else {
        RValue_InitString(out, word);
    }
}

class KNLogWindow : public KNDebugWindowBase {
public:
    KNLogWindow() : KNDebugWindowBase("Log", k_OverlayLogWindow) {}
    ~KNLogWindow() override
    {
        for (LogText* t : history) delete t;
    }
    void Draw() override;
    // Runs one entered line: kept in the history and echoed when it has words.
    void Run(const std::string& text);
    static int Callback(ImGuiInputTextCallbackData* data);

    bool scroll_to_bottom = true;
    bool reclaim_focus = true;
    char input[1024] = {};
    std::vector<LogText*> history;
    int32_t cursor = -1;  // -1: not browsing
};

int KNLogWindow::Callback(ImGuiInputTextCallbackData* data)
{
    auto* w = static_cast<KNLogWindow*>(data->UserData);
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory || w->history.empty()) return 0;
    const int32_t n = int32_t(w->history.size());
    if (w->cursor < 0) {
        w->cursor = n - 1;
    } else if (data->EventKey == ImGuiKey_UpArrow) {
        w->cursor = w->cursor == 0 ? n - 1 : w->cursor - 1;
    } else if (data->EventKey == ImGuiKey_DownArrow) {
        w->cursor = w->cursor == n - 1 ? 0 : w->cursor + 1;
    }
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, w->history[size_t(w->cursor)]->text);
    return 0;
}

void KNLogWindow::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    std::string entered;
    if (ImGui::Begin("console", &open)) {
        std::lock_guard<std::recursive_mutex> lock(g_ImGuiTextMutex);
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::BeginChild("scrolling", ImVec2(0, -(style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing())), false);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
        ImGui::TextUnformatted(g_log.c_str(), g_log.c_str() + g_log.size());
        if (scroll_to_bottom) ImGui::SetScrollHereY(1.0f);
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || reclaim_focus) {
            ImGui::SetKeyboardFocusHere(0);
            reclaim_focus = false;
        }
        ImGui::PushItemWidth(-12.0f * style.ItemSpacing.x);
        const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory;
        if (ImGui::InputText("##Console", input, sizeof input, flags, &KNLogWindow::Callback, this)) {
            scroll_to_bottom = true;
            entered = input;
            input[0] = '\0';
            reclaim_focus = true;
            cursor = -1;
        }
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) {
            g_log.clear();
            g_log.shrink_to_fit();
        }
        ImGui::SameLine();
        if (ImGui::Button("Copy")) ImGui::LogToClipboard(-1);
    }
    RecordCollapsed();
    ImGui::End();
    // The command runs after the log's lock is given back: what it prints comes back through
    // the log hook, possibly by way of the consoles' own lock.
    if (!entered.empty()) Run(entered);
}

void KNLogWindow::Run(const std::string& text)
{
    char* copy = MemoryManager_DupString(text.c_str());
    char** words = nullptr;
    const int32_t n = DebugConsole_SplitWords(copy, &words);
    if (n > 0) {
        history.push_back(new LogText(text.c_str()));
        ConsoleWriter_Print(true, ">%s\n", text.c_str());
        DebugConsole_Execute(n, words, false);
    }
    if (words != nullptr) KNL_FREE(words);
    KNL_FREE(copy);
}

}  // namespace

void DebugOverlay_LogHook(const char* text)
{
    if (text == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(g_ImGuiTextMutex);
    g_log += text;
    trim_log();
}

std::string DebugOverlay_LogText()
{
    std::lock_guard<std::recursive_mutex> lock(g_ImGuiTextMutex);
    return g_log;
}

void DebugOverlay_ClearLog()
{
    std::lock_guard<std::recursive_mutex> lock(g_ImGuiTextMutex);
    g_log.clear();
}

KNDebugWindowBase* DebugWindow_MakeLog() { return new KNLogWindow(); }

int32_t DebugConsole_SplitWords(char* line, char*** out_words)
{
    *out_words = nullptr;
    if (line == nullptr) return 0;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Count first, then cut in place.
    int32_t count = 0;
    bool quoted = false, in_word = false;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') quoted = !quoted;
        if (is_space(*p) && !quoted) {
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            ++count;
        }
    }
    if (count == 0) return 0;
    char** words = static_cast<char**>(KNL_ALLOC(sizeof(char*) * size_t(count), true));
    int32_t n = 0;
    quoted = false;
    in_word = false;
    for (char* p = line; *p != '\0'; ++p) {
        if (*p == '"') quoted = !quoted;
        if (is_space(*p) && !quoted) {
            if (in_word) *p = '\0';
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            words[n++] = p;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        char* w = words[i];
        const size_t len = std::strlen(w);
        if (len >= 2 && w[0] == '"' && w[len - 1] == '"') {
            w[len - 1] = '\0';
            words[i] = w + 1;
        }
    }
    *out_words = words;
    return n;
}

std::string DebugConsole_Execute(int32_t count, char** words, bool quiet)
{
    if (count <= 0) return std::string();
    int32_t id = -1;
    if (!Code_FindFunctionId(words[0], &id)) {
        const int32_t var = BuiltinVar_Find(words[0]);
        std::string text;
        if (var >= 0) {
            RValue v;
            value_from_undefined(&v);
            BuiltinVar_Get(global_instance(), var, 0, &v);
            text = RValue_TextOf(&v) + "\n";
            free_value(&v);
        } else {
            text = std::string("ERROR : unknown command \"") + words[0] + "\"\n";
        }
        ConsoleWriter_Print(true, "%s", text.c_str());
        return text;
    }
    std::vector<RValue> args(static_cast<size_t>(count));
    value_from_real(&args[0], double(id));
    for (int32_t i = 1; i < count; ++i) make_argument(words[i], &args[size_t(i)]);
    std::vector<RValue*> argv(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) argv[size_t(i)] = &args[size_t(i)];
    std::string text;
    RValue result;
    value_from_undefined(&result);
    try {
        Code_CallFunctionId(global_instance(), global_instance(), result, count - 1, id, argv.data() + 1);
        text = RValue_TextOf(&result);
    } catch (const QJKNLException& e) {
        text = std::string("ERROR : ") + (e.Message() ? e.Message() : "") + "\n";
        for (int32_t i = 0; i < e.StackCount(); ++i) text += std::string(e.StackEntry(i) ? e.StackEntry(i) : "") + "\n";
    } catch (...) {
        text = "ERROR : unhandled exception";
    }
    free_value(&result);
    for (RValue& a : args) free_value(&a);
    if (!quiet) ConsoleWriter_Print(true, "%s\n", text.c_str());
    return text;
}
