// Script file matrix_math: the vector routines that turn the pointer into a point on the board:
// a ray through the pointer from a perspective camera, a plane from a normal and a point, where
// a ray meets a plane, and small array builders. mouse_vector, plane_equation and
// line_plane_intersect_at keep their working values in variables of the caller, which the
// caller may read afterwards.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_convert_2d_to_3d_cam{"convert_2d_to_3d_cam"};
Var v_mouse_vector{"mouse_vector"};
Var v_plane_equation{"plane_equation"};
Var v_line_plane_intersect_at{"line_plane_intersect_at"};
Var v_vect2{"vect2"};
Var v_vec3{"vec3"};
Var v_vect4{"vect4"};
Var v_vec6{"vec6"};

// mouse_vector's variables of the caller.
Var xfrom{"xfrom"}, yfrom{"yfrom"}, zfrom{"zfrom"};
Var xto{"xto"}, yto{"yto"}, zto{"zto"};
Var xup{"xup"}, yup{"yup"}, zup{"zup"};
Var angle{"angle"}, aspect{"aspect"}, wport{"wport"}, hport{"hport"};
Var pointerx{"pointerx"}, pointery{"pointery"}, vsport{"vsport"}, xport{"xport"}, yport{"yport"};
Var dx{"dx"}, dy{"dy"}, dz{"dz"}, mm{"mm"};
Var vx{"vx"}, vy{"vy"}, vz{"vz"}, tfov{"tfov"};
Var mx{"mx"}, my{"my"}, mz{"mz"}, oVec{"oVec"};
// plane_equation's.
Var n_x{"n_x"}, n_y{"n_y"}, n_z{"n_z"}, p_x{"p_x"}, p_y{"p_y"}, p_z{"p_z"}, planeConstant{"planeConstant"};
// line_plane_intersect_at's.
Var lx{"lx"}, ly{"ly"}, lz{"lz"}, lxi{"lxi"}, lyi{"lyi"}, lzi{"lzi"};
Var px{"px"}, py{"py"}, pz{"pz"};
Var xt{"xt"}, yt{"yt"}, zt{"zt"}, xi{"xi"}, yi{"yi"}, zi{"zi"};
Var at{"at"}, bi{"bi"}, t{"t"}, oX{"oX"}, oY{"oY"}, oZ{"oZ"};

Fn convert_2d_to_3d_cam{"convert_2d_to_3d_cam"};
Fn mouse_vector{"mouse_vector"};
Fn plane_equation{"plane_equation"};
Fn line_plane_intersect_at{"line_plane_intersect_at"};
Fn vect2{"vect2"};
Fn vec3{"vec3"};
Fn vect4{"vect4"};
Fn vec6{"vec6"};
Fn dtan{"dtan"};
Fn array_create{"array_create"};
Fn camera_get_view_mat{"camera_get_view_mat"};
Fn camera_get_proj_mat{"camera_get_proj_mat"};
Fn window_get_width{"window_get_width"};
Fn window_get_height{"window_get_height"};

namespace builtin {
Fn sqrt{"sqrt"};
}

// vect2, vec3, vect4, vec6: an array of the first n arguments, undefined where one is missing.
Value array_of_arguments(const Frame& f, int n)
{
    Value out = array_create(n);
    for (int i = 0; i < n; ++i) out[i] = f.arg(i);
    return out;
}

} // namespace

// function convert_2d_to_3d_cam(camera, _x, _y) {
//     var V = camera_get_view_mat(camera), P = camera_get_proj_mat(camera);
//     var _mx = 2 * (_x / window_get_width() - .5) / P[0];
//     var _my = 2 * (_y / window_get_height() - .5) / P[5];
//     var camX = -(V[12] * V[0] + V[13] * V[1] + V[14] * V[2]);
//     var camY = -(V[12] * V[4] + V[13] * V[5] + V[14] * V[6]);
//     var camZ = -(V[12] * V[8] + V[13] * V[9] + V[14] * V[10]);
//     if (P[15] == 0) return [V[2] + _mx * V[0] + _my * V[1], V[6] + _mx * V[4] + _my * V[5],
//                             V[10] + _mx * V[8] + _my * V[9], camX, camY, camZ];
//     return [V[2], V[6], V[10], camX + _mx * V[0] + _my * V[1], camY + _mx * V[4] + _my * V[5],
//             camZ + _mx * V[8] + _my * V[9]];
// }
KNL_SCRIPT(convert_2d_to_3d_cam)
{
    Value camera = f.arg(0);
    Value V = camera_get_view_mat(camera);
    Value P = camera_get_proj_mat(camera);
    Value mx_ = Value(2) * (f.arg(1) / window_get_width() - 0.5) / P[0];
    Value my_ = Value(2) * (f.arg(2) / window_get_height() - 0.5) / P[5];
    Value cam_x = -(V[12] * V[0] + V[13] * V[1] + V[14] * V[2]);
    Value cam_y = -(V[12] * V[4] + V[13] * V[5] + V[14] * V[6]);
    Value cam_z = -(V[12] * V[8] + V[13] * V[9] + V[14] * V[10]);
    if (P[15] == 0) {
        return f.ret(Array({V[2] + mx_ * V[0] + my_ * V[1], V[6] + mx_ * V[4] + my_ * V[5],
                            V[10] + mx_ * V[8] + my_ * V[9], cam_x, cam_y, cam_z}));
    }
    return f.ret(Array({V[2], V[6], V[10], cam_x + mx_ * V[0] + my_ * V[1], cam_y + mx_ * V[4] + my_ * V[5],
                        cam_z + mx_ * V[8] + my_ * V[9]}));
}

