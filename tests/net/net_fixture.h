// Shared helpers of the network tests: the buffer and network built-ins registered alone and
// called by name, the POSIX sockets installed, errors and the debug console captured, a clock
// the test moves, and the network events of each frame collected with their buffers' bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/io/io_test_support.h"

namespace nettest {

using io_test::Val;

// One network async event as a script sees it in async_load.
struct NetEvent {
    double type = -1, id = -1, socket = -1, size = -1, port = -1, other_port = -1, succeeded = -1,
           message_type = -1000;
    std::string ip;
    std::vector<uint8_t> bytes;  // the buffer's bytes, read during the event
    bool had_buffer = false;
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// A free TCP or UDP port on 127.0.0.1 (bound once, then released).
int FreePort(bool udp = false);

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Val Call(const char* name, std::vector<Val> args = {});
    double Num(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Num(); }
    // A buffer holding the bytes.
    Val Buffer(const std::vector<uint8_t>& bytes);
    Val Buffer(const std::string& text) { return Buffer(std::vector<uint8_t>(text.begin(), text.end())); }
    // One frame of the network service and the async delivery; the events it made are appended.
    void Frame();
    // Frames (with 2 ms real pauses) until done() or at most limit_ms of real time.
    bool PumpUntil(const std::function<bool()>& done, int limit_ms = 3000);
    std::vector<NetEvent> OfType(int type) const;
    // The test's clock (microseconds) that the network reads.
    static int64_t& Clock();
    void Advance(double seconds) { Clock() += int64_t(seconds * 1e6); }

    io_test::Capture capture;
    std::vector<NetEvent> events;
};

}  // namespace nettest
