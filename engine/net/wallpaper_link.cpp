// The live-wallpaper companion link: one TCP connection to the companion on this machine,
// serviced once per update without waiting. Every message both ways is a 32-bit little-endian
// byte count and that many bytes of JSON. The game sends a ping every ten seconds (and tries to
// connect again then when the link is down), its definition, configuration and subscriptions;
// the companion sends updates, resets, subscription data and "connected".
//
// Messages from the companion are handled outside any script, so what is wrong with them is
// reported on the debug console instead of raised as a script error. A message that arrives
// over several reads is kept until it is whole, whatever the reads' sizes; one that announces
// more than k_WallpaperMaxMessage bytes closes the link.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/io/json.h"
#include "engine/net/network.h"
#include "engine/net/qj_socket.h"
#include "engine/net/wallpaper.h"

namespace {

// The companion is always on this machine: the address is the loopback one, never a name that
// could resolve elsewhere.
constexpr const char* k_host = "127.0.0.1";
constexpr int32_t k_buffer_size = 65536;

struct NetworkManager {
    std::unique_ptr<qjSocket> socket;
    int64_t last_attempt = INT64_MIN;
    int32_t port = k_WallpaperLinkPort;
    std::vector<uint8_t> received;  // bytes of messages not yet whole
};
std::unique_ptr<NetworkManager> g_manager;
int32_t g_port = 0;

void close_socket(NetworkManager& m)
{
    if (m.socket) m.socket->Close();
    m.socket.reset();
    m.received.clear();
}

void connect(NetworkManager& m)
{
    if (m.socket) return;
    m.socket = std::make_unique<qjSocket>(0);
    Network_InitWinsock();
    m.socket->AllocReceiveBuffer(k_buffer_size);
    m.socket->CreateSystemSocket();
    ConsolePrintf("Connecting to %s:%i...\n", k_host, m.port);
    NetworkConfig& config = Network_Config();
    const bool async = config.async_connect;
    config.async_connect = true;
    const int r = m.socket->Connect(k_host, m.port);
    config.async_connect = async;
    if (r < 0) {
        ConsolePrintf("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", k_host, m.port, r, errno);
        close_socket(m);
    }
}

int64_t send_frame(NetworkManager& m, const char* text, size_t n)
{
    if (!m.socket) return -1;
    std::vector<uint8_t> frame(4 + n);
    frame[0] = uint8_t(n);
    frame[1] = uint8_t(n >> 8);
    frame[2] = uint8_t(n >> 16);
    frame[3] = uint8_t(n >> 24);
    for (size_t i = 0; i < n; ++i) frame[4 + i] = uint8_t(text[i]);
    return m.socket->Write(frame.data(), int64_t(frame.size()));
}

void warn(const std::string& message) { ConsolePrintf("LiveWallpaper: %s\n", message.c_str()); }

void handle_message(const std::string& text)
{
    RValue parsed;
    if (!Json_ParseText(&parsed, text.c_str())) {
        warn("JSON parse error of packet.");
        return;
    }
    if (!parsed.Is(RValueKind::Object) || parsed.obj == nullptr) {
        free_value(&parsed);
        warn("Unsupported structure of packet.");
        return;
    }
    QJObjectBase* object = parsed.obj;
    const RValue* type_value = object->HasMember("type") ? object->FindMemberByName("type") : nullptr;
    const RValue* value = object->HasMember("value") ? object->FindMemberByName("value") : nullptr;
    const std::string type = type_value != nullptr && type_value->Is(RValueKind::String) ? RValue_TextOf(type_value) : "";
    std::string error;
    bool ok = true;
    if (type == "config_update") {
        ok = Wallpaper_UpdateConfig(value, &error);
    } else if (type == "config_reset") {
        ok = Wallpaper_ResetConfig(&error);
    } else if (type == "connected") {
        if (value != nullptr) ok = Wallpaper_UpdateConfig(value, &error);
        Wallpaper_SendConfigDefinition();
        Wallpaper_SendConfig();
        Wallpaper_SendSubscriptions();
    } else if (type == "subscription_data") {
        ok = Wallpaper_UpdateSubscriptionData(value, &error);
    }
    if (!ok) warn(error);
    free_value(&parsed);
}

// Handles every whole message at the front of the received bytes; false when one is too long.
bool handle_received(NetworkManager& m)
{
    size_t at = 0;
    bool ok = true;
    while (m.received.size() - at >= 4) {
        const uint8_t* p = m.received.data() + at;
        const uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (n > k_WallpaperMaxMessage) {
            ConsolePrintf("NetworkManager::Process, a message of %u bytes is refused (at most %u); the link closes.\n",
                          n, k_WallpaperMaxMessage);
            ok = false;
            break;
        }
        if (m.received.size() - at < 4 + size_t(n)) break;
        const std::string text(reinterpret_cast<const char*>(p + 4), n);
        at += 4 + size_t(n);
        ConsolePrintf("NetworkManager::Process, processing message of %i bytes: %s.\n", int(n), text.c_str());
        handle_message(text);
        // A handler may have closed the link (a send that failed does not; a shutdown would).
        if (!m.socket) return true;
    }
    m.received.erase(m.received.begin(), m.received.begin() + ptrdiff_t(at));
    return ok;
}

void process(NetworkManager& m)
{
    const int64_t now = Timing_NowMicros();
    bool ping = false;
    if (m.last_attempt == INT64_MIN || now - m.last_attempt >= k_WallpaperRetryMicros) {
        m.last_attempt = now;
        connect(m);
        if (!m.socket) return;
        ping = true;
    }
    if (!m.socket) return;
    if (m.socket->m_connect_pending) {
        const int c = m.socket->CheckConnected();
        if (c < 0) {
            close_socket(m);
            return;
        }
        if (c == 0) {
            // Still connecting: the ping waits for the next cycle.
            return;
        }
        m.socket->m_connect_pending = false;
    }
    if (ping) {
        static const char k_ping[] = "{\"type\": \"ping\"}";
        const int64_t r = send_frame(m, k_ping, sizeof k_ping - 1);
        if (r < 0) {
            ConsolePrintf("Error sending packet. Error code: %i!\n", int(r));
            close_socket(m);
            return;
        }
    }
    if (m.socket->BytesAvailable() <= 0) return;
    std::vector<uint8_t>& buffer = m.socket->m_receive;
    for (;;) {
        const int64_t r = m.socket->Read(buffer.data(), int64_t(buffer.size()));
        ConsolePrintf("NetworkManager::Process, read %i bytes.\n", int(r));
        if (r <= 0) {
            // The companion closed the link: it is tried again on the next cycle.
            if (r == 0) close_socket(m);
            return;
        }
        m.received.insert(m.received.end(), buffer.begin(), buffer.begin() + r);
        if (!handle_received(m)) {
            close_socket(m);
            return;
        }
        if (!m.socket || m.socket->BytesAvailable() <= 0) return;
    }
}

}  // namespace

void Wallpaper_InitNetwork()
{
    if (g_manager) return;
    g_manager = std::make_unique<NetworkManager>();
    g_manager->port = g_port > 0 ? g_port : k_WallpaperLinkPort;
    connect(*g_manager);
}

void Wallpaper_ProcessNetwork()
{
    if (g_manager && Wallpaper_Mode()) process(*g_manager);
}

int64_t Wallpaper_SendMessage(const std::string& text)
{
    if (!g_manager || !g_manager->socket) return -1;
    const int64_t r = send_frame(*g_manager, text.data(), text.size());
    if (r < 0) ConsolePrintf("Error sending packet. Error code: %i!\n", int(r));
    return r;
}

void Wallpaper_CloseLink()
{
    if (g_manager) close_socket(*g_manager);
    g_manager.reset();
}

void Wallpaper_SetLinkPort(int32_t port) { g_port = port; }
