// The matrix built-ins of the 3-D group: build, combine, read and set matrices and use the
// script-visible matrix stack; and the batch flush. Script matrices are arrays of 16 numbers.
#include <optional>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_functions.h"
#include "engine/script/builtin_rows.h"

namespace {

// An argument as the typed matrix functions take it: whether it is an array, and its elements.
class MatrixValue {
public:
    explicit MatrixValue(const RValue& value)
    {
        m_arg.is_array = value.Is(RValueKind::Array) && value.arr != nullptr;
        if (!m_arg.is_array) return;
        m_elements.resize(size_t(value.arr->m_length));
        for (int32_t i = 0; i < value.arr->m_length; ++i) m_elements[size_t(i)] = RValue_ToReal(&value.arr->m_items[i]);
        m_arg.elements = m_elements;
    }
    const gfx::MatrixArg& arg() const { return m_arg; }
    bool is_array() const { return m_arg.is_array; }

private:
    std::vector<double> m_elements;
    gfx::MatrixArg m_arg;
};

void put(RValue& result, const gfx::Matrix& m) { Array_FromMatrix(&result, m); }

void F_MatrixGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (auto m = gfx::MatrixFn_Get(QJGI32(args, 0))) put(result, *m);
}

void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    gfx::Matrix_SetFromValue(QJGI32(args, 0), MatrixValue(args[1]).arg());
}

void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int, RValue*) { put(result, gfx::Matrix_Identity()); }

void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 9) {
        RaiseError("Illegal argument count or type");
        return;
    }
    put(result, gfx::Matrix_BuildTransform(QJGF(args, 0), QJGF(args, 1), QJGF(args, 2), QJGF(args, 3), QJGF(args, 4),
                                           QJGF(args, 5), QJGF(args, 6), QJGF(args, 7), QJGF(args, 8)));
}

void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    put(result, gfx::MatrixFn_BuildLookAt(QJGR(args, 0), QJGR(args, 1), QJGR(args, 2), QJGR(args, 3), QJGR(args, 4),
                                          QJGR(args, 5), QJGR(args, 6), QJGR(args, 7), QJGR(args, 8)));
}

void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    put(result, gfx::MatrixFn_BuildProjectionOrtho(QJGR(args, 0), QJGR(args, 1), QJGR(args, 2), QJGR(args, 3)));
}

void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (auto m = gfx::MatrixFn_BuildProjectionPerspective(QJGR(args, 0), QJGR(args, 1), QJGR(args, 2), QJGR(args, 3)))
        put(result, *m);
}

void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (auto m = gfx::MatrixFn_BuildProjectionPerspectiveFov(QJGR(args, 0), QJGR(args, 1), QJGR(args, 2), QJGR(args, 3)))
        put(result, *m);
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        RaiseError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    MatrixValue a(args[0]), b(args[1]);
    if (!a.is_array() || !b.is_array()) {
        RaiseError("Illegal argument type expected array");
        return;
    }
    if (auto m = gfx::MatrixFn_Multiply(a.arg().elements, b.arg().elements)) put(result, *m);
}

void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MatrixValue m(args[0]);
    if (!m.is_array()) {
        RaiseError("Illegal argument type");
        return;
    }
    std::optional<double> w;
    if (argc > 4) w = QJGR(args, 4);
    const std::vector<double> out = gfx::MatrixFn_TransformVertex(m.arg().elements, QJGR(args, 1), QJGR(args, 2),
                                                                  QJGR(args, 3), w);
    Array_CreateFromReals(&result, int32_t(out.size()), out.data());
}

void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Batch_Flush();
    value_from_real(&result, 0);
}

void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        gfx::Matrix_Stack().Push(nullptr);
        return;
    }
    MatrixValue m(args[0]);
    gfx::Matrix_Stack().Push(&m.arg());
}

void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*) { gfx::Matrix_Stack().Pop(); }

void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        gfx::Matrix_Stack().Set(nullptr);
        return;
    }
    MatrixValue m(args[0]);
    gfx::Matrix_Stack().Set(&m.arg());
}

void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*) { gfx::Matrix_Stack().Clear(); }
void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*) { put(result, gfx::Matrix_Stack().Top()); }

void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_bool(&result, gfx::Matrix_Stack().IsEmpty());
}

const BuiltinSupply k_supplies[] = {
    {"matrix_get", F_MatrixGet},
    {"matrix_set", F_MatrixSet},
    {"matrix_build_identity", F_MatrixBuildIdentity},
    {"matrix_build", F_MatrixBuild},
    {"matrix_build_lookat", F_MatrixBuildLookAt},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov},
    {"matrix_multiply", F_MatrixMultiply},
    {"matrix_transform_vertex", F_MatrixTransformVertex},
    {"draw_flush", F_DrawFlush},
    {"matrix_stack_push", F_MatrixStackPush},
    {"matrix_stack_pop", F_MatrixStackPop},
    {"matrix_stack_set", F_MatrixStackSet},
    {"matrix_stack_clear", F_MatrixStackClear},
    {"matrix_stack_top", F_MatrixStackTop},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty},
};

}  // namespace

void Graphics3D_RegisterBuiltins()
{
    Builtin_SupplyAll(k_supplies);
    GpuState_ProvideBuiltins();
    // The stack's first slot starts as the identity, as the registrar leaves it.
    gfx::Matrix_Stack().SetSlot0Identity();
}
