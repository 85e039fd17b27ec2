// Surface pixels in and out of buffers: rows from top to bottom, each width x bytes-per-pixel
// bytes in the surface's own pixel format.
#include <vector>

#include "engine/draw/surface.h"
#include "engine/io/buffer.h"

void IBuffer::GetSurface(int32_t surface)
{
    if (!Surface_Exists(surface)) return;
    const int32_t width = Surface_GetWidth(surface);
    const int32_t height = Surface_GetHeight(surface);
    const int64_t row = int64_t(width) * Surface_BytesPerPixel(surface);
    if (width <= 0 || height <= 0 || row <= 0 || row > k_BufferMaxSize) return;
    const std::vector<uint8_t> pixels = Surface_ReadPixels(surface, 0, 0, width, height);
    if (int64_t(pixels.size()) < row * height) return;
    // Each row is appended at the position: a grow buffer grows, other buffers drop the rows
    // that do not fit.
    for (int32_t y = 0; y < height; ++y) AppendBytes(1, pixels.data() + y * row, int32_t(row));
}

void IBuffer::SetSurface(int32_t surface, int32_t offset)
{
    if (!Surface_Exists(surface) || offset < 0) return;
    const int64_t bytes = int64_t(Surface_GetWidth(surface)) * Surface_GetHeight(surface) *
                          Surface_BytesPerPixel(surface);
    if (bytes <= 0 || int64_t(offset) + bytes > m_size) return;
    Surface_WritePixels(surface, m_data + offset);
}
