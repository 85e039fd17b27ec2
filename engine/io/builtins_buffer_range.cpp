// The buffer built-ins over ranges of bytes: files, copies, fills, digests, Base64 and zlib.
#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/rvalue.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_internal.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"

using buffer_detail::Mod;

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// A negative offset counts from the end of a buffer of that size; false for a buffer of size
// 0, which has no end to count from.
bool from_end(int64_t size, int64_t* offset)
{
    if (*offset >= 0) return true;
    if (size <= 0) return false;
    *offset = Mod(*offset, size);
    return true;
}

// Byte address of a strided copy: wrapped into a wrap buffer; false outside any other.
bool address_inside(const IBuffer& b, int64_t* address)
{
    if (b.IsWrap()) {
        if (b.m_size <= 0) return false;
        *address = Mod(*address, b.m_size);
        return true;
    }
    return *address >= 0 && *address < b.m_size;
}

// The two buffers of a copy, with the copies' own messages; null after a report.
IBuffer* source_arg(RValue* args, int i)
{
    const int32_t index = BufferArgIndex(args, i);
    IBuffer* source = Buffer_Get(index);
    if (source == nullptr) RaiseError("Illegal Source Buffer Index %d", index);
    return source;
}

IBuffer* destination_arg(RValue* args, int i, const IBuffer* source)
{
    const int32_t index = BufferArgIndex(args, i);
    IBuffer* destination = Buffer_Get(index);
    if (destination == nullptr) {
        RaiseError("Illegal Destination Buffer Index %d", index);
        return nullptr;
    }
    if (destination == source) {
        RaiseError("Source and Destination buffers can't be the same");
        return nullptr;
    }
    return destination;
}

}  // namespace

// ---- files ----

void F_BufferSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    const char* name = QJGS(args, 1);
    if (!b->SaveToFile(name, 0, -1)) DebugConsole().Output("buffer_save: could not write %s\n", name);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    const char* name = QJGS(args, 1);
    if (!b->SaveToFile(name, QJGI32(args, 2), QJGI32(args, 3)))
        DebugConsole().Output("buffer_save_ext: could not write %s\n", name);
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const char* name = QJGS(args, 0);
    auto* b = new Buffer_Standard();
    if (!b->LoadFromFile(name, 0, -1, 0)) {
        delete b;
        DebugConsole().Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    BufferResult(result, Buffer_Adopt(b));
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->LoadFromFile(QJGS(args, 1), 0, -1, QJGI32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    b->LoadFromFile(QJGS(args, 1), QJGI32(args, 2), QJGI32(args, 3), QJGI32(args, 4));
}

// ---- copies and fills ----

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    IBuffer* source = source_arg(args, 0);
    IBuffer* destination = source != nullptr ? destination_arg(args, 3, source) : nullptr;
    if (destination == nullptr) return;
    source->CopyTo(QJGI32(args, 1), QJGI32(args, 2), destination, QJGI32(args, 4));
}

void F_BufferCopyStride(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    IBuffer* source = source_arg(args, 0);
    if (source == nullptr) return;
    int64_t source_offset = QJGI32(args, 1);
    const int64_t item_size = QJGI32(args, 2);
    const int64_t source_stride = QJGI32(args, 3);
    const int64_t count = QJGI32(args, 4);
    if (item_size < 0) {
        RaiseError("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        RaiseError("Count cannot be a negative number");
        return;
    }
    IBuffer* destination = destination_arg(args, 5, source);
    if (destination == nullptr) return;
    if (item_size == 0 || count == 0) return;
    int64_t destination_offset = QJGI32(args, 6);
    const int64_t destination_stride = QJGI32(args, 7);
    if (!from_end(source->m_size, &source_offset) || !from_end(destination->m_size, &destination_offset)) return;
    if (destination->IsGrow()) {
        // Addresses are 64-bit: a stride times a count cannot wrap; growth stops at the
        // largest size and the copy stops there.
        const int64_t needed = destination_offset + item_size + std::max<int64_t>(0, destination_stride * (count - 1));
        const int64_t target = std::min(needed, k_BufferMaxSize);
        if (target > destination->m_size) destination->Resize(int32_t(target));
    }
    for (int64_t i = 0; i < count; ++i) {
        const int64_t from = source_offset + i * source_stride;
        const int64_t to = destination_offset + i * destination_stride;
        // Whole items inside both blocks move at once; the others byte by byte.
        if (from >= 0 && from + item_size <= source->m_size && to >= 0 && to + item_size <= destination->m_size) {
            std::memcpy(destination->m_data + to, source->m_data + from, size_t(item_size));
            destination->RaiseUsed(to + item_size);
            continue;
        }
        for (int64_t k = 0; k < item_size; ++k) {
            int64_t s = from + k, d = to + k;
            if (!address_inside(*source, &s) || !address_inside(*destination, &d)) return;
            destination->m_data[d] = source->m_data[s];
            destination->RaiseUsed(d + 1);
        }
    }
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    b->Fill(QJGI32(args, 1), QJGI32(args, 4), BufferDataType(QJGI32(args, 2)), &args[3], -1, true);
}

// ---- digests and Base64 ----

void F_BufferMd5(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Md5(&result, QJGI32(args, 1), QJGI32(args, 2));
}

void F_BufferSha1(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Sha1(&result, QJGI32(args, 1), QJGI32(args, 2));
}

void F_BufferCrc32(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Crc32(&result, QJGI32(args, 1), QJGI32(args, 2));
}

void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Base64Encode(&result, QJGI32(args, 1), QJGI32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    auto* b = new Buffer_Standard();
    if (!b->Base64Decode(QJGS(args, 0), 0, -1)) {
        delete b;
        return;
    }
    BufferResult(result, Buffer_Adopt(b));
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Base64Decode(QJGS(args, 1), QJGI32(args, 2), -1);
}

// ---- zlib ----

namespace {

// A new buffer holding memory the buffer operations made, of the source's type and alignment.
void result_from_memory(RValue& result, const IBuffer& source, uint8_t* memory, int32_t length)
{
    if (memory == nullptr || length <= 0) {
        if (memory != nullptr) MemoryManager_Free(memory);
        return;
    }
    const bool fast = source.m_type == BufferType::Fast;
    // A fast buffer copies the bytes into its own block; any other owns the memory.
    const int32_t index = Buffer_CreateFromData(memory, length, !fast, int32_t(source.m_type), source.m_alignment);
    if (fast) MemoryManager_Free(memory);
    if (index >= 0) BufferResult(result, index);
}

}  // namespace

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    IBuffer* b = Buffer_Get(BufferArgIndex(args, 0));
    if (b == nullptr) {
        RaiseError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* memory = b->Compress(QJGI32(args, 1), QJGI32(args, 2), &length);
    result_from_memory(result, *b, memory, length);
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    IBuffer* b = Buffer_Get(BufferArgIndex(args, 0));
    if (b == nullptr) {
        RaiseError("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* memory = b->Decompress(&length);
    result_from_memory(result, *b, memory, length);
}
