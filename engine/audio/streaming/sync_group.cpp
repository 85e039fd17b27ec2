// Sync groups: the group thread's passes (start, stop, pause, resume, refills), opening and
// mixing the tracks, the group position, and the queries the main thread makes.
#include "engine/audio/streaming/sync_group.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/streaming/ogg_decode.h"

namespace {

constexpr int64_t k_pass_ns = 16000000;
constexpr int32_t k_mix_block_bytes = 32895;

int32_t source_int(int32_t source, int32_t param)
{
    int32_t value = 0;
    qjalGetSourcei(source, param, &value);
    return value;
}

}  // namespace

AudioSyncGroup::~AudioSyncGroup() { Shutdown(); }

void AudioSyncGroup::Init(int32_t index, int32_t rows, bool looping, bool run_thread)
{
    loop = looping;
    m_max_tracks = rows;
    m_tracks.clear();
    for (int32_t i = 0; i < rows; ++i) {
        auto track = std::make_unique<SOggChannel>();
        track->group = this;
        track->Init(-1);
        m_tracks.push_back(std::move(track));
    }
    m_error_pending = m_failed = m_quit = false;
    m_index = index;
    m_mix_block = static_cast<uint8_t*>(QJAL_Alloc(k_mix_block_bytes));
    auto aligned = (reinterpret_cast<uintptr_t>(m_mix_block) + 127) & ~uintptr_t(127);
    m_mix[0] = reinterpret_cast<int16_t*>(aligned);
    m_mix[1] = m_mix[0] + k_stream_half_bytes / 2;
    qjalGenSources(1, &m_source);
    qjalSourcef(m_source, AL_GAIN, 0.0f);
    qjalSourcei(m_source, AL_DISTANCE_MODEL, AL_NONE);
    qjalSourcei(m_source, QJAL_SOURCE_NO_PANNING, 1);
    qjalGenBuffers(2, m_buffers);
    m_current_mix = 0;
    if (run_thread) m_thread.start(thread_main, this);
    m_started = true;
}

uint64_t AudioSyncGroup::thread_main(void* arg)
{
    auto* group = static_cast<AudioSyncGroup*>(arg);
    for (;;) {
        const int64_t t0 = QJAL_NowNs();
        if (group->Tick()) return 0;
        bool again = false;
        {
            QJALLock hold(group->m_lock);
            again = group->m_failed || !group->m_commands.empty();
        }
        if (again) continue;
        const int64_t wait = t0 + k_pass_ns - QJAL_NowNs();
        if (wait > 0) QJALThread::sleep(int32_t(wait / 1000000));
    }
}

void AudioSyncGroup::unqueue_all()
{
    const int32_t queued = source_int(m_source, AL_BUFFERS_QUEUED);
    for (int32_t i = 0; i < queued; ++i) {
        int32_t buffer = 0;
        qjalSourceUnqueueBuffers(m_source, 1, &buffer);
    }
}

