// The sequence rows of the resource group (sequence_create ... sequence_get_objects).
#pragma once

#include <cstdint>

// Supplies the rows (call before the registrars run); the number taken.
int32_t Sequence_SupplyBuiltins();
