// Networking in the running game: the POSIX socket back end, the network registrar (which
// empties the socket table) and its seventeen built-ins, the per-frame service after the
// begin-step event, the "-networkdebug" dumps and the shutdown that frees every socket; and
// live-wallpaper mode ("-wallpaper"): its built-ins and variables, the companion link started
// at start-up and serviced at the end of every update, the desktop mouse its subscriptions ask
// for, and its shutdown.
#include "engine/app/app_install.h"
#include "engine/core/console.h"
#include "engine/draw/display.h"
#include "engine/net/network.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/net/wallpaper.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_vars_services.h"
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
    // A rollback game's session ends with the game, before the sockets its peers use close.
    RunnerHooks().network_shutdown = [] {
        Rollback_EndGame();
        Network_Shutdown();
    };

    const auto wallpaper = [] { return Launch_Options().wallpaper; };
    Wallpaper_SetModeQuery(wallpaper);
    DisplayServices display = Display_Services();
    display.wallpaper_mode = wallpaper;
    Display_SetServices(display);
    Wallpaper_SupplyBuiltins();
    GlobalVar_Hooks().wallpaper_config = Wallpaper_GetConfig;
    GlobalVar_Hooks().wallpaper_subscription_data = Wallpaper_GetSubscriptionData;
    RunnerHooks().wallpaper_init = Wallpaper_Init;
    RunnerHooks().wallpaper_init_network = Wallpaper_InitNetwork;
    RunnerHooks().wallpaper_shutdown = Wallpaper_Shutdown;
    Update_Hooks().wallpaper_process = Wallpaper_ProcessNetwork;
    Wallpaper_Hooks().set_mouse_hook = Window_SetDesktopMouseHook;
}
