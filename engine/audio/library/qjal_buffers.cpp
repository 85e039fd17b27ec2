// The library's buffers and the listener calls.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/library/qjal_records.h"

namespace {

// Takes b out of the source's queue, keeping the counts in step: a buffer before the current
// one was processed; a current buffer hands over to the next queued one.
void unqueue_from(QJALSource* s, QJALBuffer* b)
{
    int32_t index = 0;
    bool before_current = true;
    bool found = false;
    for (QJALBuffer* q = s->queue_head; q != nullptr; q = q->queue_next, ++index) {
        if (q == s->current) before_current = false;
        if (q == b) {
            found = true;
            break;
        }
    }
    if (!found) return;
    if (b->queue_prev != nullptr)
        b->queue_prev->queue_next = b->queue_next;
    else
        s->queue_head = b->queue_next;
    if (b->queue_next != nullptr)
        b->queue_next->queue_prev = b->queue_prev;
    else
        s->queue_tail = b->queue_prev;
    QJALBuffer* after = b->queue_next;
    b->queue_next = b->queue_prev = nullptr;
    --s->queued;
    if (before_current && s->current != nullptr && index < s->processed) --s->processed;
    if (s->processed > s->queued) s->processed = s->queued;
    if (s->current == b) {
        s->current = after;
        s->frame = 0;
        s->fraction = 0;
    }
}

// No source may go on reading a deleted buffer: it leaves every queue and current slot.
// A playing or paused source left with nothing to play stops at position 0.
void detach_everywhere(QJALContext* c, QJALBuffer* b)
{
    for (QJALSource* s = c->sources_head; s != nullptr; s = s->next) {
        unqueue_from(s, b);
        if (s->current == b) {
            s->current = nullptr;
            s->frame = 0;
            s->fraction = 0;
        }
        if (s->current == nullptr && (s->state == AL_PLAYING || s->state == AL_PAUSED)) {
            s->state = AL_STOPPED;
            s->frame = 0;
            s->fraction = 0;
        }
    }
    // Deleted sources keep their settings for reuse, but not a freed buffer.
    for (QJALSource* s = c->free_sources; s != nullptr; s = s->next) {
        unqueue_from(s, b);
        if (s->current == b) {
            s->current = nullptr;
            s->frame = 0;
            s->fraction = 0;
        }
    }
}

void free_buffer(QJALContext* c, QJALBuffer* b)
{
    detach_everywhere(c, b);
    if (b->prev != nullptr)
        b->prev->next = b->next;
    else
        c->buffers_head = b->next;
    if (b->next != nullptr)
        b->next->prev = b->prev;
    else
        c->buffers_tail = b->prev;
    c->buffer_by_id[size_t(b->id)] = nullptr;
    if ((b->flags & k_buffer_owns_data) != 0) QJAL_Free(const_cast<void*>(b->data));
    QJAL_Free(b->name);
    b->~QJALBuffer();
    QJAL_Free(b);
}

bool buffer_format(int32_t format)
{
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE_EXT);
}

void set_listener_vector(QJALContext* c, int32_t param, const float* v)
{
    float* target = param == AL_POSITION ? c->listener_position : c->listener_velocity;
    target[0] = v[0];
    target[1] = v[1];
    target[2] = v[2];
}

}  // namespace

void qjalGenBuffers(int32_t n, int32_t* ids)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr || ids == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        void* block = QJAL_Alloc(sizeof(QJALBuffer));
        if (block == nullptr) return;
        auto* b = new (block) QJALBuffer();
        b->id = c->next_buffer_id++;
        b->prev = c->buffers_tail;
        if (c->buffers_tail != nullptr)
            c->buffers_tail->next = b;
        else
            c->buffers_head = b;
        c->buffers_tail = b;
        if (size_t(b->id) >= c->buffer_by_id.size()) c->buffer_by_id.resize(size_t(b->id) + 1, nullptr);
        c->buffer_by_id[size_t(b->id)] = b;
        ids[i] = b->id;
    }
}

