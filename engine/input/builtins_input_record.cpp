// The platform group's input-playback rows: start a buffer recording, save it, and load and play
// one back.
#include "engine/core/rvalue.h"
#include "engine/input/builtins_input.h"
#include "engine/input/input_recorder.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

namespace {

// vqz_record_input_playback(flags): bit 0 device 0, bit 1 all ten devices, bit 2 the keyboard.
void F_RecordInputPlayback(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    InputRecord_Start(PaddedArgs(argc, args, 1).i(0));
}

// vqz_save_input_playback(name): into the save area.
void F_SaveInputPlayback(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    InputPlayback_Save(PaddedArgs(argc, args, 1).s(0).c_str());
}

// vqz_input_playback(name): plays only a recording that loaded, so a missing or foreign file
// starts nothing.
void F_InputPlayback(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (InputPlayback_Load(PaddedArgs(argc, args, 1).s(0).c_str())) InputPlayback_Start();
}

const BuiltinSupply k_supplies[] = {
    {"vqz_record_input_playback", F_RecordInputPlayback},
    {"vqz_save_input_playback", F_SaveInputPlayback},
    {"vqz_input_playback", F_InputPlayback},
};

} // namespace

void InputRecord_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }
