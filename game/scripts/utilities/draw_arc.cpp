// Script file draw_arc: a textured band from one point to another, bent up into an arch, built
// as a triangle strip in one shared vertex buffer and submitted at once.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_draw_arc{"draw_arc"};
Var arcBufferFormat{"arcBufferFormat"};
Var arcBuffer{"arcBuffer"};
Var x{"x"};
Var y{"y"};

Fn draw_arc{"draw_arc"};
Fn vertex_format_begin{"vertex_format_begin"};
Fn vertex_format_add_position{"vertex_format_add_position"};
Fn vertex_format_add_texcoord{"vertex_format_add_texcoord"};
Fn vertex_format_add_color{"vertex_format_add_color"};
Fn vertex_format_end{"vertex_format_end"};
Fn vertex_create_buffer{"vertex_create_buffer"};
Fn vertex_begin{"vertex_begin"};
Fn vertex_position{"vertex_position"};
Fn vertex_texcoord{"vertex_texcoord"};
Fn vertex_colour{"vertex_colour"};
Fn vertex_end{"vertex_end"};
Fn vertex_submit{"vertex_submit"};
Fn texture_get_uvs{"texture_get_uvs"};
Fn point_direction{"point_direction"};
Fn point_distance{"point_distance"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn lerp{"lerp"};

namespace builtin {
Fn sin{"sin"};
}

} // namespace

// function draw_arc(x1, y1, x2, y2, colour, texture, width, height, segments, lift_start = 0, lift_end = 0) {
//     var dir = point_direction(x1, y1, x2, y2), dist = point_distance(x1, y1, x2, y2);
//     var dx = lengthdir_x(dist, dir), dy = lengthdir_y(dist, dir);
//     var a = { x: lengthdir_x(width, dir + 90), y: lengthdir_y(width, dir + 90) };
//     var b = { x: lengthdir_x(width, dir - 90), y: lengthdir_y(width, dir - 90) };
//     var uvs = texture_get_uvs(texture);
//     vertex_begin(global.arcBuffer, global.arcBufferFormat);
//     for (var i = 0; i <= segments; i++) {
//         var t = dir < 180 ? 1 - i / segments : i / segments;
//         var px = lerp(x1, x1 + dx, t), py = lerp(y1, y1 + dy, t);
//         var lift = -sin(pi * t) * height - lerp(lift_start, lift_end, t);
//         vertex_position(global.arcBuffer, px + a.x, py + lift + a.y);
//         vertex_texcoord(global.arcBuffer, lerp(uvs[0], uvs[2], t), uvs[1]);
//         vertex_colour(global.arcBuffer, colour, 1);
//         vertex_position(global.arcBuffer, px + b.x, py + lift + b.y);
//         vertex_texcoord(global.arcBuffer, lerp(uvs[0], uvs[2], t), uvs[3]);
//         vertex_colour(global.arcBuffer, colour, 1);
//     }
//     vertex_end(global.arcBuffer);
//     vertex_submit(global.arcBuffer, pr_trianglestrip, texture);
// }
// The lift goes on y alone, so the arch bends up the screen whatever the band's direction.
KNL_SCRIPT(draw_arc)
{
    Value x1 = f.arg(0), y1 = f.arg(1), x2 = f.arg(2), y2 = f.arg(3);
    Value colour = f.arg(4);
    Value texture = f.arg(5);
    Value width = f.arg(6), height = f.arg(7), segments = f.arg(8);
    Value lift_start = f.arg(9), lift_end = f.arg(10);
    if (lift_start.is_undefined()) lift_start = 0;
    if (lift_end.is_undefined()) lift_end = 0;

    Value dir = point_direction(x1, y1, x2, y2);
    Value dist = point_distance(x1, y1, x2, y2);
    Value dx = lengthdir_x(dist, dir);
    Value dy = lengthdir_y(dist, dir);
    Value a = Struct({{x, lengthdir_x(width, dir + 90)}, {y, lengthdir_y(width, dir + 90)}});
    Value b = Struct({{x, lengthdir_x(width, dir - 90)}, {y, lengthdir_y(width, dir - 90)}});
    Value uvs = texture_get_uvs(texture);

    Value buffer = global[arcBuffer];
    vertex_begin(buffer, global[arcBufferFormat]);
    for (Value i = 0; i <= segments; ++i) {
        Value t = dir < 180 ? Value(1) - i / segments : i / segments;
        Value px = lerp(x1, x1 + dx, t);
        Value py = lerp(y1, y1 + dy, t);
        Value lift = -builtin::sin(Value(3.141592653589793) * t) * height - lerp(lift_start, lift_end, t);
        vertex_position(buffer, px + a[x], py + lift + a[y]);
        vertex_texcoord(buffer, lerp(uvs[0], uvs[2], t), uvs[1]);
        vertex_colour(buffer, colour, 1);
        vertex_position(buffer, px + b[x], py + lift + b[y]);
        vertex_texcoord(buffer, lerp(uvs[0], uvs[2], t), uvs[3]);
        vertex_colour(buffer, colour, 1);
    }
    vertex_end(buffer);
    vertex_submit(buffer, pr_trianglestrip, texture);
    return f.ret();
}

// The format (position, texture coordinate, colour) and the one buffer every call refills.
KNL_GLOBAL_SCRIPT(draw_arc)
{
    vertex_format_begin();
    vertex_format_add_position();
    vertex_format_add_texcoord();
    vertex_format_add_color();
    global[arcBufferFormat] = vertex_format_end();
    global[arcBuffer] = vertex_create_buffer();
    global[v_draw_arc] = Bind(draw_arc.method(), f.self());
}
