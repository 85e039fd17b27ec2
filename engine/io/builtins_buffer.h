// The buffer built-ins: thin adapters over the buffer table and IBuffer, in three files
// (values and handles, ranges and files, vertex buffers and surfaces), and the registrar that
// supplies them to the buffer group's rows.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"

class IBuffer;
struct RValue;

// The buffer a handle argument names: an index outside the table is reported by the
// reference reader, an empty slot as "Illegal Buffer Index %d". Null after a report.
IBuffer* BufferArg(RValue* args, int i);
// The slot index a handle argument names, without the table checks (-1 after a type error).
int32_t BufferArgIndex(RValue* args, int i);
// result = a handle to the buffer in slot index.
void BufferResult(RValue& result, int32_t index);

// Supplies the group's rows by name: all but the five asynchronous ones, which their own area
// supplies; the buffer row list then registers every row in its order.
void Buffer_RegisterBuiltins();

// The adapters of the other two files, in the registrar's order.
#define KNL_BUFFER_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
KNL_BUFFER_BUILTIN(F_BufferSave);
KNL_BUFFER_BUILTIN(F_BufferSaveExt);
KNL_BUFFER_BUILTIN(F_BufferLoad);
KNL_BUFFER_BUILTIN(F_BufferLoadExt);
KNL_BUFFER_BUILTIN(F_BufferLoadPartial);
KNL_BUFFER_BUILTIN(F_BufferCopy);
KNL_BUFFER_BUILTIN(F_BufferCopyStride);
KNL_BUFFER_BUILTIN(F_BufferFill);
KNL_BUFFER_BUILTIN(F_BufferMd5);
KNL_BUFFER_BUILTIN(F_BufferSha1);
KNL_BUFFER_BUILTIN(F_BufferCrc32);
KNL_BUFFER_BUILTIN(F_BufferBase64Encode);
KNL_BUFFER_BUILTIN(F_BufferBase64Decode);
KNL_BUFFER_BUILTIN(F_BufferBase64DecodeExt);
KNL_BUFFER_BUILTIN(F_BufferGetSurface);
KNL_BUFFER_BUILTIN(F_BufferSetSurface);
KNL_BUFFER_BUILTIN(F_BufferCreateFromVertexBuffer);
KNL_BUFFER_BUILTIN(F_BufferCreateFromVertexBufferExt);
KNL_BUFFER_BUILTIN(F_BufferCopyFromVertexBuffer);
KNL_BUFFER_BUILTIN(F_BufferCompress);
KNL_BUFFER_BUILTIN(F_BufferDecompress);
#undef KNL_BUFFER_BUILTIN