bool AudioSyncGroup::Tick()
{
    bool quit = false, failed = false, has_command = false;
    int32_t command = 0;
    {
        QJALLock hold(m_lock);
        quit = m_quit;
        failed = m_failed;
        if (!m_commands.empty()) {
            has_command = true;
            command = m_commands.front();
        }
    }
    const int32_t s = source_int(m_source, AL_SOURCE_STATE);
    if (quit || failed) {
        // A stop marks every queued buffer processed, so all of them come off.
        qjalSourceStop(m_source);
        unqueue_all();
        close_tracks();
        return true;
    }
    switch (command) {
    case k_group_start:
        if (s != AL_INITIAL && s != AL_STOPPED) break;
        std::memset(m_mix[0], 0, k_stream_half_bytes);
        std::memset(m_mix[1], 0, k_stream_half_bytes);
        {
            QJALLock hold(m_lock);
            for (int32_t t = 0; t < m_track_count; ++t)
                if (m_tracks[size_t(t)]->pending_sound != nullptr)
                    m_tracks[size_t(t)]->sound = m_tracks[size_t(t)]->pending_sound;
        }
        reset_positions();
        m_current_mix = 0;
        if (!open_tracks()) {
            QJALLock hold(m_lock);
            m_failed = true;
            if (has_command) m_commands.pop_front();
            return false;
        }
        qjalBufferData(m_buffers[0], m_format, m_mix[0], k_stream_half_bytes, m_sample_rate);
        m_current_mix = 1;
        mix_tracks();
        qjalBufferData(m_buffers[1], m_format, m_mix[1], k_stream_half_bytes, m_sample_rate);
        qjalSourceQueueBuffers(m_source, 2, m_buffers);
        qjalSourcef(m_source, AL_GAIN, 1.0f);
        qjalSourcePlay(m_source);
        m_current_mix = 0;
        {
            QJALLock hold(m_lock);
            m_state = 1;
        }
        break;
    case k_group_stop:
        qjalSourceStop(m_source);
        unqueue_all();
        close_tracks();
        reset_positions();
        {
            QJALLock hold(m_lock);
            m_state = 0;
        }
        break;
    case k_group_pause:
        if (s == AL_PLAYING) {
            qjalSourcePause(m_source);
            QJALLock hold(m_lock);
            m_state = 2;
        }
        break;
    case k_group_resume:
        if (s == AL_PAUSED) {
            qjalSourcePlay(m_source);
            QJALLock hold(m_lock);
            m_state = 1;
        }
        break;
    default: break;
    }
    int32_t state = 0;
    {
        QJALLock hold(m_lock);
        if (has_command && !m_commands.empty()) m_commands.pop_front();
        if (!m_commands.empty()) return false;
        state = m_state;
    }
    if (state != 1) {
        m_restart = false;
        return false;
    }
    bool active = false;
    {
        QJALLock hold(m_lock);
        for (int32_t t = 0; t < m_track_count && !active; ++t) active = m_tracks[size_t(t)]->IsActive();
    }
    const int32_t processed = source_int(m_source, AL_BUFFERS_PROCESSED);
    if (active) {
        for (int32_t i = 0; i < processed; ++i) refill();
        if (s != AL_PLAYING) {
            if (m_restart)
                ++m_fail_count;
            else
                m_restart = true;
            qjalSourcePlay(m_source);
        }
    } else {
        for (int32_t i = 0; i < processed; ++i) {
            int32_t buffer = 0;
            qjalSourceUnqueueBuffers(m_source, 1, &buffer);
        }
        if (source_int(m_source, AL_BUFFERS_QUEUED) == 0) {
            QJALLock hold(m_lock);
            m_state = 0;
        }
    }
    return false;
}

void AudioSyncGroup::refill()
{
    int32_t buffer = 0;
    qjalSourceUnqueueBuffers(m_source, 1, &buffer);
    if (buffer == 0) return;
    std::memset(m_mix[m_current_mix], 0, k_stream_half_bytes);
    mix_tracks();
    qjalBufferData(buffer, m_format, m_mix[m_current_mix], k_stream_half_bytes, m_sample_rate);
    qjalSourceQueueBuffers(m_source, 1, &buffer);
    m_current_mix ^= 1;
}

bool AudioSyncGroup::open_tracks()
{
    int32_t first_rate = 0, first_channels = 0;
    for (int32_t t = 0; t < m_track_count; ++t) {
        SOggChannel& track = *m_tracks[size_t(t)];
        if (track.sound == nullptr) {
            AddErrorText("failed to open stream file!");
            return false;
        }
        track.previous_gain = track.sound->gain.GetValue();
        if (track.OpenStream() != 0) {
            track.state = k_channel_idle;
            AddErrorText("failed to open stream file!");
            return false;
        }
        track.state = k_channel_opened;
        {
            QJALLock hold(m_lock);
            track.busy = true;
        }
        track.state = loop ? k_channel_looping : k_channel_playing;
        track.info = ov_info(&track.decoder, -1);
        track.track_length = ov_pcm_total(&track.decoder, -1);
        track.current_half = 0;
        if (t == 0 && track.info != nullptr) {
            first_rate = int32_t(track.info->rate);
            first_channels = track.info->channels;
        }
        if (track.MixInto(*this, loop) <= 0) {
            if (track.state != k_channel_idle) {
                track.CloseDecoder();
                track.state = k_channel_idle;
            }
            QJALLock hold(m_lock);
            track.busy = false;
        }
    }
    {
        QJALLock hold(m_lock);
        m_format = OggFormatOf(first_channels);
        m_sample_rate = first_rate;
    }
    update_position();
    return true;
}

void AudioSyncGroup::mix_tracks()
{
    for (int32_t t = 0; t < m_track_count; ++t) {
        SOggChannel& track = *m_tracks[size_t(t)];
        int64_t position = 0, length = 0;
        {
            QJALLock hold(m_lock);
            if (!track.busy) continue;
            position = track.track_position;
            length = track.track_length;
        }
        if (ov_pcm_tell(&track.decoder) != position && position <= length) ov_pcm_seek(&track.decoder, position);
        if (track.MixInto(*this, loop) <= 0) {
            track.CloseDecoder();
            track.state = k_channel_idle;
            QJALLock hold(m_lock);
            track.busy = false;
        }
    }
    update_position();
}

