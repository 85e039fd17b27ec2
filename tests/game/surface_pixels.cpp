// Drawing onto a surface of the running game and reading its pixels back (see surface_pixels.h).
#include "tests/game/surface_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/script/knl/knl.h"
#include "tests/game/board_room.h"

using board_room::Call;
using knl::Value;

namespace surface_pixels {

Pixels DrawOnSurface(scenario::Scenario& s, int w, int h, const char* file, const std::function<void()>& draw)
{
    const Value surface = Call(s, "surface_create", {Value(w), Value(h)});
    Call(s, "surface_set_target", {surface});
    Call(s, "draw_clear_alpha", {Value(knl::c_black), Value(0)});
    draw();
    Call(s, "surface_reset_target");
    const Value buffer = Call(s, "buffer_create", {Value(w * h * 4), Value(knl::buffer_fixed), Value(1)});
    Call(s, "buffer_get_surface", {buffer, surface, Value(0)});
    Call(s, "buffer_save", {buffer, Value(file)});
    Call(s, "buffer_delete", {buffer});
    Call(s, "surface_free", {surface});
    std::string path;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.data_home()))
        if (entry.path().filename() == file) path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    Pixels out;
    out.w = w;
    out.h = h;
    out.at.resize(size_t(w) * size_t(h));
    EXPECT_EQ(bytes.size(), out.at.size() * 4) << file;
    if (bytes.size() == out.at.size() * 4) std::memcpy(out.at.data(), bytes.data(), bytes.size());
    return out;
}

int Differing(const Pixels& a, const Pixels& b, int tolerance)
{
    if (a.w != b.w || a.h != b.h || a.at.size() != b.at.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.at.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = int((a.at[i] >> shift) & 0xFF), cb = int((b.at[i] >> shift) & 0xFF);
            if (std::abs(ca - cb) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

int Covered(const Pixels& p)
{
    int n = 0;
    for (uint32_t word : p.at) n += (word >> 24) != 0;
    return n;
}

scenario::Image Quarter(const scenario::Image& frame)
{
    scenario::Image out;
    out.width = frame.width / 4;
    out.height = frame.height / 4;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            const scenario::Rgba c = frame.at(x * 4, y * 4);
            out.rgba.insert(out.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return out;
}

} // namespace surface_pixels
