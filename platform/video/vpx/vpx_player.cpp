// The libvpx video player: the decoder thread, the presentation clock and the state machine.
#include "platform/video/vpx/vpx_player.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "platform/video/vpx/yuv_rgba.h"

namespace platform::video {

namespace {

// Frames decoded ahead of the clock.
constexpr size_t k_frames_ahead = 3;
// The longest an update waits for the decoder. A frame takes a few milliseconds to decode even on
// a loaded machine; only a decoder stuck on its file waits this long, and the frame on show is
// then kept rather than the game stopping.
constexpr auto k_wait_limit = std::chrono::seconds(2);

bool is_url(const std::string& path)
{
    const size_t scheme = path.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    for (size_t i = 0; i < scheme; ++i) {
        const char c = path[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// An 8-bit planar image of the decoder as RGBA; false for the formats it does not convert.
bool image_to_rgba(const vpx_image_t& img, std::vector<uint8_t>* out)
{
    if ((img.fmt & VPX_IMG_FMT_HIGHBITDEPTH) != 0 || !(img.fmt & VPX_IMG_FMT_PLANAR) || img.d_w == 0 || img.d_h == 0)
        return false;
    YuvPlanes p;
    p.y = img.planes[VPX_PLANE_Y];
    p.u = img.planes[VPX_PLANE_U];
    p.v = img.planes[VPX_PLANE_V];
    p.y_stride = img.stride[VPX_PLANE_Y];
    p.u_stride = img.stride[VPX_PLANE_U];
    p.v_stride = img.stride[VPX_PLANE_V];
    p.x_shift = int32_t(img.x_chroma_shift);
    p.y_shift = int32_t(img.y_chroma_shift);
    out->resize(size_t(img.d_w) * img.d_h * 4);
    Yuv_ToRgba(p, int32_t(img.d_w), int32_t(img.d_h), out->data());
    return true;
}

}  // namespace

struct VpxPlayer::Decoder {
    vpx_codec_ctx_t codec{};
};

VpxPlayer::VpxPlayer(Clock now) : m_now(now) {}

VpxPlayer::~VpxPlayer() { Shutdown(); }

bool VpxPlayer::Open(const std::string& path, std::string* reason)
{
    std::string why;
    if (is_url(path)) {
        why = "\"" + path + "\" is a URL; only files are played";
    } else if (ClipIndex_Read(path, &m_index, &why)) {
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) why = "cannot open \"" + path + "\"";
    }
    if (m_fd >= 0) {
        m_decoder = new Decoder;
        vpx_codec_dec_cfg_t cfg{};
        cfg.threads = 1;
        vpx_codec_iface_t* iface = m_index.codec == VideoCodec::Vp9 ? vpx_codec_vp9_dx() : vpx_codec_vp8_dx();
        if (vpx_codec_dec_init(&m_decoder->codec, iface, &cfg, 0) != VPX_CODEC_OK) {
            why = std::string("the decoder cannot start (") + vpx_codec_error(&m_decoder->codec) + ")";
            delete m_decoder;
            m_decoder = nullptr;
            close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) {
        m_index = ClipIndex{};
        set_state(k_StateNone);
        if (reason != nullptr) *reason = why;
        return false;
    }
    m_volume = 1.0f;
    m_frame.clear();
    m_frame_width = m_frame_height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_queue.clear();
        m_decoded_all = false;
        m_restart = false;
    }
    restart_at(0, 0);
    m_thread = std::thread([this] { decode_loop(); });
    set_state(k_StateOpened);
    return true;
}

void VpxPlayer::restart_at(int64_t frame, int64_t time)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        m_queue.clear();
        m_decoded_all = false;
        m_restart = true;
        m_restart_frame = frame;
        m_restart_time = time;
        m_next_frame = size_t(frame);
    }
    m_wake.notify_all();
    m_prerolling = true;
    m_preroll_time = time;
    m_running = false;
    m_base_position = time;
}

void VpxPlayer::decode_loop()
{
    size_t next = 0;
    int64_t show_from = 0;
    uint32_t generation = 0;
    std::vector<uint8_t> bytes;
    std::vector<Decoded> decoded;
    const size_t count = m_index.frames.size();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] {
                return m_stop || m_restart || (!m_decoded_all && m_queue.size() < k_frames_ahead);
            });
            if (m_stop) return;
            if (m_restart) {
                m_restart = false;
                next = size_t(m_restart_frame);
                show_from = m_restart_time;
                generation = m_generation;
            }
            if (next >= count) {
                m_decoded_all = true;
                m_delivered.notify_all();
                continue;
            }
        }
        const ClipFrame& f = m_index.frames[next++];
        // Frames before a seek's time are decoded (the later ones build on them) but not shown,
        // save the one whose time covers the seek's: the last before the next frame's.
        const bool shown = f.time >= show_from || next >= count || m_index.frames[next].time > show_from;
        decoded.clear();
        bytes.resize(f.size);
        // A frame that cannot be read or that the decoder refuses is passed over; the next key
        // frame recovers.
        if (f.size != 0 && pread(m_fd, bytes.data(), f.size, off_t(f.offset)) == ssize_t(f.size) &&
            vpx_codec_decode(&m_decoder->codec, bytes.data(), unsigned(f.size), nullptr, 0) == VPX_CODEC_OK) {
            vpx_codec_iter_t iter = nullptr;
            while (const vpx_image_t* img = vpx_codec_get_frame(&m_decoder->codec, &iter)) {
                Decoded d;
                d.time = f.time;
                if (!shown || !image_to_rgba(*img, &d.pixels)) continue;
                d.width = int32_t(img->d_w);
                d.height = int32_t(img->d_h);
                decoded.push_back(std::move(d));
            }
        }
        // The frame is handed over and counted at once, with the end of the clip when it is the
        // last, so an update waiting for it sees the whole of what it brought in one step.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation || m_restart) continue;
        for (Decoded& d : decoded) m_queue.push_back(std::move(d));
        m_next_frame = next;
        if (next >= count) m_decoded_all = true;
        m_delivered.notify_all();
    }
}

