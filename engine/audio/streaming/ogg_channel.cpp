// The stream channel: opening a sound's stream, starting playback, filling buffers with the
// loop region and position marks, servicing a playing channel, seeking, releasing, and the
// loop-point setters.
#include "engine/audio/streaming/ogg_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/audio/engine_hooks.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/audio/streaming/ogg_audio.h"
#include "engine/audio/streaming/ogg_decode.h"
#include "engine/audio/streaming/sync_group.h"

namespace {

void* open_file(void* file, void* user)
{
    auto* ch = static_cast<SOggChannel*>(user);
    int r = ov_open_callbacks(file, &ch->decoder, nullptr, 0, OggFileCallbacks());
    if (r != 0) {
        AudioFile_Close(file);
        ch->state = k_channel_idle;
        if (ch->owner != nullptr) ch->AddError("ov_open_callbacks returned %d -> %s\n", r, OggErrorText(r));
    } else {
        ch->decoder_open = true;
        ch->state = k_channel_opened;
    }
    return nullptr;
}

void* open_file_failed(void* user)
{
    auto* ch = static_cast<SOggChannel*>(user);
    ch->state = k_channel_idle;
    ch->play_state = 0;
    if (ch->owner != nullptr && ch->sound != nullptr) ch->AddError("Failed to open %s\n", ch->sound->file_path.c_str());
    return nullptr;
}

int32_t source_int(int32_t source, int32_t param)
{
    int32_t value = 0;
    qjalGetSourcei(source, param, &value);
    return value;
}

}  // namespace

