// Entry point of the kilnary executable: "-version" prints the version, everything else runs
// the runner.
#include <cstdio>
#include <cstring>

#include "engine/core/version.h"
#include "engine/app/app.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-version") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", Kilnary_VersionString());
            return 0;
        }
    }
    return App_Main(argc, argv);
}