bool VpxPlayer::take_due_frames(std::unique_lock<std::mutex>& lock, int64_t position)
{
    const auto deadline = std::chrono::steady_clock::now() + k_wait_limit;
    const size_t count = m_index.frames.size();
    for (;;) {
        bool popped = false;
        while (!m_queue.empty() && (m_queue.front().time <= position || m_frame.empty())) {
            Decoded& d = m_queue.front();
            m_frame.swap(d.pixels);
            m_frame_width = d.width;
            m_frame_height = d.height;
            m_queue.pop_front();
            popped = true;
        }
        if (popped) m_wake.notify_all();
        // Every frame due has been dealt with once the decoder's next one lies past position.
        if (!m_restart && (m_decoded_all || m_next_frame >= count || m_index.frames[m_next_frame].time > position))
            return true;
        if (m_delivered.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
}

void VpxPlayer::stop_thread()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_decoder != nullptr) {
        vpx_codec_destroy(&m_decoder->codec);
        delete m_decoder;
        m_decoder = nullptr;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void VpxPlayer::Shutdown()
{
    stop_thread();
    m_frame.clear();
    m_frame_width = m_frame_height = 0;
    m_index = ClipIndex{};
    m_prerolling = m_running = false;
    set_state(k_StateNone);
}

void VpxPlayer::RequestClose()
{
    const int32_t s = State();
    if (s == k_StatePlaying || s == k_StatePaused) set_state(k_StateCloseRequested);
}

bool VpxPlayer::Pause(int32_t* code)
{
    const int32_t s = State();
    if (s != k_StateOpened && s != k_StatePlaying) {
        if (code != nullptr) *code = s;
        return s == k_StatePaused;
    }
    m_base_position = Position();
    m_running = false;
    set_state(k_StatePaused);
    return true;
}

bool VpxPlayer::Resume(int32_t* code)
{
    const int32_t s = State();
    if (s != k_StatePlaying && s != k_StatePaused) {
        if (code != nullptr) *code = s;
        return false;
    }
    if (s == k_StatePaused) {
        if (!m_prerolling) {
            m_base_time = now_ticks();
            m_running = true;
        }
        set_state(k_StatePlaying);
    }
    // Every start, a resume included, is reported once playback runs again.
    m_resumed = true;
    return true;
}

SeekResult VpxPlayer::Seek(int64_t time, int32_t* code)
{
    const int32_t s = State();
    if (s != k_StatePlaying && s != k_StatePaused && s != k_StateOpened) {
        if (code != nullptr) *code = s;
        return SeekResult::Failed;
    }
    if (m_index.cues.empty()) return SeekResult::NoCapability;
    time = std::clamp<int64_t>(time, 0, m_index.duration);
    restart_at(ClipIndex_SeekFrame(m_index, time), time);
    // A seek plays on from its place, as a start does.
    if (s == k_StatePaused) set_state(k_StatePlaying);
    return SeekResult::Done;
}

int64_t VpxPlayer::Position() const
{
    int64_t p = m_base_position;
    if (m_running && !m_prerolling) p += now_ticks() - m_base_time;
    return std::clamp<int64_t>(p, 0, m_index.duration);
}

void VpxPlayer::VideoSize(int32_t* width, int32_t* height) const
{
    const bool shown = !m_frame.empty();
    *width = shown ? m_frame_width : m_index.width;
    *height = shown ? m_frame_height : m_index.height;
}

bool VpxPlayer::CopyFrame(uint8_t* destination, int32_t width, int32_t height)
{
    if (m_frame.empty() || width <= 0 || height <= 0) return false;
    const size_t n = std::min(size_t(width) * size_t(height) * 4, m_frame.size());
    std::memcpy(destination, m_frame.data(), n);
    return true;
}

void VpxPlayer::Update(std::vector<PlayerEvent>* events)
{
    int32_t s = State();
    if (s == k_StateOpened || s == k_StatePlaying || s == k_StatePaused) {
        if (m_prerolling) {
            // The first frame is waited for here, so playback starts in this very update
            // however long the decoder takes to bring it.
            bool ready = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ready = m_delivered.wait_for(lock, k_wait_limit,
                                             [&] { return !m_restart && (!m_queue.empty() || m_decoded_all); });
            }
            if (ready) {
                m_prerolling = false;
                m_base_position = m_preroll_time;
                m_base_time = now_ticks();
                if (s == k_StateOpened) s = k_StatePlaying, set_state(s);
                m_running = s == k_StatePlaying;
                m_resumed = true;
            }
        }
        if (m_resumed && !m_prerolling) {
            m_resumed = false;
            if (events != nullptr) events->push_back(PlayerEvent::Started);
        }
        if (!m_prerolling) {
            const int64_t position = Position();
            bool ended = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                take_due_frames(lock, position);
                ended = m_decoded_all && m_queue.empty() && position >= m_index.duration;
            }
            if (ended && s == k_StatePlaying) {
                if (m_looping) restart_at(0, 0);
                else set_state(s = k_StateCloseRequested);
            }
        }
    }
    if (s == k_StateCloseRequested) {
        set_state(7);  // closing
        stop_thread();
        set_state(8);  // closed
        m_frame.clear();
        m_frame_width = m_frame_height = 0;
        m_prerolling = m_running = m_resumed = false;
        set_state(k_StateClosed);
        if (events != nullptr) events->push_back(PlayerEvent::Ended);
    }
}

}  // namespace platform::video
