// WebM clips: libvpx encodes the frames, a small EBML writer lays them out as WebM.
#include "tools/webm/webm_clip.h"

#include "engine/core/file_write.h"

#include <cstdio>
#include <cstring>

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

namespace webm_clip {

namespace {

// ---- EBML ----

void put_id(std::vector<uint8_t>& out, uint32_t id)
{
    int bytes = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(id >> (8 * i)));
}

// Sizes are written in eight bytes, which every reader accepts.
void put_size(std::vector<uint8_t>& out, uint64_t size)
{
    out.push_back(0x01);
    for (int i = 6; i >= 0; --i) out.push_back(uint8_t(size >> (8 * i)));
}

void put_element(std::vector<uint8_t>& out, uint32_t id, const std::vector<uint8_t>& body)
{
    put_id(out, id);
    put_size(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

void put_uint(std::vector<uint8_t>& out, uint32_t id, uint64_t value)
{
    std::vector<uint8_t> body;
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) body.push_back(uint8_t(value >> (8 * i)));
    put_element(out, id, body);
}

void put_float(std::vector<uint8_t>& out, uint32_t id, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    std::vector<uint8_t> body;
    for (int i = 7; i >= 0; --i) body.push_back(uint8_t(bits >> (8 * i)));
    put_element(out, id, body);
}

void put_text(std::vector<uint8_t>& out, uint32_t id, const char* text)
{
    put_element(out, id, std::vector<uint8_t>(text, text + std::strlen(text)));
}

// ---- the frames ----

struct Packet {
    std::vector<uint8_t> bytes;
    int64_t frame = 0;
    bool key = false;
};

void fill_frame(vpx_image_t* img, const std::array<uint8_t, 3>& rgb)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const uint8_t y = uint8_t(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
    const uint8_t u = uint8_t(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
    const uint8_t v = uint8_t(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
    for (unsigned row = 0; row < img->d_h; ++row) std::memset(img->planes[0] + row * img->stride[0], y, img->d_w);
    for (unsigned row = 0; row < (img->d_h + 1) / 2; ++row) {
        std::memset(img->planes[1] + row * img->stride[1], u, (img->d_w + 1) / 2);
        std::memset(img->planes[2] + row * img->stride[2], v, (img->d_w + 1) / 2);
    }
}

// A picture's pixels, RGB8, converted to the encoder's colour planes (chroma from each 2 x 2 block).
void fill_picture(vpx_image_t* img, const std::vector<uint8_t>& rgb)
{
    const unsigned w = img->d_w, h = img->d_h;
    auto luma = [](int r, int g, int b) { return uint8_t(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8)); };
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            img->planes[0][y * unsigned(img->stride[0]) + x] = luma(p[0], p[1], p[2]);
        }
    for (unsigned y = 0; y < (h + 1) / 2; ++y)
        for (unsigned x = 0; x < (w + 1) / 2; ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (unsigned dy = 0; dy < 2; ++dy)
                for (unsigned dx = 0; dx < 2; ++dx) {
                    if (2 * y + dy >= h || 2 * x + dx >= w) continue;
                    const uint8_t* p = &rgb[(size_t(2 * y + dy) * w + 2 * x + dx) * 3];
                    r += p[0], g += p[1], b += p[2], ++n;
                }
            r /= n, g /= n, b /= n;
            img->planes[1][y * unsigned(img->stride[1]) + x] = uint8_t(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
            img->planes[2][y * unsigned(img->stride[2]) + x] = uint8_t(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
        }
}

bool encode(const Recipe& r, std::vector<Packet>* packets, std::string* error)
{
    vpx_codec_iface_t* iface = r.vp9 ? vpx_codec_vp9_cx() : vpx_codec_vp8_cx();
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(iface, &cfg, 0) != VPX_CODEC_OK) {
        *error = "no encoder configuration";
        return false;
    }
    cfg.g_w = unsigned(r.width);
    cfg.g_h = unsigned(r.height);
    cfg.g_timebase.num = 1;
    cfg.g_timebase.den = r.fps;
    cfg.rc_target_bitrate = unsigned(r.bitrate);
    cfg.g_threads = 1;
    cfg.g_lag_in_frames = 0;
    cfg.kf_mode = VPX_KF_DISABLED;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, iface, &cfg, 0) != VPX_CODEC_OK) {
        *error = "the encoder does not start";
        return false;
    }
    vpx_image_t img;
    if (vpx_img_alloc(&img, VPX_IMG_FMT_I420, cfg.g_w, cfg.g_h, 16) == nullptr) {
        vpx_codec_destroy(&codec);
        *error = "no image";
        return false;
    }
    bool ok = true;
    auto drain = [&] {
        vpx_codec_iter_t iter = nullptr;
        while (const vpx_codec_cx_pkt_t* p = vpx_codec_get_cx_data(&codec, &iter)) {
            if (p->kind != VPX_CODEC_CX_FRAME_PKT) continue;
            const uint8_t* b = static_cast<const uint8_t*>(p->data.frame.buf);
            packets->push_back({std::vector<uint8_t>(b, b + p->data.frame.sz), p->data.frame.pts,
                                (p->data.frame.flags & VPX_FRAME_IS_KEY) != 0});
        }
    };
    for (int32_t n = 0; n < r.frames && ok; ++n) {
        if (size_t(n) < r.pictures.size() && r.pictures[size_t(n)].size() == size_t(r.width) * size_t(r.height) * 3)
            fill_picture(&img, r.pictures[size_t(n)]);
        else
            fill_frame(&img, r.colour ? r.colour(n) : std::array<uint8_t, 3>{255, 0, 0});
        const vpx_enc_frame_flags_t flags = (n % r.key_every) == 0 ? VPX_EFLAG_FORCE_KF : 0;
        ok = vpx_codec_encode(&codec, &img, n, 1, flags, VPX_DL_REALTIME) == VPX_CODEC_OK;
        drain();
    }
    if (ok) ok = vpx_codec_encode(&codec, nullptr, -1, 1, 0, VPX_DL_REALTIME) == VPX_CODEC_OK;
    drain();
    vpx_img_free(&img);
    vpx_codec_destroy(&codec);
    if (!ok) *error = "encoding failed";
    return ok && !packets->empty();
}

}  // namespace

