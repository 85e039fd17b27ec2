// Script file input_guess_keyboard_layout: the likely layout of the player's keyboard ("QWERTY",
// "AZERTY" or "QWERTZ") from the system's language and region.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_guess_keyboard_layout"};
Fn os_get_language{"os_get_language"};
Fn os_get_region{"os_get_region"};
} // namespace

// The locale (language + "-" + region) is compared with the rows in order, exactly; the first
// equal row wins, and a locale no row names is "QWERTY". "en-" and "-" are what an empty region,
// or an empty language and region, give.
KNL_SCRIPT(input_guess_keyboard_layout)
{
    struct Row {
        const char* locale;
        const char* layout;
    };
    static const Row k_rows[] = {
        {"en-US", "QWERTY"},  {"en-", "QWERTY"},    {"en-GB", "QWERTY"},  {"-", "QWERTY"},
        {"ar-DZ", "AZERTY"},  {"ar-MA", "AZERTY"},  {"ar-TN", "AZERTY"},  {"fr-BE", "AZERTY"},
        {"fr-FR", "AZERTY"},  {"fr-MC", "AZERTY"},  {"co-FR", "AZERTY"},  {"oc-FR", "AZERTY"},
        {"ff-SN", "AZERTY"},  {"wo-SN", "AZERTY"},  {"gsw-FR", "AZERTY"}, {"nl-BE", "AZERTY"},
        {"tzm-DZ", "AZERTY"}, {"cs-CZ", "QWERTZ"},  {"de-AT", "QWERTZ"},  {"de-CH", "QWERTZ"},
        {"de-DE", "QWERTZ"},  {"de-LI", "QWERTZ"},  {"de-LU", "QWERTZ"},  {"fr-CH", "QWERTZ"},
        {"fr-LU", "QWERTZ"},  {"sq-AL", "QWERTZ"},  {"hr-BA", "QWERTZ"},  {"hr-HR", "QWERTZ"},
        {"hu-HU", "QWERTZ"},  {"lb-LU", "QWERTZ"},  {"rm-CH", "QWERTZ"},  {"sk-SK", "QWERTZ"},
        {"sl-SI", "QWERTZ"},  {"dsb-DE", "QWERTZ"}, {"sr-BA", "QWERTZ"},  {"hsb-DE", "QWERTZ"},
    };
    const std::string locale = os_get_language().text() + "-" + os_get_region().text();
    for (const Row& row : k_rows)
        if (locale == row.locale) return f.ret(Value(row.layout));
    return f.ret(Value("QWERTY"));
}

KNL_GLOBAL_SCRIPT(input_guess_keyboard_layout) { Publish(f, self_fn); }
