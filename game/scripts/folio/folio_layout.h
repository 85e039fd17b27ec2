// The state one generation of a text model shares between its stages: the scan and the command
// tags (__folio_generate_model.cpp), and the finishing stage (folio_layout_finish.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "engine/core/ibuffer.h"
#include "engine/io/buffer_table.h"
#include "engine/script/knl/knl.h"

namespace folio_layout {

// A text vertex is 44 bytes, a quad six of them; x, y and the character-and-line index sit at
// offsets 0, 4 and 8 of each vertex.
constexpr int32_t k_vertex_bytes = 44;
constexpr int32_t k_quad_bytes = 6 * k_vertex_bytes;
constexpr double k_standard_shader = 2;
constexpr double k_msdf_shader = 1;

// A 32-bit float of a byte buffer, read and written in place (the buffer's bytes are
// little-endian, as the machine's).
inline float peek_f32(IBuffer* b, int32_t at)
{
    float v = 0;
    if (b != nullptr && at >= 0 && int64_t(at) + 4 <= b->m_size) std::memcpy(&v, b->m_data + at, 4);
    return v;
}
inline void poke_f32(IBuffer* b, int32_t at, float v)
{
    if (b != nullptr && at >= 0 && int64_t(at) + 4 <= b->m_size) std::memcpy(b->m_data + at, &v, 4);
}

// The vertex buffer struct of one texture on the current page, with the word-tracking values
// the scan keeps for it (written back into the struct before the buffers are built).
struct VertexBufferState {
    knl::Value record;   // the __folio_class_vertex_buffer struct
    int32_t buffer = -1;  // its byte buffer's index
    std::vector<double> line_starts;
    double char_start_tell = 0;
    double word_start_tell = 0;
    IBuffer* bytes() const { return Buffer_Get(buffer); }
    int32_t tell() const
    {
        const IBuffer* b = Buffer_Get(buffer);
        return b != nullptr ? b->m_position : 0;
    }
};

// Writes the scan's word-tracking values back into their structs, so that everything after
// the scan reads the structs alone.
void store_vertex_buffer_states(std::deque<VertexBufferState>& states);

// A tag parameter as a number, as the language's real() reads one: surrounding spaces allowed,
// nothing else around the number.
bool parse_number(std::string_view s, double& out);

// What the finishing stage needs of the scan.
struct FinishInput {
    knl::Value model;
    bool line_fixed_height = false;
    double max_width = -1;
    bool freeze = false;
    bool bezier_active = false;
    double bezier_lengths[20] = {};
};

// Extents, alignment, the curve and building the vertex buffers of every page of the model.
void finish_pages(const FinishInput& in);

} // namespace folio_layout
