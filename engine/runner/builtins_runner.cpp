// The runner's row of the platform group: knl_release_mode, which switches the runtime checks
// of the grid accessors and the vertex writers off or on.
#include "engine/runner/builtins_runner.h"

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/runner/startup.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

// Release mode is on for an argument of at least 0.5; the result stays undefined.
void F_ReleaseMode(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Runner_SetReleaseMode(QJGR(a.get(), 0) >= 0.5);
}

const BuiltinSupply k_supplies[] = {
    {"knl_release_mode", F_ReleaseMode},
};

}  // namespace

void Runner_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
