// The app's install steps, one per group of areas, in the order App_Install calls them; and the
// end of a pass of the restart loop, which drops what the collector freed.
#pragma once

class CInstance;

// An instance of the internal object (cameras' and layer scripts' self), held by the
// collector's global container until it is let go (GC_UnregisterObject).
CInstance* App_MakeInternalInstance();

// The bytecode machine: code entries with bytecode, operand names, the message pump, the
// self of failed reads and the end of the process after a fatal error.
void App_InstallBytecode();
// The debugger link (listening only with "-debugserver"), its hooks and the message queue.
void App_InstallDebugger();
// The built-in variables and the miscellaneous built-ins (builtin_vars_install.cpp).
void App_InstallBuiltinVariables();
// The start and end of a graphics frame's work, which fps_real measures.
void App_FrameWorkBegins();
void App_FrameWorkEnds();
// The script runtime's and the language layer's answers in the value runtime's hooks.
void App_InstallScriptServices();
// The collision tree in the rooms and the update; creation, copying and layers of the
// instance commands in the running room.
void App_InstallCollisions();
// Fonts and text: the FONT reader, the text built-ins, the drawing state they draw with.
void App_InstallText();
// Surfaces, texture pages, cameras, image jobs and the display's room-facing services.
void App_InstallDrawing();
// Room layers: the room and frame hooks and the layer world (rooms, instances, sprites).
void App_InstallLayers();
// Layer effects: the FEDS reader, the effect rows, the layers' effect calls, the manager's
// start, step, room calls and clear; the graphics state saved at the game's preparation.
void App_InstallEffects();
// The error display's names and end of the game, the exit codes, the options the loop reads.
void App_InstallRunnerServices();
// The preparation's start values and failure message; the frame's
// render-state flush and background jobs; start-up's cache reset; the message box's window.
void App_InstallStartupSteps();
// The miscellaneous built-ins' async queue, debug dumps and reference check.
void App_InstallMiscServices();
// Instance behaviour on sprites, layers and the frame loop; the update's image advance and motion.
void App_InstallInstances();
// The data structures: built-ins, shutdown sweeps, release-mode switch, collision lists, the
// load_csv grids and the resource counts.
void App_InstallDataStructures();
// The keyboard and mouse: the window's input sink, the input update and events, the virtual
// keys, the input variables and the interaction and platform registrars (after the display).
void App_InstallInput();
// Skeleton sprites: runtime hooks, drawing and freeing, instance states, error count and the
// event map of skeleton events (after the input area, whose event map it chains to).
void App_InstallSkeletons();
// Buffers: the buffer registrar, the vertex built-ins' byte-buffer look-up, the buffer counts
// and the shutdown that frees every buffer.
void App_InstallBuffers();
// Files: the sandbox's areas, the file registrar, parameter_string's command line, the files
// of load_csv and of buffers, and the shutdown that writes back open files.
void App_InstallFiles();
// Audio: the system output the library plays on, the sound chunk readers, the sound
// built-ins, and audio's start at the game's preparation, its per-frame update (with its async
// events), the system-status event after the first room and its end at shutdown.
void App_InstallAudio();
// Gamepads: the gamepad system, the gamepad registrar, the slots made after audio starts at
// the game's preparation, the legacy joystick events and a restart's discovered events.
void App_InstallGamepads();
// Crash reports: the handler "-minidump" installs, its script stack and report directory,
// and debug_event("CrashNow").
void App_InstallCrashReports();
// Native libraries and extension packages: the external and extension rows, the extension
// call path, the packages' load, start and end.
void App_InstallExtensions();
// "-ext", "-steam" and wallpaper mode for the external calls (after each parse of the command line).
struct LaunchOptions;
void App_ExtensionOptionsParsed(const LaunchOptions& options);
// The packages of the game that ended (the libraries stay loaded for the process).
void App_ExtensionsEndPass();
// The audio interface's off switch, from "-noaudio" (called after each parse of the command line).
struct LaunchOptions;
void App_AudioOptionsParsed(const LaunchOptions& options);
// The async request list (event_perform_async, async_load, the shutdown's sweep), JSON, the
// asynchronous buffer saves and loads and zip archives.
void App_InstallAsyncAndArchives();
// Networking: the socket back end, the network built-ins, the per-frame service and the shutdown
// that frees every socket.
void App_InstallNetwork();
// Rollback games: their built-ins and variables and the managed-instance hooks.
void App_InstallRollback();

// game_change: the shared runner block made or inherited at the platform start (with the new
// process's input starting with no touch recorded), the first present that tells a parent the
// child has taken over, and the relaunch itself.
void App_InstallGameChange();
// After each graphics frame: the first one tells a waiting parent runner that this one has
// taken over.
void App_FrameShown();

// Animation curves: the ACRV reader, the curve built-ins of the resource group and the
// shutdown that empties the curve table.
void App_InstallSequences();
// Time sources: fed by the frame loop, ticked in the update, their built-ins, counts,
// reference checks and the shutdown that deletes every source.
void App_InstallTimeSources();
// Particles: the PSEM and PSYS readers, the shape names after EMBI, the tables' start and end,
// the room change, the step's update and re-layering, the layer elements, built-ins and counts.
void App_InstallParticles();
// Physics: the rooms' worlds, instances' bodies, the update's step, the phy_* variables, the
// assertion context and the physics built-ins.
void App_InstallPhysics();
// The debug area: the profiler's final dump and its release.
void App_InstallDebug();

// Runs after the collector's last sweep of a pass (RunnerHooks().pass_end): every cache that
// held an object of that pass is emptied, so the next pass makes its own, and the room change
// that ended the game is forgotten. Safe to call at any point between passes.
void App_EndPass();
