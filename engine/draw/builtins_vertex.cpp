// The vertex-buffer built-ins: the verifying writers (the vertex builder), the fast writers that
// knl_release_mode switches to, creation, freezing, submission and updates, and the registrar.
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/vertex_format.h"
#include "engine/script/builtin_registry.h"

namespace {

int32_t BufferArg(RValue* args, int i) { return Ref_Index(RValue_ToRefIndex(args, i, k_RefVertexBuffer, false)); }
int32_t FormatArg(RValue* args, int i) { return Ref_Index(RValue_ToRefIndex(args, i, k_RefVertexFormat, false)); }
int32_t ByteBufferArg(RValue* args, int i) { return Ref_Index(RValue_ToRefIndex(args, i, k_RefBuffer, false)); }

void ResultBuffer(RValue& result, int32_t index) { value_from_ref(&result, k_RefVertexBuffer, index); }

// ---- creation and deletion ----

void F_CreateBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    if (argc != 0) {
        RaiseError("vertex_create_buffer: Illegal argument count");
        value_from_real(&result, -1);
        return;
    }
    ResultBuffer(result, VertexBuffer_Create(32768));
}

void F_CreateBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t size = QJGI32(args, 0);
    ResultBuffer(result, VertexBuffer_Create(uint32_t(size > 256 ? size : 256)));
}

void CreateFromBuffer(RValue& result, int argc, RValue* args, bool ext)
{
    const char* prefix = ext ? "vertex_create_buffer_from_buffer_ext" : "vertex_create_buffer_from_buffer";
    value_from_real(&result, -1);
    if (argc != (ext ? 4 : 2)) {
        RaiseError("%s: Illegal argument count", prefix);
        return;
    }
    ScriptByteBuffer source;
    if (!ScriptByteBuffer_Get(ByteBufferArg(args, 0), &source)) {
        RaiseError("%s: specified buffer doesn't exists", prefix);
        return;
    }
    const VertexFormat* f = VertexFormat_Find(FormatArg(args, 1));
    if (!f) {
        RaiseError("%s: specified vertex format doesn't exist", prefix);
        return;
    }
    const int32_t offset = ext ? QJGI32(args, 2) : 0;
    const int32_t count = ext ? QJGI32(args, 3) : -1;
    const int64_t capacity =
        ext ? int64_t(f->stride) * (count > 0 ? count : 0) : (source.used > 256 ? source.used : 256);
    const int32_t index = VertexBuffer_Create(uint32_t(capacity));
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb || vb->frozen) {
        RaiseError("%s: could not create vertex buffer", prefix);
        return;
    }
    VertexBuffer_FillFromBuffer(vb, source, f, offset < 0 ? 0 : offset, ext ? (count > 0 ? count : 0) : -1);
    ResultBuffer(result, index);
}

void F_CreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CreateFromBuffer(result, argc, args, false);
}
void F_CreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CreateFromBuffer(result, argc, args, true);
}

void F_DeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, -1);
    if (argc != 1) {
        RaiseError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!VertexBuffer_Delete(BufferArg(args, 0))) RaiseError("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_Begin(RValue&, CInstance*, CInstance*, int, RValue* args) { VertexBuffer_Begin(BufferArg(args, 0), FormatArg(args, 1)); }
void F_End(RValue&, CInstance*, CInstance*, int, RValue* args) { VertexBuffer_End(BufferArg(args, 0)); }

// ---- verifying writers ----

bool WriterArgs(int argc, int want)
{
    if (argc == want) return true;
    RaiseError("VERTEX BUILDER: Illegal argument count");
    return false;
}

void Floats(int argc, RValue* args, int n, int32_t usage, int32_t type, const char* name, bool by_type)
{
    if (!WriterArgs(argc, n + 1)) return;
    float v[4] = {};
    for (int i = 0; i < n; ++i) v[i] = QJGF(args, i + 1);
    VertexBuffer_WriteElement(BufferArg(args, 0), usage, type, v, name, by_type);
}

void F_Position(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 2, 1, 2, "vertex_position", false); }
void F_Position3d(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 3, 1, 3, "vertex_position_3d", false); }
void F_Texcoord(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 2, 4, 2, "vertex_texcoord", false); }
void F_Normal(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 3, 3, 3, "vertex_normal", false); }
void F_Float1(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 1, 0, 1, "vertex_float1", true); }
void F_Float2(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 2, 0, 2, "vertex_float2", true); }
void F_Float3(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 3, 0, 3, "vertex_float3", true); }
void F_Float4(RValue&, CInstance*, CInstance*, int argc, RValue* args) { Floats(argc, args, 4, 0, 4, "vertex_float4", true); }

