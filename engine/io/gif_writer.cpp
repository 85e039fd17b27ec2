// Animated GIF recording on giflib's in-memory encoder, with the NeuQuant colour quantiser
// (floating-point form with three reserved colours) for frames that get their own palette.
#include "engine/io/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/io/buffer_table.h"

// ---- The fixed palette ----

uint8_t Gif_FixedIndex(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint8_t((red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256);
}

std::array<uint8_t, 3> Gif_FixedEntry(int32_t index)
{
    const int32_t r = (index >> 5) & 7, g = (index >> 2) & 7, b = index & 3;
    return {uint8_t(std::floor((r + 0.5) * 255 * 0.125)), uint8_t(std::floor((g + 0.5) * 255 * 0.125)),
            uint8_t(std::floor((b + 0.5) * 255 * 0.25))};
}

// ---- The quantiser ----

namespace {

constexpr int32_t k_Cycles = 100;
constexpr int32_t k_MaxNetPos = NeuQuant::k_NetSize - 1;
constexpr int32_t k_RadiusBiasShift = 6;
constexpr int32_t k_InitRadius = 32 << k_RadiusBiasShift;  // 2048
constexpr int32_t k_RadiusDecrease = 30;
constexpr int32_t k_InitAlpha = 1 << 10;
constexpr double k_Gamma = 1024.0;
constexpr double k_Beta = 1.0 / 1024.0;
constexpr double k_BetaGamma = k_Beta * k_Gamma;
constexpr int32_t k_SampleFactor = 30;
constexpr int32_t k_MinQuantisedPixels = 503;

int32_t rad_of(int32_t radius)
{
    const int32_t rad = radius >> k_RadiusBiasShift;
    return rad <= 1 ? 0 : rad;
}

}  // namespace

NeuQuant::NeuQuant()
{
    m_network[0] = {0, 0, 0};
    m_network[1] = {255, 255, 255};
    for (int32_t i = k_Reserved; i < k_NetSize; ++i) {
        const double grey = (i - k_Reserved) * 255.0 / (k_NetSize - k_Reserved);
        m_network[size_t(i)] = {grey, grey, grey};
    }
    m_freq.fill(1.0 / k_NetSize);
    m_bias.fill(0.0);
}

int32_t NeuQuant::Contest(double b, double g, double r)
{
    double bestd = 1e300, bestbiasd = 1e300;
    int32_t bestpos = -1, bestbiaspos = -1;
    for (int32_t i = k_Reserved; i < k_NetSize; ++i) {
        const auto& n = m_network[size_t(i)];
        const double dist = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
        if (dist < bestd) {
            bestd = dist;
            bestpos = i;
        }
        const double biasdist = dist - m_bias[size_t(i)];
        if (biasdist < bestbiasd) {
            bestbiasd = biasdist;
            bestbiaspos = i;
        }
        m_freq[size_t(i)] -= k_Beta * m_freq[size_t(i)];
        m_bias[size_t(i)] += k_BetaGamma * m_freq[size_t(i)];
    }
    m_freq[size_t(bestpos)] += k_Beta;
    m_bias[size_t(bestpos)] -= k_BetaGamma;
    return bestbiaspos;
}

void NeuQuant::AlterSingle(double alpha, int32_t i, double b, double g, double r)
{
    auto& n = m_network[size_t(i)];
    n[0] -= alpha * (n[0] - b);
    n[1] -= alpha * (n[1] - g);
    n[2] -= alpha * (n[2] - r);
}

void NeuQuant::AlterNeighbours(double alpha, int32_t rad, int32_t i, double b, double g, double r)
{
    const int32_t lo = std::max(i - rad, k_Reserved - 1);
    const int32_t hi = std::min(i + rad, k_NetSize);
    int32_t j = i + 1, k = i - 1, q = 0;
    while (j < hi || k > lo) {
        const double a = alpha * double(rad * rad - q * q) / double(rad * rad);
        ++q;
        if (j < hi) AlterSingle(a, j++, b, g, r);
        if (k > lo) AlterSingle(a, k--, b, g, r);
    }
}

void NeuQuant::Learn(const uint32_t* pixels, int32_t n)
{
    if (pixels == nullptr || n <= 0) return;
    const int32_t alphadec = 30 + (k_SampleFactor - 1) / 3;
    const int32_t samplepixels = n / k_SampleFactor;
    // Under 3,000 pixels there are fewer than a hundred samples per cycle: the learning rate
    // and radius then decay after every sample, so small frames still settle.
    const int32_t delta = std::max(samplepixels / k_Cycles, 1);
    int32_t alpha = k_InitAlpha;
    int32_t radius = k_InitRadius;
    int32_t rad = rad_of(radius);

    int32_t step;
    if (n % 499 != 0) step = 499;
    else if (n % 491 != 0) step = 491;
    else if (n % 487 != 0) step = 487;
    else step = 503;

    int64_t pos = 0;
    for (int32_t i = 0; i < samplepixels; ++i) {
        const uint32_t p = pixels[pos];
        const double b = double((p >> 16) & 0xFF), g = double((p >> 8) & 0xFF), r = double(p & 0xFF);
        if (i == 0) m_network[2] = {b, g, r};
        int32_t j = -1;
        for (int32_t s = 0; s < k_Reserved; ++s) {
            const auto& e = m_network[size_t(s)];
            if (e[0] == b && e[1] == g && e[2] == r) {
                j = s;
                break;
            }
        }
        if (j < 0) j = Contest(b, g, r);
        if (j >= k_Reserved) {
            const double a = double(alpha) / k_InitAlpha;
            AlterSingle(a, j, b, g, r);
            if (rad > 0) AlterNeighbours(a, rad, j, b, g, r);
        }
        pos += step;
        while (pos >= n) pos -= n;
        if ((i + 1) % delta == 0) {
            alpha -= alpha / alphadec;
            radius -= radius / k_RadiusDecrease;
            rad = rad_of(radius);
        }
    }
}

void NeuQuant::BuildIndex()
{
    for (int32_t k = 0; k < k_NetSize; ++k) {
        for (int c = 0; c < 3; ++c) {
            const int32_t v = int32_t(m_network[size_t(k)][size_t(c)] + 0.5);
            m_colormap[size_t(k)][size_t(c)] = std::clamp(v, 0, 255);
        }
        m_colormap[size_t(k)][3] = k;
    }
    int32_t previouscol = 0, startpos = 0;
    for (int32_t i = 0; i < k_NetSize; ++i) {
        int32_t smallpos = i, smallval = m_colormap[size_t(i)][1];
        for (int32_t j = i + 1; j < k_NetSize; ++j) {
            if (m_colormap[size_t(j)][1] < smallval) {
                smallpos = j;
                smallval = m_colormap[size_t(j)][1];
            }
        }
        if (smallpos != i) std::swap(m_colormap[size_t(i)], m_colormap[size_t(smallpos)]);
        if (smallval != previouscol) {
            m_netindex[size_t(previouscol)] = (startpos + i) >> 1;
            for (int32_t j = previouscol + 1; j < smallval; ++j) m_netindex[size_t(j)] = i;
            previouscol = smallval;
            startpos = i;
        }
    }
    m_netindex[size_t(previouscol)] = (startpos + k_MaxNetPos) >> 1;
    for (int32_t j = previouscol + 1; j < 256; ++j) m_netindex[size_t(j)] = k_MaxNetPos;
}

int32_t NeuQuant::Map(int32_t b, int32_t g, int32_t r) const
{
    int32_t bestd = 1000, best = 0;
    int32_t i = m_netindex[size_t(std::clamp(g, 0, 255))];
    int32_t j = i - 1;
    while (i < k_NetSize || j >= 0) {
        if (i < k_NetSize) {
            const auto& p = m_colormap[size_t(i)];
            int32_t dist = p[1] - g;
            if (dist >= bestd) {
                i = k_NetSize;
            } else {
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = i;
                    }
                }
                ++i;
            }
        }
        if (j >= 0) {
            const auto& p = m_colormap[size_t(j)];
            int32_t dist = g - p[1];
            if (dist >= bestd) {
                j = -1;
            } else {
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = j;
                    }
                }
                --j;
            }
        }
    }
    return best;
}

