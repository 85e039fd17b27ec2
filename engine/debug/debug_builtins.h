// The debug area's built-in rows (debug views, font glyphs, the overlay's input questions) and
// what they need from the areas above it.
#pragma once

#include <cstdint>
#include <vector>

class QJObjectBase;

struct DebugBuiltinServices {
    // The first live instance of an object index (ref_create's object targets); null for none.
    QJObjectBase* (*first_instance_of)(int32_t object_index) = nullptr;
    // A whole file from the save area, else the bundle area; false when in neither.
    bool (*load_file)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
};
DebugBuiltinServices& DebugBuiltin_Services();

// Supplies the rows to their registrar by name.
void Debug_SupplyBuiltins();