void F_Colour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!WriterArgs(argc, 3)) return;
    const uint32_t c = Vertex_ColourValue(QJGU32(args, 1), QJGF(args, 2));
    VertexBuffer_WriteElement(BufferArg(args, 0), 2, 5, &c, "vertex_colour", false);
}

void F_Argb(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!WriterArgs(argc, 2)) return;
    const uint32_t c = QJGU32(args, 1);
    VertexBuffer_WriteElement(BufferArg(args, 0), 2, 5, &c, "vertex_argb", false);
}

void F_Ubyte4(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!WriterArgs(argc, 5)) return;
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(QJGU32(args, i + 1) & 0xFF);
    VertexBuffer_WriteElement(BufferArg(args, 0), 0, 6, b, "vertex_ubyte4", true);
}

// ---- fast writers: values in call order, unchecked against the format ----

void FastFloats(int argc, RValue* args, int n)
{
    float v[4] = {};
    for (int i = 0; i < n && i + 1 < argc; ++i) v[i] = QJGF(args, i + 1);
    if (argc > 0) VertexBuffer_Append(BufferArg(args, 0), v, uint32_t(4 * n));
}

void G_Position(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 2); }
void G_Position3d(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 3); }
void G_Texcoord(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 2); }
void G_Normal(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 3); }
void G_Float1(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 1); }
void G_Float2(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 2); }
void G_Float3(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 3); }
void G_Float4(RValue&, CInstance*, CInstance*, int argc, RValue* args) { FastFloats(argc, args, 4); }

void G_Colour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 3) return;
    const uint32_t c = Vertex_ColourValue(QJGU32(args, 1), QJGF(args, 2));
    VertexBuffer_Append(BufferArg(args, 0), &c, 4);
}

void G_Argb(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;
    const uint32_t c = QJGU32(args, 1);
    VertexBuffer_Append(BufferArg(args, 0), &c, 4);
}

void G_Ubyte4(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 5) return;
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(QJGU32(args, i + 1) & 0xFF);
    VertexBuffer_Append(BufferArg(args, 0), b, 4);
}

// ---- freezing and submission ----

void F_Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, -1);
    if (argc != 1) {
        RaiseError("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (vb && vb->building_format != -1) {
        RaiseError("vertex_freeze: must end the vertex builder first");
        return;
    }
    if (!vb || vb->frozen) {
        RaiseError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    value_from_real(&result, VertexBuffer_Freeze(vb));
}

void G_Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, argc > 0 ? VertexBuffer_Freeze(VertexBuffer_Get(BufferArg(args, 0))) : -1);
}

void Submit(RValue& result, int argc, RValue* args, bool ext, bool verify)
{
    const char* prefix = ext ? "vertex_submit_ext" : "vertex_submit";
    value_from_real(&result, -1);
    if (argc != (ext ? 5 : 3)) {
        // The fast binding reads no more arguments than it was given either.
        if (verify) RaiseError("%s: Illegal argument count", prefix);
        return;
    }
    const int32_t index = BufferArg(args, 0);
    const int32_t primitive = QJGI32(args, 1);
    const int64_t texture = GetArgPtrOrNumber(args, 2);
    const int32_t first = ext ? QJGI32(args, 3) : 0;
    const int32_t count = ext ? QJGI32(args, 4) : -1;
    if (first < 0) {
        RaiseError("%s: offset cannot be a negative number!", prefix);
        return;
    }
    if (verify) {
        VertexBuffer* vb = VertexBuffer_Get(index);
        if (!vb) {
            RaiseError("%s: Illegal vertex buffer specified.", prefix);
            return;
        }
        if (vb->finished_format == -1) {
            RaiseError("%s: Must finish with vertex_end() before submitting.", prefix);
            return;
        }
        if (primitive < 1 || primitive > 6 || (primitive == 6 && vb->frozen)) {
            RaiseError("%s: Primitive type error.", prefix);
            return;
        }
    }
    VertexBuffer_Submit(index, primitive, texture, first, count);
}

void F_Submit(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { Submit(r, argc, args, false, true); }

}  // namespace

void VertexBuffer_SubmitValues(const RValue& buffer, int32_t primitive, const RValue& texture)
{
    // The arguments are only read: copies of their bits stand for them.
    RValue args[3] = {buffer, RValue{}, texture};
    value_from_real(&args[1], primitive);
    RValue result;
    Submit(result, 3, args, false, true);
}

