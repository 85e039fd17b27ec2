// The runner's rows: knl_release_mode of the platform group, which switches the runtime checks
// of the grid accessors and the vertex writers off or on, and the high-score rows of the
// interaction group.
#include "engine/runner/builtins_runner.h"

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/runner/high_score.h"
#include "engine/runner/startup.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

// Release mode is on for an argument of at least 0.5; the result stays undefined.
void F_ReleaseMode(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Runner_SetReleaseMode(QJGR(a.get(), 0) >= 0.5);
}

void F_HighScoreAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    const std::string name = a.s(0);
    HighScore_Add(name.c_str(), a.i(1));
}

void F_HighScoreClear(RValue&, CInstance*, CInstance*, int, RValue*) { HighScore_Clear(); }

void F_HighScoreName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    RValue_InitString(&r, HighScore_GetName(a.i(0)).c_str());
    r.flags = 0;
}

void F_HighScoreValue(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    set_real(r, HighScore_GetValue(a.i(0)));
}

void F_DrawHighScore(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 4);
    HighScore_Draw(a.i(0), a.i(1), a.i(2), a.i(3));
}

const BuiltinSupply k_supplies[] = {
    {"knl_release_mode", F_ReleaseMode},
    {"highscore_add", F_HighScoreAdd},
    {"highscore_clear", F_HighScoreClear},
    {"highscore_name", F_HighScoreName},
    {"highscore_value", F_HighScoreValue},
    {"draw_highscore", F_DrawHighScore},
};

}  // namespace

void Runner_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
