// The installed dialogs back end, and the input dialogs a back end cannot show itself.
#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace {
std::atomic<IDialogs*> g_dialogs{nullptr};
}

TextAnswer IDialogs::AskText(const char* title, const char* prompt, const char* initial)
{
    return HeadlessDialogs().AskText(title, prompt, initial);
}

LoginAnswer IDialogs::AskLogin(const char* title, const char* user, const char* password)
{
    return HeadlessDialogs().AskLogin(title, user, password);
}

TextAnswer IDialogs::ChooseFile(const FileDialogSpec& spec) { return HeadlessDialogs().ChooseFile(spec); }

ErrorDialogButton IDialogs::ShowErrorBox(const char* text, bool allow_ignore)
{
    const char* shown = text != nullptr ? text : " ";
    if (allow_ignore)
        return AskYesNo("Code Error", shown) == MessageBoxButton::Yes ? ErrorDialogButton::Abort : ErrorDialogButton::Ignore;
    ShowMessage("Code Error", shown);
    return ErrorDialogButton::Abort;
}

bool ErrorDialog_Run(IDialogs& dialogs, const char* text, bool allow_ignore)
{
    std::optional<std::string> kept;
    if (text != nullptr) kept = text;
    for (;;) {
        switch (dialogs.ShowErrorBox(kept ? kept->c_str() : nullptr, allow_ignore)) {
        case ErrorDialogButton::Ignore:
            if (allow_ignore) return false;
            break;
        case ErrorDialogButton::Copy:
            if (kept) dialogs.SetClipboardText(kept->c_str());
            break;
        case ErrorDialogButton::Clear: kept.reset(); break;
        case ErrorDialogButton::Abort:
        default: return true;
        }
    }
}

namespace {

// Calls line(view) for every line of text once wrapped at columns characters (UTF-8 sequences
// are kept whole); a "\r\n" or "\r" ends a line as "\n" does.
template <typename Line>
void for_each_wrapped_line(std::string_view text, int columns, Line&& line)
{
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        std::string_view whole = text.substr(start, stop - start);
        // Wrap the line by characters: count lead bytes, cut before the one past the width.
        while (columns > 0) {
            int count = 0;
            size_t cut = 0;
            for (; cut < whole.size(); ++cut) {
                if ((static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80) continue;
                if (count == columns) break;
                ++count;
            }
            if (cut >= whole.size()) break;
            line(whole.substr(0, cut));
            whole.remove_prefix(cut);
        }
        line(whole);
        if (end == std::string_view::npos) return;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

std::string with_thousands(size_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string ErrorBox_FitText(const char* text, int max_lines, int max_columns)
{
    const std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
    size_t total = 0;
    for_each_wrapped_line(all, max_columns, [&](std::string_view) { ++total; });
    // Room for at least a head line, the count and a tail line.
    const size_t limit = max_lines <= 0 ? total : static_cast<size_t>(max_lines < 3 ? 3 : max_lines);
    const size_t tail = total > limit ? std::max<size_t>(1, (limit - 1) / 3) : 0;
    const size_t head = total > limit ? limit - 1 - tail : total;
    std::string out;
    size_t index = 0;
    for_each_wrapped_line(all, max_columns, [&](std::string_view line) {
        if (index < head || index >= total - tail) {
            if (!out.empty() || index > 0) out += '\n';
            out.append(line);
        } else if (index == head) {
            out += "\n... ";
            out += with_thousands(total - head - tail);
            out += " more lines (Copy puts the whole text on the clipboard) ...";
        }
        ++index;
    });
    return out;
}

IDialogs& Dialogs()
{
    IDialogs* d = g_dialogs.load(std::memory_order_acquire);
    return d != nullptr ? *d : HeadlessDialogs();
}

void SetDialogs(IDialogs* dialogs) { g_dialogs.store(dialogs, std::memory_order_release); }

}  // namespace platform
