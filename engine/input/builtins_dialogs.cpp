// The dialog rows of the interaction group: message, question, text and login dialogs (modal
// and async), show_error and the two stubs, and the open and save file dialogs, whose chosen
// path joins the sandbox's allow-lists.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/message_box.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/draw/display.h"
#include "engine/input/dialogs.h"
#include "engine/input/io_state.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/builtin_rows.h"
#include "platform/dialogs/dialogs.h"

namespace {

constexpr size_t k_NameLimit = 259;
constexpr size_t k_ErrorLimit = 1023;

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

std::string text_arg(int argc, RValue* args, int i) { return i < argc ? RValue_TextOf(&args[i]) : std::string(); }
std::string string_arg(int argc, RValue* args, int i) { return i < argc ? std::string(QJGS(args, i)) : std::string(); }
const char* caption() { return Window_GetCaption().c_str(); }

DialogDebugHooks g_debug_hooks;

// Brackets one modal dialog: with a debugger connected, its link is served meanwhile.
class DebuggerKeepAlive {
public:
    explicit DebuggerKeepAlive(bool announce)
    {
        const DialogDebugHooks& h = g_debug_hooks;
        m_on = h.debugger_connected != nullptr && h.debugger_connected() && h.keep_alive_start != nullptr &&
               h.keep_alive_stop != nullptr;
        if (!m_on) return;
        if (announce && h.modal_message != nullptr) h.modal_message();
        h.keep_alive_start();
    }
    ~DebuggerKeepAlive()
    {
        if (m_on) g_debug_hooks.keep_alive_stop();
    }
    DebuggerKeepAlive(const DebuggerKeepAlive&) = delete;
    DebuggerKeepAlive& operator=(const DebuggerKeepAlive&) = delete;

private:
    bool m_on = false;
};

void show_message(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = text_arg(argc, args, 0);
    {
        DebuggerKeepAlive keep_alive(true);
        ShowMessageBox(text.c_str());
    }
    IO_Clear();
}

void show_question(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = text_arg(argc, args, 0);
    DebuggerKeepAlive keep_alive(true);
    set_number(result, Question_ShowModal(caption(), text.c_str()));
}

void get_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string prompt = string_arg(argc, args, 0);
    const std::string initial = text_arg(argc, args, 1);
    std::string answer;
    {
        DebuggerKeepAlive keep_alive(false);
        InputQuery_ShowModal(caption(), prompt.c_str(), initial.c_str(), &answer);
    }
    RValue_AssignString(&result, answer.c_str());
}

void get_integer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string prompt = string_arg(argc, args, 0);
    const std::string initial = text_arg(argc, args, 1);
    std::string answer;
    DebuggerKeepAlive keep_alive(false);
    if (!InputQuery_ShowModal(caption(), prompt.c_str(), initial.c_str(), &answer)) return;  // stays undefined
    set_number(result, std::strtod(answer.c_str(), nullptr));
}

void show_message_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = text_arg(argc, args, 0);
    DebuggerKeepAlive keep_alive(false);
    const int32_t id = DialogRequest_Message(caption(), text.c_str());
    IO_Clear();
    set_number(result, id);
}

void show_question_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = text_arg(argc, args, 0);
    DebuggerKeepAlive keep_alive(false);
    const int32_t id = DialogRequest_Question(caption(), text.c_str());
    IO_Clear();
    set_number(result, id);
}

void get_string_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string prompt = string_arg(argc, args, 0);
    const std::string initial = text_arg(argc, args, 1);
    DebuggerKeepAlive keep_alive(false);
    set_number(result, DialogRequest_InputQuery(caption(), prompt.c_str(), initial.c_str()));
}

void get_login_async(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string user = string_arg(argc, args, 0);
    const std::string password = string_arg(argc, args, 1);
    DebuggerKeepAlive keep_alive(false);
    set_number(result, DialogRequest_Login(user.c_str(), password.c_str()));
}

void show_error(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string message = Dialog_CutText(string_arg(argc, args, 0), k_ErrorLimit);
    if (argc > 1) (void)QJGB(args, 1);  // abort: read, and nothing more
    RaiseErrorText(message.c_str());
}

