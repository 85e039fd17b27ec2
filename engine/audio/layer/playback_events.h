// The playback-event tracker: joins the main thread, which starts and stops voices, and the
// mixing thread, which notices when a source's data runs out, so that every voice that ends
// (other than a play queue's) is reported exactly once, with whether a stop ended it.
//
// Per library source it keeps the voices started on it in start order. A voice end is noted
// by queueing the source's name in `pending`, but only while the source has more started
// records than pending entries, so a stop and a run-out of the same voice count once. Once a
// tick, Update moves one record per pending entry to `ready`, where the main thread takes them.
//
// The lock guards started and pending; OnSourcesStopped takes it on the mixing thread (after
// the mix pass released the context's lock), everything else runs on the main thread. The
// tracker never holds its lock together with another lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "engine/audio/library/qjal_hooks.h"

struct PlaybackEndedRecord {
    int32_t voice_handle = 0;
    int32_t sound_id = 0;
    uint8_t was_stopped = 0;
};

class PlaybackEventTracker {
public:
    // A voice started on the source.
    void OnVoiceStarted(int32_t source, int32_t voice_handle, int32_t sound_id);
    // A stop request ended the source's newest voice (once: nothing when its end is noted).
    void OnVoiceStopped(int32_t source);
    // The mixer's report: these sources ran out of data (any thread).
    void OnSourcesStopped(const int32_t* sources, int32_t count);
    // Moves one record per noted end to the ready queue, in the order the ends were noted.
    void Update();
    // Every record not yet handed out becomes ready with its stopped mark set, in ascending
    // source order; the tracker is then empty.
    void Flush();
    // Takes the oldest ready record; false when there is none.
    bool TakeReady(PlaybackEndedRecord* out);

private:
    int32_t pending_count(int32_t source) const;

    QJALMutex m_lock;
    std::map<int32_t, std::deque<PlaybackEndedRecord>> m_started;
    std::deque<int32_t> m_pending;
    std::deque<PlaybackEndedRecord> m_ready;
};
