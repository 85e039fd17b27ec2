// Wires the engine's areas into one runner and picks the platform back ends: the only place
// that chooses between the SDL, OpenGL, headless and null implementations.
#pragma once

// Installs every area's readers and hooks once per process. Safe to call again.
void App_Install();
// The kilnary entry: installs the app, then runs the runner's restart loop.
int App_Main(int argc, char** argv);
