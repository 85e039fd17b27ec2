// The figures behind the overlay's texture and audio windows, apart from their drawing.
#pragma once

#include <cstdint>

struct QJALMixerRecord;

// A texture page's preview: width is the largest power of two not above the content width
// (truncated) less one, height keeps the page's proportions; 0 x 0 when nothing fits.
struct TexturePreview {
    int32_t width = 0;
    int32_t height = 0;
};
TexturePreview TextureView_Preview(float content_width, int32_t page_width, int32_t page_height);

// The tooltip zoom over a preview whose top-left is at (left, top): a square region of
// 128 / 2^zoom preview pixels centred on the mouse (kept inside the preview), shown at
// min(64 x 2^zoom, 256) pixels.
struct TextureZoom {
    float origin_x = 0, origin_y = 0;  // the region's top-left, in preview pixels
    float region = 0;                  // its side, in preview pixels
    float image = 0;                   // the tooltip image's side
};
TextureZoom TextureView_Zoom(float mouse_x, float mouse_y, float left, float top, const TexturePreview& preview,
                             int32_t zoom);

// Point n of channel c of a mixer's block as the plot shows it: 16-bit samples / 32768,
// float samples as they are, 0 for other widths or beyond the block. Widens smallest and
// largest to take it in.
float AudioWindow_Sample(const QJALMixerRecord& mixer, int32_t n, int32_t channel, float* smallest, float* largest);
// The smallest and largest sample seen by the plots (the y range of the next frame's plots).
float& AudioWindow_SmallestSample();
float& AudioWindow_LargestSample();

// The audio sync-group view drawn after the UI with the debug font (bit 0x20 of the flags).
void DebugOverlay_DrawSyncGroupView();
