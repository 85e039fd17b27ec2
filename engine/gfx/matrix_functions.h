// Typed engine functions behind the matrix built-ins, and the script-visible matrix stack.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/gfx/matrix.h"

namespace gfx {

// A script argument that should be a matrix: whether it is an array at all and, if so, its
// elements as numbers. The script glue builds it; the functions check the element count.
struct MatrixArg {
    bool is_array = false;
    std::span<const double> elements;
};
// Reads 16 elements as floats; false when there are not exactly 16.
bool Matrix_FromElements(std::span<const double> elements, Matrix* out);

// Each function raises the runtime error its built-in documents and then answers nothing.
std::optional<Matrix> MatrixFn_BuildProjectionPerspective(double width, double height, double znear, double zfar);
std::optional<Matrix> MatrixFn_BuildProjectionPerspectiveFov(double fov_degrees, double aspect, double znear,
                                                             double zfar);
Matrix MatrixFn_BuildProjectionOrtho(double width, double height, double znear, double zfar);
Matrix MatrixFn_BuildLookAt(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup,
                            double yup, double zup);
// a x b of two 16-element arrays ("Illegal matrix expected array with 16 elements").
std::optional<Matrix> MatrixFn_Multiply(std::span<const double> a, std::span<const double> b);
// (x, y, z, 1) x m as 3 values, or (x, y, z, w) x m as 4 when w is given. Elements missing from
// a short array count as 0; nothing past its end is read.
std::vector<double> MatrixFn_TransformVertex(std::span<const double> m, double x, double y, double z,
                                             std::optional<double> w);
// matrix_get: a copy of view (0), projection (1) or world (2); "Illegal matrix type" otherwise.
std::optional<Matrix> MatrixFn_Get(int type);
// matrix_set: sets view, projection or world from a script value and updates what follows.
bool Matrix_SetFromValue(int type, const MatrixArg& value);
// The world matrix as matrix_get(matrix_world) reads it, and set as matrix_set(matrix_world, m)
// sets it, for engine-side callers that hold a typed matrix rather than a script array.
Matrix Matrix_GetWorld();
void Matrix_SetWorld(const Matrix& m);

// The script-visible matrix stack: 51 slots, top index 0..50.
class MatrixStack {
public:
    static constexpr int k_slots = 51;
    // Without a matrix: duplicates the top. With one: pushes matrix x top.
    bool Push(const MatrixArg* matrix);
    void Pop();
    bool Set(const MatrixArg* matrix);
    void Clear();
    Matrix Top() const { return m_slots[m_top]; }
    bool IsEmpty() const { return m_top == 0; }
    int TopIndex() const { return m_top; }
    // The registrar makes slot 0 the identity when it registers the matrix built-ins.
    void SetSlot0Identity() { m_slots[0] = Matrix_Identity(); }

private:
    Matrix m_slots[k_slots] = {};
    int m_top = 0;
};
MatrixStack& Matrix_Stack();

}  // namespace gfx
