// The audio layer's process-wide state, shared by the layer's own files (not by callers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_groups.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/playback_events.h"

struct AudioLayerState {
    std::vector<std::unique_ptr<AudioSound>> sounds;  // slot = SoundId; a slot may be empty
    std::vector<std::string> sound_names;
    std::unordered_map<std::string, int32_t> sound_index;
    std::vector<std::unique_ptr<AudioSound>> buffer_sounds;
    std::vector<std::unique_ptr<AudioSound>> queues;
    std::vector<std::unique_ptr<AudioSound>> streams;
    std::vector<std::unique_ptr<AudioVoice>> voices;  // voice i plays on source i
    std::vector<int32_t> source_names;
    int32_t channel_count = 128;
    int32_t voice_limit = 127;
    std::vector<std::unique_ptr<AudioEmitter>> emitters;
    uint32_t falloff_kind = 0;
    uint32_t next_voice_handle = k_first_voice_handle;
    std::unique_ptr<AudioListener> listener;
    std::unique_ptr<PlaybackEventTracker> tracker;
    std::vector<QueueEventRecord> queue_events;
    bool running = false;
};

AudioLayerState& Audio_State();
