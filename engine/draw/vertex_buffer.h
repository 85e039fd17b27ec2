// Script vertex buffers: the buffer table, the vertex builder that checks each element against
// the format, the fast writers, freezing into device buffers and submission into the batch.
#pragma once

#include <cstdint>

struct VertexFormat;
struct DeviceVertexBuffer;
struct RValue;

struct VertexBuffer {
    uint8_t* data = nullptr;           // vertex bytes; null once frozen
    uint32_t capacity = 0;             // bytes allocated for data
    uint32_t reserved0 = 0;
    uint32_t write_offset = 0;         // end of the last complete or partial vertex
    uint32_t elements_in_vertex = 0;   // fast writers
    uint32_t elements_per_vertex = 0;
    uint32_t written_mask = 0;         // vertex builder; 0 between vertices
    uint32_t vertex_count = 0;
    uint32_t reserved1 = 0;
    bool frozen = false;
    int32_t building_format = -1;      // -1 while no vertex_begin is open
    int32_t finished_format = -1;      // -1 before the first vertex_end
    VertexFormat* format = nullptr;    // the building format while writing
    DeviceVertexBuffer* device = nullptr;
};

// ---- byte buffers of scripts, as the vertex and shader built-ins read them ----
// The buffers area installs the look-up; without one no byte buffer exists.
struct ScriptByteBuffer {
    uint8_t* data = nullptr;
    int32_t size = 0;   // bytes allocated
    int32_t used = 0;   // the buffer's used size
    int32_t type = 0;   // 2 = wrap
};
using ScriptByteBufferLookup = bool (*)(int32_t index, ScriptByteBuffer* out);
void ScriptByteBuffer_SetLookup(ScriptByteBufferLookup lookup);
ScriptByteBufferLookup ScriptByteBuffer_Lookup();
bool ScriptByteBuffer_Get(int32_t index, ScriptByteBuffer* out);

// ---- the table ----
// A new buffer in the first empty slot (the table grows to 32 slots, then doubles).
int32_t VertexBuffer_Create(uint32_t capacity);
VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_Count();
// Frees data, device buffer and record and empties the slot; false for an invalid index.
bool VertexBuffer_Delete(int32_t index);
void VertexBuffer_Resize(VertexBuffer* buffer, uint32_t capacity);
// Every buffer deleted (shutdown and tests).
void VertexBuffer_FreeAll();
// Releases every frozen device buffer (graphics shutdown).
void VertexBuffer_ReleaseAllGPU();

// ---- building (each raises the built-in's own message and changes nothing on misuse) ----
bool VertexBuffer_Begin(int32_t index, int32_t format_id);
bool VertexBuffer_End(int32_t index);
// The vertex builder's write of one element of the given usage and type; by_type_only searches
// by element type alone (the float and byte writers) and prints no order warning.
bool VertexBuffer_WriteElement(int32_t index, int32_t usage, int32_t type, const void* value, const char* name,
                               bool by_type_only);
// The fast writers' append in call order; nothing for an invalid, frozen or unopened buffer.
void VertexBuffer_Append(int32_t index, const void* value, uint32_t size);
// 0 when frozen, -1 when the device buffer could not be made (the data is kept).
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
// Fills a buffer from a byte buffer: the whole used size when source_offset is 0 and count
// negative, else count vertices from source_offset.
void VertexBuffer_FillFromBuffer(VertexBuffer* buffer, const ScriptByteBuffer& source, const VertexFormat* format,
                                 int32_t source_offset, int32_t count);

// ---- submission ----
// Draws vertices [first, first + count) (count negative: to the end) with a primitive type and a
// texture value (a page id, -1, or an entry). An index outside the table raises "Vertex Submit
// being passed an invalid buffer index".
void VertexBuffer_Submit(int32_t index, int32_t primitive, int64_t texture, int32_t first, int32_t count);
// vertex_submit(buffer, primitive, texture) as the built-in runs it, its checks and messages
// included, for game code that submits hundreds of buffers a frame.
void VertexBuffer_SubmitValues(const RValue& buffer, int32_t primitive, const RValue& texture);

// ---- built-ins ----
void VertexBuffer_RegisterBuiltins();
// Re-binds the writers, submits and freeze: the verifying forms, or the fast ones.
void VertexBuffer_SelectBuiltins(bool verifying);

// The direct calls of compiled scripts: begin and end with the built-ins' checks, and fast
// writers that do nothing for an index outside the table.
void Vertex_Begin(int32_t index, int32_t format_id);
void Vertex_End(int32_t index);
void Vertex_Position(int32_t index, float x, float y);
void Vertex_Colour(int32_t index, uint32_t colour, float alpha);
void Vertex_Texcoord(int32_t index, float u, float v);
// colour & 0xFFFFFF with alpha x 255 (truncated, kept within 0..255) in the top byte.
uint32_t Vertex_ColourValue(uint32_t colour, float alpha);

// ---- updates in place (the update built-ins' typed forms; each raises its own messages) ----
// Copies bytes of a byte buffer to a byte offset of the vertex buffer; source_offset and size
// are optional (negative: absent).
void VertexBuffer_UpdateFromBuffer(int32_t index, int32_t destination_offset, int32_t byte_buffer,
                                   int32_t source_offset, bool has_source_offset, int32_t size);
// Copies vertices of another vertex buffer to a vertex of this one.
void VertexBuffer_UpdateFromVertex(int32_t index, int32_t destination_vertex, int32_t source_index,
                                   int32_t source_vertex, bool has_source_vertex, int32_t count);
