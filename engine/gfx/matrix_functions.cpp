// The matrix built-ins' engine side: argument checks with their messages, matrix_set and the stack.
#include "engine/gfx/matrix_functions.h"

#include "engine/core/errors.h"
#include "engine/gfx/matrix_state.h"

namespace gfx {

bool Matrix_FromElements(std::span<const double> elements, Matrix* out) {
    if (elements.size() != 16) return false;
    for (int i = 0; i < 16; ++i) out->m[i] = static_cast<float>(elements[i]);
    return true;
}

std::optional<Matrix> MatrixFn_BuildProjectionPerspective(double w, double h, double n, double f) {
    if (w == 0.0 || h == 0.0) {
        RaiseError("matrix_build_projection_perspective() - can't have width or height of zero");
        return std::nullopt;
    }
    Matrix m;
    Matrix_BuildPerspective(&m, float(w), float(h), float(n), float(f));
    return m;
}

std::optional<Matrix> MatrixFn_BuildProjectionPerspectiveFov(double fov, double aspect, double n, double f) {
    if (fov == 0.0 || aspect == 0.0) {
        RaiseError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return std::nullopt;
    }
    Matrix m;
    Matrix_BuildPerspectiveFov(&m, float(fov) * k_deg_to_rad, float(aspect), float(n), float(f));
    return m;
}

Matrix MatrixFn_BuildProjectionOrtho(double w, double h, double n, double f) {
    Matrix m;
    Matrix_BuildOrtho(&m, float(w), float(h), float(n), float(f));
    return m;
}

Matrix MatrixFn_BuildLookAt(double xf, double yf, double zf, double xt, double yt, double zt, double xu, double yu,
                            double zu) {
    Matrix m;
    Matrix_BuildLookAt(&m, {float(xf), float(yf), float(zf)}, {float(xt), float(yt), float(zt)},
                       {float(xu), float(yu), float(zu)});
    return m;
}

std::optional<Matrix> MatrixFn_Multiply(std::span<const double> a, std::span<const double> b) {
    Matrix ma, mb;
    if (!Matrix_FromElements(a, &ma) || !Matrix_FromElements(b, &mb)) {
        RaiseError("Illegal matrix expected array with 16 elements");
        return std::nullopt;
    }
    Matrix out;
    Matrix_Multiply(&out, ma, mb);
    return out;
}

std::vector<double> MatrixFn_TransformVertex(std::span<const double> elements, double x, double y, double z,
                                             std::optional<double> w) {
    Matrix m{};
    for (size_t i = 0; i < 16 && i < elements.size(); ++i) m.m[i] = static_cast<float>(elements[i]);
    float out[4];
    Matrix_TransformPoint(m, float(x), float(y), float(z), w ? float(*w) : 1.0f, out);
    std::vector<double> r(out, out + (w ? 4 : 3));
    return r;
}

std::optional<Matrix> MatrixFn_Get(int type) {
    if (type < 0 || type > k_matrix_world) {
        RaiseError("Illegal matrix type");
        return std::nullopt;
    }
    return Matrix_Get(type);
}

bool Matrix_SetFromValue(int type, const MatrixArg& value) {
    Matrix m;
    if (type < 0 || type > k_matrix_world) {
        RaiseError("Illegal matrix type");
        return false;
    }
    if (!value.is_array) {
        RaiseError("Illegal argument type, expecting matrix");
        return false;
    }
    if (!Matrix_FromElements(value.elements, &m)) {
        RaiseError("Illegal matrix");
        return false;
    }
    if (type == k_matrix_world) {
        Matrix_SetWorld(m);
    } else if (type == k_matrix_projection) {
        Matrix_Set(k_matrix_projection, m);
        Graphics_UpdateViewExtents(Matrix_Get(k_matrix_view), m);
    } else {
        Matrix_Set(k_matrix_view, m);
        // The extents want the projection with y flipped: its second column negated.
        Matrix p = Matrix_Get(k_matrix_projection);
        for (int i = 1; i < 16; i += 4) p.m[i] = -p.m[i];
        Graphics_UpdateViewExtents(m, p);
    }
    return true;
}

Matrix Matrix_GetWorld() { return Matrix_Get(k_matrix_world); }

void Matrix_SetWorld(const Matrix& m) {
    Graphics_SetViewsChangedFlag();
    Matrix_Set(k_matrix_world, m);
}

bool MatrixStack::Push(const MatrixArg* matrix) {
    if (m_top >= k_slots - 1) {
        RaiseError("matrix_stack_push() - stack is full");
        return false;
    }
    if (!matrix) {
        m_slots[m_top + 1] = m_slots[m_top];
        ++m_top;
        return true;
    }
    if (!matrix->is_array) {
        RaiseError("matrix_stack_push() - argument must be matrix");
        return false;
    }
    Matrix m;
    if (!Matrix_FromElements(matrix->elements, &m)) {
        RaiseError("matrix_stack_push() - matrix not valid");
        return false;
    }
    Matrix_Multiply(&m_slots[m_top + 1], m, m_slots[m_top]);
    ++m_top;
    return true;
}

void MatrixStack::Pop() {
    if (--m_top < 0) {
        m_top = 0;
        m_slots[0] = Matrix_Identity();
    }
}

bool MatrixStack::Set(const MatrixArg* matrix) {
    if (!matrix || !matrix->is_array) {
        RaiseError("matrix_stack_set() - expects matrix");
        return false;
    }
    Matrix m;
    if (!Matrix_FromElements(matrix->elements, &m)) {
        RaiseError("matrix_stack_set() - Illegal matrix");
        return false;
    }
    m_slots[m_top] = m;
    return true;
}

void MatrixStack::Clear() {
    m_top = 0;
    m_slots[0] = Matrix_Identity();
}

MatrixStack& Matrix_Stack() {
    static MatrixStack stack;
    return stack;
}

}  // namespace gfx