int32_t OggFormatOf(int32_t channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

SOggChannel::SOggChannel() = default;

SOggChannel::~SOggChannel()
{
    if (buffers_created) qjalDeleteBuffers(2, buffers);
    if (pcm_block != nullptr) QJAL_Free(pcm_block);
    CloseDecoder();
}

void SOggChannel::lock_owner()
{
    if (owner != nullptr) owner->lock.lock();
}

void SOggChannel::unlock_owner()
{
    if (owner != nullptr) owner->lock.unlock();
}

void SOggChannel::AddError(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (owner != nullptr)
        owner->AddErrorText(message);
    else if (group != nullptr)
        group->AddErrorText(message);
}

void SOggChannel::Init(int32_t source_name)
{
    Audio_CheckALError("SOggChannel before qjalGenBuffers");
    qjalGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel qjalGenBuffers");
    buffers_created = true;
    pcm_block = static_cast<uint8_t*>(QJAL_Alloc(2 * k_stream_half_bytes));
    pcm[0] = pcm_block;
    pcm[1] = pcm_block != nullptr ? pcm_block + k_stream_half_bytes : nullptr;
    source = source_name;
}

int32_t SOggChannel::OpenStream()
{
    if (sound == nullptr) return OV_EINVAL;
    if (sound->streamed) {
        state = k_channel_opening;
        AudioFile_Open(sound->file_path.c_str(), this, open_file, open_file_failed);
        return state == k_channel_opened ? 0 : OV_EREAD;
    }
    memory = {sound->compressed_data, sound->compressed_size, 0};
    int r = ov_open_callbacks(&memory, &decoder, nullptr, 0, OggMemoryCallbacks());
    if (r == 0) decoder_open = true;
    return r;
}

void SOggChannel::CloseDecoder()
{
    decoder_behind = false;
    if (!decoder_open) return;
    ov_clear(&decoder);
    decoder_open = false;
    info = nullptr;
}

void SOggChannel::ReadInfo()
{
    info = decoder_open ? ov_info(&decoder, -1) : nullptr;
    if (info == nullptr || sound == nullptr) return;
    const int64_t count = ov_pcm_total(&decoder, -1);
    // The main thread reads these fields; a worker writes only what is not there already.
    if (sound->sample_rate != int32_t(info->rate)) sound->sample_rate = int32_t(info->rate);
    if (sound->channels != info->channels) sound->channels = info->channels;
    if (sound->sample_count != count) sound->sample_count = count;
    const float seconds = count == OV_EINVAL || info->rate == 0 ? 0.0f : float(count) / float(info->rate);
    if (sound->length != seconds) sound->length = seconds;
}

void SOggChannel::OpenForPlayback(bool loop_flag, int32_t start)
{
    state = k_channel_opening;
    lock_owner();
    loop = loop_flag;
    unlock_owner();
    start_ms = start;
    if (sound != nullptr && sound->streamed) {
        OpenStream();
        if (state == k_channel_opened) Start();
    } else if (int r = OpenStream(); r != 0) {
        AddError("ov_open_callbacks returned %d -> %s\n", r, OggErrorText(r));
        state = k_channel_idle;
    } else {
        state = k_channel_opened;
        Start();
    }
    lock_owner();
    play_state = 1;
    unlock_owner();
}

void SOggChannel::Start()
{
    lock_owner();
    state = loop ? k_channel_looping : k_channel_playing;
    unlock_owner();
    ReadInfo();
    qjalSourcei(source, AL_BUFFER, 0);
    if (int32_t e = qjalGetError(); e != 0) AddError("AL Error %x detaching buffer", e);
    qjalSourcei(source, AL_LOOPING, 0);
    if (int32_t e = qjalGetError(); e != 0) AddError("AL Error %x set looping to false", e);
    if (start_ms > 0) {
        const auto total = int32_t(ov_time_total(&decoder, -1));
        start_ms = std::min(start_ms, total);
        // At or past the end nothing is left to decode. A raw seek to the raw end does not
        // leave this decoder at the end (it reads on from the start), so the seek goes to the
        // last sample instead.
        if (start_ms < total)
            ov_time_seek(&decoder, start_ms);
        else
            ov_pcm_seek(&decoder, ov_pcm_total(&decoder, -1));
    }
    decoder_behind = false;
    decode_position = ov_pcm_tell(&decoder);
    lock_owner();
    length = ov_pcm_total(&decoder, -1);
    rate = info != nullptr ? int32_t(info->rate) : 0;
    loop_start = 0;
    loop_end = length;
    SetLoopStart(pending_loop_start);
    SetLoopEnd(pending_loop_end);
    unlock_owner();
    current_half = 0;
    if (fill_and_play() <= 0) {
        Release();
        lock_owner();
        busy = false;
        unlock_owner();
    }
}

int32_t SOggChannel::fill_and_play()
{
    const bool looping = state == k_channel_looping;
    current_half = 0;
    int32_t first = FillBuffer(buffers[0], looping);
    if (first > 0) {
        int32_t second = FillBuffer(buffers[1], looping);
        qjalSourceQueueBuffers(source, second > 0 ? 2 : 1, buffers);
        QJAL_SetPlayMask(listener_mask);
        qjalSourcePlay(source);
    }
    return first;
}

bool SOggChannel::MeasureHalf(bool looping, int32_t* written_out, int64_t* position_out, std::vector<StreamMark>* list)
{
    const int32_t frame_bytes = info->channels * 2;
    const int32_t frames_per_half = k_stream_half_bytes / frame_bytes;
    lock_owner();
    const int64_t start = loop_start;
    const int64_t end = EffectiveLoopEnd();
    const int64_t total = length;
    unlock_owner();
    if (total <= 0 || k_stream_half_bytes % frame_bytes != 0 || decode_position < 0 || decode_position > total)
        return false;
    int64_t position = decode_position;
    int32_t written = 0;
    std::vector<StreamMark> measured{{0, position}};
    // The loop of the decode below, step for step, with the frames a read gives counted
    // instead of decoded: a read gives what is asked for while the stream has it.
    while (written < k_stream_half_bytes) {
        int64_t request = (k_stream_half_bytes - written) / frame_bytes;
        const bool before_end = position < end;
        const bool in_region = InLoopRegion(position);
        if (in_region && looping) request = std::min<int64_t>(frames_per_half - written / frame_bytes, end - position);
        const int64_t frames = std::min(request, total - position);
        if (frames > 0) {
            // An unbounded read across the loop's end stops wherever the decoder's packets
            // end, which only a decode tells.
            if (looping && before_end && position + frames > end) return false;
            written += int32_t(frames * frame_bytes);
            position += frames;
            if (!(position >= end && before_end && looping)) continue;
        } else if (!(looping && in_region)) {
            break;
        }
        if (start < 0 || start > total) return false;
        position = start;
        measured.push_back({written / frame_bytes, position});
    }
    *written_out = written;
    *position_out = position;
    *list = std::move(measured);
    return true;
}

void SOggChannel::CatchUpDecoder()
{
    if (!decoder_behind) return;
    decoder_behind = false;
    if (decoder_open) ov_pcm_seek(&decoder, decode_position);
}

int32_t SOggChannel::FillBuffer(int32_t buffer, bool looping)
{
    uint8_t* half = pcm[current_half];
    int32_t written = 0;
    if (half == nullptr || info == nullptr || info->channels <= 0) {
        current_half ^= 1;
        return 0;
    }
    // Nothing mixed hears the samples: the half is measured, and the buffer holds whatever the
    // half held before, for as many frames as a decode would give.
    if (QJAL_SilentMixForTest()) {
        int64_t measured_position = 0;
        std::vector<StreamMark> measured;
        if (MeasureHalf(looping, &written, &measured_position, &measured)) {
            if (written > 0) {
                lock_owner();
                qjalBufferData(buffer, OggFormatOf(info->channels), half, written, int32_t(info->rate));
                decode_position = measured_position;
                decoder_behind = true;
                marks.push_back(std::move(measured));
                unlock_owner();
            }
            current_half ^= 1;
            return written;
        }
    }
    CatchUpDecoder();
    int64_t position = decode_position;
    const int32_t frame_bytes = info->channels * 2;
    const int32_t frames_per_half = k_stream_half_bytes / frame_bytes;
    lock_owner();
    const int64_t start = loop_start;
    const int64_t end = EffectiveLoopEnd();
    unlock_owner();
    std::vector<StreamMark> list{{0, decode_position}};
    auto jump = [&]() -> bool {
        int r = ov_pcm_seek(&decoder, start);
        position = ov_pcm_tell(&decoder);
        list.push_back({written / frame_bytes, position});
        if (r != 0) {
            AddError("ov_pcm_seek returned %d -> %s\n", r, OggErrorText(r));
            return false;
        }
        return true;
    };
    while (written < k_stream_half_bytes) {
        int32_t request = k_stream_half_bytes - written;
        const bool before_end = position < end;
        const bool in_region = InLoopRegion(position);
        if (in_region && looping)
            request = int32_t(std::min<int64_t>(frames_per_half - written / frame_bytes, end - position) * frame_bytes);
        int section = 0;
        long n = ov_read(&decoder, reinterpret_cast<char*>(half + written), request, &section);
        if (n > 0) {
            written += int32_t(n);
            position = ov_pcm_tell(&decoder);
            if (position >= end && before_end && looping && !jump()) break;
        } else if (n == 0) {
            if (!(looping && in_region) || !jump()) break;
        } else {
            AddError("ov_read returned %d -> %s\n", int(n), OggErrorText(int32_t(n)));
            written = 0;
            break;
        }
    }
    if (written > 0) {
        lock_owner();
        qjalBufferData(buffer, OggFormatOf(info->channels), half, written, int32_t(info->rate));
        decode_position = ov_pcm_tell(&decoder);
        marks.push_back(std::move(list));
        unlock_owner();
    }
    current_half ^= 1;
    return written;
}

void SOggChannel::Service(bool looping)
{
    const int32_t processed = source_int(source, AL_BUFFERS_PROCESSED);
    for (int32_t i = 0; i < processed; ++i) {
        int32_t buffer = 0;
        lock_owner();
        qjalSourceUnqueueBuffers(source, 1, &buffer);
        if (!marks.empty()) marks.pop_front();
        unlock_owner();
        if (buffer == 0) continue;
        if (FillBuffer(buffer, looping) > 0)
            qjalSourceQueueBuffers(source, 1, &buffer);
        else
            state = k_channel_draining;
    }
    if (source_int(source, AL_SOURCE_STATE) != AL_STOPPED) return;
    if (state == k_channel_draining) {
        Release();
        // The voice itself is ended by the manager's update on the main thread, which owns it.
        lock_owner();
        busy = false;
        play_state = 0;
        unlock_owner();
    } else {
        QJAL_SetPlayMask(listener_mask);
        qjalSourcePlay(source);
    }
}

void SOggChannel::unqueue_all()
{
    qjalSourceStop(source);
    const int32_t queued = source_int(source, AL_BUFFERS_QUEUED);
    lock_owner();
    for (int32_t i = 0; i < queued; ++i) {
        int32_t buffer = 0;
        qjalSourceUnqueueBuffers(source, 1, &buffer);
    }
    marks.clear();
    unlock_owner();
}

void SOggChannel::Seek(int32_t ms)
{
    const bool was_paused = source_int(source, AL_SOURCE_STATE) == AL_PAUSED;
    unqueue_all();
    decoder_behind = false;
    ov_time_seek(&decoder, ms);
    decode_position = ov_pcm_tell(&decoder);
    current_half = 0;
    if (fill_and_play() > 0) {
        qjalSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
        if (was_paused) qjalSourcePause(source);
        return;
    }
    Release();
    lock_owner();
    busy = false;
    unlock_owner();
}

void SOggChannel::Release()
{
    if (state == k_channel_idle) return;
    if (source != -1) unqueue_all();
    CloseDecoder();
    state = k_channel_idle;
}

void SOggChannel::SetLoopEnd(double seconds)
{
    if (rate <= 0) return;
    auto e = int64_t(std::floor(double(rate) * seconds));
    if (e == 0) e = length;
    loop_end = std::min(length, std::max(e, std::min(length, loop_start + 1)));
}

void SOggChannel::SetLoopStart(double seconds)
{
    if (rate <= 0) return;
    auto b = int64_t(std::floor(double(rate) * seconds));
    const int64_t end = loop_end > 0 ? loop_end : length;
    loop_start = std::min(std::max<int64_t>(end - 1, 0), std::max<int64_t>(b, 0));
}

void SOggChannel::SetLoop(bool flag)
{
    loop = flag;
    int32_t s = state;
    if (s == k_channel_playing || s == k_channel_looping)
        state.compare_exchange_strong(s, flag ? k_channel_looping : k_channel_playing);
}