std::array<uint8_t, 3> NeuQuant::Colour(int32_t k) const
{
    const auto& c = m_colormap[size_t(k)];
    return {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])};
}

// ---- The GIF table ----

namespace {

struct OpenGif {
    GifFileType* file = nullptr;
    int32_t buffer = -1;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t background = 0;
};

std::vector<OpenGif*>& gifs()
{
    static std::vector<OpenGif*> table;
    return table;
}

int gif_write(GifFileType* file, const GifByteType* bytes, int count)
{
    const int32_t buffer = int32_t(reinterpret_cast<intptr_t>(file->UserData));
    Buffer_AppendBytes(buffer, bytes, count);
    return count;
}

ColorMapObject* fixed_map()
{
    GifColorType colours[256];
    for (int32_t i = 0; i < 256; ++i) {
        const auto e = Gif_FixedEntry(i);
        colours[i] = {e[0], e[1], e[2]};
    }
    return GifMakeMapObject(256, colours);
}

OpenGif* find(int32_t index)
{
    auto& t = gifs();
    if (index < 0 || size_t(index) >= t.size()) return nullptr;
    return t[size_t(index)];
}

// Takes a free slot, doubling the table (from 1) when none is free.
int32_t take_slot()
{
    auto& t = gifs();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == nullptr) return int32_t(i);
    const size_t old = t.size();
    t.resize(old == 0 ? 1 : old * 2, nullptr);
    return int32_t(old);
}

