// The stream manager and its workers: command posting and state queries on the main thread,
// the worker passes on their own threads, the per-frame update that ends finished voices and
// frees destroyed streams, and the sync-group table.
#include "engine/audio/streaming/ogg_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/streaming/ogg_decode.h"
#include "engine/audio/streaming/sync_group.h"

namespace {

constexpr int64_t k_pass_ns = 16000000;

int32_t source_int(int32_t source, int32_t param)
{
    int32_t value = 0;
    qjalGetSourcei(source, param, &value);
    return value;
}

}  // namespace

void StreamErrors_Append(char (&text)[2048], bool* pending, const char* message)
{
    *pending = true;
    const size_t used = std::strlen(text);
    const size_t room = sizeof text - 1 - used;
    const size_t n = std::min(room, std::strlen(message));
    std::memcpy(text + used, message, n);
    text[used + n] = '\0';
}

// ---- worker ----

SOggWorker::~SOggWorker() { Shutdown(); }

void SOggWorker::Start(int32_t worker_index, int32_t stride, int32_t row_count, bool run_thread)
{
    channels.clear();
    rows = row_count;
    error_pending = false;
    quit = false;
    index = worker_index;
    for (int32_t r = 0; r < rows; ++r) {
        auto ch = std::make_unique<SOggChannel>();
        ch->owner = this;
        ch->source_index = worker_index + r * stride;
        const int32_t name = Audio_SourceName(ch->source_index);
        ch->Init(name != 0 ? name : -1);
        channels.push_back(std::move(ch));
    }
    if (run_thread) thread.start(thread_main, this);
    started = true;
}

uint64_t SOggWorker::thread_main(void* arg)
{
    auto* worker = static_cast<SOggWorker*>(arg);
    for (;;) {
        const int64_t t0 = QJAL_NowNs();
        if (worker->Tick()) return 0;
        const int64_t wait = t0 + k_pass_ns - QJAL_NowNs();
        if (wait > 0) QJALThread::sleep(int32_t(wait / 1000000));
    }
}

bool SOggWorker::Tick()
{
    bool quitting = false;
    {
        QJALLock hold(lock);
        quitting = quit;
        for (auto& ch : channels) {
            ch->commands_this_tick = int64_t(ch->commands.size());
            ch->sound = ch->pending_sound;
            ch->voice = ch->pending_voice;
            ch->requested_ms = int32_t(ch->requested_position * 1000.0);
        }
    }
    if (quitting) {
        QJALLock hold(lock);
        for (auto& ch : channels) {
            if (ch->state == k_channel_idle) continue;
            ch->Release();
            ch->busy = false;
        }
        return true;
    }
    for (auto& entry : channels) {
        SOggChannel& ch = *entry;
        if (ch.state == k_channel_opening) continue;
        if (ch.state == k_channel_opened) {
            ch.Start();
            continue;
        }
        for (int64_t i = 0; i < ch.commands_this_tick; ++i) {
            uint8_t command = 0;
            {
                QJALLock hold(lock);
                if (!ch.commands.empty()) command = ch.commands.front();
            }
            carry_out(ch, command);
            QJALLock hold(lock);
            if (!ch.commands.empty()) ch.commands.pop_front();
        }
        if (ch.state != k_channel_idle) ch.Service(ch.state == k_channel_looping);
    }
    return false;
}

void SOggWorker::carry_out(SOggChannel& ch, uint8_t c)
{
    if (c == 0) return;
    if ((c & k_cmd_play) != 0 || c == k_cmd_stop) {
        if (ch.state != k_channel_idle) ch.Release();
        if (c == k_cmd_stop) {
            QJALLock hold(lock);
            ch.busy = false;
            ch.play_state = 0;
        }
    }
    if ((c & k_cmd_play) != 0) {
        ch.OpenForPlayback((c & k_cmd_loop) != 0, (c & k_cmd_position) != 0 ? ch.requested_ms : 0);
    } else if ((c & k_cmd_position) != 0 && ch.state != k_channel_idle) {
        ch.Seek(ch.requested_ms);
    } else if ((c & k_cmd_pause) != 0) {
        if (source_int(ch.source, AL_SOURCE_STATE) == AL_PLAYING) {
            qjalSourcePause(ch.source);
            QJALLock hold(lock);
            ch.play_state = 2;
        }
    } else if ((c & k_cmd_resume) != 0) {
        if (source_int(ch.source, AL_SOURCE_STATE) == AL_PAUSED) {
            QJAL_SetPlayMask(ch.listener_mask);
            qjalSourcePlay(ch.source);
            QJALLock hold(lock);
            ch.play_state = 1;
        }
    }
}

