// The sound record of the audio layer: one per sound asset of the game data file, and the
// record behind every buffer sound, play queue and stream. How a record's data image becomes
// a playable library buffer, its loop points and its lazily measured length, rate and channels.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/layer/gain_ramp.h"

class AudioVoice;

// What the SOND reader hands over for each entry.
struct SoundDefinition {
    const char* name = nullptr;       // none for an entry without a name
    const char* file_path = nullptr;  // kind 100 only: the external file, resolved
    uint32_t kind = 0;
    float gain = 1.0f;
    int32_t group = 0;
    int32_t data_index = 0;
};

// The flags a storage kind sets: {streamed, compressed, decode on load}.
struct SoundKindFlags {
    bool streamed = false;
    bool compressed = false;
    bool decode_on_load = false;
};
SoundKindFlags SoundKind_Flags(uint32_t kind);

class AudioSound {
public:
    AudioSound() = default;
    // Deletes its library buffer when that names a buffer of the current context.
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    // Fills an asset record from its definition.
    void Init(const SoundDefinition& definition);
    // Turns the data image into a library buffer (nothing without an image or for a streamed
    // sound); a compressed sound only keeps its Ogg bytes for the stream player. Runs on the
    // main thread and on a group's loader thread.
    void CreateBuffer();
    // Deletes the library buffer when it names one of the current context; buffer := -1.
    void FreeBuffer();
    bool IsStreamPlayerSound() const { return streamed || compressed; }
    bool HasBuffer() const { return buffer > 0; }

    // Loop points in seconds (0 loop end: the end of the sound).
    double GetLoopEndOrLength() const { return loop_end > 0.0 ? loop_end : double(length); }
    void SetLoopEnd(double seconds);
    void SetLoopStart(double seconds);
    // Cached when above 0; else read from the stream's information or the library buffer.
    int32_t GetChannels();
    int32_t GetSampleRate();
    // The length in seconds, measured and stored when unknown; -1 when it cannot be known.
    float GetLength();

    std::string name;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    double loop_start = 0.0;
    double loop_end = 0.0;
    const uint8_t* data = nullptr;  // the data entry: a 32-bit byte count, then the bytes
    int32_t engine_buffer = 0;      // buffer sounds: the script buffer of their samples
    int32_t data_index = 0;
    int32_t buffer = -1;            // library buffer; -1 and 0 mean none
    bool streamed = false;
    bool compressed = false;
    bool decode_on_load = false;
    bool destroyed = false;         // streams: destroyed, waiting for their voices to end
    const uint8_t* compressed_data = nullptr;
    uint32_t compressed_size = 0;
    std::string file_path;
    float length = 0.0f;
    int32_t sample_rate = 0;
    int32_t channels = 1;
    int64_t sample_count = 0;
    float start_position = 0.0f;
    int32_t group = 0;
    int32_t queue_format = 0;
    int32_t queue_channels = 0;
    AudioVoice* queue_voice = nullptr;
    bool is_queue = false;
    bool queue_notify = false;
};