void close_gif(int32_t index, bool write)
{
    OpenGif* g = gifs()[size_t(index)];
    gifs()[size_t(index)] = nullptr;
    // Writing and closing free the file's own state but not the frames added to it (EGifSpew
    // writes them from the file): they are noted here and freed once the file is gone.
    // The screen's palette is ours as well: writing the screen description puts a copy of it
    // in the file, which closing frees.
    GifFileType frames{};
    frames.SavedImages = g->file->SavedImages;
    frames.ImageCount = g->file->ImageCount;
    ColorMapObject* screen_map = g->file->SColorMap;
    if (write) {
        if (EGifSpew(g->file) == GIF_ERROR)
            DebugConsole().Output("gif: could not write the image (giflib error %d)\n", g->file->Error);
    } else {
        g->file->SColorMap = nullptr;
        int error = 0;
        EGifCloseFile(g->file, &error);
    }
    GifFreeSavedImages(&frames);
    GifFreeMapObject(screen_map);
    delete g;
}

// Frees the parts of a frame that was not handed to giflib.
struct FrameParts {
    ColorMapObject* map = nullptr;
    GifByteType* raster = nullptr;
    int extension_count = 0;
    ExtensionBlock* extensions = nullptr;
    ~FrameParts()
    {
        GifFreeMapObject(map);
        std::free(raster);
        GifFreeExtensions(&extension_count, &extensions);
    }
};

}  // namespace

int32_t Gif_Open(int32_t width, int32_t height, int64_t background)
{
    // A GIF stores its sizes in 16 bits.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return -1;
    const int32_t slot = take_slot();
    const int32_t buffer = Buffer_Create(16384, 1, 1);
    if (buffer < 0) return -1;
    int error = 0;
    GifFileType* file = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), gif_write, &error);
    if (file == nullptr) {
        Buffer_Delete(buffer);
        return -1;
    }
    auto* g = new OpenGif;
    g->file = file;
    g->buffer = buffer;
    g->width = width;
    g->height = height;
    if (background >= 0) {
        const uint32_t c = uint32_t(background);
        g->background = Gif_FixedIndex(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
    }
    file->SWidth = width;
    file->SHeight = height;
    file->SColorResolution = 8;
    file->SBackGroundColor = g->background;
    file->SColorMap = fixed_map();
    gifs()[size_t(slot)] = g;
    return slot;
}

bool Gif_IsOpen(int32_t index) { return find(index) != nullptr; }