void SOggWorker::Shutdown()
{
    if (!started) return;
    {
        QJALLock hold(lock);
        quit = true;
    }
    if (!thread.empty())
        thread.join();
    else
        Tick();  // a worker without a thread runs its last pass here
    channels.clear();
    started = false;
}

void SOggWorker::Play(int32_t row, AudioSound* sound, AudioVoice* voice)
{
    SOggChannel* ch = Channel(row);
    if (ch == nullptr || sound == nullptr || voice == nullptr) return;
    {
        QJALLock hold(lock);
        ch->listener_mask = int32_t(voice->GetListenerMask());
        ch->requested_position = voice->GetStartOffset();
        // The voice is not yet marked active here: its loop points are read as it stands.
        ch->pending_loop_start = voice->loop_start;
        ch->pending_loop_end = voice->loop_end;
        uint8_t command = k_cmd_play;
        if (ch->requested_position > 0.0f) command |= k_cmd_position;
        if (voice->loop) command |= k_cmd_loop;
        ch->pending_sound = sound;
        ch->pending_voice = voice;
        ch->busy = true;
        ch->commands.push_back(command);
    }
    if (!sound->name.empty()) {
        QJAL_SetBufferName(ch->buffers[0], sound->name.c_str());
        QJAL_SetBufferName(ch->buffers[1], sound->name.c_str());
    }
}

void SOggWorker::PostCommand(int32_t row, uint8_t command)
{
    if (row < 0 || row >= rows) return;
    QJALLock hold(lock);
    channels[size_t(row)]->commands.push_back(command);
}

int32_t SOggWorker::GetState(int32_t row)
{
    if (row < 0 || row >= rows) return 0;
    QJALLock hold(lock);
    const SOggChannel& ch = *channels[size_t(row)];
    if (!ch.commands.empty()) {
        const uint8_t c = ch.commands.back();
        if ((c & k_cmd_play) != 0 || c == k_cmd_resume) return 1;
        if (c == k_cmd_pause) return 2;
        return 0;
    }
    return ch.play_state;
}

void SOggWorker::PauseResume(int32_t row, bool pause)
{
    const int32_t state = GetState(row);
    if (pause && state == 1) PostCommand(row, k_cmd_pause);
    if (!pause && state == 2) PostCommand(row, k_cmd_resume);
}

void SOggWorker::StopChannel(int32_t row)
{
    if (GetState(row) != 0) PostCommand(row, k_cmd_stop);
}

void SOggWorker::SetPosition(int32_t row, float seconds)
{
    if (row < 0 || row >= rows || GetState(row) == 0) return;
    QJALLock hold(lock);
    channels[size_t(row)]->requested_position = seconds;
    channels[size_t(row)]->commands.push_back(k_cmd_position);
}

void SOggWorker::SetLoopStart(int32_t row, double seconds)
{
    QJALLock hold(lock);
    if (SOggChannel* ch = Channel(row)) ch->SetLoopStart(seconds);
}

void SOggWorker::SetLoopEnd(int32_t row, double seconds)
{
    QJALLock hold(lock);
    if (SOggChannel* ch = Channel(row)) ch->SetLoopEnd(seconds);
}

void SOggWorker::SetLoop(int32_t row, bool flag)
{
    QJALLock hold(lock);
    if (SOggChannel* ch = Channel(row)) ch->SetLoop(flag);
}

