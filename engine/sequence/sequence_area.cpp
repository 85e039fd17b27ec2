// The sequence area's readers, the sequence lists of room records and shutdown.
#include "engine/sequence/sequence_area.h"

#include "engine/datafile/chunk_registry.h"
#include "engine/layer/layer_manager.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_chunk.h"
#include "engine/sequence/sequence_track.h"

void Sequence_RegisterReaders()
{
    RegisterChunkReader("ACRV", ChunkPass::Second, AnimCurve_ReadChunk);
    RegisterChunkReader("SEQN", ChunkPass::Second, Sequence_ReadChunk);
}

bool Room_AddSequenceElement(CRoom* room, DataReader& file, uint32_t list_offset)
{
    if (room == nullptr || list_offset == 0) return true;
    DataReader list = file.window(list_offset, 4);
    const int32_t count = list.i32();
    if (!list.ok()) return false;
    if (count <= 0) return true;
    DataReader indices = file.window(list_offset + 4, uint32_t(count) * 4u);
    if (uint64_t(count) * 4u > file.file_size() || !indices.ok()) {
        if (file.errors() && !file.errors()->failed())
            file.errors()->fail("a room's sequence list of %d entries runs past the end of the file", count);
        return false;
    }
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sequence");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indices.i32();
        if (!SequenceManager::IsValidIndex(index)) continue;
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->seq_id = index;
        element->sequenceInstance = -1;
        element->x = element->y = 0.0f;
        CLayerManager::AddElement(room, layer, element, false);
    }
    return indices.ok();
}

void Sequences_FreeAll()
{
    SequenceManager::FreeAll();
    AnimCurveManager::FreeAll();
    Track_ResetIds();
}
