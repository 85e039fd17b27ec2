// Support for the audio tests: the engine's hook tables, a test clock, and a manual output
// device (the library's platform device over the threadless null output, pumped by hand).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "platform/audio_out/null/null_output.h"

struct ALCdevice_struct;

namespace audio_test {

// The test clock, in nanoseconds; the library reads it while the fixture runs.
int64_t Now();
void SetNow(int64_t ns);
void Advance(int64_t ns);

// Every audio test runs on this: hooks installed, the test clock in force, a clean library
// state before and after (no output, no bus manager, no pending device change, clocks 0).
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the output on a manual device of the format (and the bus manager). The device
    // renders only when pumped.
    void OpenManual(platform::audio_out::Format format = {});
    // Opens the output where no system output opens: the null device, with its timer thread.
    void OpenNull();
    // One block through the manual device: the mix pass and the advance pass, as the device's
    // callback runs them. Returns the block as floats.
    std::vector<float> Pump(int32_t frames);
    ALCdevice_struct* device() const;
    platform::audio_out::NullOutput* output() const { return m_output; }

    // A buffer of the format over data (which the test keeps alive) and a source playing it.
    int32_t MakeBuffer(int32_t format, const void* data, int32_t bytes, int32_t rate);
    int32_t MakeSource(int32_t buffer = 0);

private:
    platform::audio_out::NullOutput* m_output = nullptr;
};

}  // namespace audio_test
