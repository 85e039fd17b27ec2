// The engine's audio library: one context of sources (mixing voices) and buffers (PCM data)
// addressed by integer ids, with OpenAL's interface shape and enumeration values. A failing
// call records a process-wide error code that qjalGetError returns and clears.
//
// Every call works on the current context and, except where noted, holds the context's
// recursive mutex for its whole length. Without a current context every call does nothing
// (getters leave their output alone, qjalIsBuffer answers 0). An unrecognised source id makes
// setters and state changes do nothing; only the getters report AL_INVALID_NAME.
#pragma once

#include <cstdint>

struct QJALContext;
struct ALCdevice_struct;
class AudioBus;

// Error codes.
constexpr int32_t AL_NO_ERROR = 0;
constexpr int32_t AL_INVALID_NAME = 0xA001;
constexpr int32_t AL_INVALID_ENUM = 0xA002;
constexpr int32_t AL_INVALID_VALUE = 0xA003;

// Source states and type.
constexpr int32_t AL_INITIAL = 0x1011;
constexpr int32_t AL_PLAYING = 0x1012;
constexpr int32_t AL_PAUSED = 0x1013;
constexpr int32_t AL_STOPPED = 0x1014;
constexpr int32_t AL_UNDETERMINED = 0x1030;

// Source, listener and buffer parameters.
constexpr int32_t AL_SOURCE_RELATIVE = 0x202;
constexpr int32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr int32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int32_t AL_PITCH = 0x1003;
constexpr int32_t AL_POSITION = 0x1004;
constexpr int32_t AL_DIRECTION = 0x1005;
constexpr int32_t AL_VELOCITY = 0x1006;
constexpr int32_t AL_LOOPING = 0x1007;
constexpr int32_t AL_BUFFER = 0x1009;
constexpr int32_t AL_GAIN = 0x100A;
constexpr int32_t AL_MIN_GAIN = 0x100D;
constexpr int32_t AL_MAX_GAIN = 0x100E;
constexpr int32_t AL_ORIENTATION = 0x100F;
constexpr int32_t AL_SOURCE_STATE = 0x1010;
constexpr int32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr int32_t AL_MAX_DISTANCE = 0x1023;
constexpr int32_t AL_SEC_OFFSET = 0x1024;
constexpr int32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t AL_BYTE_OFFSET = 0x1026;
constexpr int32_t AL_SOURCE_TYPE = 0x1027;
constexpr int32_t AL_FREQUENCY = 0x2001;
constexpr int32_t AL_BITS = 0x2002;
constexpr int32_t AL_CHANNELS = 0x2003;
constexpr int32_t AL_SIZE = 0x2004;
constexpr int32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr int32_t AL_DISTANCE_MODEL = 0xD000;

// The library's own additions: loop points in seconds, the no-panning flag.
constexpr int32_t QJAL_LOOP_START = 0x1018;
constexpr int32_t QJAL_LOOP_END = 0x1019;
constexpr int32_t QJAL_SOURCE_NO_PANNING = 0xE000;

// Distance models (attenuation formulas with the source gains).
constexpr int32_t AL_NONE = 0;
constexpr int32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr int32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr int32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr int32_t QJAL_INVERSE_DISTANCE_FADED = 0xD007;
constexpr int32_t QJAL_EXPONENT_DISTANCE_FADED = 0xD008;

// Format codes. 8-bit samples are unsigned (128 is silence), 16-bit signed little-endian,
// 32-bit IEEE float; channels interleaved. Buffers take only the mono and stereo codes; the
// multichannel and 32-bit codes describe output devices.
constexpr int32_t AL_FORMAT_MONO8 = 0x1100;
constexpr int32_t AL_FORMAT_MONO16 = 0x1101;
constexpr int32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr int32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr int32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr int32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr int32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr int32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr int32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr int32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr int32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr int32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr int32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr int32_t AL_FORMAT_71CHN32 = 0x1212;
constexpr int32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr int32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr int32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// Bytes per sample and channels of a format code; 0 for both for any other code.
int32_t QJAL_FormatBytesPerSample(int32_t format);
int32_t QJAL_FormatChannels(int32_t format);

