// Animated GIF recording: a table of open GIF images that frames are appended to from surfaces
// (on the fixed 256-colour palette or with a palette learned by the NeuQuant quantiser) and
// that are finished into an engine buffer, and the quantiser itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- The fixed palette ----
// Index r * 32 + g * 4 + b of a colour (red in the lowest byte, as surfaces store it).
uint8_t Gif_FixedIndex(uint8_t red, uint8_t green, uint8_t blue);
// Entry i of the fixed palette as red, green, blue.
std::array<uint8_t, 3> Gif_FixedEntry(int32_t index);

// ---- The quantiser ----
// A 256-colour palette learned from pixels (each a uint32 with red in bits 0-7, green 8-15,
// blue 16-23) by sampling every 30th pixel.
class NeuQuant {
public:
    static constexpr int k_NetSize = 256;
    static constexpr int k_Reserved = 3;  // black, white and the background (first sampled) pixel

    NeuQuant();
    // Learns from n pixels (at least one).
    void Learn(const uint32_t* pixels, int32_t n);
    // Rounds the network into the colour map, sorts it by green and builds the green index.
    void BuildIndex();
    // The colour-map position closest to a colour (after BuildIndex).
    int32_t Map(int32_t blue, int32_t green, int32_t red) const;
    // Colour-map position k as red, green, blue (after BuildIndex).
    std::array<uint8_t, 3> Colour(int32_t k) const;
    // Network entry i as blue, green, red (tests).
    std::array<double, 3> Entry(int32_t i) const { return m_network[size_t(i)]; }

private:
    int32_t Contest(double b, double g, double r);
    void AlterSingle(double alpha, int32_t i, double b, double g, double r);
    void AlterNeighbours(double alpha, int32_t rad, int32_t i, double b, double g, double r);

    std::array<std::array<double, 3>, k_NetSize> m_network{};
    std::array<double, k_NetSize> m_bias{};
    std::array<double, k_NetSize> m_freq{};
    std::array<std::array<int32_t, 4>, k_NetSize> m_colormap{};
    std::array<int32_t, 256> m_netindex{};
};

// ---- The GIF table ----
// Opens a GIF of that size; background is a colour 0xBBGGRR or negative for index 0. The GIF's
// index, or -1 when the buffer or the encoder cannot be made.
int32_t Gif_Open(int32_t width, int32_t height, int64_t background);
// Whether index names an open GIF.
bool Gif_IsOpen(int32_t index);
// Appends a frame from a surface. quality 0 maps onto the fixed palette, any other value (or
// absent: quality < 0 is not used, pass 1) quantises. -1 when the GIF or the surface is
// refused; 0 once both were accepted (a surface of the wrong format, or whose pixels cannot be
// read, adds no frame). A quantised frame below 503 pixels raises "Gif too small".
int32_t Gif_AddSurface(int32_t gif, int32_t surface, int32_t delay, int32_t x, int32_t y, bool quantise);
// The same from pixels already read (red in the lowest byte), width x height of them.
int32_t Gif_AddPixels(int32_t gif, const uint32_t* pixels, int32_t width, int32_t height, int32_t delay, int32_t x,
                      int32_t y, bool quantise);
// Closes the GIF into its buffer and frees the slot: the buffer index, -1 for an index that
// is not open.
int32_t Gif_SaveBuffer(int32_t gif);
// Closes the GIF, writes its buffer to the file and deletes the buffer: 0, or -1 for an index
// that is not open.
int32_t Gif_Save(int32_t gif, const char* name);
// Drops every open GIF and its buffer (engine shutdown).
void Gif_FreeAll();

// The GIF rows of the misc group, supplied to their registrar by name.
void Gif_SupplyBuiltins();
