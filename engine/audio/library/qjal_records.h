// The library's context, source and buffer records, shared by the library's own files (the
// calls, the mix pass, the gains) and by tests that look inside. Callers outside the library
// use the calls of qjal.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_hooks.h"

struct QJALBuffer;

// The gains of one source for one mix pass: a gain per output channel (entries at and past the
// device's channel count are 0) and the doppler pitch factor.
struct SourceGains {
    float gains[9] = {};
    float pitch = 0.0f;
};

struct QJALSource {
    QJALSource* next = nullptr;
    QJALSource* prev = nullptr;
    QJALBuffer* queue_head = nullptr;
    QJALBuffer* queue_tail = nullptr;
    int32_t queued = 0;
    int32_t processed = 0;
    int32_t mask = 1;
    int32_t id = 0;
    int32_t state = AL_INITIAL;
    uint8_t just_started = 0;
    uint8_t no_panning = 0;
    SourceGains previous_gains;
    int64_t play_request_ns = 0;
    int32_t start_period_frames = 0;
    float pitch = 1.0f;
    float applied_gain = 1.0f;
    float gain = 1.0f;
    float cone_outer_gain = 0.0f;
    float min_gain = 0.0f;
    float max_gain = 1.0f;
    float cone_inner_angle = 360.0f;
    float cone_outer_angle = 360.0f;
    float reference_distance = 1.0f;
    float max_distance = 3.4028235e38f;
    float rolloff = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int32_t distance_model = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t frame = 0;     // whole frames into the current buffer
    uint32_t fraction = 0;  // 1/16384 frame
    float doppler_factor = 1.0f;
    QJALBuffer* current = nullptr;
    int32_t source_type = AL_UNDETERMINED;
    float doppler_pitch = 0.0f;  // the pitch factor of the last mix pass
    AudioBus* bus = nullptr;
};

struct QJALBuffer {
    QJALBuffer* next = nullptr;
    QJALBuffer* prev = nullptr;
    QJALBuffer* queue_next = nullptr;
    QJALBuffer* queue_prev = nullptr;
    const void* data = nullptr;
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint32_t frame_count = 0;
    uint32_t flags = 0;  // bit 0: owns its data
    int32_t id = 0;
    char* name = nullptr;
};

constexpr uint32_t k_buffer_owns_data = 1;

struct QJALContext {
    int32_t distance_model = AL_NONE;
    float listener_position[3] = {0, 0, 0};
    float listener_velocity[3] = {0, 0, 0};
    float listener_up[3] = {0, 1, 0};
    float listener_at[3] = {0, 0, -1};
    float listener_gain = 1.0f;
    float doppler_factor = 1.0f;
    float doppler_velocity = 1.0f;
    float speed_of_sound = 343.3f;
    int32_t play_mask = 1;
    QJALMutex mutex;
    QJALSource* sources_head = nullptr;
    QJALSource* sources_tail = nullptr;
    int32_t next_source_id = 1;
    QJALSource* free_sources = nullptr;
    QJALBuffer* buffers_head = nullptr;
    QJALBuffer* buffers_tail = nullptr;
    int32_t next_buffer_id = 1;
    ALCdevice_struct* device = nullptr;
    // Look-ups by id (main thread): live sources by id (null when deleted); buffers by id.
    std::vector<QJALSource*> source_by_id;
    std::vector<QJALBuffer*> buffer_by_id;
};

// The current context, its mutex held for the scope; context() is null when there is none.
class QJALCurrentLock {
public:
    QJALCurrentLock() : m_context(QJAL_GetCurrentContext())
    {
        if (m_context != nullptr) m_context->mutex.lock();
    }
    ~QJALCurrentLock()
    {
        if (m_context != nullptr) m_context->mutex.unlock();
    }
    QJALCurrentLock(const QJALCurrentLock&) = delete;
    QJALCurrentLock& operator=(const QJALCurrentLock&) = delete;
    QJALContext* context() const { return m_context; }

private:
    QJALContext* m_context;
};

// Records the error code (process-wide, no lock).
void QJAL_SetError(int32_t code);
// The live source or buffer with the id in the context, or null.
QJALSource* QJAL_FindSource(QJALContext* context, int32_t id);
QJALBuffer* QJAL_FindBuffer(QJALContext* context, int32_t id);
// The buffer queued after b on its source (null for the last and for an unqueued buffer).
inline QJALBuffer* QJAL_NextQueued(const QJALBuffer* b) { return b->queue_next; }