// function mouse_vector(xfrom_, yfrom_, zfrom_, xto_, yto_, zto_, xup_, yup_, zup_, angle_,
//                       aspect_, wport_, hport_, pointerx_, pointery_, vsport_) {
//     xfrom = xfrom_; ... vsport = vsport_;            (every argument into a variable of self)
//     xport = vsport[0]; yport = vsport[1];
//     dx = xto - xfrom; dy = yto - yfrom; dz = zto - zfrom;
//     mm = sqrt(dx * dx + dy * dy + dz * dz); dx /= mm; dy /= mm; dz /= mm;
//     mm = xup * dx + yup * dy + zup * dz; xup -= mm * dx; yup -= mm * dy; zup -= mm * dz;
//     mm = sqrt(xup * xup + yup * yup + zup * zup); xup /= mm; yup /= mm; zup /= mm;
//     vx = yup * dz - dy * zup; vy = zup * dx - dz * xup; vz = xup * dy - dx * yup;
//     tfov = dtan(angle / 2);
//     xup *= tfov; yup *= tfov; zup *= tfov;
//     vx *= tfov * aspect; vy *= tfov * aspect; vz *= tfov * aspect;
//     pointerx -= xport; pointery -= yport;
//     mx = dx + xup * (1 - 2 * pointery / hport) + vx * (2 * pointerx / wport - 1);
//     my = dy + yup * (1 - 2 * pointery / hport) + vy * (2 * pointerx / wport - 1);
//     mz = dz + zup * (1 - 2 * pointery / hport) + vz * (2 * pointerx / wport - 1);
//     oVec = vec3(mx, my, mz);
//     return oVec;
// }
KNL_SCRIPT(mouse_vector)
{
    const Var* const stored[] = {&xfrom, &yfrom, &zfrom, &xto,    &yto,      &zto,      &xup,   &yup,
                                 &zup,   &angle, &aspect, &wport, &hport,    &pointerx, &pointery, &vsport};
    for (int i = 0; i < 16; ++i) f[*stored[i]] = f.arg(i);
    f[xport] = f[vsport][0];
    f[yport] = f[vsport][1];
    f[dx] = f[xto] - f[xfrom];
    f[dy] = f[yto] - f[yfrom];
    f[dz] = f[zto] - f[zfrom];
    f[mm] = builtin::sqrt(f[dx] * f[dx] + f[dy] * f[dy] + f[dz] * f[dz]);
    f[dx] = f[dx] / f[mm];
    f[dy] = f[dy] / f[mm];
    f[dz] = f[dz] / f[mm];
    f[mm] = f[xup] * f[dx] + f[yup] * f[dy] + f[zup] * f[dz];
    f[xup] -= f[mm] * f[dx];
    f[yup] -= f[mm] * f[dy];
    f[zup] -= f[mm] * f[dz];
    f[mm] = builtin::sqrt(f[xup] * f[xup] + f[yup] * f[yup] + f[zup] * f[zup]);
    f[xup] = f[xup] / f[mm];
    f[yup] = f[yup] / f[mm];
    f[zup] = f[zup] / f[mm];
    f[vx] = f[yup] * f[dz] - f[dy] * f[zup];
    f[vy] = f[zup] * f[dx] - f[dz] * f[xup];
    f[vz] = f[xup] * f[dy] - f[dx] * f[yup];
    f[tfov] = dtan(f[angle] / 2);
    f[xup] *= f[tfov];
    f[yup] *= f[tfov];
    f[zup] *= f[tfov];
    f[vx] *= f[tfov] * f[aspect];
    f[vy] *= f[tfov] * f[aspect];
    f[vz] *= f[tfov] * f[aspect];
    f[pointerx] -= f[xport];
    f[pointery] -= f[yport];
    auto up_share = [&] { return Value(1) - (Value(2) * f[pointery]) / f[hport]; };
    auto side_share = [&] { return (Value(2) * f[pointerx]) / f[wport] - 1; };
    f[mx] = f[dx] + f[xup] * up_share() + f[vx] * side_share();
    f[my] = f[dy] + f[yup] * up_share() + f[vy] * side_share();
    f[mz] = f[dz] + f[zup] * up_share() + f[vz] * side_share();
    f[oVec] = vec3(f[mx], f[my], f[mz]);
    return f.ret(f[oVec]);
}