int32_t SOggChannel::MixInto(AudioSyncGroup& target, bool looping)
{
    uint8_t* half = pcm[current_half];
    int32_t written = 0;
    while (half != nullptr && written < k_stream_half_bytes) {
        int section = 0;
        long n = ov_read(&decoder, reinterpret_cast<char*>(half + written), k_stream_half_bytes - written, &section);
        if (n > 0) {
            written += int32_t(n);
        } else if (n < 0) {
            AddError("ov_read returned %d -> %s\n", int(n), OggErrorText(int32_t(n)));
            current_half ^= 1;
            return 0;
        } else if (!looping || track_length <= 0) {
            break;
        } else {
            int r = ov_pcm_seek(&decoder, ov_pcm_tell(&decoder) % track_length);
            if (r != 0) {
                AddError("ov_pcm_seek returned %d -> %s\n", r, OggErrorText(r));
                break;
            }
        }
    }
    if (written > 0 && sound != nullptr && info != nullptr && info->channels > 0) {
        const float end_gain = sound->gain.GetValue();
        target.MixChunk(reinterpret_cast<const int16_t*>(half), written, previous_gain, end_gain);
        previous_gain = sound->gain.GetValue();
        const int64_t frames = written / (info->channels * 2);
        QJALLock hold(target.Lock());
        track_position += frames;
        if (looping && track_length > 0) track_position %= track_length;
    }
    current_half ^= 1;
    return written;
}

void AudioSyncGroup::MixChunk(const int16_t* source, int32_t bytes, float start_gain, float end_gain)
{
    const int32_t count = bytes / 2;
    int16_t* dst = m_mix[m_current_mix];
    for (int32_t i = 0; i < count; ++i) {
        const float g = (float(i) / float(count)) * (end_gain - start_gain) + start_gain;
        const float v = g * float(source[i]) + float(dst[i]);
        const auto whole = int32_t(std::trunc(v));
        dst[i] = int16_t(std::clamp(whole, -32767, 32767));
    }
}

void AudioSyncGroup::update_position()
{
    int64_t longest = 0, furthest = 0;
    {
        QJALLock hold(m_lock);
        for (int32_t t = 0; t < m_track_count; ++t) longest = std::max(longest, m_tracks[size_t(t)]->track_length);
    }
    {
        QJALLock hold(m_lock);
        for (int32_t t = 0; t < m_track_count; ++t)
            furthest = std::max(furthest, m_tracks[size_t(t)]->track_position);
        m_position = std::min(longest, furthest);
    }
}

void AudioSyncGroup::reset_positions()
{
    QJALLock hold(m_lock);
    for (int32_t t = 0; t < m_track_count; ++t) m_tracks[size_t(t)]->track_position = 0;
    m_position = 0;
}

void AudioSyncGroup::close_tracks()
{
    QJALLock hold(m_lock);
    for (auto& track : m_tracks) {
        if (track->state == k_channel_idle) continue;
        track->CloseDecoder();
        track->state = k_channel_idle;
        track->busy = false;
    }
}

void AudioSyncGroup::Shutdown()
{
    if (!m_started) return;
    {
        QJALLock hold(m_lock);
        m_quit = true;
    }
    if (!m_thread.empty())
        m_thread.join();
    else
        Tick();  // a group without a thread runs its last pass here
    {
        QJALLock hold(m_lock);
        if (m_error_pending) {
            std::printf("%s", m_error_text);
            std::fflush(stdout);
            m_error_text[0] = '\0';
            m_error_pending = false;
        }
    }
    if (m_mix_block != nullptr) {
        qjalDeleteBuffers(2, m_buffers);
        qjalDeleteSources(1, &m_source);
    }
    m_tracks.clear();
    QJAL_Free(m_mix_block);
    m_mix_block = nullptr;
    m_started = false;
}

void AudioSyncGroup::PostCommand(int32_t command)
{
    QJALLock hold(m_lock);
    m_commands.push_back(command);
}

int32_t AudioSyncGroup::GetState()
{
    QJALLock hold(m_lock);
    if (!m_commands.empty()) {
        const int32_t c = m_commands.back();
        if (c == k_group_start || c == k_group_resume) return 1;
        if (c == k_group_pause) return 2;
        return 0;
    }
    return m_state;
}

void AudioSyncGroup::Play()
{
    if (TrackCount() > 0 && GetState() == 0) PostCommand(k_group_start);
}
void AudioSyncGroup::Stop()
{
    if (GetState() != 0) PostCommand(k_group_stop);
}
void AudioSyncGroup::Pause()
{
    if (GetState() == 1) PostCommand(k_group_pause);
}
void AudioSyncGroup::Resume()
{
    if (GetState() == 2) PostCommand(k_group_resume);
}

int32_t AudioSyncGroup::TrackCount()
{
    QJALLock hold(m_lock);
    return m_track_count;
}

