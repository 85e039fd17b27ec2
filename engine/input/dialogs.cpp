// Dialog requests: the record on the async request list, the pending-dialog queue, the
// completions the dialogs call and the callbacks that turn an answer into its event's map.
#include "engine/input/dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/input/io_state.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "platform/dialogs/dialogs.h"

namespace {

constexpr size_t k_DefaultTextLimit = 8193;

class DialogRequest;
// Oldest first. Main thread only.
std::deque<DialogRequest*> g_pending;

class DialogRequest final : public HTTP_REQ_CONTEXT {
public:
    DialogRequest(DialogKind kind, HttpProcessFn process, const char* caption, const char* prompt, const char* initial)
        : HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, nullptr, false, k_HttpCreated),
          m_kind(kind),
          m_caption(caption != nullptr ? caption : ""),
          m_prompt(prompt != nullptr ? prompt : ""),
          m_initial(initial != nullptr ? initial : "")
    {
        m_kind_flag = 1;
    }
    ~DialogRequest() override
    {
        // A request freed without its event (shutdown) leaves the queue too.
        g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), this), g_pending.end());
    }

    DialogKind m_kind;
    std::string m_caption, m_prompt, m_initial;
    // The answer.
    int32_t m_status = 0;
    std::string m_text, m_password;
    bool m_shown = false;
};

DialogRequest* find_pending(int32_t id)
{
    for (DialogRequest* r : g_pending)
        if (r->m_id == id) return r;
    return nullptr;
}

// The number at the start of a text as the C library reads it (0 when there is none).
double leading_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Every result leaves the queue and lets the next dialog open. The platform's dialogs hold
// the game while they are up, so the next one opens in the next delivery pass: after this
// result's event has run.
void finish(HTTP_REQ_CONTEXT* request)
{
    g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), request), g_pending.end());
    if (!g_pending.empty()) Async_RunOnMainThread([](void*) { DialogRequest_ShowNext(); }, nullptr, nullptr);
}

int32_t result_text(HTTP_REQ_CONTEXT* request, void*, int32_t* map_index)
{
    auto* r = static_cast<DialogRequest*>(request);
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "id", r->m_id);
    DsMap_AddString(map, "result", r->m_text.c_str());
    DsMap_AddReal(map, "value", leading_number(r->m_text));
    DsMap_AddReal(map, "status", r->m_status);
    *map_index = map;
    finish(request);
    return 63;
}

int32_t result_message(HTTP_REQ_CONTEXT* request, void*, int32_t* map_index)
{
    auto* r = static_cast<DialogRequest*>(request);
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "id", r->m_id);
    DsMap_AddReal(map, "status", r->m_status);
    *map_index = map;
    finish(request);
    return 63;
}

int32_t result_login(HTTP_REQ_CONTEXT* request, void*, int32_t* map_index)
{
    auto* r = static_cast<DialogRequest*>(request);
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "id", r->m_id);
    DsMap_AddString(map, "username", r->m_text.c_str());
    DsMap_AddString(map, "password", r->m_password.c_str());
    DsMap_AddReal(map, "status", r->m_status);
    *map_index = map;
    finish(request);
    return 63;
}

int32_t queue(DialogRequest* r)
{
    const int32_t id = r->m_id;
    g_pending.push_back(r);
    if (g_pending.size() == 1) DialogRequest_ShowNext();
    return id;
}

// The message boxes ask the graphics back end to step aside first, as every box does.
void before_dialog()
{
    if (PreDialogHook hook = MessageBox_PreDialogHook()) hook();
}

}  // namespace

std::string Dialog_CutText(std::string text, size_t limit)
{
    if (text.size() <= limit) return text;
    size_t end = limit;
    // Back up over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string Dialog_CutDefault(const char* text) { return Dialog_CutText(text != nullptr ? text : "", k_DefaultTextLimit); }

bool InputQuery_ShowModal(const char* caption, const char* prompt, const char* initial, std::string* out)
{
    before_dialog();
    const std::string start = Dialog_CutDefault(initial);
    const platform::TextAnswer a = platform::Dialogs().AskText(caption, prompt, start.c_str());
    IO_Clear();
    *out = a.ok ? a.text : std::string();
    return a.ok;
}

int32_t Question_ShowModal(const char* caption, const char* question)
{
    before_dialog();
    const platform::MessageBoxButton b = platform::Dialogs().AskYesNo(caption, question);
    IO_Clear();
    return b == platform::MessageBoxButton::Yes ? 1 : 0;
}

int32_t DialogRequest_InputQuery(const char* caption, const char* prompt, const char* initial)
{
    return queue(new DialogRequest(DialogKind::InputQuery, result_text, caption, prompt, initial));
}

int32_t DialogRequest_Question(const char* caption, const char* question)
{
    return queue(new DialogRequest(DialogKind::Question, result_text, caption, question, nullptr));
}

int32_t DialogRequest_Message(const char* caption, const char* message)
{
    return queue(new DialogRequest(DialogKind::Message, result_message, caption, message, nullptr));
}

int32_t DialogRequest_Login(const char* user, const char* password)
{
    return queue(new DialogRequest(DialogKind::Login, result_login, user, password, nullptr));
}

void DialogRequest_ShowNext()
{
    if (g_pending.empty()) return;
    DialogRequest* r = g_pending.front();
    if (r->m_shown) return;
    r->m_shown = true;
    const int32_t id = r->m_id;
    before_dialog();
    platform::IDialogs& d = platform::Dialogs();
    switch (r->m_kind) {
    case DialogKind::InputQuery: {
        const std::string start = Dialog_CutDefault(r->m_initial.c_str());
        const platform::TextAnswer a = d.AskText(r->m_caption.c_str(), r->m_prompt.c_str(), start.c_str());
        DialogRequest_Complete(id, a.ok ? 1 : 0, a.ok ? a.text : std::string());
        break;
    }
    case DialogKind::Question: {
        const bool yes = d.AskYesNo(r->m_caption.c_str(), r->m_prompt.c_str()) == platform::MessageBoxButton::Yes;
        DebugConsole().Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
        DialogRequest_Complete(id, yes ? 1 : 0, yes ? "1" : "");
        break;
    }
    case DialogKind::Message:
        d.ShowMessage(r->m_caption.c_str(), r->m_prompt.c_str());
        DialogRequest_Complete(id, 1, "OK");
        break;
    case DialogKind::Login: {
        const std::string user = Dialog_CutDefault(r->m_caption.c_str());
        const std::string password = Dialog_CutDefault(r->m_prompt.c_str());
        const platform::LoginAnswer a = d.AskLogin("Login", user.c_str(), password.c_str());
        DialogRequest_CompleteLogin(id, a.ok, a.user, a.password);
        break;
    }
    }
}

void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text)
{
    HttpLock lock;
    DialogRequest* r = find_pending(id);
    if (r == nullptr) return;
    r->m_status = status;
    r->m_text = text;
    r->m_state.store(k_HttpComplete);
}

void DialogRequest_CompleteLogin(int32_t id, bool ok, const std::string& user, const std::string& password)
{
    HttpLock lock;
    DialogRequest* r = find_pending(id);
    if (r == nullptr) return;
    r->m_text = ok ? user : std::string();
    r->m_password = ok ? password : std::string();
    r->m_status = ok && !user.empty() ? int32_t(user.size()) + 1 : 0;
    r->m_state.store(k_HttpComplete);
}

int32_t DialogRequest_PendingCount() { return int32_t(g_pending.size()); }
