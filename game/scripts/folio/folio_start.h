// The library's start-up as the public functions run it first: a no-op once the game's
// global scripts have run it.
#pragma once

#include "engine/script/knl/knl.h"

RValue& knl_GlobalScript___folio_init(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

inline void folio_start(const knl::Frame& f)
{
    knl::Value ignored;
    knl_GlobalScript___folio_init(f.self_instance(), f.other_instance(), ignored.raw(), 0, nullptr);
}
