// The library's context, its error code, its sources and their parameters.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "engine/audio/library/qjal_records.h"

namespace {

std::atomic<int32_t> g_error{AL_NO_ERROR};
std::atomic<QJALContext*> g_current{nullptr};
std::atomic<int64_t> g_tick_clock{0};
std::atomic<int64_t> g_mix_clock{0};

QJALSource* new_source(QJALContext* c)
{
    QJALSource* s = c->free_sources;
    if (s != nullptr) {
        // A deleted source comes back as it was, with its id, settings, state and queue.
        c->free_sources = s->next;
    } else {
        void* block = QJAL_Alloc(sizeof(QJALSource));
        if (block == nullptr) return nullptr;
        s = new (block) QJALSource();
        s->id = c->next_source_id++;
    }
    s->next = nullptr;
    s->prev = c->sources_tail;
    if (c->sources_tail != nullptr)
        c->sources_tail->next = s;
    else
        c->sources_head = s;
    c->sources_tail = s;
    if (size_t(s->id) >= c->source_by_id.size()) c->source_by_id.resize(size_t(s->id) + 1, nullptr);
    c->source_by_id[size_t(s->id)] = s;
    return s;
}

void unlink_source(QJALContext* c, QJALSource* s)
{
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        c->sources_head = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    else
        c->sources_tail = s->prev;
    c->source_by_id[size_t(s->id)] = nullptr;
    s->prev = nullptr;
    s->next = c->free_sources;
    c->free_sources = s;
}

bool bad_float(float x) { return std::isnan(x) || x < 0.0f; }

// Truncation toward zero, saturated at int32's range (the default maximum distance is FLT_MAX).
int32_t trunc_i32(float x)
{
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return int32_t(x);
}

// A frame count taken as an unsigned 32-bit value, as the loop setters read it.
uint32_t wrap_u32(double frames)
{
    if (std::isnan(frames)) return 0;
    frames = std::clamp(std::trunc(frames), -9.0e18, 9.0e18);
    return uint32_t(int64_t(frames));
}

// Stores x into field when it lies in lo..hi (hi < 0: no upper bound), else AL_INVALID_VALUE.
void store_ranged(float* field, float x, float hi)
{
    if (bad_float(x) || (hi >= 0.0f && x > hi)) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    *field = x;
}

// The play position in seconds and in frames, for the offset queries.
bool has_offset(const QJALSource* s) { return s->state == AL_PLAYING || s->state == AL_PAUSED; }

// The checks a source query makes before its parameter, in order: a context (else nothing
// happens), an output (else AL_INVALID_VALUE), a known id (else AL_INVALID_NAME).
QJALSource* queried_source(const QJALCurrentLock& scope, int32_t id, bool has_output)
{
    if (scope.context() == nullptr) return nullptr;
    if (!has_output) {
        QJAL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) QJAL_SetError(AL_INVALID_NAME);
    return s;
}

}  // namespace

void QJAL_SetError(int32_t code) { g_error.store(code, std::memory_order_relaxed); }

int32_t qjalGetError() { return g_error.exchange(AL_NO_ERROR, std::memory_order_relaxed); }

QJALSource* QJAL_FindSource(QJALContext* c, int32_t id)
{
    if (c == nullptr || id <= 0 || size_t(id) >= c->source_by_id.size()) return nullptr;
    return c->source_by_id[size_t(id)];
}

QJALBuffer* QJAL_FindBuffer(QJALContext* c, int32_t id)
{
    if (c == nullptr || id <= 0 || size_t(id) >= c->buffer_by_id.size()) return nullptr;
    return c->buffer_by_id[size_t(id)];
}

int32_t QJAL_FormatBytesPerSample(int32_t format)
{
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_STEREO8: case AL_FORMAT_QUAD8: case AL_FORMAT_51CHN8:
        case AL_FORMAT_61CHN8: case AL_FORMAT_71CHN8: case AL_FORMAT_QUAD8_LOKI:
            return 1;
        case AL_FORMAT_MONO16: case AL_FORMAT_STEREO16: case AL_FORMAT_QUAD16: case AL_FORMAT_51CHN16:
        case AL_FORMAT_61CHN16: case AL_FORMAT_71CHN16: case AL_FORMAT_QUAD16_LOKI:
            return 2;
        case AL_FORMAT_QUAD32: case AL_FORMAT_51CHN32: case AL_FORMAT_61CHN32: case AL_FORMAT_71CHN32:
        case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE_EXT: case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 8;
        default: return 0;
    }
}

int32_t QJAL_FormatChannels(int32_t format)
{
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_MONO_DOUBLE_EXT:
            return 1;
        case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 2;
        case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: case AL_FORMAT_QUAD8_LOKI:
        case AL_FORMAT_QUAD16_LOKI:
            return 4;
        case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return 6;
        case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return 7;
        case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return 8;
        default: return 0;
    }
}

