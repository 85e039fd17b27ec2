// The time-source built-ins ("Time.." registrar): time_source_create ... call_cancel.
#pragma once

#include <cstdint>

// Supplies the 21 rows of the time-source registrar; the number supplied.
int32_t TimeSource_SupplyBuiltins();