int32_t Gif_AddPixels(int32_t gif, const uint32_t* pixels, int32_t sw, int32_t sh, int32_t delay, int32_t x,
                      int32_t y, bool quantise)
{
    OpenGif* g = find(gif);
    if (g == nullptr) return -1;
    const int32_t w = g->width, h = g->height;
    const size_t count = size_t(w) * size_t(h);
    auto inside = [&](int32_t i, int32_t j) {
        const int64_t sx = int64_t(x) + i, sy = int64_t(y) + j;
        return sx >= 0 && sy >= 0 && sx < sw && sy < sh;
    };
    auto source = [&](int32_t i, int32_t j) { return pixels[size_t(y + j) * size_t(sw) + size_t(x + i)]; };

    FrameParts parts;
    parts.raster = static_cast<GifByteType*>(std::malloc(count));
    if (parts.raster == nullptr) return 0;
    std::memset(parts.raster, g->background, count);

    if (quantise) {
        std::vector<uint32_t> window(count, 0);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (inside(i, j)) window[size_t(j) * size_t(w) + size_t(i)] = source(i, j);
        if (count < size_t(k_MinQuantisedPixels)) {
            RaiseError("Gif too small");
            return 0;
        }
        NeuQuant quant;
        quant.Learn(window.data(), int32_t(count));
        quant.BuildIndex();
        GifColorType colours[256];
        for (int32_t k = 0; k < 256; ++k) {
            const auto c = quant.Colour(k);
            colours[k] = {c[0], c[1], c[2]};
        }
        parts.map = GifMakeMapObject(256, colours);
        for (size_t p = 0; p < count; ++p) {
            const uint32_t v = window[p];
            parts.raster[p] = GifByteType(quant.Map(int32_t((v >> 16) & 0xFF), int32_t((v >> 8) & 0xFF), int32_t(v & 0xFF)));
        }
    } else {
        parts.map = fixed_map();
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                if (!inside(i, j)) continue;
                const uint32_t v = source(i, j);
                parts.raster[size_t(j) * size_t(w) + size_t(i)] =
                    Gif_FixedIndex(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
            }
        }
    }

    // Every frame loops forever and carries its own delay.
    static const GifByteType k_Netscape[] = "NETSCAPE2.0";
    static const GifByteType k_Loop[] = {1, 0, 0};
    GifAddExtensionBlock(&parts.extension_count, &parts.extensions, APPLICATION_EXT_FUNC_CODE, 11,
                         const_cast<GifByteType*>(k_Netscape));
    GifAddExtensionBlock(&parts.extension_count, &parts.extensions, CONTINUE_EXT_FUNC_CODE, 3,
                         const_cast<GifByteType*>(k_Loop));
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType gcb_bytes[4];
    const size_t gcb_length = EGifGCBToExtension(&gcb, gcb_bytes);
    GifAddExtensionBlock(&parts.extension_count, &parts.extensions, GRAPHICS_EXT_FUNC_CODE, int(gcb_length), gcb_bytes);

    SavedImage* image = GifMakeSavedImage(g->file, nullptr);
    if (image == nullptr) return 0;
    image->ImageDesc.Left = 0;
    image->ImageDesc.Top = 0;
    image->ImageDesc.Width = w;
    image->ImageDesc.Height = h;
    image->ImageDesc.Interlace = false;
    image->ImageDesc.ColorMap = parts.map;
    image->RasterBits = parts.raster;
    image->ExtensionBlockCount = parts.extension_count;
    image->ExtensionBlocks = parts.extensions;
    parts.map = nullptr;
    parts.raster = nullptr;
    parts.extension_count = 0;
    parts.extensions = nullptr;
    return 0;
}

int32_t Gif_AddSurface(int32_t gif, int32_t surface, int32_t delay, int32_t x, int32_t y, bool quantise)
{
    if (!Gif_IsOpen(gif) || !Surface_Exists(surface)) return -1;
    const int32_t format = Surface_GetFormat(surface);
    if (format != k_surface_rgba8unorm) {
        DebugConsole().Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                              Surface_FormatName(format), Surface_FormatName(k_surface_rgba8unorm));
        return 0;
    }
    const int32_t sw = Surface_GetWidth(surface), sh = Surface_GetHeight(surface);
    const std::vector<uint8_t> bytes = Surface_ReadPixels(surface, 0, 0, sw, sh);
    if (sw <= 0 || sh <= 0 || bytes.size() < size_t(sw) * size_t(sh) * 4) return 0;
    std::vector<uint32_t> pixels(size_t(sw) * size_t(sh));
    for (size_t p = 0; p < pixels.size(); ++p) {
        const uint8_t* b = &bytes[p * 4];
        pixels[p] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return Gif_AddPixels(gif, pixels.data(), sw, sh, delay, x, y, quantise);
}

int32_t Gif_SaveBuffer(int32_t gif)
{
    OpenGif* g = find(gif);
    if (g == nullptr) return -1;
    const int32_t buffer = g->buffer;
    close_gif(gif, true);
    return buffer;
}

int32_t Gif_Save(int32_t gif, const char* name)
{
    const int32_t buffer = Gif_SaveBuffer(gif);
    if (buffer < 0) return -1;
    if (IBuffer* b = Buffer_Get(buffer)) {
        if (!b->SaveToFile(name, 0, -1)) DebugConsole().Output("gif_save: could not write %s\n", name ? name : "");
    }
    Buffer_Delete(buffer);
    return 0;
}

void Gif_FreeAll()
{
    auto& t = gifs();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == nullptr) continue;
        const int32_t buffer = t[i]->buffer;
        close_gif(int32_t(i), false);
        Buffer_Delete(buffer);
    }
    t.clear();
}
