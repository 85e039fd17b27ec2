// The buffer built-ins over handles and typed values (create, delete, write, read, peek, poke,
// seek, queries), and the group's one table of what this area supplies to the buffer rows.
#include "engine/io/builtins_buffer.h"

#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/number.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"

IBuffer* BufferArg(RValue* args, int i)
{
    const int32_t capacity = Buffer_Capacity();
    const int32_t index = GetArgRefIndex(args, i, k_RefBuffer, capacity, nullptr, false, false);
    if (index < 0 || index >= capacity) return nullptr;  // the reader has reported it
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) RaiseError("Illegal Buffer Index %d", index);
    return buffer;
}

int32_t BufferArgIndex(RValue* args, int i) { return GetArgRefIndex(args, i, k_RefBuffer, 0, nullptr, true, false); }

void BufferResult(RValue& result, int32_t index)
{
    free_value(&result);
    value_from_ref(&result, k_RefBuffer, index);
}

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// The slot a value names when it is a kind that can name a buffer, without any report: -1
// for other kinds and for texts that are not numbers.
int32_t quiet_buffer_index(RValue* args, int i)
{
    const RValue& v = args[i];
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool: return QJGI32(args, i);
    case RValueKind::Ref: return Ref_Type(v.v64) == k_RefBuffer ? Ref_Index(v.v64) : -1;
    case RValueKind::String: {
        int32_t index = -1;
        const char* text = RValue_GetTextOrNull(&v);
        return text != nullptr && StringToInt32Prefixed(text, &index) ? index : -1;
    }
    default: return -1;
    }
}

// ---- handles ----

void F_Create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int32_t size = QJGI32(args, 0);
    const int32_t type = QJGI32(args, 1);
    const int32_t alignment = QJGI32(args, 2);
    if (size < 0) {
        RaiseError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        RaiseError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    const int32_t index = Buffer_Create(size, type, alignment);
    if (index >= 0) BufferResult(result, index);
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t capacity = Buffer_Capacity();
    const int32_t index = GetArgRefIndex(args, 0, k_RefBuffer, capacity, nullptr, false, false);
    if (index < 0 || index >= capacity) return;
    const int32_t users = Buffer_DeleteUnlessInUse(index);
    if (users > 0) RaiseError("Cannot delete buffer, it's in use by %d others", users);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    free_value(&result);
    value_from_bool(&result, Buffer_Get(quiet_buffer_index(args, 0)) != nullptr);
}

// buffer_get_type and buffer_get_alignment: -1 for a value that cannot name a buffer and for
// an empty slot, with no report of their own.
IBuffer* queried_buffer(RValue* args)
{
    switch (args[0].Kind()) {
    case RValueKind::Number:
    case RValueKind::String:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: break;
    default: return nullptr;
    }
    const int32_t capacity = Buffer_Capacity();
    const int32_t index = GetArgRefIndex(args, 0, k_RefBuffer, capacity, nullptr, false, false);
    return Buffer_Get(index);
}

void F_GetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = queried_buffer(args);
    set_number(result, b != nullptr ? double(int32_t(b->m_type)) : -1);
}

void F_GetAlignment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = queried_buffer(args);
    set_number(result, b != nullptr ? b->m_alignment : -1);
}

// ---- typed values ----

void F_Write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    set_number(result, b->Write(BufferDataType(QJGI32(args, 1)), &args[2]));
}

void F_Read(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    RValue value;
    value_from_undefined(&value);
    value.flags = 0;
    if (b->Read(BufferDataType(QJGI32(args, 1)), &value) == 0) {
        free_value(&result);
        result = value;
        return;
    }
    // A read outside the buffer is told on the debug console rather than raised, so a loader
    // that meets a short or empty file carries on with 0.
    if (value.Is(RValueKind::Number) && value.real == -3)
        DebugConsole().Output("Attempting to read from outside the buffer, returning 0\n");
    free_value(&value);
}

