// A scenario runner: runs scenario files with one game's code (the game's generated table,
// from the code library the runner is linked with). kilnary-scenario is the default game's.
#include "knl_functions.h"
#include "tests/support/scenario/scenario_file.h"

int main(int argc, char** argv) { return scenario::Main(argc, argv, &k_knl_game); }