void show_info(RValue&, CInstance*, CInstance*, int, RValue*)
{
    DebugConsole().Output("show_info(str) not supported\n");
    IO_Clear();
}

void load_info(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DebugConsole().Output("load_info(str) not supported\n");
    set_number(result, 0);
}

// The four file-dialog rows: the path (joining the read or the write allow-list), or "".
template <bool Save, bool Ext>
void file_dialog(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string filter = string_arg(argc, args, 0);
    const std::string name = string_arg(argc, args, 1);
    const std::string folder = Ext ? string_arg(argc, args, 2) : std::string();
    const std::string title = Ext ? string_arg(argc, args, 3) : std::string();
    std::string path;
    DebuggerKeepAlive keep_alive(false);
    const bool chosen = Save ? FileDialog_Save(filter.c_str(), name.c_str(), Ext ? folder.c_str() : nullptr,
                                               Ext ? title.c_str() : nullptr, &path)
                             : FileDialog_Open(filter.c_str(), name.c_str(), Ext ? folder.c_str() : nullptr,
                                               Ext ? title.c_str() : nullptr, &path);
    if (chosen && !path.empty())
        PathList_Add(Save ? FileSandbox_WriteList() : FileSandbox_ReadList(), path, false);
    RValue_AssignString(&result, chosen ? path.c_str() : "");
    IO_Clear();
}

bool choose(bool save, const char* filter, const char* name, const char* folder, const char* title, std::string* out)
{
    platform::FileDialogSpec spec;
    spec.save = save;
    spec.filter = filter != nullptr ? filter : "|";
    spec.name = Dialog_CutText(name != nullptr ? name : "", k_NameLimit);
    spec.folder = folder != nullptr ? folder : "";
    spec.title = title != nullptr ? title : "";
    if (PreDialogHook hook = MessageBox_PreDialogHook()) hook();
    const platform::TextAnswer a = platform::Dialogs().ChooseFile(spec);
    out->clear();
    if (!a.ok || a.text.empty()) return false;
    *out = a.text;
    return true;
}

const BuiltinSupply k_rows[] = {
    {"show_message", show_message},
    {"show_question", show_question},
    {"get_string", get_string},
    {"get_integer", get_integer},
    {"show_message_async", show_message_async},
    {"show_question_async", show_question_async},
    {"get_string_async", get_string_async},
    {"get_integer_async", get_string_async},
    {"get_login_async", get_login_async},
    {"show_error", show_error},
    {"show_info", show_info},
    {"load_info", load_info},
    {"get_open_filename", file_dialog<false, false>},
    {"get_open_filename_ext", file_dialog<false, true>},
    {"get_save_filename", file_dialog<true, false>},
    {"get_save_filename_ext", file_dialog<true, true>},
};

}  // namespace

std::string FileDialog_DefaultExtension(const char* filter)
{
    const std::string f = filter != nullptr ? filter : "";
    const size_t bar = f.find('|');
    if (bar == std::string::npos) return "";
    const size_t dot = f.find('.', bar + 1);
    if (dot == std::string::npos) return "";
    const size_t end = f.find_first_of("|;", dot + 1);
    const std::string ext = f.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (ext.find_first_of("*?/ ") != std::string::npos) return "";
    return ext;
}

bool FileDialog_Open(const char* filter, const char* name, const char* folder, const char* title, std::string* out)
{
    return choose(false, filter, name, folder, title, out);
}

bool FileDialog_Save(const char* filter, const char* name, const char* folder, const char* title, std::string* out)
{
    if (!choose(true, filter, name, folder, title, out)) return false;
    const std::string ext = FileDialog_DefaultExtension(filter);
    const size_t slash = out->rfind('/');
    const std::string base = out->substr(slash == std::string::npos ? 0 : slash + 1);
    if (!ext.empty() && base.find('.') == std::string::npos) *out += "." + ext;
    return true;
}

bool OpenGameFileDialog(std::string* out) { return choose(false, "All Files (*.*)|*.*", "", nullptr, nullptr, out); }

void Dialogs_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }

DialogDebugHooks& Dialog_DebugHooks() { return g_debug_hooks; }
