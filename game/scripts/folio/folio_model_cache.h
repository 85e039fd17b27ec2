// The generation of the model cache. Emptying the cache wholesale (the library's start-up and
// folio_flush_everything) leaves the models it held unflushed, so an element that kept one
// cannot tell by the model alone whether the cache still holds it; a model remembers the
// generation it was entered in, and only a model of the current generation is still the cache's.
#pragma once

#include <cstdint>

namespace folio_model_cache {

// The current generation; it only grows, across restarts too.
int64_t Generation();
// Starts a new generation: every model made before is no longer the cache's.
void NewGeneration();

} // namespace folio_model_cache
