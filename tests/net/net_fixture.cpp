// Shared helpers of the network tests.
#include "tests/net/net_fixture.h"

#include <chrono>
#include <thread>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/io/ds_map.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/net/network.h"
#include "engine/net/reliable_udp.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"
#include "engine/core/engine_limits.h"
#include "platform/sockets/posix/posix_sockets.h"
#include "tests/support/free_port.h"

namespace nettest {

namespace ps = platform::sockets;

int FreePort(bool udp) { return testnet::FreePort(udp); }

int64_t& NetTest::Clock()
{
    static int64_t now = 1000000;
    return now;
}

void NetTest::SetUp()
{
    ps::SetSockets(&ps::PosixSockets());
    Timing_SetClockSource([] { return Clock(); });
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Buffer_FreeAll();
    Async_FreeAll();
    ReliableUdp_Reset();
    Network_Config() = NetworkConfig{};
    Network_Config().connect_timeout_ms = 2000;
    Buffer_RegisterBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Buffer);
    Network_SupplyBuiltins();
    RegisterNetworkFunctions();
    BuiltinRows_Register(BuiltinRegistrar::Network);
}

void NetTest::TearDown()
{
    Limits_Reset();
    Network_Shutdown();
    Async_FreeAll();
    Buffer_FreeAll();
    ReliableUdp_Reset();
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Timing_SetClockSource(nullptr);
}

Val NetTest::Call(const char* name, std::vector<Val> args)
{
    const int32_t index = Builtin_IndexOf(name);
    EXPECT_GE(index, 0) << name << " is not registered";
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    if (index >= 0) Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
    return result;
}

Val NetTest::Buffer(const std::vector<uint8_t>& bytes)
{
    Val b = Call("buffer_create", {int(bytes.size()), 0, 1});
    IBuffer* buffer = Buffer_Get(b.Index());
    if (buffer != nullptr && !bytes.empty()) {
        std::copy(bytes.begin(), bytes.end(), buffer->m_data);
        buffer->m_used = int32_t(bytes.size());
    }
    return b;
}

namespace {

std::vector<NetEvent>* g_sink = nullptr;

RValue* find(CDS_Map* m, const char* key)
{
    RValue k;
    RValue_InitString(&k, key);
    DsMapNode* node = m->Find(&k);
    free_value(&k);
    return node != nullptr ? &node->value : nullptr;
}

double number(CDS_Map* m, const char* key, double missing = -1)
{
    RValue* v = find(m, key);
    return v != nullptr && v->Is(RValueKind::Number) ? v->real : missing;
}

void perform(int32_t number_of_event)
{
    if (number_of_event != 68 || g_sink == nullptr) return;
    CDS_Map* m = DsMap_Get(Async_Load());
    if (m == nullptr) return;
    NetEvent e;
    e.type = number(m, "type");
    e.id = number(m, "id");
    e.socket = number(m, "socket");
    e.size = number(m, "size");
    e.port = number(m, "port");
    e.other_port = number(m, "other_port");
    e.succeeded = number(m, "succeeded");
    e.message_type = number(m, "message_type", -1000);
    if (RValue* ip = find(m, "ip")) e.ip = RValue_TextOf(ip);
    if (RValue* b = find(m, "buffer"); b != nullptr && b->Is(RValueKind::Ref)) {
        e.had_buffer = true;
        if (IBuffer* buffer = Buffer_Get(Ref_Index(b->v64))) e.bytes.assign(buffer->m_data, buffer->m_data + buffer->m_used);
    }
    g_sink->push_back(e);
}

}  // namespace

void NetTest::Frame()
{
    Network_Process();
    g_sink = &events;
    Async_DeliverRequests(perform);
    g_sink = nullptr;
}

bool NetTest::PumpUntil(const std::function<bool()>& done, int limit_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        Frame();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<NetEvent> NetTest::OfType(int type) const
{
    std::vector<NetEvent> out;
    for (const NetEvent& e : events)
        if (e.type == type) out.push_back(e);
    return out;
}

}  // namespace nettest