// function plane_equation(normal, point) {
//     n_x = normal[0]; p_x = point[0]; n_y = normal[1]; p_y = point[1]; n_z = normal[2]; p_z = point[2];
//     planeConstant = n_x * p_x + n_y * p_y + n_z * p_z;
//     return vect4(n_x, n_y, n_z, planeConstant);
// }
// The plane is a·x + b·y + c·z = d: d is the normal's dot product with the point.
KNL_SCRIPT(plane_equation)
{
    Value normal = f.arg(0);
    Value point = f.arg(1);
    f[n_x] = normal[0];
    f[p_x] = point[0];
    f[n_y] = normal[1];
    f[p_y] = point[1];
    f[n_z] = normal[2];
    f[p_z] = point[2];
    f[planeConstant] = f[n_x] * f[p_x] + f[n_y] * f[p_y] + f[n_z] * f[p_z];
    return f.ret(vect4(f[n_x], f[n_y], f[n_z], f[planeConstant]));
}

// function line_plane_intersect_at(line, plane) {
//     lx = line[0]; ly = line[1]; lz = line[2]; lxi = line[3]; lyi = line[4]; lzi = line[5];
//     px = plane[0]; py = plane[1]; pz = plane[2]; planeConstant = plane[3];
//     xt = lx * px; xi = lxi * px; yt = ly * py; yi = lyi * py; zt = lz * pz; zi = lzi * pz;
//     at = xt + yt + zt; bi = xi + yi + zi;
//     planeConstant -= bi; t = planeConstant / at;
//     oX = lx * t + lxi; oY = ly * t + lyi; oZ = lz * t + lzi;
//     return vec3(oX, oY, oZ);
// }
// A ray parallel to the plane divides by zero: the point comes out infinite or not a number.
KNL_SCRIPT(line_plane_intersect_at)
{
    Value line = f.arg(0);
    Value plane = f.arg(1);
    f[lx] = line[0];
    f[ly] = line[1];
    f[lz] = line[2];
    f[lxi] = line[3];
    f[lyi] = line[4];
    f[lzi] = line[5];
    f[px] = plane[0];
    f[py] = plane[1];
    f[pz] = plane[2];
    f[planeConstant] = plane[3];
    f[xt] = f[lx] * f[px];
    f[xi] = f[lxi] * f[px];
    f[yt] = f[ly] * f[py];
    f[yi] = f[lyi] * f[py];
    f[zt] = f[lz] * f[pz];
    f[zi] = f[lzi] * f[pz];
    f[at] = f[xt] + f[yt] + f[zt];
    f[bi] = f[xi] + f[yi] + f[zi];
    f[planeConstant] -= f[bi];
    f[t] = f[planeConstant] / f[at];
    f[oX] = f[lx] * f[t] + f[lxi];
    f[oY] = f[ly] * f[t] + f[lyi];
    f[oZ] = f[lz] * f[t] + f[lzi];
    return f.ret(vec3(f[oX], f[oY], f[oZ]));
}

// function vect2(a, b) { var v = array_create(2); v[0] = a; v[1] = b; return v; }  (and so on)
KNL_SCRIPT(vect2) { return f.ret(array_of_arguments(f, 2)); }
KNL_SCRIPT(vec3) { return f.ret(array_of_arguments(f, 3)); }
KNL_SCRIPT(vect4) { return f.ret(array_of_arguments(f, 4)); }
KNL_SCRIPT(vec6) { return f.ret(array_of_arguments(f, 6)); }

KNL_GLOBAL_SCRIPT(matrix_math)
{
    global[v_convert_2d_to_3d_cam] = Bind(convert_2d_to_3d_cam.method(), f.self());
    global[v_mouse_vector] = Bind(mouse_vector.method(), f.self());
    global[v_plane_equation] = Bind(plane_equation.method(), f.self());
    global[v_line_plane_intersect_at] = Bind(line_plane_intersect_at.method(), f.self());
    global[v_vect2] = Bind(vect2.method(), f.self());
    global[v_vec3] = Bind(vec3.method(), f.self());
    global[v_vect4] = Bind(vect4.method(), f.self());
    global[v_vec6] = Bind(vec6.method(), f.self());
}