int32_t AudioSyncGroup::AddTrack(AudioSound* sound)
{
    QJALLock hold(m_lock);
    const int32_t t = m_track_count;
    if (t >= m_max_tracks) {
        std::printf("Warning: Audio sync groups cannot contain more than %d tracks.\n", m_max_tracks);
        std::fflush(stdout);
        return -1;
    }
    m_track_count = t + 1;
    if (m_sample_rate == 0) m_sample_rate = sound->sample_rate;
    if (m_format == 0) m_format = OggFormatOf(sound->channels);
    m_tracks[size_t(t)]->pending_sound = sound;
    m_tracks[size_t(t)]->busy = true;
    return t;
}

void AudioSyncGroup::AddErrorText(const char* message)
{
    QJALLock hold(m_lock);
    StreamErrors_Append(m_error_text, &m_error_pending, message);
}

bool AudioSyncGroup::ReportErrors()
{
    QJALLock hold(m_lock);
    if (m_error_pending) {
        std::printf("Error (thread index %d): ", m_index);
        std::printf("%s", m_error_text);
        std::fflush(stdout);
        m_error_text[0] = '\0';
        m_error_pending = false;
    }
    return m_failed;
}

int64_t AudioSyncGroup::GetLongestTrack()
{
    QJALLock hold(m_lock);
    int64_t longest = 0;
    for (int32_t t = 0; t < m_track_count; ++t) longest = std::max(longest, m_tracks[size_t(t)]->track_length);
    return longest;
}

float AudioSyncGroup::TrackPositionSeconds()
{
    int32_t rate = 0, format = 0;
    int64_t position = 0;
    {
        QJALLock hold(m_lock);
        rate = m_sample_rate;
        format = m_format;
        position = m_position;
    }
    const int32_t c = QJAL_FormatChannels(format);
    if (rate <= 0 || c == 0) return -1.0f;
    const int32_t offset = source_int(m_source, AL_SAMPLE_OFFSET);
    const int32_t queued = source_int(m_source, AL_BUFFERS_QUEUED);
    const int32_t processed = source_int(m_source, AL_BUFFERS_PROCESSED);
    const int32_t waiting = (8192 / c) * std::max(queued - processed, 0) - offset;
    int64_t pos = position - waiting;
    if (loop && pos < 0) pos += GetLongestTrack();
    return float(pos) / float(rate);
}

int32_t AudioSyncGroup::SampleRate()
{
    QJALLock hold(m_lock);
    return m_sample_rate;
}

int32_t AudioSyncGroup::Channels()
{
    QJALLock hold(m_lock);
    return m_format == AL_FORMAT_MONO16 ? 1 : m_format == AL_FORMAT_STEREO16 ? 2 : 0;
}

bool AudioSyncGroup::Holds(const AudioSound* sound)
{
    QJALLock hold(m_lock);
    for (int32_t t = 0; t < m_track_count; ++t)
        if (m_tracks[size_t(t)]->sound == sound || m_tracks[size_t(t)]->pending_sound == sound) return true;
    return false;
}

void AudioSyncGroup::FillDebugInfo(SyncGroupDebugInfo* record)
{
    const int32_t queued = source_int(m_source, AL_BUFFERS_QUEUED);
    const int32_t state = source_int(m_source, AL_SOURCE_STATE);
    // The caller's array holds track_count rows: no more are written.
    const int32_t rows = record->tracks != nullptr ? record->track_count : 0;
    QJALLock hold(m_lock);
    if (state >= AL_INITIAL && state <= AL_STOPPED) record->source_state = state - AL_INITIAL;
    record->track_count = m_track_count;
    record->fail_count = m_fail_count;
    record->buffers_queued = queued;
    record->position = m_position;
    record->buffer_progress = 0.0f;
    if (queued > 0) {
        const AudioSound* first = m_track_count > 0 ? m_tracks[0]->sound : nullptr;
        const int32_t channels = first != nullptr ? first->channels : 1;
        record->buffer_progress = float(source_int(m_source, AL_SAMPLE_OFFSET)) * float(channels) * 2.0f / 16384.0f;
    }
    if (record->tracks == nullptr) return;
    for (int32_t t = 0; t < m_track_count && t < rows; ++t) {
        SyncGroupDebugTrack& out = record->tracks[t];
        const SOggChannel& track = *m_tracks[size_t(t)];
        out.track = t;
        out.name = track.sound != nullptr ? track.sound->name.c_str() : "NULL";
        out.channels = track.sound != nullptr ? track.sound->channels : 1;
        out.sample_rate = track.sound != nullptr ? track.sound->sample_rate : 44100;
        out.track_length = track.track_length;
        out.length = 0;
        out.muted = track.sound != nullptr && track.sound->gain.GetValue() == 0.0f;
    }
}