QJALContext* QJAL_CreateContext(ALCdevice_struct* device)
{
    void* block = QJAL_Alloc(sizeof(QJALContext));
    if (block == nullptr) return nullptr;
    auto* c = new (block) QJALContext();
    c->device = device;
    return c;
}

void QJAL_DestroyContext(QJALContext* context)
{
    if (context == nullptr) return;
    QJALContext* expected = context;
    g_current.compare_exchange_strong(expected, nullptr);
    // Records still in the context go with it (the audio layer deletes its own first; a
    // context closed without that would otherwise leave them behind).
    auto free_sources = [](QJALSource* s) {
        while (s != nullptr) {
            QJALSource* next = s->next;
            s->~QJALSource();
            QJAL_Free(s);
            s = next;
        }
    };
    free_sources(context->sources_head);
    free_sources(context->free_sources);
    for (QJALBuffer* b = context->buffers_head; b != nullptr;) {
        QJALBuffer* next = b->next;
        if ((b->flags & k_buffer_owns_data) != 0) QJAL_Free(const_cast<void*>(b->data));
        QJAL_Free(b->name);
        b->~QJALBuffer();
        QJAL_Free(b);
        b = next;
    }
    context->~QJALContext();
    QJAL_Free(context);
}

bool QJAL_MakeContextCurrent(QJALContext* context)
{
    g_current.store(context, std::memory_order_release);
    return true;
}

QJALContext* QJAL_GetCurrentContext() { return g_current.load(std::memory_order_acquire); }

ALCdevice_struct* QJAL_GetContextDevice(QJALContext* context) { return context != nullptr ? context->device : nullptr; }

void QJAL_SetContextDevice(QJALContext* context, ALCdevice_struct* device)
{
    if (context != nullptr) context->device = device;
}

void QJAL_SetPlayMask(int32_t mask)
{
    if (QJALContext* c = QJAL_GetCurrentContext()) c->play_mask = mask;
}

void qjalDistanceModel(int32_t model)
{
    QJALCurrentLock scope;
    if (scope.context() == nullptr) return;
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= QJAL_EXPONENT_DISTANCE_FADED))
        scope.context()->distance_model = model;
    else
        QJAL_SetError(AL_INVALID_VALUE);
}

void QJAL_SetTickClock(int64_t ns) { g_tick_clock.store(ns, std::memory_order_relaxed); }
int64_t QJAL_GetTickClock() { return g_tick_clock.load(std::memory_order_relaxed); }
void QJAL_SetMixClock(int64_t ns) { g_mix_clock.store(ns, std::memory_order_relaxed); }
int64_t QJAL_GetMixClock() { return g_mix_clock.load(std::memory_order_relaxed); }

void qjalGenSources(int32_t n, int32_t* ids)
{
    QJALCurrentLock scope;
    if (scope.context() == nullptr || ids == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        QJALSource* s = new_source(scope.context());
        if (s == nullptr) return;
        ids[i] = s->id;
    }
}

void qjalDeleteSources(int32_t n, const int32_t* ids)
{
    QJALCurrentLock scope;
    QJALContext* c = scope.context();
    if (c == nullptr || ids == nullptr) return;
    for (int32_t i = 0; i < n; ++i)
        if (QJALSource* s = QJAL_FindSource(c, ids[i])) unlink_source(c, s);
}

void qjalSourcef(int32_t id, int32_t param, float x)
{
    QJALCurrentLock scope;
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) return;
    switch (param) {
        case AL_CONE_INNER_ANGLE: store_ranged(&s->cone_inner_angle, x, 360.0f); break;
        case AL_CONE_OUTER_ANGLE: store_ranged(&s->cone_outer_angle, x, 360.0f); break;
        case AL_PITCH:
            if (bad_float(x))
                QJAL_SetError(AL_INVALID_VALUE);
            else
                s->pitch = std::max(0.001f, x);
            break;
        case AL_GAIN: store_ranged(&s->gain, x, -1.0f); break;
        case AL_MIN_GAIN: store_ranged(&s->min_gain, x, 1.0f); break;
        case AL_MAX_GAIN: store_ranged(&s->max_gain, x, 1.0f); break;
        case AL_REFERENCE_DISTANCE: store_ranged(&s->reference_distance, x, -1.0f); break;
        case AL_ROLLOFF_FACTOR: store_ranged(&s->rolloff, x, -1.0f); break;
        case AL_MAX_DISTANCE: store_ranged(&s->max_distance, x, -1.0f); break;
        case AL_CONE_OUTER_GAIN: store_ranged(&s->cone_outer_gain, x, 1.0f); break;
        case AL_DOPPLER_FACTOR: store_ranged(&s->doppler_factor, x, 1.0f); break;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        case AL_BYTE_OFFSET:
            if (bad_float(x)) {
                QJAL_SetError(AL_INVALID_VALUE);
            } else if (s->current != nullptr && param != AL_BYTE_OFFSET) {
                // The offset may reach the buffer's very end; the readers and the advance
                // pass treat a position at the end as the end of the data.
                double frames = param == AL_SEC_OFFSET ? std::trunc(double(s->current->frequency) * double(x))
                                                       : std::trunc(double(x));
                s->frame = uint32_t(std::min(frames, double(s->current->frame_count)));
            }
            break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}

