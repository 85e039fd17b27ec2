// What the card helper scripts share: the record of a key in the card table.
#pragma once

#include "engine/script/knl/knl.h"

namespace cards {

// The first record of the card table `cardStats` whose key equals `key` (exact, case-sensitive
// equality, as the language compares strings); undefined when no record has it or the table is
// not built yet.
knl::Value card_record_of(const knl::Value& key);

// The global that holds the card of a finished third-tier wonder, by the wonder's key; null for
// any other key.
const knl::Var* wonder_global(const knl::Value& key);

} // namespace cards
