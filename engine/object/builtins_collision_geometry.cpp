// Script adapters of the six containment tests and their registrar.
#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/object/containment.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Point_InRectangle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5)) ? 1 : 0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Point_InTriangle(QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), QJGR(a, 3), QJGR(a, 4), QJGR(a, 5),
                                              QJGR(a, 6), QJGR(a, 7))
                                 ? 1
                                 : 0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Point_InCircle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4)) ? 1 : 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Rectangle_InRectangle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4),
                                                   QJGF(a, 5), QJGF(a, 6), QJGF(a, 7)));
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result, Rectangle_InTriangle(QJGR(a, 0), QJGR(a, 1), QJGR(a, 2), QJGR(a, 3), QJGR(a, 4),
                                                  QJGR(a, 5), QJGR(a, 6), QJGR(a, 7), QJGR(a, 8), QJGR(a, 9)));
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&result,
                    Rectangle_InCircle(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5), QJGF(a, 6)));
}

const BuiltinFunction k_rows[] = {
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};

} // namespace

void Containment_SupplyBuiltins()
{
    Builtin_SupplyAll(k_rows);
}
