// Live-wallpaper support: the configuration a game defines and the subscriptions it asks for,
// the companion application's updates to them, and the link to that companion (a TCP
// connection to 127.0.0.1:38183 on which every message is a 32-bit little-endian length and
// that many bytes of JSON).
#pragma once

#include <cstdint>
#include <string>

struct RValue;

// ---- configuration and subscriptions ----

// Whether the game runs in live-wallpaper mode (the app answers it from "-wallpaper").
using WallpaperModeQuery = bool (*)();
void Wallpaper_SetModeQuery(WallpaperModeQuery query);
bool Wallpaper_Mode();

// The built-in variables: the configuration struct, the latest subscription data struct
// (unset before the first wallpaper_set_config / wallpaper_set_subscriptions).
bool Wallpaper_GetConfig(RValue* out);
bool Wallpaper_GetSubscriptionData(RValue* out);

// The companion's updates. Each answers false, with *error holding the message, when the value
// cannot be applied; nothing changes then. Applied updates perform the other event 79
// (configuration) or 81 (subscription data) on every instance.
bool Wallpaper_UpdateConfig(const RValue* value, std::string* error);
bool Wallpaper_ApplyConfigJson(const char* text, std::string* error);
bool Wallpaper_ResetConfig(std::string* error);
bool Wallpaper_UpdateSubscriptionData(const RValue* value, std::string* error);

// The messages to the companion (nothing outside live-wallpaper mode or before there is
// something to send).
void Wallpaper_SendConfigDefinition();
void Wallpaper_SendConfig();
void Wallpaper_SendSubscriptions();

// Wallpaper_Init of start-up: the platform has no wallpaper window of its own to prepare.
void Wallpaper_Init();
// The engine's shutdown: the link closes and every script value of the state goes (the
// collector frees them with the rest of the pass).
void Wallpaper_Shutdown();

// Supplies wallpaper_set_config and wallpaper_set_subscriptions to their rows.
void Wallpaper_SupplyBuiltins();

// What the subscriptions ask of the game window; engine/app fills it.
struct WallpaperHooks {
    // Each wallpaper_set_subscriptions in wallpaper mode: true when the list holds
    // "desktop_mouse" (the desktop's mouse input is to reach the game), false otherwise.
    void (*set_mouse_hook)(bool on) = nullptr;
};
WallpaperHooks& Wallpaper_Hooks();

// ---- the companion link ----

constexpr int32_t k_WallpaperLinkPort = 38183;
// The ping interval and the retry interval after a lost link, in microseconds.
constexpr int64_t k_WallpaperRetryMicros = 10000000;
// The largest message the link accepts from the companion; a longer one closes the link.
constexpr uint32_t k_WallpaperMaxMessage = 16 * 1024 * 1024;

// Start-up's "Wallpaper Network" step: creates the link and starts connecting.
void Wallpaper_InitNetwork();
// The update's service: reconnects and pings every retry interval, reads and handles messages.
void Wallpaper_ProcessNetwork();
// Sends one message; the bytes written, or -1 without a connection.
int64_t Wallpaper_SendMessage(const std::string& text);
// Closes the link and forgets it (the engine's shutdown).
void Wallpaper_CloseLink();
// Tests point the link at a port of their own (0: the standard port).
void Wallpaper_SetLinkPort(int32_t port);
