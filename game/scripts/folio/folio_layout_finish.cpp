// The last stage of a model's layout: the horizontal extents of every page and of the model,
// each line's vertices moved to their aligned x (and, with free line heights, to their line's
// y), the curve mapping, and one built vertex buffer per page and texture.
#include <algorithm>

#include "game/scripts/folio/folio_layout.h"

using namespace knl;

namespace folio_layout {
namespace {

Fn array_length{"array_length"};
Var pages_array{"pages_array"}, lines_array{"lines_array"}, vertex_buffer_array{"vertex_buffer_array"};
Var width{"width"}, halign{"halign"}, y{"y"}, min_x{"min_x"}, max_x{"max_x"}, shader{"shader"};
Var buffer{"buffer"}, line_start_array{"line_start_array"};
Var uses_standard_font{"uses_standard_font"}, uses_msdf_font{"uses_msdf_font"};
Var m_build_vertex_buffer{"__build_vertex_buffer"}, m_clean_up{"__clean_up"};

double half_int(double v) { return double(int64_t(v) / 2); }

// Lines pinned to a box wider than the other lines' span widen the extent: to the right when
// nothing reaches left of 0, to the left when nothing reaches right of it, else both ways.
void widen(double& low, double& high, double pin_width)
{
    const double span = high - low;
    if (pin_width <= span) return;
    const double extra = pin_width - span;
    if (low >= 0) high += extra;
    else if (high <= 0) low -= extra;
    else {
        low -= half_int(extra);
        high += half_int(extra);
    }
}

struct Extent {
    double low = 0, high = 0, pin = 0;
    void add(double align, double w)
    {
        if (align == 0) high = std::max(high, w);
        else if (align == 1) {
            low = std::min(low, -half_int(w));
            high = std::max(high, half_int(w));
        } else if (align == 2) low = std::min(low, -w);
        else if (align == 3 || align == 4 || align == 5) pin = std::max(pin, w);
    }
};

int length_of(const Value& array) { return array.is_array() ? array_length(array).to_int() : 0; }

// Each quad moves onto the curve: its x becomes the curve parameter of its diagonal's
// midpoint, found by the length table; its y that midpoint's height.
void map_onto_curve(IBuffer* b, const double (&lengths)[20])
{
    if (b == nullptr) return;
    const int quads = b->m_size / k_quad_bytes;
    int segment = 0;
    double previous_length = 0, next_length = lengths[1], previous_x = 0;
    for (int q = 0; q < quads; ++q) {
        const int32_t at = q * k_quad_bytes;
        const double x1 = peek_f32(b, at), y1 = peek_f32(b, at + 4);
        const double x2 = peek_f32(b, at + k_vertex_bytes), y2 = peek_f32(b, at + k_vertex_bytes + 4);
        if (x1 == 0 && x2 == 0) continue;
        const double gx = 0.5 * (x1 + x2), gy = 0.5 * (y1 + y2);
        if (gx < previous_x) {
            segment = 0;
            previous_length = 0;
            next_length = lengths[1];
        }
        previous_x = gx;
        double t = 1;
        bool found = false;
        while (!found) {
            if (gx > next_length) {
                segment += 1;
                if (segment >= 19) break;
                previous_length = next_length;
                next_length = lengths[segment + 1];
            } else {
                found = true;
            }
        }
        if (found) t = (1.0 / 19.0) * ((gx - previous_length) / (next_length - previous_length) + segment);
        for (int v = 0; v < 6; ++v) {
            poke_f32(b, at + v * k_vertex_bytes, float(t));
            poke_f32(b, at + v * k_vertex_bytes + 4, float(gy));
        }
    }
}

} // namespace

void finish_pages(const FinishInput& in)
{
    const Value model = in.model;
    const Value pages = model[pages_array];
    const int page_count = length_of(pages);

    Extent whole;
    for (int p = 0; p < page_count; ++p) {
        const Value page = pages.at(p);
        const Value lines = page[lines_array];
        Extent e;
        const int n = length_of(lines);
        for (int i = 0; i < n; ++i) {
            const Value line = lines.at(i);
            if (!line.is_struct()) continue;
            const double align = line[halign].get().real(), w = line[width].get().real();
            e.add(align, w);
            whole.add(align, w);
        }
        widen(e.low, e.high, e.pin);
        page[min_x] = e.low;
        page[max_x] = e.high;
        page[width] = e.high - e.low;
    }
    widen(whole.low, whole.high, whole.pin);
    model[min_x] = whole.low;
    model[max_x] = whole.high;
    model[width] = whole.high - whole.low;

    const double pin_left = in.max_width < 0 ? whole.low : 0;
    const double pin_right = in.max_width < 0 ? whole.high : in.max_width;

    for (int p = 0; p < page_count; ++p) {
        const Value page = pages.at(p);
        const Value lines = page[lines_array];
        const Value structs = page[vertex_buffer_array];
        const int n = length_of(structs);
        for (int s = 0; s < n; ++s) {
            const Value vb = structs.at(s);
            const Value used = vb[shader];
            if (used == k_standard_shader) model[uses_standard_font] = true;
            else if (used == k_msdf_shader) model[uses_msdf_font] = true;

            const Value index = vb[buffer];
            IBuffer* b = index.is_undefined() ? nullptr : Buffer_Get(index.to_int());
            Value starts = vb[line_start_array];
            if (!starts.is_array()) starts = Array({});
            const int32_t end_of_data = b != nullptr ? b->m_position : 0;
            starts[length_of(starts)] = end_of_data;
            vb[line_start_array] = starts;

            const int count = length_of(starts);
            for (int i = 0; i + 1 < count; ++i) {
                const Value line = lines.at(i);
                if (!line.is_struct()) continue;
                const int32_t start = starts.at(i).to_int(), end = starts.at(i + 1).to_int();
                if (end - start <= 0 || b == nullptr) continue;
                const double align = line[halign].get().real(), w = line[width].get().real();
                double offset = 0;
                if (align == 1) offset = -half_int(w);
                else if (align == 2) offset = -w;
                else if (align == 3) offset = pin_left;
                else if (align == 4) offset = half_int(pin_left + pin_right) - half_int(w);
                else if (align == 5) offset = pin_right - w;
                const double line_y = line[y].get().real();
                for (int32_t at = start; at + k_vertex_bytes <= end; at += k_vertex_bytes) {
                    if (offset != 0) poke_f32(b, at, float(double(peek_f32(b, at)) + offset));
                    if (!in.line_fixed_height) poke_f32(b, at + 4, float(double(peek_f32(b, at + 4)) + line_y));
                }
            }
            if (in.bezier_active && b != nullptr) map_onto_curve(b, in.bezier_lengths);
            vb[m_build_vertex_buffer](in.freeze);
        }
        page[m_clean_up](true);
    }
}

} // namespace folio_layout
