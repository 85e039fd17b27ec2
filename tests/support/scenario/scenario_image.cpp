// The scenario's pixels: the application surface read back, probes, and comparison with a PNG.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/draw/surface.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/gfx/graphics_device.h"
#include "platform/gpu/gpu.h"
#include "tests/support/scenario/scenario.h"
#include "tools/datapack/lib/image_encode.h"

namespace scenario {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool write_png(const std::string& path, const Image& image)
{
    std::vector<uint8_t> png;
    if (!datapack::encode_png(image.rgba.data(), image.width, image.height, &png)) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

bool read_png(const std::string& path, Image* image)
{
    const std::vector<uint8_t> blob = read_bytes(path);
    if (blob.empty()) return false;
    int32_t w = 0, h = 0;
    const uint8_t* pixels = PNG_DecodeToRGBA(blob.data(), uint32_t(blob.size()), &w, &h, false);
    if (pixels != nullptr) {
        image->width = w;
        image->height = h;
        image->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    }
    PNG_ReleaseDecoder();
    return pixels != nullptr;
}

}  // namespace

std::string Rgba::text() const
{
    char out[16];
    std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", r, g, b, a);
    return out;
}

Rgba Image::at(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

Image Scenario::screenshot()
{
    Image image;
    if (!m_in_pass) {
        m_error = "screenshot: the game is not running";
        return image;
    }
    if (!m_options.pixels) {
        m_error = "screenshot: the scenario runs on the null graphics device (set pixels)";
        return image;
    }
    const int32_t app = Surface_GetApplicationSurface();
    if (!Surface_Exists(app)) {
        m_error = "screenshot: there is no application surface";
        return image;
    }
    // Every command of the frame completes first: without it the offscreen device has been seen
    // to hand back the surface as an earlier frame left it.
    if (platform::gpu::IDevice* device = gfx::Graphics_Device()) device->Finish();
    image.width = Surface_GetWidth(app);
    image.height = Surface_GetHeight(app);
    image.rgba = Surface_ReadPixels(app, 0, 0, image.width, image.height);
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        m_error = "screenshot: the application surface could not be read";
        return Image{};
    }
    m_shot = image;
    m_shot_frame = m_frame;
    return image;
}

Image Scenario::frame_screenshot()
{
    Image image;
    if (!m_in_pass || !m_options.pixels) {
        m_error = "frame_screenshot: the game is not running on pixels";
        return image;
    }
    platform::gpu::IDevice* device = gfx::Graphics_Device();
    int w = 0, h = 0;
    platform::gpu::TextureFormat format{};
    if (device == nullptr || !device->TextureSize(gfx::Graphics_FrameTexture(), &w, &h, &format)) {
        m_error = "frame_screenshot: there is no frame";
        return image;
    }
    device->Finish();
    image.rgba = gfx::Graphics_ReadFramePixels(0, 0, w, h, nullptr);
    if (image.rgba.size() != size_t(w) * size_t(h) * 4) {
        m_error = "frame_screenshot: the frame could not be read";
        return Image{};
    }
    image.width = w;
    image.height = h;
    return image;
}

Rgba Scenario::pixel(int32_t x, int32_t y)
{
    if (m_shot_frame != m_frame || m_shot.empty()) screenshot();
    return m_shot.at(x, y);
}

Comparison Scenario::compare(const std::string& reference_png, int32_t tolerance, int32_t max_pixels)
{
    if (m_shot_frame != m_frame || m_shot.empty()) screenshot();
    if (m_shot.empty()) {
        Comparison c;
        c.message = m_error;
        return c;
    }
    return compare_image(m_shot, reference_png, tolerance, max_pixels);
}

Comparison Scenario::compare_frame(const std::string& reference_png, int32_t tolerance, int32_t max_pixels)
{
    return compare_image(frame_screenshot(), reference_png, tolerance, max_pixels);
}

Comparison Scenario::compare_image(const Image& shot, const std::string& reference_png, int32_t tolerance,
                                   int32_t max_pixels) const
{
    Comparison c;
    if (shot.empty()) {
        c.message = "compare_image: the image is empty";
        return c;
    }
    if (m_options.update_references) {
        c.ok = c.updated = write_png(reference_png, shot);
        c.message = c.ok ? "wrote " + reference_png : "cannot write " + reference_png;
        return c;
    }
    Image reference;
    if (!read_png(reference_png, &reference)) {
        c.message = "no reference image " + reference_png;
        return c;
    }
    const fs::path out = fs::path(m_options.output_directory.empty() ? fs::current_path().string()
                                                                      : m_options.output_directory) /
                         fs::path(reference_png).stem();
    c.actual_path = (out / "actual.png").string();
    c.diff_path = (out / "diff.png").string();
    if (reference.width != shot.width || reference.height != shot.height) {
        c.message = "the screenshot is " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
                    ", the reference " + std::to_string(reference.width) + "x" + std::to_string(reference.height);
        write_png(c.actual_path, shot);
        c.diff_path.clear();
        return c;
    }
    // The diff shows differing pixels in opaque red over the screenshot darkened to a quarter.
    Image diff = shot;
    for (size_t p = 0; p < shot.rgba.size(); p += 4) {
        int32_t largest = 0;
        for (size_t k = 0; k < 4; ++k) largest = std::max(largest, std::abs(int32_t(shot.rgba[p + k]) - int32_t(reference.rgba[p + k])));
        c.largest_difference = std::max(c.largest_difference, largest);
        const bool differs = largest > tolerance;
        c.differing_pixels += differs ? 1 : 0;
        for (size_t k = 0; k < 3; ++k) diff.rgba[p + k] = differs ? (k == 0 ? 255 : 0) : uint8_t(shot.rgba[p + k] / 4);
        diff.rgba[p + 3] = 255;
    }
    c.ok = c.differing_pixels <= max_pixels;
    c.message = std::to_string(c.differing_pixels) + " pixels differ by more than " + std::to_string(tolerance) +
                " (largest channel difference " + std::to_string(c.largest_difference) + ")";
    if (c.ok) {
        c.actual_path.clear();
        c.diff_path.clear();
    } else {
        write_png(c.actual_path, shot);
        write_png(c.diff_path, diff);
        c.message += "; wrote " + c.actual_path + " and " + c.diff_path;
    }
    return c;
}

}  // namespace scenario
