// The overlay's log window and command line: every debug-console print is captured (any thread,
// under the log lock; at most 10,240 characters, cut at a line break), and a typed line runs a
// built-in, script or extension function by name, or reads a built-in variable.
#include <algorithm>
#include <cctype>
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
#include "engine/datafile/game_data.h"
#include "engine/debug/debug_console.h"
#include "engine/debug/debug_controls.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/object/object_def.h"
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
    // The candidates for the word before the cursor, when it is new and at least 2 long.
    void Refresh(ImGuiInputTextCallbackData* data);
    void ClosePopup()
    {
        popup_open = false;
        chosen = -1;
        highlighted = -1;
    }
    void DrawPopup();

    bool scroll_to_bottom = true;
    bool reclaim_focus = true;
    char input[1024] = {};
    bool scroll_to_highlight = false;
    bool popup_open = false;
    int32_t chosen = -1;
    int32_t highlighted = -1;
    int32_t completed_length = -1;
    std::vector<const char*> candidates;
    std::vector<LogText*> history;
    int32_t cursor = -1;  // -1: not browsing
    ImVec2 input_pos, input_size;
    bool window_focused = false;
};

int word_start(const ImGuiInputTextCallbackData* data) { return DebugConsole_WordStart(data->Buf, data->CursorPos); }

void KNLogWindow::Refresh(ImGuiInputTextCallbackData* data)
{
    const int start = word_start(data);
    const int length = data->CursorPos - start;
    if (length < 2 || length == completed_length) return;
    completed_length = length;
    const std::string word(data->Buf + start, size_t(length));
    DebugConsole_BuildCandidates(word.c_str(), &candidates);
    if (candidates.empty()) return;
    popup_open = true;
    highlighted = 0;
    reclaim_focus = true;
}

int KNLogWindow::Callback(ImGuiInputTextCallbackData* data)
{
    auto* w = static_cast<KNLogWindow*>(data->UserData);
    const int32_t shown = int32_t(w->candidates.size());
    switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCompletion: w->Refresh(data); break;
    case ImGuiInputTextFlags_CallbackHistory: {
        if (w->popup_open) {
            if (shown == 0) break;
            if (data->EventKey == ImGuiKey_UpArrow) w->highlighted = w->highlighted <= 0 ? shown - 1 : w->highlighted - 1;
            if (data->EventKey == ImGuiKey_DownArrow) w->highlighted = w->highlighted >= shown - 1 ? 0 : w->highlighted + 1;
            w->scroll_to_highlight = true;
            break;
        }
        if (w->history.empty()) break;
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
        break;
    }
    case ImGuiInputTextFlags_CallbackAlways:
        if (!w->popup_open) break;
        if (w->chosen == -1) {
            w->Refresh(data);
        } else {
            if (w->chosen >= 0 && w->chosen < shown) {
                const int start = word_start(data);
                data->DeleteChars(start, data->CursorPos - start);
                data->InsertChars(start, w->candidates[size_t(w->chosen)]);
            }
            w->ClosePopup();
        }
        break;
    default: break;
    }
    return 0;
}

void KNLogWindow::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    std::string entered;
    const bool expanded = ImGui::Begin("console", &open);
    if (expanded) {
        std::unique_lock<std::recursive_mutex> lock(g_ImGuiTextMutex);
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
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                    ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
        if (popup_open) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        if (ImGui::InputText("##Console", input, sizeof input, flags, &KNLogWindow::Callback, this)) {
            if (popup_open) {
                chosen = highlighted;
            } else {
                scroll_to_bottom = true;
                entered = input;
                input[0] = '\0';
                reclaim_focus = true;
                cursor = -1;
                ClosePopup();
            }
        }
        if (chosen != -1) ImGui::SetKeyboardFocusHere(-1);
        input_pos = ImGui::GetItemRectMin();
        input_size = ImGui::GetItemRectSize();
        // The command line keeps the keyboard while the console has the focus; Escape
        // abandons the line and the popup.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(0)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
                ClosePopup();
                input[0] = '\0';
            }
            ImGui::SetKeyboardFocusHere(-1);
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
    window_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    if (popup_open && expanded) DrawPopup();
    // The command runs after the log's lock is given back: what it prints comes back through
    // the log hook, possibly by way of the consoles' own lock.
    if (!entered.empty()) Run(entered);
}

void KNLogWindow::DrawPopup()
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::SetNextWindowPos(ImVec2(input_pos.x, input_pos.y + input_size.y));
    ImGui::SetNextWindowSize(ImVec2(input_size.x - 60.0f, 4.0f * ImGui::GetFrameHeightWithSpacing()));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("input_popup", nullptr, flags);
    ImGui::PushAllowKeyboardFocus(false);
    for (int32_t i = 0; i < int32_t(candidates.size()); ++i) {
        ImGui::PushID(i);
        if (ImGui::Selectable(candidates[size_t(i)], i == highlighted)) chosen = i;
        if (i == highlighted && scroll_to_highlight) {
            ImGui::SetScrollHereY(0.5f);
            scroll_to_highlight = false;
        }
        ImGui::PopID();
    }
    ImGui::PopAllowKeyboardFocus();
    const bool popup_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    ImGui::PopStyleVar();
    if (!window_focused && !popup_focused) popup_open = false;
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

bool DebugConsole_CompareCandidates(const char* a, const char* b, const char* typed)
{
    const size_t n = std::strlen(typed);
    const bool a_starts = std::strncmp(a, typed, n) == 0, b_starts = std::strncmp(b, typed, n) == 0;
    if (a_starts != b_starts) return a_starts;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return la < lb;
    return std::memcmp(a, b, la) < 0;
}

void DebugConsole_BuildCandidates(const char* typed, std::vector<const char*>* out)
{
    out->clear();
    const auto contains = [typed](const char* name) { return name != nullptr && std::strstr(name, typed) != nullptr; };
    for (int32_t i = 0; i < Builtin_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFn fn = nullptr;
        int32_t argc = 0;
        Builtin_GetEntry(i, &name, &fn, &argc);
        if (name == nullptr || name[0] == '@' || (name[0] != '\0' && name[1] == '@')) continue;
        if (contains(name)) out->push_back(name);
    }
    for (int32_t i = 0; i < BuiltinVar_Count(); ++i) {
        const char* name = BuiltinVar_GetName(i);
        if (contains(name)) out->push_back(name);
    }
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const char* name = Object_GetName(i);
        if (contains(name)) out->push_back(name);
    }
    for (const CodeEntryRecord& entry : GameData().code_entries) {
        const char* name = entry.name;
        if (!contains(name) || std::strpbrk(name, " \r\n@") != nullptr) continue;
        const bool listed = std::any_of(out->begin(), out->end(), [name](const char* c) { return std::strcmp(c, name) == 0; });
        if (!listed) out->push_back(name);
    }
    std::stable_sort(out->begin(), out->end(),
                     [typed](const char* a, const char* b) { return DebugConsole_CompareCandidates(a, b, typed); });
}

int32_t DebugConsole_WordStart(const char* line, int32_t cursor)
{
    int32_t start = cursor;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(line[start - 1]))) --start;
    return start;
}