// Context and library state. There is one context, made current by QJAL_OpenOutput.
// QJAL_CreateContext gives null when out of memory; QJAL_DestroyContext frees the context, its
// mutex and the sources and buffers still in it (no device may be mixing it any more).
QJALContext* QJAL_CreateContext(ALCdevice_struct* device);
void QJAL_DestroyContext(QJALContext* context);
bool QJAL_MakeContextCurrent(QJALContext* context);  // no lock; always true
QJALContext* QJAL_GetCurrentContext();                // no lock
ALCdevice_struct* QJAL_GetContextDevice(QJALContext* context);
void QJAL_SetContextDevice(QJALContext* context, ALCdevice_struct* device);
void QJAL_SetPlayMask(int32_t mask);  // copied into a source by qjalSourcePlay; no lock
// 0 and 0xD001-0xD008 are stored; anything else is AL_INVALID_VALUE. The mixer does not read
// it: every source carries its own model.
void qjalDistanceModel(int32_t model);
// The last error code, reset to AL_NO_ERROR by the read; no lock.
int32_t qjalGetError();

// Sources. Ids start at 1 and are never reused, except that a deleted source comes back from
// the free list (most recently deleted first) with its id and all its old settings.
void qjalGenSources(int32_t n, int32_t* ids);
void qjalDeleteSources(int32_t n, const int32_t* ids);
void qjalSourcef(int32_t id, int32_t param, float value);
void qjalSource3f(int32_t id, int32_t param, float x, float y, float z);
void qjalSourcei(int32_t id, int32_t param, int32_t value);
void qjalGetSourcef(int32_t id, int32_t param, float* out);
void qjalGetSourcei(int32_t id, int32_t param, int32_t* out);
// Play stamps the source with the tick clock (QJAL_SetTickClock) and the context's play mask;
// neither play nor stop rewinds.
void qjalSourcePlay(int32_t id);
void qjalSourcePause(int32_t id);
void qjalSourceStop(int32_t id);
void qjalSourceQueueBuffers(int32_t id, int32_t n, const int32_t* buffer_ids);
void qjalSourceUnqueueBuffers(int32_t id, int32_t n, int32_t* buffer_ids);
// The bus the source mixes into (none: the main bus, assigned by the next mix pass).
void QJAL_SetSourceBus(int32_t id, AudioBus* bus);
void QJAL_SetSourceMask(int32_t id, int32_t mask);
// QJAL_LOOP_START or QJAL_LOOP_END, in seconds, on the source's current buffer (shared by
// every source that plays it); set the start before the end.
void QJAL_SetSourceLoopPoint(int32_t id, int32_t param, double seconds);

// Buffers. qjalBufferData keeps a reference to the data, which must stay valid while any
// source can play the buffer; the buffer frees it only after QJAL_SetBufferOwnsData.
// qjalDeleteBuffers first takes the buffer out of every source that holds it (as its current
// buffer or in its queue): a playing source that loses its current buffer moves on to its next
// queued buffer, or stops at position 0 when it has none.
void qjalGenBuffers(int32_t n, int32_t* ids);
void qjalDeleteBuffers(int32_t n, const int32_t* ids);
void qjalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t frequency);
void qjalGetBufferi(int32_t id, int32_t param, int32_t* out);
int32_t qjalIsBuffer(int32_t id);
void QJAL_SetBufferName(int32_t id, const char* name);
void QJAL_SetBufferOwnsData(int32_t id);

// The listener of the current context (a context must exist).
void qjalListener3f(int32_t param, float x, float y, float z);  // AL_POSITION, AL_VELOCITY
void qjalListenerf(int32_t param, float value);                 // AL_GAIN, not negative
void qjalListenerfv(int32_t param, const float* values);        // also AL_ORIENTATION: at, then up

// Sound images in memory. A RIFF/WAVE image of 8- or 16-bit PCM, mono or stereo, becomes a
// buffer that plays straight from the image (which must outlive it); 0 when the image is not
// usable. Both read and clear the error code.
int32_t QJAL_BufferFromWave(const void* image, uint32_t size);
int32_t QJAL_BufferFromPcm(const void* samples, int32_t bytes, int32_t channels, int32_t bits, float sample_rate);

// Clocks, in steady-clock nanoseconds (0: not set). The audio layer's tick writes the tick
// clock; the mix pass writes the mix clock and the end of its audio.
void QJAL_SetTickClock(int64_t ns);
int64_t QJAL_GetTickClock();
void QJAL_SetMixClock(int64_t ns);
int64_t QJAL_GetMixClock();
int64_t QJAL_GetMixEndClock();

// Points every source (live or deleted) that mixes into bus at the main bus instead; the bus
// manager calls it before it destroys a bus.
void QJAL_ForgetBus(const AudioBus* bus);
// The current context's output format: sample rate and channel count ({0, 0} without a
// context or a device).
void QJAL_GetDeviceFormat(int32_t* sample_rate, int32_t* channel_count);
