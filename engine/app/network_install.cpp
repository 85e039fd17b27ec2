// Networking in the running game: the POSIX socket back end, the network registrar (which
// empties the socket table) and its seventeen built-ins, the per-frame service after the
// begin-step event, the "-networkdebug" dumps and the shutdown that frees every socket.
#include "engine/app/app_install.h"
#include "engine/core/console.h"
#include "engine/net/network.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registrars.h"
#include "platform/sockets/posix/posix_sockets.h"

void App_InstallNetwork()
{
    namespace ps = platform::sockets;
    std::string error;
    if (ps::PosixSockets().Start(&error)) {
        ps::SetSockets(&ps::PosixSockets());
    } else {
        ps::SetSockets(nullptr);
        DebugConsole().Output("Sockets: the system's sockets cannot start (%s); no network\n", error.c_str());
    }
    Network_SupplyBuiltins();
    BuiltinRegistrars_Install(BuiltinRegistrar::Network, RegisterNetworkFunctions);
    Network_SetDebugQuery([] { return Launch_Options().network_debug; });
    Update_Hooks().network_process = Network_Process;
    RunnerHooks().network_shutdown = Network_Shutdown;
}