void F_Poke(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    b->Poke(QJGI32(args, 1), BufferDataType(QJGI32(args, 2)), &args[3]);
}

void F_Peek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    b->Peek(QJGI32(args, 1), BufferDataType(QJGI32(args, 2)), &result);
}

void F_Seek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    set_number(result, b->Seek(QJGI32(args, 1), QJGI32(args, 2)));
}

// ---- queries and sizes ----

void F_GetSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    if (IBuffer* b = BufferArg(args, 0)) set_number(result, b->m_size);
}

void F_Tell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    if (IBuffer* b = BufferArg(args, 0)) set_number(result, b->m_position);
}

void F_Resize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    // A buffer sound plays straight from the buffer's memory, which a resize would move.
    if (b->m_users > 0) {
        RaiseError("Cannot resize buffer, it's in use by %d others", b->m_users);
        return;
    }
    b->Resize(QJGI32(args, 1));
}

void F_SizeOf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, Buffer_SizeOfType(QJGI32(args, 0)));
}

void F_GetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    free_value(&result);
    value_from_ptr(&result, b->m_data);
}

void F_SetUsedSize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    const int32_t size = QJGI32(args, 1);
    if (size < 0) {
        RaiseError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The used size can be raised, never lowered.
    b->RaiseUsed(size);
}

// Every adapter reads its arguments by position: missing trailing ones read as undefined, so
// the argument readers report them instead of reading past the caller's values.
template <BuiltinFn F, int N>
void padded(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PaddedArgs pad(argc, args, N);
    F(result, self, other, argc < N ? N : argc, pad.get());
}

#define ROW(name, fn, n) {name, padded<fn, n>, n}
const BuiltinFunction k_rows[] = {
    ROW("buffer_create", F_Create, 3),
    ROW("buffer_delete", F_Delete, 1),
    ROW("buffer_write", F_Write, 3),
    ROW("buffer_read", F_Read, 2),
    ROW("buffer_poke", F_Poke, 4),
    ROW("buffer_peek", F_Peek, 3),
    ROW("buffer_seek", F_Seek, 3),
    ROW("buffer_save", F_BufferSave, 2),
    ROW("buffer_save_ext", F_BufferSaveExt, 4),
    ROW("buffer_load", F_BufferLoad, 1),
    ROW("buffer_load_ext", F_BufferLoadExt, 3),
    ROW("buffer_load_partial", F_BufferLoadPartial, 5),
    ROW("buffer_copy", F_BufferCopy, 5),
    ROW("buffer_copy_stride", F_BufferCopyStride, 8),
    ROW("buffer_exists", F_Exists, 1),
    ROW("buffer_get_type", F_GetType, 1),
    ROW("buffer_get_alignment", F_GetAlignment, 1),
    ROW("buffer_fill", F_BufferFill, 5),
    ROW("buffer_get_size", F_GetSize, 1),
    ROW("buffer_tell", F_Tell, 1),
    ROW("buffer_resize", F_Resize, 2),
    ROW("buffer_md5", F_BufferMd5, 3),
    ROW("buffer_sha1", F_BufferSha1, 3),
    ROW("buffer_crc32", F_BufferCrc32, 3),
    ROW("buffer_base64_encode", F_BufferBase64Encode, 3),
    ROW("buffer_base64_decode", F_BufferBase64Decode, 1),
    ROW("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3),
    ROW("buffer_sizeof", F_SizeOf, 1),
    ROW("buffer_get_address", F_GetAddress, 1),
    ROW("buffer_get_surface", F_BufferGetSurface, 3),
    ROW("buffer_set_surface", F_BufferSetSurface, 3),
    ROW("buffer_set_used_size", F_SetUsedSize, 2),
    ROW("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3),
    ROW("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5),
    ROW("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5),
    ROW("buffer_compress", F_BufferCompress, 3),
    ROW("buffer_decompress", F_BufferDecompress, 1),
};
#undef ROW

}  // namespace

void Buffer_RegisterBuiltins() { Builtin_SupplyAll(k_rows); }