void SOggWorker::AddErrorText(const char* message)
{
    QJALLock hold(lock);
    StreamErrors_Append(error_text, &error_pending, message);
}

void SOggWorker::ReportErrors()
{
    QJALLock hold(lock);
    if (!error_pending) return;
    std::printf("Error (thread index %d): ", index);
    std::printf("%s", error_text);
    std::fflush(stdout);
    error_text[0] = '\0';
    error_pending = false;
}

// ---- manager ----

COggAudio& OggAudio()
{
    static COggAudio manager;
    return manager;
}

COggAudio::~COggAudio() { Shutdown(); }

void COggAudio::Init(int32_t workers, int32_t sources)
{
    for (auto& worker : m_workers) worker->Shutdown();
    m_workers.clear();
    m_worker_count = std::max(workers, 1);
    m_rows = (std::max(sources, 0) + m_worker_count - 1) / m_worker_count;
    for (int32_t i = 0; i < m_worker_count; ++i) m_workers.push_back(std::make_unique<SOggWorker>());
}

void COggAudio::Shutdown()
{
    for (auto& worker : m_workers) worker->Shutdown();
    m_workers.clear();
    m_worker_count = 0;
    for (int32_t i = 0; i < int32_t(m_groups.size()); ++i) DestroySyncGroup(i);
    // The emptied slots go too: the next start-up numbers its groups from 0 again.
    m_groups.clear();
}

SOggWorker* COggAudio::GetWorker(int32_t s, int32_t* row)
{
    if (s < 0 || m_worker_count <= 0) return nullptr;
    SOggWorker* worker = m_workers[size_t(s % m_worker_count)].get();
    if (!worker->started) worker->Start(s % m_worker_count, m_worker_count, m_rows, !m_manual);
    if (row != nullptr) *row = s / m_worker_count;
    return worker;
}

SOggChannel* COggAudio::FindChannel(int32_t s)
{
    if (s < 0 || m_worker_count <= 0) return nullptr;
    SOggWorker* worker = m_workers[size_t(s % m_worker_count)].get();
    return worker->started ? worker->Channel(s / m_worker_count) : nullptr;
}

void COggAudio::ReportErrors()
{
    for (auto& worker : m_workers)
        if (worker->started) worker->ReportErrors();
}

void COggAudio::Update(const std::vector<AudioVoice*>& voices)
{
    for (auto& worker : m_workers) {
        if (!worker->started) continue;
        worker->ReportErrors();
        for (auto& ch : worker->channels) {
            const int32_t i = ch->source_index;
            if (i < 0 || size_t(i) >= voices.size()) break;
            AudioVoice* voice = voices[size_t(i)];
            if (voice == nullptr || !voice->IsActive() || !voice->streamed) continue;
            bool busy = false;
            {
                QJALLock hold(worker->lock);
                busy = ch->busy;
            }
            if (!busy) Audio_ReleaseVoice(voice);
        }
    }
    auto& streams = Audio_State().streams;
    for (size_t slot = streams.size(); slot-- > 0;) {
        AudioSound* stream = streams[slot].get();
        if (stream == nullptr || !stream->destroyed) continue;
        bool in_use = SyncGroupsHold(stream);
        for (auto& worker : m_workers) {
            if (!worker->started || in_use) continue;
            QJALLock hold(worker->lock);
            for (auto& ch : worker->channels)
                if (ch->busy && (ch->sound == stream || ch->pending_sound == stream)) in_use = true;
        }
        if (!in_use) streams[slot].reset();
    }
    for (int32_t i = 0; i < int32_t(m_groups.size()); ++i)
        if (m_groups[size_t(i)] && m_groups[size_t(i)]->ReportErrors()) DestroySyncGroup(i);
}

