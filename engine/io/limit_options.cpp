// Reads the engine's bounds from options.ini: HttpConnectTimeout and HttpStallTimeout
// (milliseconds), HttpMaxBody, NetworkReadPerFrame and NetworkHeldBytes (bytes),
// NetworkQueuedEvents, ZipMaxEntryBytes and ZipMaxArchiveBytes (bytes) and ZipMaxEntries.
#include "engine/io/limit_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "engine/core/console.h"
#include "engine/core/engine_limits.h"
#include "engine/io/ini_file.h"

namespace {

constexpr const char* k_section = "Limits";

template <class T>
void read_key(const IniFile& ini, const char* key, T* out)
{
    const IniKey* k = ini.GetValue(k_section, key);
    if (k == nullptr) return;
    const char* text = k->value.c_str();
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || n < 0) {
        DebugConsole().Output("options.ini: [%s] %s=\"%s\" is not a whole number; the default stays\n", k_section, key,
                              text);
        return;
    }
    *out = T(n > (long long)INT32_MAX && sizeof(T) == 4 ? INT32_MAX : n);
}

}  // namespace

void Limits_ReadOptions(const IniFile* ini)
{
    EngineLimits limits;
    if (ini != nullptr) {
        read_key(*ini, "HttpConnectTimeout", &limits.http_connect_ms);
        read_key(*ini, "HttpStallTimeout", &limits.http_stall_ms);
        read_key(*ini, "HttpQuietHold", &limits.http_quiet_hold_ms);
        read_key(*ini, "HttpMaxBody", &limits.http_max_body);
        read_key(*ini, "NetworkReadPerFrame", &limits.net_read_per_frame);
        read_key(*ini, "NetworkReadPerFrameTotal", &limits.net_read_per_frame_total);
        read_key(*ini, "NetworkQueuedEvents", &limits.net_queued_events);
        read_key(*ini, "NetworkHeldBytes", &limits.net_held_bytes);
        read_key(*ini, "ZipMaxEntryBytes", &limits.zip_entry_bytes);
        read_key(*ini, "ZipMaxArchiveBytes", &limits.zip_archive_bytes);
        read_key(*ini, "ZipMaxEntries", &limits.zip_entries);
    }
    Limits_Set(limits);
}
