// Small GIF and JPEG images made with the libraries' own encoders, for the decoder tests and the
// decoder fuzz targets' seeds (header-only: the fuzz tools link no test support library).
#pragma once

#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testimage {

inline int append_gif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A GIF of w x h palette indices (rows from the top) with a four-colour global map;
// transparent < 0 writes no control block. Empty when the encoder cannot start.
inline std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<uint8_t>& indices, int transparent,
                                      bool interlaced = false)
{
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, append_gif, &err);
    if (gif == nullptr) return out;
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    if (transparent >= 0) {
        GifByteType gcb[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcb);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::memcpy(line.data(), indices.data() + size_t(y) * size_t(w), size_t(w));
        EGifPutLine(gif, line.data(), w);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// A 45-byte GIF found by fuzzing: a 6 x 10 screen whose one frame descriptor claims 54265 x 22356
// pixels (1.2 GB) at a far offset, with no image data behind it. A decoder that sizes a buffer
// from the descriptor before reading any pixels asks for all of it.
inline std::vector<uint8_t> HostileFrameGif()
{
    return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x06, 0x00, 0x0a, 0x00, 0xf1, 0x00, 0x00, 0xfd, 0x00,
            0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xc8, 0x64, 0x31, 0x21, 0x01, 0x04, 0xf9, 0x00,
            0x01, 0x00, 0x00, 0x2c, 0xdc, 0x63, 0x32, 0x21, 0xf9, 0xd3, 0x54, 0x57, 0x14, 0x00, 0x3b};
}

// A JPEG of w x h samples of one (grey) or three (RGB) components.
inline std::vector<uint8_t> EncodeJpeg(int w, int h, int components, const std::vector<uint8_t>& samples,
                                       int quality = 100, bool progressive = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(w * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace testimage
