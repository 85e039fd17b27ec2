// The scenario's way from a point of a perspective room to the window: a room point on the
// plane z = 0 through view 0's camera matrices into the rectangle the application surface is
// drawn in, so that a test can put the pointer over a room point.
#include <cmath>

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

WindowPoint Scenario::board_to_window(double x, double y)
{
    WindowPoint p;
    const Answer camera = call("view_get_camera", {knl::Value(0)});
    double view[16], projection[16];
    if (!matrix_of(call("camera_get_view_mat", {camera.value}), view) ||
        !matrix_of(call("camera_get_proj_mat", {camera.value}), projection)) {
        p.error = "view 0 has no camera whose matrices can be read";
        return p;
    }
    const Answer rect = call("application_get_position");
    if (!rect.ok || !rect.value.is_array()) {
        p.error = "application_get_position: " + rect.text();
        return p;
    }
    const double x1 = rect.value.at(0).real(), y1 = rect.value.at(1).real();
    const double x2 = rect.value.at(2).real(), y2 = rect.value.at(3).real();
    const double room[4] = {x, y, 0, 1};
    double eye[4], clip[4];
    times(room, view, eye);
    times(eye, projection, clip);
    if (!(clip[3] > 0)) {
        p.error = "the point lies behind the eye";
        return p;
    }
    // The projection's y runs up the window, as Direct3D's does: +1 is the top edge.
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    p.x = x1 + (nx + 1) * 0.5 * (x2 - x1);
    p.y = y1 + (1 - ny) * 0.5 * (y2 - y1);
    p.ok = std::isfinite(p.x) && std::isfinite(p.y);
    if (!p.ok) p.error = "the application rectangle has no area";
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
