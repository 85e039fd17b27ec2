// The sequence rows of the resource group (sequence_create ... sequence_get_objects,
// sequence_instance_override_object) and the layer registrar's sequence rows
// (layer_sequence_create ... sequence_instance_exists).
#pragma once

#include <cstdint>

struct CSequence;
struct RValue;

// Supplies the rows (call before the registrars run); the number taken.
int32_t Sequence_SupplyBuiltins();
int32_t Sequence_SupplyLayerBuiltins();

// A sequence argument: a sequence struct gives itself (another struct nothing), a string is a
// name (exact match), anything else a sequence reference or number checked against the table's
// size ("%s argument %d invalid reference to (%s) - requested %d max is %d").
CSequence* Sequence_FromValue(RValue* args, int i);
