// 4 x 4 single-precision matrices: row-major, points as row vectors (p' = p x M), left-handed.
#pragma once

namespace gfx {

// Element (row r, column c) at index 4r + c; the translation sits in elements 12, 13, 14.
struct Matrix {
    float m[16];
};

struct Vec3 {
    float x, y, z;
};

// The single-precision degrees-to-radians factor every matrix built-in uses.
constexpr float k_deg_to_rad = 0.017453292f;

Matrix Matrix_Identity();
bool Matrix_IsIdentity(const Matrix& m);

// out = a x b (a applied first). out must be a matrix other than a and b.
void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b);
// out = a x b computed row by row of a, so out may be the same matrix as a.
void Matrix_MultiplyOrdered(Matrix* out, const Matrix& a, const Matrix& b);
// A view matrix looking from eye at target with the given up direction.
void Matrix_BuildLookAt(Matrix* out, const Vec3& eye, const Vec3& target, const Vec3& up);
// Orthographic projection; identity when width or height is 0 or znear equals zfar.
void Matrix_BuildOrtho(Matrix* out, float width, float height, float znear, float zfar);
// Perspective projection of a view volume width x height at znear; identity in the same cases.
void Matrix_BuildPerspective(Matrix* out, float width, float height, float znear, float zfar);
// Perspective projection from a vertical field of view in radians; identity when fov or
// aspect is 0 or znear equals zfar.
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float znear, float zfar);
// Rotation about z by degrees; 90 maps (1, 0, 0) to (0, -1, 0).
void Matrix_BuildRotationZ(Matrix* out, float degrees);
// The transform of matrix_build: scale, rotations (degrees) and translation in one matrix.
Matrix Matrix_BuildTransform(float x, float y, float z, float xrot, float yrot, float zrot, float xscale,
                             float yscale, float zscale);
// (x, y, z, w) x m, written to out[0..3].
void Matrix_TransformPoint(const Matrix& m, float x, float y, float z, float w, float out[4]);

}  // namespace gfx
