// The escape of player-typed text for folio markup (see folio_escape.h).
#include "game/scripts/folio/folio_escape.h"

#include <string>
#include <string_view>

namespace {
knl::Fn string_replace_all{"string_replace_all"};
knl::Fn string{"string"};
knl::Fn show_debug_message{"show_debug_message"};
} // namespace

knl::Value folio_markup::escape(const knl::Value& text) { return string_replace_all(string(text), "[", "[["); }

knl::Value folio_markup::bounded(const knl::Value& text, bool* cut, int64_t* size)
{
    *cut = false;
    const RefString* held = text.is_string() ? text.raw().str : nullptr;
    if (held == nullptr || held->m_text == nullptr || held->Length() <= k_text_limit) return text;
    *cut = true;
    *size = held->Length();
    std::string_view kept(held->m_text, size_t(k_text_limit));
    // Back to the start of a character: a continuation byte never begins the part left out.
    size_t end = kept.size();
    while (end > 0 && (static_cast<unsigned char>(held->m_text[end]) & 0xC0) == 0x80) --end;
    kept = kept.substr(0, end);
    // A "[" after the last "]" opens a tag the cut would leave unclosed; "[[" is a bracket.
    const size_t open = kept.find_last_of('[');
    const size_t close = kept.find_last_of(']');
    if (open != std::string_view::npos && (close == std::string_view::npos || close < open)) {
        size_t run = open;
        while (run > 0 && kept[run - 1] == '[') --run;
        if ((open - run + 1) % 2 == 1) kept = kept.substr(0, open);
    }
    return knl::Value(std::string(kept));
}

void folio_markup::report_cut(int64_t size)
{
    show_debug_message("Folio: a text of " + std::to_string(size) + " bytes is longer than the " +
                       std::to_string(k_text_limit) + " laid out; the rest is left out");
}
