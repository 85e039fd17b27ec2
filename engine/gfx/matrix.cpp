// Matrix routines: products, look-at, projections, rotations and the general transform.
#include "engine/gfx/matrix.h"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace gfx {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalise(const Vec3& v) {
    const float len = std::sqrt(Dot(v, v));
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

Matrix Matrix_Identity() {
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

bool Matrix_IsIdentity(const Matrix& m) {
    const Matrix id = Matrix_Identity();
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != id.m[i]) return false;
    return true;
}

void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b) {
#if defined(__SSE2__)
    // A row of the product is the rows of b scaled by that row of a and summed in the order the
    // loop below sums them, four columns at once: the same single-precision operations in the
    // same order, so the same bits. A text draw makes two products; a product written over one
    // of its own factors keeps the loop's behaviour.
    if (out != &a && out != &b) {
        const __m128 b0 = _mm_loadu_ps(&b.m[0]), b1 = _mm_loadu_ps(&b.m[4]);
        const __m128 b2 = _mm_loadu_ps(&b.m[8]), b3 = _mm_loadu_ps(&b.m[12]);
        for (int r = 0; r < 4; ++r) {
            __m128 sum = _mm_mul_ps(_mm_set1_ps(a.m[4 * r]), b0);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a.m[4 * r + 1]), b1));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a.m[4 * r + 2]), b2));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a.m[4 * r + 3]), b3));
            _mm_storeu_ps(&out->m[4 * r], sum);
        }
        return;
    }
#endif
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] + a.m[4 * r + 2] * b.m[8 + c] +
                                a.m[4 * r + 3] * b.m[12 + c];
}

void Matrix_MultiplyOrdered(Matrix* out, const Matrix& a, const Matrix& b) {
    // Each row of a is copied before the same row of out is written, so out may alias a.
    // It may not alias b: later rows still read b.
    for (int r = 0; r < 4; ++r) {
        const float row[4] = {a.m[4 * r], a.m[4 * r + 1], a.m[4 * r + 2], a.m[4 * r + 3]};
        for (int c = 0; c < 4; ++c)
            out->m[4 * r + c] = row[0] * b.m[c] + row[1] * b.m[4 + c] + row[2] * b.m[8 + c] + row[3] * b.m[12 + c];
    }
}

void Matrix_BuildLookAt(Matrix* out, const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 z = Normalise(Sub(target, eye));
    const Vec3 x = Normalise(Cross(Normalise(up), z));
    const Vec3 y = Normalise(Cross(z, x));
    *out = Matrix{{x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
}

void Matrix_BuildOrtho(Matrix* out, float w, float h, float n, float f) {
    if (w == 0.0f || h == 0.0f || n == f) {
        *out = Matrix_Identity();
        return;
    }
    *out = Matrix{};
    out->m[0] = 2.0f / w;
    out->m[5] = 2.0f / h;
    out->m[10] = 1.0f / (f - n);
    out->m[14] = n / (n - f);
    out->m[15] = 1.0f;
}

void Matrix_BuildPerspective(Matrix* out, float w, float h, float n, float f) {
    if (w == 0.0f || h == 0.0f || n == f) {
        *out = Matrix_Identity();
        return;
    }
    *out = Matrix{};
    out->m[0] = 2.0f * n / w;
    out->m[5] = 2.0f * n / h;
    out->m[10] = f / (f - n);
    out->m[11] = 1.0f;
    out->m[14] = -n * f / (f - n);
}

void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float n, float f) {
    if (fov == 0.0f || aspect == 0.0f || n == f) {
        *out = Matrix_Identity();
        return;
    }
    const float t = std::tan(fov / 2.0f);
    *out = Matrix{};
    out->m[5] = 1.0f / t;
    out->m[0] = (1.0f / t) / aspect;
    out->m[10] = f / (f - n);
    out->m[11] = 1.0f;
    out->m[14] = -n * f / (f - n);
}

void Matrix_BuildRotationZ(Matrix* out, float degrees) {
    const float r = degrees * k_deg_to_rad;
    const float c = std::cos(r), s = std::sin(r);
    *out = Matrix{{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

Matrix Matrix_BuildTransform(float x, float y, float z, float xrot, float yrot, float zrot, float xs, float ys,
                             float zs) {
    const float a = -xrot * k_deg_to_rad, b = -yrot * k_deg_to_rad, c = -zrot * k_deg_to_rad;
    const float sx = std::sin(a), cx = std::cos(a);
    const float sy = std::sin(b), cy = std::cos(b);
    const float sz = std::sin(c), cz = std::cos(c);
    Matrix r;
    r.m[0] = (cz * cy - sx * sz * sy) * xs;
    r.m[1] = (sz * cy + sx * cz * sy) * ys;
    r.m[2] = -sy * cx * zs;
    r.m[3] = 0;
    r.m[4] = -sz * cx * xs;
    r.m[5] = cz * cx * ys;
    r.m[6] = sx * zs;
    r.m[7] = 0;
    r.m[8] = (cz * sy + sx * sz * cy) * xs;
    r.m[9] = (sz * sy - sx * cz * cy) * ys;
    r.m[10] = cy * cx * zs;
    r.m[11] = 0;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    r.m[15] = 1;
    return r;
}

void Matrix_TransformPoint(const Matrix& m, float x, float y, float z, float w, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + w * m.m[12 + c];
}

}  // namespace gfx
