// The sequence area's readers and shutdown.
#include "engine/sequence/sequence_area.h"

#include "engine/datafile/chunk_registry.h"
#include "engine/sequence/anim_curve.h"

void Sequence_RegisterReaders() { RegisterChunkReader("ACRV", ChunkPass::Second, AnimCurve_ReadChunk); }

void Sequences_FreeAll() { AnimCurveManager::FreeAll(); }
