// The animation-curve built-ins of the resource group (animcurve_get ... animcurve_point_new).
#pragma once

#include <cstdint>

// Supplies the curve rows of the resource registrar; the number supplied.
int32_t AnimCurve_SupplyBuiltins();
