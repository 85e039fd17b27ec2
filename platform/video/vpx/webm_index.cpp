// The WebM index: one pass of libwebm's parser over the file, keeping the first VP8 or VP9
// track, its frames' places and times, and its cue points.
#include "platform/video/vpx/webm_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

namespace platform::video {

namespace {

// A reader over a file descriptor that skips by moving its position, so the frames the index
// passes over are never read.
class FdReader final : public webm::Reader {
public:
    FdReader(int fd, uint64_t size) : m_fd(fd), m_size(size) {}

    webm::Status Read(std::size_t n, std::uint8_t* buffer, std::uint64_t* got) override
    {
        *got = 0;
        if (m_position >= m_size) return webm::Status(webm::Status::kEndOfFile);
        const size_t want = size_t(std::min<uint64_t>(n, m_size - m_position));
        const ssize_t r = pread(m_fd, buffer, want, off_t(m_position));
        if (r <= 0) return webm::Status(webm::Status::kEndOfFile);
        m_position += uint64_t(r);
        *got = uint64_t(r);
        return webm::Status(size_t(r) == n ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    webm::Status Skip(std::uint64_t n, std::uint64_t* skipped) override
    {
        *skipped = 0;
        if (m_position >= m_size) return webm::Status(webm::Status::kEndOfFile);
        const uint64_t step = std::min<uint64_t>(n, m_size - m_position);
        m_position += step;
        *skipped = step;
        return webm::Status(step == n ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    std::uint64_t Position() const override { return m_position; }

private:
    int m_fd;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Gathers what the index keeps while the parser walks the file.
class IndexBuilder final : public webm::Callback {
public:
    explicit IndexBuilder(ClipIndex* index) : m_index(index) {}

    webm::Status OnSegmentBegin(const webm::ElementMetadata& m, webm::Action* action) override
    {
        // Cue positions count from the first byte of the first segment's body.
        if (!m_have_segment) {
            m_segment_body = m.position + m.header_size;
            m_have_segment = true;
        }
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        if (info.timecode_scale.is_present() && info.timecode_scale.value() > 0)
            m_scale = info.timecode_scale.value();
        if (info.duration.is_present()) m_duration = info.duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& t) override
    {
        if (m_track != 0 || t.track_type.value() != webm::TrackType::kVideo) return webm::Status(webm::Status::kOkCompleted);
        const std::string& codec = t.codec_id.value();
        if (codec == "V_VP8") m_index->codec = VideoCodec::Vp8;
        else if (codec == "V_VP9") m_index->codec = VideoCodec::Vp9;
        else {
            m_other_codec = codec;
            return webm::Status(webm::Status::kOkCompleted);
        }
        m_track = t.track_number.value();
        if (t.video.is_present()) {
            m_index->width = int32_t(std::min<uint64_t>(t.video.value().pixel_width.value(), 16384));
            m_index->height = int32_t(std::min<uint64_t>(t.video.value().pixel_height.value(), 16384));
        }
        if (t.default_duration.is_present()) m_default_duration = int64_t(t.default_duration.value() / 100);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata& m, const webm::Cluster& c, webm::Action* action) override
    {
        m_cluster = m.position;
        m_cluster_time = c.timecode.value();
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b, webm::Action* action) override
    {
        begin_block(b.track_number, b.timecode, b.is_key_frame);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& b, webm::Action* action) override
    {
        // A block of a block group says nothing of key frames; the decoder finds out.
        begin_block(b.track_number, b.timecode, m_index->frames.empty());
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata& f, webm::Reader* reader, std::uint64_t* remaining) override
    {
        if (m_block_wanted && f.size <= k_clip_max_frame_bytes) {
            if (m_index->frames.size() >= k_clip_max_frames) return webm::Status(webm::Status::kNotEnoughMemory);
            ClipFrame frame;
            frame.time = m_block_time;
            frame.offset = f.position;
            frame.size = uint32_t(f.size);
            frame.key = m_block_key;
            frame.cluster = m_cluster;
            m_index->frames.push_back(frame);
        }
        return Skip(reader, remaining);
    }

    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& cue) override
    {
        for (const auto& p : cue.cue_track_positions) {
            if (m_track != 0 && p.value().track.value() != m_track) continue;
            if (m_index->cues.size() >= k_clip_max_cues) return webm::Status(webm::Status::kNotEnoughMemory);
            m_index->cues.push_back({to_ticks(double(cue.time.value())), m_segment_body + p.value().cluster_position.value()});
            break;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    void Finish()
    {
        if (m_index->frames.empty()) return;
        std::stable_sort(m_index->cues.begin(), m_index->cues.end(),
                         [](const ClipCue& a, const ClipCue& b) { return a.time < b.time; });
        int64_t last = 0;
        for (const ClipFrame& f : m_index->frames) last = std::max(last, f.time);
        int64_t step = m_default_duration;
        if (step <= 0 && m_index->frames.size() > 1) step = last / int64_t(m_index->frames.size() - 1);
        if (step <= 0) step = 333333;  // one frame of 30 a second
        const int64_t declared = m_duration > 0 ? to_ticks(m_duration) : 0;
        m_index->duration = std::max(declared, last + step);
    }

    uint64_t track() const { return m_track; }
    const std::string& other_codec() const { return m_other_codec; }

private:
    int64_t to_ticks(double timecodes) const
    {
        const double t = timecodes * double(m_scale) / 100.0;
        return std::isfinite(t) && t > 0 ? (t < 9.0e18 ? int64_t(t) : int64_t(9.0e18)) : 0;
    }

    void begin_block(uint64_t track, int16_t timecode, bool key)
    {
        m_block_wanted = m_track != 0 && track == m_track;
        m_block_time = to_ticks(double(int64_t(m_cluster_time) + timecode));
        m_block_key = key;
    }

    ClipIndex* m_index;
    bool m_have_segment = false;
    uint64_t m_segment_body = 0;
    uint64_t m_scale = 1000000;
    double m_duration = 0;
    int64_t m_default_duration = 0;
    uint64_t m_track = 0;
    std::string m_other_codec;
    uint64_t m_cluster = 0;
    uint64_t m_cluster_time = 0;
    bool m_block_wanted = false;
    int64_t m_block_time = 0;
    bool m_block_key = false;
};

}  // namespace

bool ClipIndex_Read(const std::string& path, ClipIndex* index, std::string* reason)
{
    *index = ClipIndex{};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = "cannot open \"" + path + "\"";
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *reason = "\"" + path + "\" is not a file";
        return false;
    }
    FdReader reader(fd, uint64_t(st.st_size));
    IndexBuilder builder(index);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&builder, &reader);
    close(fd);
    builder.Finish();
    // A file cut short keeps the frames found before its end.
    const bool read = status.completed_ok() || status.code == webm::Status::kEndOfFile;
    if (builder.track() == 0) {
        *reason = !read ? "\"" + path + "\" is not a WebM file"
                  : builder.other_codec().empty() ? "\"" + path + "\" has no video track"
                                                  : "\"" + path + "\" has video in " + builder.other_codec() +
                                                        ", which is not played (VP8 and VP9 are)";
        return false;
    }
    if (index->frames.empty()) {
        *reason = "\"" + path + "\" has no video frames";
        return false;
    }
    if (index->width <= 0 || index->height <= 0) {
        *reason = "\"" + path + "\" gives no frame size";
        return false;
    }
    return true;
}

int64_t ClipIndex_SeekFrame(const ClipIndex& index, int64_t time)
{
    if (index.cues.empty()) return -1;
    const ClipCue* cue = nullptr;
    for (const ClipCue& c : index.cues)
        if (c.time <= time) cue = &c;
    if (cue == nullptr) return 0;
    // The first key frame of the cue's cluster; else the latest key frame at or before the cue.
    int64_t fallback = 0;
    for (size_t i = 0; i < index.frames.size(); ++i) {
        const ClipFrame& f = index.frames[i];
        if (f.cluster == cue->cluster && f.key) return int64_t(i);
        if (f.key && f.time <= cue->time) fallback = int64_t(i);
    }
    return fallback;
}

}  // namespace platform::video