void qjalDeleteBuffers(int32_t n, const int32_t* ids)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr || ids == nullptr) return;
    for (int32_t i = 0; i < n; ++i)
        if (QJALBuffer* b = QJAL_FindBuffer(c, ids[i])) free_buffer(c, b);
}

void qjalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t frequency)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr) return;
    QJALBuffer* b = QJAL_FindBuffer(c, id);
    if (b == nullptr || size <= 0) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    if (!buffer_format(format)) {
        QJAL_SetError(AL_INVALID_ENUM);
        return;
    }
    int32_t frame_bytes = QJAL_FormatBytesPerSample(format) * QJAL_FormatChannels(format);
    if (size % frame_bytes != 0 || data == nullptr) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    b->data = data;
    b->size = size;
    b->format = format;
    b->frequency = frequency;
    b->frame_count = uint32_t(size / frame_bytes);
    b->loop_start = 0;
    b->loop_end = b->frame_count;
}

void qjalGetBufferi(int32_t id, int32_t param, int32_t* out)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr) return;
    if (out == nullptr) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    QJALBuffer* b = QJAL_FindBuffer(c, id);
    if (b == nullptr) {
        QJAL_SetError(AL_INVALID_NAME);
        return;
    }
    switch (param) {
        case AL_FREQUENCY: *out = b->frequency; break;
        case AL_BITS: *out = QJAL_FormatBytesPerSample(b->format) * 8; break;
        case AL_CHANNELS: *out = QJAL_FormatChannels(b->format); break;
        case AL_SIZE: *out = b->size; break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}

int32_t qjalIsBuffer(int32_t id)
{
    QJALCurrentLock lock;
    return QJAL_FindBuffer(lock.context(), id) != nullptr ? 1 : 0;
}

void QJAL_SetBufferName(int32_t id, const char* name)
{
    QJALCurrentLock lock;
    QJALBuffer* b = QJAL_FindBuffer(lock.context(), id);
    if (b == nullptr) return;
    size_t length = name != nullptr ? std::strlen(name) : 0;
    auto* copy = static_cast<char*>(QJAL_Alloc(length + 1));
    if (copy == nullptr) return;
    if (length > 0) std::memcpy(copy, name, length);
    QJAL_Free(b->name);
    b->name = copy;
}

void QJAL_SetBufferOwnsData(int32_t id)
{
    QJALCurrentLock lock;
    if (QJALBuffer* b = QJAL_FindBuffer(lock.context(), id)) b->flags |= k_buffer_owns_data;
}

void qjalListener3f(int32_t param, float x, float y, float z)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr) return;
    if (param != AL_POSITION && param != AL_VELOCITY) {
        QJAL_SetError(AL_INVALID_ENUM);
        return;
    }
    const float v[3] = {x, y, z};
    set_listener_vector(c, param, v);
}

void qjalListenerf(int32_t param, float value)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr) return;
    if (param != AL_GAIN) {
        QJAL_SetError(AL_INVALID_ENUM);
        return;
    }
    if (std::isnan(value) || value < 0.0f) {
        QJAL_SetError(AL_INVALID_VALUE);
        return;
    }
    c->listener_gain = value;
}

void qjalListenerfv(int32_t param, const float* values)
{
    QJALCurrentLock lock;
    QJALContext* c = lock.context();
    if (c == nullptr || values == nullptr) return;
    switch (param) {
        case AL_POSITION:
        case AL_VELOCITY: qjalListener3f(param, values[0], values[1], values[2]); break;
        case AL_GAIN: qjalListenerf(param, values[0]); break;
        case AL_ORIENTATION:
            for (int i = 0; i < 3; ++i) {
                c->listener_at[i] = values[i];
                c->listener_up[i] = values[3 + i];
            }
            break;
        default: QJAL_SetError(AL_INVALID_ENUM); break;
    }
}
