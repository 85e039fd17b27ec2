// The software mixer: sample readers, speaker gains, the mix pass and the advance pass.
//
// For every block, an output device's mixing thread calls QJAL_MixSources and then
// QJAL_AdvanceSources with the same frame count. The mix pass holds the bus manager's lock
// for the whole pass and the context's mutex while it reads sources (bus manager first,
// never the other way round); the advance pass takes only the context's mutex. Readers never
// move sources: only the advance pass does, with the same fixed-point arithmetic (a 14-bit
// fraction of a frame), so what was mixed and where the sources stand agree.
#pragma once

#include <cstdint>

#include "engine/audio/library/qjal_records.h"

class ALCdevice_struct;

// Mixes frames frames of every playing source of the current context whose mask shares a bit
// with the device's into its bus, runs the buses and writes the device block: 16-bit formats
// as samples x 32768 clamped to -32768..32767, 32-bit formats as floats; other widths are left
// unwritten. Nothing is written without a current context or a bus manager.
void QJAL_MixSources(ALCdevice_struct* device, void* destination, int32_t frames, bool pan);
// While set, a mix pass computes no samples: the sources' gains and the mix clock move on as in
// a full pass (and the advance pass moves the sources as ever), but nothing is read, summed, run
// through the buses or written, so the device block stays as its output handed it over. For a
// test harness whose output nobody listens to; set while no device mixes. Ogg streams queue
// buffers of the frames a decode would give without decoding them meanwhile (their samples are
// stale if the mix is heard again before they are played), and a sound decoded on load gets a
// silent buffer of the frames its stream counts.
void QJAL_SetSilentMixForTest(bool silent);
bool QJAL_SilentMixForTest();
// Moves every playing source forward by the block (or by the frames it produced in the block
// it started in), wrapping loops, moving through queued buffers and stopping sources whose
// data ended; their ids then go to the ended callback.
void QJAL_AdvanceSources(ALCdevice_struct* device, uint32_t frames);

// Called on the mixing thread, after the advance pass has released the context's mutex, with
// the ids of the sources that ran out of data in that pass (the audio layer turns them into
// playback-ended events). Set on the main thread while no device mixes.
using QJAL_SourcesEndedFn = void (*)(void* user, const int32_t* ids, int32_t count);
void QJAL_SetSourcesEndedCallback(QJAL_SourcesEndedFn callback, void* user);

// The gains of source s for one pass: distance attenuation, cone, gain limits, listener gain,
// doppler pitch factor and panning over the device's speakers. The caller holds the mutex.
void QJAL_CalcSourceGains(const QJALSource* s, const QJALContext* c, const ALCdevice_struct* d, float gain,
                          SourceGains* out, bool pan);
// The panning table row (0-511) of a direction: 0 ahead, 128 right, 256 behind, 384 left.
int32_t QJAL_PanIndex(float front, float right);
// The library's configuration look-ups: both give back the default.
const char* QJAL_ConfigValueString(const char* section, const char* key, const char* fallback);
bool QJAL_ConfigValueBool(const char* section, const char* key, bool fallback);

// How much source channel j (of a mono or stereo source) feeds output channel k, found by the
// speaker of output channel k in the device's channel order.
float SpeakerGain(const ALCdevice_struct* device, int32_t source_channels, int32_t output_channels, int32_t j,
                  int32_t k);
// Adds a source block into an output block with per-channel gains ramping linearly from
// previous to target over ramp_length frames (none when 0), from output frame start on.
void MixChannelMatrix(const ALCdevice_struct* device, int32_t source_channels, const float* source,
                      int32_t output_channels, float* output, const float* previous, const float* target,
                      int32_t ramp_length, int32_t start, int32_t frames);

// A sample reader: reads up to frames frames of the source's current buffer from its position
// into out (as floats, the buffer's channel count per frame), resampled to the device's rate
// with linear interpolation, following the loop and the queue; returns the frames counted as
// produced (fewer when the data ran out). Reads nothing outside any buffer's data.
using QJALMixFunction = int32_t (*)(float* out, int32_t frames, const QJALBuffer* buffer, const QJALSource* source,
                                    const ALCdevice_struct* device);
// The reader for a buffer's channels (1-2) and bytes per sample (1, 2 or 4), else null.
QJALMixFunction QJAL_MixFunction(int32_t channels, int32_t bytes);
// The position step per output frame in 1/16384 frame (also what the advance pass uses).
int32_t QJAL_SourceStep(const QJALSource* source, const QJALBuffer* buffer, const ALCdevice_struct* device);

// A copy of the blocks mixed since the last advance pass, for the debug overlay's audio plot:
// each record keeps at most k_mix_log_samples samples of its block (as floats).
constexpr int32_t k_mix_log_samples = 4096;
struct MixChunkRecord {
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t bytes_per_sample = 0;
    int32_t kept = 0;  // samples copied into samples
    float samples[k_mix_log_samples] = {};
};
// Calls visit for each record held now, under the log's lock; returns the high-water mark.
using QJAL_MixLogVisitor = void (*)(void* user, const MixChunkRecord& record);
int32_t QJAL_ReadMixChunkLog(QJAL_MixLogVisitor visit, void* user);