int32_t COggAudio::PlaySound(AudioSound* sound, AudioVoice* voice, int32_t group)
{
    if (sound == nullptr) return -1;
    if (sound->streamed && sound->file_path.empty()) {
        std::printf("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name.c_str());
        std::fflush(stdout);
        return -1;
    }
    if (group != -1) {
        AudioSyncGroup* g = group_at(group);
        return g != nullptr ? g->AddTrack(sound) : 0;
    }
    if (voice == nullptr) return -1;
    // The stream's information is read here, on the main thread, which reads it later; the
    // worker then finds it in place.
    if (sound->sample_rate <= 0) ReadStreamInfo(sound);
    int32_t row = 0;
    SOggWorker* worker = GetWorker(voice->source_index, &row);
    if (worker == nullptr || worker->Channel(row) == nullptr) return -1;
    worker->Play(row, sound, voice);
    return row;
}

void COggAudio::Pause(int32_t s)
{
    const int32_t state = source_int(Audio_SourceName(s), AL_SOURCE_STATE);
    if (state == AL_PLAYING) {
        qjalSourcePause(Audio_SourceName(s));
    } else if (state != AL_PAUSED) {
        int32_t row = 0;
        if (SOggWorker* worker = GetWorker(s, &row)) worker->PauseResume(row, true);
    }
}

void COggAudio::Resume(int32_t s, AudioVoice* voice)
{
    const int32_t state = source_int(Audio_SourceName(s), AL_SOURCE_STATE);
    if (state == AL_PAUSED) {
        QJAL_SetPlayMask(voice != nullptr ? int32_t(voice->GetListenerMask()) : 1);
        qjalSourcePlay(Audio_SourceName(s));
    } else if (state != AL_PLAYING) {
        int32_t row = 0;
        if (SOggWorker* worker = GetWorker(s, &row)) worker->PauseResume(row, false);
    }
}

void COggAudio::Stop(int32_t s)
{
    int32_t row = 0;
    if (SOggWorker* worker = GetWorker(s, &row)) worker->StopChannel(row);
}

int32_t COggAudio::State(int32_t s)
{
    int32_t row = 0;
    SOggWorker* worker = GetWorker(s, &row);
    return worker != nullptr ? worker->GetState(row) : 0;
}

void COggAudio::Seek(int32_t s, double seconds)
{
    int32_t row = 0;
    if (SOggWorker* worker = GetWorker(s, &row)) worker->SetPosition(row, float(seconds));
}

void COggAudio::SetLoop(int32_t s, bool loop)
{
    int32_t row = 0;
    if (SOggWorker* worker = GetWorker(s, &row)) worker->SetLoop(row, loop);
}

void COggAudio::SetLoopStart(int32_t s, double seconds)
{
    int32_t row = 0;
    if (SOggWorker* worker = GetWorker(s, &row)) worker->SetLoopStart(row, seconds);
}

void COggAudio::SetLoopEnd(int32_t s, double seconds)
{
    int32_t row = 0;
    if (SOggWorker* worker = GetWorker(s, &row)) worker->SetLoopEnd(row, seconds);
}

void COggAudio::ReadStreamInfo(AudioSound* sound) { OggReadSoundInfo(sound); }

int32_t COggAudio::DecompressOgg(AudioSound* sound) { return ::DecompressOgg(sound); }

double COggAudio::TrackPosition(AudioVoice* voice, AudioSound* sound)
{
    if (voice == nullptr || sound == nullptr) return 0.0;
    if (sound->sample_rate <= 0) ReadStreamInfo(sound);
    SOggChannel* ch = FindChannel(voice->source_index);
    if (ch == nullptr || sound->sample_rate <= 0) return 0.0;
    SOggWorker* worker = m_workers[size_t(voice->source_index % m_worker_count)].get();
    std::deque<std::vector<StreamMark>> marks;
    int32_t offset = 0, processed = 0;
    bool busy = false;
    {
        QJALLock hold(worker->lock);
        marks = ch->marks;
        offset = source_int(ch->source, AL_SAMPLE_OFFSET);
        processed = source_int(ch->source, AL_BUFFERS_PROCESSED);
        busy = ch->busy;
    }
    // A stream that played to its end has let its buffers go; until the update ends its voice
    // it stands at its end, not back at the start.
    if (marks.empty()) return busy ? 0.0 : double(sound->length);
    const std::vector<StreamMark>& list = size_t(processed) < marks.size() ? marks[size_t(processed)] : marks.back();
    StreamMark kept;
    for (const StreamMark& mark : list)
        if (mark.frame <= offset) kept = mark;
    return double(kept.position + offset - kept.frame) / double(sound->sample_rate);
}

// ---- sync groups ----

AudioSyncGroup* COggAudio::group_at(int32_t index)
{
    if (index < 0 || index >= int32_t(m_groups.size())) return nullptr;
    return m_groups[size_t(index)].get();
}

int32_t COggAudio::CreateSyncGroup(bool loop)
{
    // The highest-numbered empty slot is reused, else a slot is appended.
    int32_t index = int32_t(m_groups.size());
    for (int32_t i = int32_t(m_groups.size()) - 1; i >= 0; --i) {
        if (!m_groups[size_t(i)]) {
            index = i;
            break;
        }
    }
    if (index == int32_t(m_groups.size())) m_groups.emplace_back();
    auto group = std::make_unique<AudioSyncGroup>();
    group->Init(index, m_rows, loop, !m_manual);
    m_groups[size_t(index)] = std::move(group);
    return index;
}

void COggAudio::DestroySyncGroup(int32_t index)
{
    if (AudioSyncGroup* group = group_at(index)) {
        group->Shutdown();
        m_groups[size_t(index)].reset();
    }
}

void COggAudio::StartSyncGroup(int32_t index)
{
    if (AudioSyncGroup* g = group_at(index)) g->Play();
}
void COggAudio::StopSyncGroup(int32_t index)
{
    if (AudioSyncGroup* g = group_at(index)) g->Stop();
}
void COggAudio::PauseSyncGroup(int32_t index)
{
    if (AudioSyncGroup* g = group_at(index)) g->Pause();
}
void COggAudio::ResumeSyncGroup(int32_t index)
{
    if (AudioSyncGroup* g = group_at(index)) g->Resume();
}
bool COggAudio::IsSyncGroupPlaying(int32_t index)
{
    AudioSyncGroup* g = group_at(index);
    if (g == nullptr) return false;
    const int32_t state = g->GetState();
    return state == 1 || state == 2;
}
bool COggAudio::IsSyncGroupPaused(int32_t index)
{
    AudioSyncGroup* g = group_at(index);
    return g != nullptr && g->GetState() == 2;
}
float COggAudio::GetSyncGroupTrackPosition(int32_t index)
{
    AudioSyncGroup* g = group_at(index);
    return g != nullptr ? g->TrackPositionSeconds() : -1.0f;
}
int32_t COggAudio::GetSyncGroupSampleRate(int32_t index)
{
    AudioSyncGroup* g = group_at(index);
    return g != nullptr ? g->SampleRate() : -1;
}
int32_t COggAudio::GetSyncGroupChannels(int32_t index)
{
    AudioSyncGroup* g = group_at(index);
    return g != nullptr ? g->Channels() : -1;
}

int32_t COggAudio::GetSyncGroupDebugTrackCount()
{
    AudioSyncGroup* g = group_at(m_debug_group);
    return g != nullptr ? g->TrackCount() : 0;
}

int32_t COggAudio::GetSyncGroupDebugInfo(SyncGroupDebugInfo* record)
{
    if (record == nullptr) return 1;
    record->group_count = int32_t(m_groups.size());
    AudioSyncGroup* g = group_at(m_debug_group);
    if (g == nullptr) return 1;
    record->index = m_debug_group;
    g->FillDebugInfo(record);
    return 0;
}

bool COggAudio::SyncGroupsHold(const AudioSound* sound)
{
    for (auto& group : m_groups)
        if (group && group->Holds(sound)) return true;
    return false;
}

void COggAudio::PumpForTest()
{
    for (auto& worker : m_workers)
        if (worker->started) worker->Tick();
    for (auto& group : m_groups)
        if (group) group->Tick();
}
