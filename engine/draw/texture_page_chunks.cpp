// The data-file readers of texture pages: "TXTR" makes a page per record and points the kept
// "TPAG" entries at them; "EMBI" reads the named embedded images.
#include <vector>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"

namespace {

constexpr uint32_t k_txtr_record_size = 28;

// Rewrites each kept entry's page field from a TXTR index to its page id.
void remap_entries(ChunkContext& chunk, const std::vector<int32_t>& page_ids)
{
    const GameDataState& game = chunk.game;
    if (game.tpag_offset == 0) return;
    DataReader tpag = chunk.payload.window(game.tpag_offset, game.tpag_length);
    const uint32_t count = tpag.u32();
    if (!tpag.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && tpag.ok(); ++i) {
        const uint32_t at = tpag.u32();
        TPE* entry = reinterpret_cast<TPE*>(tpag.mutable_at(at, sizeof(TPE)));
        if (!entry) return;
        const int32_t index = entry->page;
        if (index < 0 || size_t(index) >= page_ids.size())
            DebugConsole().Output("what!!!!\n");
        else
            entry->page = int16_t(page_ids[size_t(index)] & 0xFFFF);
        TextureEntry_RegisterDataFile(entry, EntryOrigin::PageEntries);
    }
}

void Texture_LoadChunk(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    TextureEntry_BeginDataFile(EntryOrigin::PageEntries);
    const uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    std::vector<int32_t> page_ids;
    page_ids.reserve(count);
    const PageTextureServices& services = TexturePage_TextureServices();
    for (uint32_t i = 0; i < count; ++i) {
        DataReader record = r.window(r.u32(), k_txtr_record_size);
        const uint32_t flags = record.u32();
        const int32_t mips = record.i32();
        const uint32_t blob_size = record.u32();
        const int16_t width = int16_t(record.u32());
        const int16_t height = int16_t(record.u32());
        const int32_t group = record.i32();
        const uint32_t blob_at = record.u32();
        const uint8_t* blob = blob_at != 0 ? record.mutable_at(blob_at, blob_size) : nullptr;
        if (!record.ok()) return;

        const int32_t id = TexturePage_CreateFromTXTR(blob, blob_size, (flags & 1) != 0);
        page_ids.push_back(id);
        TexturePage* page = TexturePage_Lookup(id);
        page->sourceIndex = int32_t(i);
        page->group = group;
        page->mipLevels = mips;
        if (!page->texture) {
            // An external page: its size is only known from the record until its file loads.
            page->width = width;
            page->height = height;
            page->textureWidth = uint16_t(width);
            page->textureHeight = uint16_t(height);
            page->texelWidth = width != 0 ? 1.0f / float(width) : 0.0f;
            page->texelHeight = height != 0 ? 1.0f / float(height) : 0.0f;
        } else if (mips != 0 && services.mark_mips) {
            services.mark_mips(page->texture, mips);
        }
    }
    // The pages' images decode on the workers while the rest of the file is read and the game
    // starts, so the first frame finds them made instead of decoding them itself. Most began
    // at the file's first reading (see TexturePages_DecodeAheadChunk), and are taken over here.
    if (services.decode_ahead) {
        for (const int32_t id : page_ids)
            if (TexturePage* page = TexturePage_Lookup(id); page && page->texture) services.decode_ahead(page->texture);
    }
    if (services.drop_unclaimed_decodes) services.drop_unclaimed_decodes();
    remap_entries(chunk, page_ids);
    TexturePage_CurrentLoader().PagesLoaded(page_ids.data(), int32_t(page_ids.size()));
}

// Pages whose image blob is at least this large start decoding at the file's first reading.
// One image decodes on one worker from start to end, so a large one (the default game's
// 4096 x 2724 title page, 14 MB of QOI) started at the second reading was still decoding when
// the first frame drew it, and that frame waited for it. The smaller pages decode in time
// from the second reading; started with the large ones they held up the window's own threads
// (the OpenGL driver's load took twice as long under a loaded machine).
constexpr uint32_t k_early_decode_min = uint32_t(4) << 20;

// The first reading of the file starts decoding the large pages' images on the workers, while
// the window opens: nothing of a page is made until the second reading, which takes the
// decodes over.
void TexturePages_DecodeAheadChunk(ChunkContext& chunk)
{
    const PageTextureServices& services = TexturePage_TextureServices();
    if (!services.decode_blob_ahead) return;
    // Reads that fail here fail nothing: a malformed chunk is the second reading's to report.
    ReadErrors quiet;
    DataReader r(chunk.game.data, chunk.game.size, chunk.payload.begin(), chunk.payload.length(), &quiet);
    const uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count; ++i) {
        DataReader record = r.window(r.u32(), k_txtr_record_size);
        record.skip(8);
        const uint32_t blob_size = record.u32();
        record.skip(12);
        const uint32_t blob_at = record.u32();
        const uint8_t* blob = blob_at != 0 ? record.mutable_at(blob_at, blob_size) : nullptr;
        // A record that does not read is left to the second reading, which reports it.
        if (!record.ok() || !r.ok()) return;
        if (blob && blob_size >= k_early_decode_min) services.decode_blob_ahead(blob, blob_size);
    }
}

void EmbeddedImage_LoadChunk(ChunkContext& chunk)
{
    // A version other than 1 leaves the table empty; the rest of the file still loads.
    if (EmbeddedImage_Load(chunk.payload)) EmbeddedImage_FindFallback();
}

}  // namespace

void TexturePages_RegisterReaders()
{
    RegisterChunkReader("TXTR", ChunkPass::First, TexturePages_DecodeAheadChunk);
    RegisterChunkReader("TXTR", ChunkPass::Second, Texture_LoadChunk);
    RegisterChunkReader("EMBI", ChunkPass::Second, EmbeddedImage_LoadChunk);
}
