// The platform group's operating-system rows: locale, version, configuration, the information
// map, network state, pixel density, focus, the timer, opening URLs, and the mobile and browser
// built-ins that have fixed answers on the desktop.
#include "engine/io/builtins_os.h"

#include <cstring>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/display.h"
#include "engine/gfx/graphics_device.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_secure.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_values.h"
#include "engine/script/padded_args.h"
#include "platform/gpu/gpu.h"
#include "platform/system/system.h"
#include "platform/window/window.h"

namespace {

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

void set_text(RValue& r, const char* text)
{
    RValue_InitString(&r, text);
    r.flags = 0;
}

platform::window::IWindowSystem* window_system();

// The locale's two parts, each cut to 15 bytes as the fixed buffers hold them: the desktop's
// first preferred locale, else the one the environment names.
std::string locale_part(bool region)
{
    std::string name;
    if (platform::window::IWindowSystem* system = window_system()) name = system->PreferredLocale();
    if (name.empty()) name = platform::system::UserLocaleName();
    std::string language, country;
    platform::system::SplitLocaleName(name, &language, &country);
    std::string part = region ? country : language;
    if (part.size() > 15) part.resize(15);
    return part;
}

void F_GetLanguage(RValue& r, CInstance*, CInstance*, int, RValue*) { set_text(r, OS_GetLanguage().c_str()); }
void F_GetRegion(RValue& r, CInstance*, CInstance*, int, RValue*) { set_text(r, OS_GetRegion().c_str()); }

void F_GetConfig(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const char* name = GameData().header.config_name;
    set_text(r, name ? name : "");
}

void F_GetInfo(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const int32_t map = OS_GetVideoAdapterInfo();
    {
        DsLock lock;
        if (DsMap_Get(map) != nullptr) {
            const std::string id = OS_GetMachineId();
            if (id != "NOT SUPPORTED") DsMap_AddString(map, "udid", id.substr(0, 2047).c_str());
            DsMap_AddReal(map, "is64bit", 1);
        }
    }
    value_from_ref(&r, k_RefDsMap, map);
    r.flags = 0;
}

void F_IsNetworkConnected(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t attempt = argc > 0 ? QJGI32(args, 0) : 1;
    if (attempt < 0 || attempt > 3) {
        RaiseError("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", attempt);
        return;
    }
    value_from_bool(&r, Net_IsConnected() ? 1 : 0);
    r.flags = 0;
}

void F_Zero(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, 0); }

void F_PowersaveEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    (void)a.b(0);
}

void F_SetOrientationLock(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    (void)a.b(0);
    (void)a.b(1);
    set_real(r, 0);
}

void F_DpiX(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, Display_DpiX()); }
void F_DpiY(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, Display_DpiY()); }

void F_WindowHasFocus(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    platform::window::IWindow* window = Display_Services().window ? Display_Services().window() : nullptr;
    set_real(r, window != nullptr && window->HasFocus() ? 1 : 0);
}

void F_GetTimer(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, double(Timing_NowMicros())); }

// url_open and its two variants read only their first argument.
void F_UrlOpen(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        RaiseError("Illegal argument count");
        return;
    }
    if (args[0].Kind() != RValueKind::String) {
        RaiseError("Illegal argument type");
        return;
    }
    set_real(r, Url_Open(QJGS(args, 0)));
}

void F_UrlGetDomain(RValue& r, CInstance*, CInstance*, int, RValue*) { set_text(r, "localhost"); }

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 4);
    for (int i = 0; i < 4; ++i) (void)a.s(i);
}

const BuiltinSupply k_supplies[] = {
    {"url_open", F_UrlOpen},
    {"url_open_ext", F_UrlOpen},
    {"url_open_full", F_UrlOpen},
    {"url_get_domain", F_UrlGetDomain},
    {"shop_leave_rating", F_ShopLeaveRating},
    {"get_timer", F_GetTimer},
    {"os_get_config", F_GetConfig},
    {"os_get_info", F_GetInfo},
    {"os_get_language", F_GetLanguage},
    {"os_get_region", F_GetRegion},
    {"os_request_permission", F_Zero},
    {"os_check_permission", F_Zero},
    {"display_get_dpi_x", F_DpiX},
    {"display_get_dpi_y", F_DpiY},
    {"Vexo_IsKeypadOpen", F_Zero},
    {"device_get_tilt_x", F_Zero},
    {"device_get_tilt_y", F_Zero},
    {"device_get_tilt_z", F_Zero},
    {"device_is_keypad_open", F_Zero},
    {"window_has_focus", F_WindowHasFocus},
    {"os_is_network_connected", F_IsNetworkConnected},
    {"os_powersave_enable", F_PowersaveEnable},
    {"os_lock_orientation", F_Zero},
    {"os_set_orientation_lock", F_SetOrientationLock},
};

bool starts_with_nocase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

} // namespace

std::string OS_GetLanguage() { return locale_part(false); }
std::string OS_GetRegion() { return locale_part(true); }
double OS_GetVersion() { return platform::system::KernelVersion(); }
bool Net_IsConnected() { return platform::system::NetworkInterfaceUp(); }

