// Entry point of a game's runner (kilnary and every game made with kilnary_game): "-version"
// prints the version; otherwise the game's compiled tables are registered and the runner runs.
#include <cstdio>
#include <cstring>

#include "engine/app/app.h"
#include "engine/core/version.h"
#include "knl_functions.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-version") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", Kilnary_VersionString());
            return 0;
        }
    }
    CompiledGame_Register(&k_knl_game);
    return App_Main(argc, argv);
}
