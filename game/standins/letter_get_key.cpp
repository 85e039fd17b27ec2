// Stand-in for the menu helper letter_get_key until the menu helpers are written: the key of the
// playing witch's next story letter by the story's step; undefined for a step without a letter.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var currentWitch{"currentWitch"};
Var storyMessageStep{"storyMessageStep"};

} // namespace

KNL_SCRIPT(letter_get_key)
{
    const Value witch = global[currentWitch];
    const Value step = global[storyMessageStep];
    const char* const witches[] = {"celestial", "chef", "chaos", "phoenix"};
    const char* const prefixes[] = {"cCelestialLetter", "cChefLetter", "cChaosLetter", "cPhoenixLetter"};
    for (int w = 0; w < 4; ++w) {
        if (witch != witches[w]) continue;
        if (step == 6) return f.ret(Value("cReturnOrders"));
        for (int n = 1; n <= 4; ++n)
            if (step == n) return f.ret(Value(prefixes[w]) + Value(n).text());
        if (step == 7) return f.ret(Value(prefixes[w]) + "5");
        return f.ret(Value());
    }
    return f.ret(Value());
}
