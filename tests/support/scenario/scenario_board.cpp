// The scenario's way from a point of a perspective room to the window: a room point on the
// plane z = 0 through view 0's camera matrices into the rectangle the application surface is
// drawn in, so that a test can put the pointer over a room point; or into the application
// surface's own pixels, so that a test can read the picture there.
#include <cmath>

#include "engine/draw/surface.h"
#include "tests/support/scenario/scenario.h"

namespace scenario {

namespace {

bool matrix_of(const Answer& a, double out[16])
{
    if (!a.ok || !a.value.is_array() || a.value.raw().arr->m_length < 16) return false;
    for (int i = 0; i < 16; ++i) out[i] = a.value.at(i).real();
    return true;
}

// The row vector v times the matrix m, both row by row.
void times(const double v[4], const double m[16], double out[4])
{
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

}  // namespace

// The room point (x, y) on the plane z = 0 through view 0's camera matrices into normalised
// device coordinates, x to the right and y down, both -1..1 across the picture.
WindowPoint Scenario::board_to_device(double x, double y)
{
    WindowPoint p;
    const Answer camera = call("view_get_camera", {knl::Value(0)});
    double view[16], projection[16];
    if (!matrix_of(call("camera_get_view_mat", {camera.value}), view) ||
        !matrix_of(call("camera_get_proj_mat", {camera.value}), projection)) {
        p.error = "view 0 has no camera whose matrices can be read";
        return p;
    }
    const double room[4] = {x, y, 0, 1};
    double eye[4], clip[4];
    times(room, view, eye);
    times(eye, projection, clip);
    if (!(clip[3] > 0)) {
        p.error = "the point lies behind the eye";
        return p;
    }
    // The projection's y runs up the window, as Direct3D's does: +1 is the top edge.
    p.x = clip[0] / clip[3];
    p.y = -clip[1] / clip[3];
    p.ok = std::isfinite(p.x) && std::isfinite(p.y);
    if (!p.ok) p.error = "the camera gives the point no finite place";
    return p;
}

WindowPoint Scenario::board_to_window(double x, double y)
{
    WindowPoint p = board_to_device(x, y);
    if (!p.ok) return p;
    const Answer rect = call("application_get_position");
    if (!rect.ok || !rect.value.is_array()) {
        p.ok = false;
        p.error = "application_get_position: " + rect.text();
        return p;
    }
    const double x1 = rect.value.at(0).real(), y1 = rect.value.at(1).real();
    const double x2 = rect.value.at(2).real(), y2 = rect.value.at(3).real();
    p.x = x1 + (p.x + 1) * 0.5 * (x2 - x1);
    p.y = y1 + (p.y + 1) * 0.5 * (y2 - y1);
    p.ok = std::isfinite(p.x) && std::isfinite(p.y);
    if (!p.ok) p.error = "the application rectangle has no area";
    return p;
}

WindowPoint Scenario::board_to_surface(double x, double y)
{
    WindowPoint p = board_to_device(x, y);
    if (!p.ok) return p;
    const int32_t app = Surface_GetApplicationSurface();
    if (!Surface_Exists(app)) {
        p.ok = false;
        p.error = "there is no application surface";
        return p;
    }
    const double w = Surface_GetWidth(app), h = Surface_GetHeight(app);
    p.x = (p.x + 1) * 0.5 * w;
    p.y = (p.y + 1) * 0.5 * h;
    p.ok = std::isfinite(p.x) && std::isfinite(p.y) && w > 0 && h > 0;
    if (!p.ok) p.error = "the application surface has no area";
    return p;
}

bool Scenario::mouse_move_board(double x, double y)
{
    const WindowPoint p = board_to_window(x, y);
    if (!p.ok) {
        m_error = "board_to_window: " + p.error;
        return false;
    }
    mouse_move(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)));
    return true;
}

}  // namespace scenario