std::vector<uint8_t> Make(const Recipe& r, std::string* error)
{
    std::vector<Packet> packets;
    if (!encode(r, &packets, error)) return {};
    const auto ms_of = [&](int64_t frame) { return uint64_t(frame * 1000 / r.fps); };

    std::vector<uint8_t> info;
    put_uint(info, 0x2AD7B1, 1000000);  // TimecodeScale: milliseconds
    put_float(info, 0x4489, double(r.frames) * 1000.0 / r.fps);
    put_text(info, 0x4D80, "kilnary tests");
    put_text(info, 0x5741, "kilnary tests");

    std::vector<uint8_t> video, entry, tracks;
    put_uint(video, 0xB0, uint64_t(r.width));
    put_uint(video, 0xBA, uint64_t(r.height));
    put_uint(entry, 0xD7, 1);
    put_uint(entry, 0x73C5, 1);
    put_uint(entry, 0x83, 1);
    put_text(entry, 0x86, r.vp9 ? "V_VP9" : "V_VP8");
    put_element(entry, 0xE0, video);
    put_element(tracks, 0xAE, entry);

    std::vector<uint8_t> body;
    put_element(body, 0x1549A966, info);
    put_element(body, 0x1654AE6B, tracks);

    std::vector<uint8_t> cues;
    for (size_t i = 0; i < packets.size();) {
        const uint64_t cluster_time = ms_of(packets[i].frame);
        std::vector<uint8_t> cluster;
        put_uint(cluster, 0xE7, cluster_time);
        size_t j = i;
        do {
            // Track 1, the time from the cluster's, the key-frame flag, then the frame.
            const std::vector<uint8_t>& frame = packets[j].bytes;
            const uint16_t rel = uint16_t(ms_of(packets[j].frame) - cluster_time);
            std::vector<uint8_t> block(4 + frame.size());
            block[0] = 0x81;
            block[1] = uint8_t(rel >> 8);
            block[2] = uint8_t(rel);
            block[3] = packets[j].key ? 0x80 : 0x00;
            if (!frame.empty()) std::memcpy(block.data() + 4, frame.data(), frame.size());
            put_element(cluster, 0xA3, block);
            ++j;
        } while (j < packets.size() && !packets[j].key);
        std::vector<uint8_t> positions, point;
        put_uint(positions, 0xF7, 1);
        put_uint(positions, 0xF1, body.size());  // the cluster, from the segment body's start
        put_uint(point, 0xB3, cluster_time);
        put_element(point, 0xB7, positions);
        put_element(cues, 0xBB, point);
        put_element(body, 0x1F43B675, cluster);
        i = j;
    }
    if (r.cues) put_element(body, 0x1C53BB6B, cues);

    std::vector<uint8_t> head;
    put_uint(head, 0x4286, 1);
    put_uint(head, 0x42F7, 1);
    put_uint(head, 0x42F2, 4);
    put_uint(head, 0x42F3, 8);
    put_text(head, 0x4282, "webm");
    put_uint(head, 0x4287, 2);
    put_uint(head, 0x4285, 2);
    std::vector<uint8_t> file;
    put_element(file, 0x1A45DFA3, head);
    put_element(file, 0x18538067, body);
    return file;
}

bool Write(const Recipe& recipe, const std::string& path, std::string* error)
{
    const std::vector<uint8_t> bytes = Make(recipe, error);
    // A write cut short leaves the clip that was there.
    return !bytes.empty() && File_WriteWhole(path, bytes.data(), bytes.size(), error);
}

}  // namespace webm_clip