namespace {

platform::window::IWindowSystem* window_system()
{
    return Display_Services().window_system ? Display_Services().window_system() : nullptr;
}

float display_dpi(bool horizontal)
{
    platform::window::IWindowSystem* system = window_system();
    const float dpi = system != nullptr ? system->DisplayDpi(horizontal) : 0.0f;
    return dpi > 0 ? dpi : 96.0f;
}

// The clipboard goes through the window system; with none, it is empty and setting it does nothing.
void F_ClipboardHasText(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    platform::window::IWindowSystem* system = window_system();
    set_real(r, system != nullptr && system->HasClipboardText() ? 1 : 0);
}

void F_ClipboardGetText(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    platform::window::IWindowSystem* system = window_system();
    set_text(r, system != nullptr ? system->ClipboardText().c_str() : "");
}

void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const std::string text = a.s(0);
    if (platform::window::IWindowSystem* system = window_system()) system->SetClipboardText(text);
}

void F_WindowHandle(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    platform::window::IWindow* window = Display_Services().window ? Display_Services().window() : nullptr;
    value_from_ptr(&r, window != nullptr ? window->NativeHandle() : nullptr);
    r.flags = 0;
}

// The graphics device the engine draws through; its GL objects stay inside the device.
void F_WindowDevice(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    value_from_ptr(&r, gfx::Graphics_Device());
    r.flags = 0;
}

const BuiltinSupply k_window_supplies[] = {
    {"window_handle", F_WindowHandle},
    {"window_device", F_WindowDevice},
    {"clipboard_has_text", F_ClipboardHasText},
    {"clipboard_set_text", F_ClipboardSetText},
    {"clipboard_get_text", F_ClipboardGetText},
};

} // namespace

float Display_DpiX() { return display_dpi(true); }
float Display_DpiY() { return display_dpi(false); }

int32_t OS_GetVideoAdapterInfo()
{
    const int32_t map = DsMap_CreateFromPairs(0);
    std::string renderer;
    if (platform::gpu::IDevice* device = gfx::Graphics_Device()) renderer = device->Info().renderer;
    DsLock lock;
    DsMap_AddString(map, "video_adapter_description", renderer.c_str());
    return map;
}

std::string Url_Normalise(const std::string& url)
{
    std::string text = url;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    // Every run of slashes becomes one, except the two after a scheme's colon.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const bool after_colon = !out.empty() && out.back() == ':';
            if (after_colon) {
                out += "//";
                ++i;
                while (i + 1 < text.size() && text[i + 1] == '/') ++i;
                continue;
            }
            continue;  // drop this slash; the run's last one is kept
        }
        out.push_back(text[i]);
    }
    return out;
}

int32_t OpenURL(const std::string& url)
{
    const std::string normal = Url_Normalise(url);
    // The opener takes its argument as an option when it begins with "-": such a URL is refused.
    if (normal.empty() || normal[0] == '-') return 1;
    return platform::system::OpenUrlInBrowser(normal) ? 0 : 1;
}

int32_t Url_Open(const std::string& url_in)
{
    std::string url = url_in;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 1) {
        std::string path;
        if (SaveArea_FileExists(url.c_str()))
            SaveArea_ResolvePath(url.c_str(), &path);
        else if (BundleArea_FileExists(url.c_str()))
            BundleArea_ResolvePath(url.c_str(), &path);
        else {
            RaiseError("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.");
            return 1;
        }
        // A saved or included file opens by its absolute path, which already starts with "/".
        if (!path.empty()) return platform::system::OpenUrlInBrowser("file://" + path) ? 0 : 1;
    }
    if (starts_with_nocase(url, "file:/") || starts_with_nocase(url, "javascript:")) {
        RaiseError("Requested URI protocol is not supported.");
        return 1;
    }
    return OpenURL(url);
}

namespace {

// The operating-system variables are read-only reals. os_type stays 0 on every desktop: the
// one script that reads it only tells consoles from the rest.
bool get_os_type(CInstance*, int32_t, RValue* out) { return builtin_vars::put_real(out, 0); }
bool get_os_device(CInstance*, int32_t, RValue* out) { return builtin_vars::put_real(out, -1); }
bool get_os_version(CInstance*, int32_t, RValue* out) { return builtin_vars::put_real(out, OS_GetVersion()); }
bool get_os_browser(CInstance*, int32_t, RValue* out) { return builtin_vars::put_real(out, -1); }
bool get_browser_width(CInstance*, int32_t, RValue* out)
{
    return builtin_vars::put_real(out, gfx::Graphics_GetWindowWidth());
}
bool get_browser_height(CInstance*, int32_t, RValue* out)
{
    return builtin_vars::put_real(out, gfx::Graphics_GetWindowHeight());
}

} // namespace

void OS_RegisterBuiltinVariables()
{
    BuiltinVar_Add("os_type", get_os_type, nullptr);
    BuiltinVar_Add("os_device", get_os_device, nullptr);
    BuiltinVar_Add("os_version", get_os_version, nullptr);
    BuiltinVar_Add("os_browser", get_os_browser, nullptr);
    BuiltinVar_Add("browser_width", get_browser_width, nullptr);
    BuiltinVar_Add("browser_height", get_browser_height, nullptr);
}

void OS_SupplyBuiltins()
{
    Builtin_SupplyAll(k_supplies);
    Builtin_SupplyAll(k_window_supplies);
}