namespace {

void F_SubmitExt(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { Submit(r, argc, args, true, true); }
void G_Submit(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { Submit(r, argc, args, false, false); }
void G_SubmitExt(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { Submit(r, argc, args, true, false); }

// ---- queries and updates ----

void F_GetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, 0);
    if (argc != 1) {
        RaiseError("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (!vb) {
        RaiseError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    value_from_real(&result, vb->vertex_count);
}

void F_GetBufferSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (!vb) {
        RaiseError("Vertex Buffer index is out of range");
        value_from_real(&result, -1);
        return;
    }
    value_from_real(&result, vb->capacity);
}

void F_UpdateFromBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 3 || argc > 5) {
        RaiseError("vertex_update_buffer_from_buffer: Illegal argument count");
        return;
    }
    const int32_t index = BufferArg(args, 0);
    const int32_t destination = QJGI32(args, 1);
    const int32_t buffer = ByteBufferArg(args, 2);
    const int32_t source = argc > 3 ? QJGI32(args, 3) : 0;
    const int32_t size = argc > 4 ? QJGI32(args, 4) : -1;
    VertexBuffer_UpdateFromBuffer(index, destination, buffer, source, argc > 3, size);
}

void F_UpdateFromVertex(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 3 || argc > 5) {
        RaiseError("vertex_update_buffer_from_vertex: Illegal argument count");
        return;
    }
    const int32_t index = BufferArg(args, 0);
    const int32_t destination = QJGI32(args, 1);
    const int32_t source = BufferArg(args, 2);
    const int32_t source_vertex = argc > 3 ? QJGI32(args, 3) : 0;
    const int32_t count = argc > 4 ? QJGI32(args, 4) : -1;
    VertexBuffer_UpdateFromVertex(index, destination, source, source_vertex, argc > 3, count);
}

struct Row {
    const char* name;
    BuiltinFn fn;
    int32_t argc;
};

const Row k_rows[] = {
    {"vertex_create_buffer", F_CreateBuffer, 0},
    {"vertex_create_buffer_ext", F_CreateBufferExt, 1},
    {"vertex_create_buffer_from_buffer", F_CreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_CreateBufferFromBufferExt, 4},
    {"vertex_delete_buffer", F_DeleteBuffer, 1},
    {"vertex_begin", F_Begin, 2},
    {"vertex_end", F_End, 1},
    {"vertex_position", F_Position, 3},
    {"vertex_position_3d", F_Position3d, 4},
    {"vertex_colour", F_Colour, 3},
    {"vertex_color", F_Colour, 3},
    {"vertex_argb", F_Argb, 2},
    {"vertex_texcoord", F_Texcoord, 3},
    {"vertex_normal", F_Normal, 4},
    {"vertex_float1", F_Float1, 2},
    {"vertex_float2", F_Float2, 3},
    {"vertex_float3", F_Float3, 4},
    {"vertex_float4", F_Float4, 5},
    {"vertex_ubyte4", F_Ubyte4, 5},
    {"vertex_freeze", F_Freeze, 1},
    {"vertex_submit", F_Submit, 3},
    {"vertex_submit_ext", F_SubmitExt, 5},
    {"vertex_get_number", F_GetNumber, 1},
    {"vertex_get_buffer_size", F_GetBufferSize, 1},
    {"vertex_update_buffer_from_buffer", F_UpdateFromBuffer, -1},
    {"vertex_update_buffer_from_vertex", F_UpdateFromVertex, -1},
};

// The fifteen entries knl_release_mode re-binds: {name, verifying, fast}.
struct Binding {
    const char* name;
    BuiltinFn verifying, fast;
};
const Binding k_bindings[] = {
    {"vertex_position", F_Position, G_Position},       {"vertex_position_3d", F_Position3d, G_Position3d},
    {"vertex_colour", F_Colour, G_Colour},             {"vertex_color", F_Colour, G_Colour},
    {"vertex_argb", F_Argb, G_Argb},                   {"vertex_texcoord", F_Texcoord, G_Texcoord},
    {"vertex_normal", F_Normal, G_Normal},             {"vertex_float1", F_Float1, G_Float1},
    {"vertex_float2", F_Float2, G_Float2},             {"vertex_float3", F_Float3, G_Float3},
    {"vertex_float4", F_Float4, G_Float4},             {"vertex_ubyte4", F_Ubyte4, G_Ubyte4},
    {"vertex_submit", F_Submit, G_Submit},             {"vertex_submit_ext", F_SubmitExt, G_SubmitExt},
    {"vertex_freeze", F_Freeze, G_Freeze},
};

}  // namespace

void VertexBuffer_RegisterBuiltins()
{
    for (const Row& r : k_rows) Builtin_Register(r.name, r.fn, r.argc);
}

void VertexBuffer_SelectBuiltins(bool verifying)
{
    for (const Binding& b : k_bindings) Builtin_Find(b.name, verifying ? b.verifying : b.fast);
}