void qjalSource3f(int32_t id, int32_t param, float x, float y, float z)
{
    QJALCurrentLock scope;
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) return;
    float* target = nullptr;
    switch (param) {
        case AL_POSITION: target = s->position; break;
        case AL_DIRECTION: target = s->direction; break;
        case AL_VELOCITY: target = s->velocity; break;
        default: QJAL_SetError(AL_INVALID_ENUM); return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void qjalSourcei(int32_t id, int32_t param, int32_t value)
{
    QJALCurrentLock scope;
    QJALContext* c = scope.context();
    QJALSource* s = QJAL_FindSource(c, id);
    if (s == nullptr) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            if (value != 0 && value != 1)
                QJAL_SetError(AL_INVALID_VALUE);
            else
                (param == AL_LOOPING ? s->looping : s->relative) = uint8_t(value);
            break;
        case AL_BUFFER:
            if (s->state != AL_INITIAL && s->state != AL_STOPPED) {
                QJAL_SetError(AL_INVALID_VALUE);
                break;
            }
            s->current = value != 0 ? QJAL_FindBuffer(c, value) : nullptr;
            s->frame = 0;
            if (s->current == nullptr) s->processed = 0;
            break;
        case AL_DISTANCE_MODEL: s->distance_model = value; break;
        case QJAL_SOURCE_NO_PANNING: s->no_panning = value != 0 ? 1 : 0; break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}

void qjalGetSourcef(int32_t id, int32_t param, float* out)
{
    QJALCurrentLock scope;
    QJALSource* s = queried_source(scope, id, out != nullptr);
    if (s == nullptr) return;
    switch (param) {
        case AL_CONE_INNER_ANGLE: *out = s->cone_inner_angle; break;
        case AL_CONE_OUTER_ANGLE: *out = s->cone_outer_angle; break;
        case AL_PITCH: *out = s->pitch; break;
        case AL_GAIN: *out = s->applied_gain; break;
        case AL_MIN_GAIN: *out = s->min_gain; break;
        case AL_MAX_GAIN: *out = s->max_gain; break;
        case AL_CONE_OUTER_GAIN: *out = s->cone_outer_gain; break;
        case AL_REFERENCE_DISTANCE: *out = s->reference_distance; break;
        case AL_ROLLOFF_FACTOR: *out = s->rolloff; break;
        case AL_MAX_DISTANCE: *out = s->max_distance; break;
        case AL_SEC_OFFSET:
            *out = has_offset(s) && s->current != nullptr && s->current->frequency > 0
                       ? float(double(s->frame) / double(s->current->frequency))
                       : 0.0f;
            break;
        case AL_SAMPLE_OFFSET: *out = has_offset(s) ? float(s->frame) : 0.0f; break;
        case AL_BYTE_OFFSET: *out = 0.0f; break;
        case AL_DOPPLER_FACTOR: *out = s->doppler_factor; break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}

void qjalGetSourcei(int32_t id, int32_t param, int32_t* out)
{
    QJALCurrentLock scope;
    QJALSource* s = queried_source(scope, id, out != nullptr);
    if (s == nullptr) return;
    switch (param) {
        case AL_SOURCE_RELATIVE: *out = s->relative; break;
        case AL_CONE_INNER_ANGLE: *out = trunc_i32(s->cone_inner_angle); break;
        case AL_CONE_OUTER_ANGLE: *out = trunc_i32(s->cone_outer_angle); break;
        case AL_LOOPING: *out = s->looping; break;
        case AL_BUFFER: *out = s->current != nullptr ? 1 : 0; break;
        case AL_SOURCE_STATE: *out = s->state; break;
        case AL_BUFFERS_QUEUED: *out = s->queued; break;
        case AL_BUFFERS_PROCESSED: *out = s->processed; break;
        case AL_REFERENCE_DISTANCE: *out = trunc_i32(s->reference_distance); break;
        case AL_ROLLOFF_FACTOR: *out = trunc_i32(s->rolloff); break;
        case AL_MAX_DISTANCE: *out = trunc_i32(s->max_distance); break;
        case AL_SEC_OFFSET:
            *out = has_offset(s) && s->current != nullptr && s->current->frequency > 0
                       ? int32_t(double(s->frame) / double(s->current->frequency))
                       : 0;
            break;
        case AL_SAMPLE_OFFSET: *out = has_offset(s) ? int32_t(s->frame) : 0; break;
        case AL_BYTE_OFFSET: *out = 0; break;
        case AL_SOURCE_TYPE: *out = s->source_type; break;
        case AL_DOPPLER_FACTOR: *out = trunc_i32(s->doppler_factor); break;
        case AL_DISTANCE_MODEL: *out = s->distance_model; break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}

void qjalSourcePlay(int32_t id)
{
    QJALCurrentLock scope;
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) return;
    s->state = AL_PLAYING;
    s->mask = scope.context()->play_mask;
    s->play_request_ns = QJAL_GetTickClock();
    s->just_started = 1;
    s->start_period_frames = 0;
}

void qjalSourcePause(int32_t id)
{
    QJALCurrentLock scope;
    if (QJALSource* s = QJAL_FindSource(scope.context(), id)) s->state = AL_PAUSED;
}

void qjalSourceStop(int32_t id)
{
    QJALCurrentLock scope;
    if (QJALSource* s = QJAL_FindSource(scope.context(), id)) {
        s->state = AL_STOPPED;
        s->processed = s->queued;
    }
}

void qjalSourceQueueBuffers(int32_t id, int32_t n, const int32_t* buffer_ids)
{
    QJALCurrentLock scope;
    QJALContext* c = scope.context();
    QJALSource* s = QJAL_FindSource(c, id);
    if (s == nullptr || buffer_ids == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        QJALBuffer* b = buffer_ids[i] != 0 ? QJAL_FindBuffer(c, buffer_ids[i]) : nullptr;
        if (b == nullptr) continue;
        b->queue_next = nullptr;
        b->queue_prev = s->queue_tail;
        if (s->queue_tail != nullptr)
            s->queue_tail->queue_next = b;
        else
            s->queue_head = b;
        s->queue_tail = b;
        ++s->queued;
    }
    if (s->current == nullptr) s->current = s->queue_head;
}

void qjalSourceUnqueueBuffers(int32_t id, int32_t n, int32_t* buffer_ids)
{
    QJALCurrentLock scope;
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) return;
    if (n > s->processed) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    for (int32_t i = 0; i < n && s->queue_head != nullptr; ++i) {
        QJALBuffer* b = s->queue_head;
        if (buffer_ids != nullptr) buffer_ids[i] = b->id;
        s->queue_head = b->queue_next;
        if (s->queue_head != nullptr)
            s->queue_head->queue_prev = nullptr;
        else
            s->queue_tail = nullptr;
        b->queue_next = b->queue_prev = nullptr;
        if (s->current == b) s->current = nullptr;
        --s->queued;
        --s->processed;
    }
}

void QJAL_SetSourceBus(int32_t id, AudioBus* bus)
{
    QJALCurrentLock scope;
    if (QJALSource* s = QJAL_FindSource(scope.context(), id)) s->bus = bus;
}

void QJAL_SetSourceMask(int32_t id, int32_t mask)
{
    QJALCurrentLock scope;
    if (QJALSource* s = QJAL_FindSource(scope.context(), id)) s->mask = mask;
}

void QJAL_SetSourceLoopPoint(int32_t id, int32_t param, double seconds)
{
    QJALCurrentLock scope;
    QJALSource* s = QJAL_FindSource(scope.context(), id);
    if (s == nullptr) return;
    if (param != QJAL_LOOP_START && param != QJAL_LOOP_END) {
        QJAL_SetError(AL_INVALID_ENUM);
        return;
    }
    QJALBuffer* b = s->current;
    if (b == nullptr) return;
    uint32_t f = wrap_u32(double(b->frequency) * seconds);
    if (param == QJAL_LOOP_START) {
        uint32_t e = b->loop_end != 0 ? b->loop_end : b->frame_count;
        uint32_t c = e > 0 ? e - 1 : 0;
        b->loop_start = std::min(c, f);
    } else {
        if (f == 0) f = b->frame_count;
        b->loop_end = std::min(b->frame_count, std::max(std::min(b->loop_start + 1, b->frame_count), f));
    }
}

void QJAL_ForgetBus(const AudioBus* bus)
{
    QJALCurrentLock scope;
    QJALContext* c = scope.context();
    if (c == nullptr || bus == nullptr) return;
    for (QJALSource* s = c->sources_head; s != nullptr; s = s->next)
        if (s->bus == bus) s->bus = nullptr;
    for (QJALSource* s = c->free_sources; s != nullptr; s = s->next)
        if (s->bus == bus) s->bus = nullptr;
}
