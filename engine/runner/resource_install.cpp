// Plugs the resource area into start-up: the TAGS and LANG readers, the asset kinds with the
// name look-up behind asset_get_index, and the resource rows this area answers.
#include <cstdint>

#include "engine/core/reference.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/runner/language.h"
#include "engine/runner/resource.h"
#include "engine/runner/tags.h"
#include "engine/script/asset_registry.h"

int32_t Resource_SupplyAssetRows();
int32_t Resource_SupplyRoomRows();
int32_t Resource_SupplyTagRows();
int32_t Resource_SupplyMediaRows();
int32_t Resource_SupplyTextureRows();

namespace {

// The whole file as bytes, through the payload reader (the chunk lies inside the file, so the
// range is always valid); the chunk readers below check every offset themselves, so a damaged
// chunk never fails the chunk walk and the game still starts.
const uint8_t* file_bytes(DataReader& payload)
{
    return payload.mutable_at(0, payload.file_size());
}

void read_tags(ChunkContext& chunk)
{
    const uint8_t* file = file_bytes(chunk.payload);
    if (file) Tags_Load(file, chunk.payload.file_size(), chunk.payload.begin(), chunk.payload.length());
}

void read_languages(ChunkContext& chunk)
{
    const uint8_t* file = file_bytes(chunk.payload);
    if (file) Language_Load(file, chunk.payload.file_size(), chunk.payload.begin(), chunk.payload.length());
}

bool find_asset(const char* name, int32_t* kind, int32_t* index)
{
    int32_t k = -1;
    const int32_t i = Asset_FindByName(name, &k);
    if (i < 0) return false;
    *kind = k;
    *index = i;
    return true;
}

}  // namespace

void Resource_ProvideBuiltins()
{
    Resource_SupplyAssetRows();
    Resource_SupplyRoomRows();
    Resource_SupplyTagRows();
    Resource_SupplyMediaRows();
    Resource_SupplyTextureRows();
}

void Resource_EndPass()
{
    TagManager::Reset();
    LanguageTable_Reset();
}

void Resource_Install()
{
    RegisterChunkReader("TAGS", ChunkPass::Second, read_tags);
    RegisterChunkReader("LANG", ChunkPass::Second, read_languages);
    Resource_RegisterAssetKinds();
    Asset_SetFindByName(find_asset);
    Resource_ProvideBuiltins();
}
