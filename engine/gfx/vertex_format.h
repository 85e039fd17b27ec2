// Vertex formats: the builder behind the vertex-format built-ins, the table of formats by id,
// element types and usages, and the byte-order swap of vertex data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t k_vertex_format_custom = 0x1000000;

// Element usages.
enum VertexUsage : int32_t {
    k_usage_position = 1, k_usage_colour = 2, k_usage_normal = 3, k_usage_texcoord = 4,
    k_usage_blendweight = 5, k_usage_blendindices = 6
};

struct VertexElement {
    int32_t offset, type, usage, bit;
};

// One input-element description of a format (what a device input layout is built from).
struct VertexInputElement {
    int32_t usage;           // turned into its semantic name when a layout is made
    int32_t semantic_index;  // earlier elements of the same usage
    int32_t dxgi_format;
    int32_t offset;
};

struct VertexFormat {
    int32_t id = 0;
    int32_t count = 0;
    std::vector<VertexElement> elements;
    std::vector<VertexInputElement> input_elements;
    uint32_t bits = 0;
    int32_t stride = 0;
    uint32_t usage_mask = 0;

    void AddElement(int32_t type, int32_t usage, uint32_t bit);
    bool Equals(const VertexFormat& other) const;
    void FreeLayoutElements() { input_elements.clear(); }
};

int32_t VertexType_Size(int32_t type);
int32_t VertexType_ComponentCount(int32_t type);
int32_t VertexType_ComponentSize(int32_t type);
// "POSITION", "COLOR" ... for usages 1..14, "INVALID" otherwise.
const char* VertexUsage_SemanticName(int32_t usage);

VertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_FreeAll();
// Builds the format's input-element descriptions (called when a format is ended).
void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexData_SwapByteOrder(const VertexFormat* format, uint8_t* data, int32_t count, int32_t offset,
                              int32_t size, bool wraps);

// The built-ins' typed forms. Misuse raises the runtime error of the built-in and leaves the
// builder as it was; the results are what the built-ins answer.
bool VertexFormat_Begin(int argc);
bool VertexFormat_AddPosition();
bool VertexFormat_AddPosition3d();
bool VertexFormat_AddColour();
bool VertexFormat_AddNormal();
bool VertexFormat_AddTexcoord();
bool VertexFormat_AddCustom(int32_t type, int32_t usage);
// The new format's id, or -1 after the error.
int32_t VertexFormat_End();
void VertexFormat_Delete(uint32_t id);
// What vertex_format_get_info describes; false when the id names no format.
struct VertexFormatInfo {
    struct Element {
        int32_t usage, type, size, offset;
    };
    int32_t stride = 0;
    int32_t num_elements = 0;
    std::vector<Element> elements;
};
bool VertexFormat_GetInfo(int32_t id, VertexFormatInfo* out);
// True while a format is being built (tests).
bool VertexFormat_Building();
