// The playback-event tracker.
#include "engine/audio/layer/playback_events.h"

#include <algorithm>

int32_t PlaybackEventTracker::pending_count(int32_t source) const
{
    return int32_t(std::count(m_pending.begin(), m_pending.end(), source));
}

void PlaybackEventTracker::OnVoiceStarted(int32_t source, int32_t voice_handle, int32_t sound_id)
{
    QJALLock hold(m_lock);
    m_started[source].push_back({voice_handle, sound_id, 0});
}

void PlaybackEventTracker::OnVoiceStopped(int32_t source)
{
    QJALLock hold(m_lock);
    std::deque<PlaybackEndedRecord>& queue = m_started[source];
    if (pending_count(source) < int32_t(queue.size())) {
        queue.back().was_stopped = 1;
        m_pending.push_back(source);
    }
}

void PlaybackEventTracker::OnSourcesStopped(const int32_t* sources, int32_t count)
{
    if (sources == nullptr || count <= 0) return;
    QJALLock hold(m_lock);
    for (int32_t i = 0; i < count; ++i) {
        std::deque<PlaybackEndedRecord>& queue = m_started[sources[i]];
        if (pending_count(sources[i]) < int32_t(queue.size())) m_pending.push_back(sources[i]);
    }
}

void PlaybackEventTracker::Update()
{
    QJALLock hold(m_lock);
    while (!m_pending.empty()) {
        std::deque<PlaybackEndedRecord>& queue = m_started[m_pending.front()];
        m_pending.pop_front();
        if (queue.empty()) continue;  // the invariant rules this out
        m_ready.push_back(queue.front());
        queue.pop_front();
    }
}

void PlaybackEventTracker::Flush()
{
    QJALLock hold(m_lock);
    for (auto& [source, queue] : m_started) {
        for (PlaybackEndedRecord record : queue) {
            record.was_stopped = 1;
            m_ready.push_back(record);
        }
    }
    m_started.clear();
    m_pending.clear();
}

bool PlaybackEventTracker::TakeReady(PlaybackEndedRecord* out)
{
    if (out == nullptr || m_ready.empty()) return false;
    *out = m_ready.front();
    m_ready.pop_front();
    return true;
}
