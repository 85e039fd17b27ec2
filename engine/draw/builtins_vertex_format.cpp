// The vertex-format built-ins: scripts begin a format, add its elements and end it, which gives
// a vertex-format reference that script vertex buffers are typed by.
#include "engine/core/conversion.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/gfx/vertex_format.h"
#include "engine/script/builtin_rows.h"

namespace {

constexpr uint32_t k_member_attr = 7;

void F_Begin(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    VertexFormat_Begin(argc);
    value_from_real(&result, -1);
}

template <bool (*Add)()>
void F_Add(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Add();
}

void F_AddCustom(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    VertexFormat_AddCustom(QJGI32(args, 0), QJGI32(args, 1));
}

void F_End(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const int32_t id = VertexFormat_End();
    if (id < 0) value_from_real(&result, -1);
    else value_from_ref(&result, k_RefVertexFormat, id);
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) { VertexFormat_Delete(QJGU32(args, 0)); }

bool format_exists(int32_t id) { return VertexFormat_Find(id) != nullptr; }

void F_GetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = GetArgRefIndexChecked(args, 0, k_RefVertexFormat, format_exists, true, false);
    VertexFormatInfo info;
    if (!VertexFormat_GetInfo(id, &info)) return;
    RValue elements{};
    Array_CreateFromReals(&elements, 0, nullptr);
    for (const VertexFormatInfo::Element& e : info.elements) {
        RValue element{};
        RValue_NewStruct(&element);
        element.obj->AddReal("usage", e.usage, k_member_attr);
        element.obj->AddReal("type", e.type, k_member_attr);
        element.obj->AddReal("size", e.size, k_member_attr);
        element.obj->AddReal("offset", e.offset, k_member_attr);
        Array_PushValue(&elements, &element);
        free_value(&element);
    }
    free_value(&result);
    RValue_NewStruct(&result);
    result.obj->AddReal("stride", info.stride, k_member_attr);
    result.obj->AddReal("num_elements", info.num_elements, k_member_attr);
    result.obj->AddRValue("elements", &elements, k_member_attr);
    free_value(&elements);
}

const BuiltinSupply k_supplies[] = {
    {"vertex_format_begin", F_Begin},
    {"vertex_format_add_position", F_Add<VertexFormat_AddPosition>},
    {"vertex_format_add_position_3d", F_Add<VertexFormat_AddPosition3d>},
    {"vertex_format_add_colour", F_Add<VertexFormat_AddColour>},
    {"vertex_format_add_color", F_Add<VertexFormat_AddColour>},
    {"vertex_format_add_normal", F_Add<VertexFormat_AddNormal>},
    {"vertex_format_add_texcoord", F_Add<VertexFormat_AddTexcoord>},
    {"vertex_format_add_textcoord", F_Add<VertexFormat_AddTexcoord>},
    {"vertex_format_add_custom", F_AddCustom},
    {"vertex_format_end", F_End},
    {"vertex_format_delete", F_Delete},
    {"vertex_format_get_info", F_GetInfo},
};

}  // namespace

void VertexFormat_ProvideBuiltins() { Builtin_SupplyAll(k_supplies); }
