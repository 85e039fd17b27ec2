// A few card-game scripts written with the game-script layer, and their table of compiled
// functions, as the game's generated table lists them.
#pragma once

#include "engine/script/compiled_function.h"

struct CardScriptRow {
    const char* name;  // the script's name in the data file
    KnlScriptFn function;
    bool constructor = false;  // the data file marks the script as a constructor
};
extern const CardScriptRow k_CardScripts[];
extern const int k_CardScriptCount;
// How many times Card set up its static members (once per game, however many cards).
int CardStaticsSetCount();
