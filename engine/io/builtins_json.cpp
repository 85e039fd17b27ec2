// json_stringify, json_parse, json_encode and json_decode: argument reading, the conversion
// state each call sets, and the file group's rows they fill.
#include <json-c/json.h>

#include <memory>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/io/ds_map.h"
#include "engine/io/json.h"
#include "engine/script/builtin_rows.h"

namespace {

struct TreePut {
    void operator()(json_object* tree) const { json_object_put(tree); }
};
using Tree = std::unique_ptr<json_object, TreePut>;

void set_text(RValue& result, const std::string& text)
{
    free_value(&result);
    RValue_InitString(&result, text.c_str());
    result.flags = 0;
}

void json_stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        RaiseError("json_stringify expects a parameter");
        return;
    }
    const bool pretty = argc > 1 && QJGB(args, 1);
    JsonConversionState state;
    state.replacer = argc > 2 ? &args[2] : nullptr;
    JsonStateScope scope(state);
    Tree tree(Value_ToJsonObject("", &args[0]));
    set_text(result, Json_Write(tree.get(), pretty ? JsonForm::Pretty : JsonForm::Plain));
}

void json_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || !args[0].Is(RValueKind::String)) {
        RaiseError("json_parse : expects a string argument");
        return;
    }
    JsonConversionState state;
    state.reviver = argc > 1 && !args[1].Is(RValueKind::Undefined) ? &args[1] : nullptr;
    state.no_tags = argc > 2 && QJGB(args, 2);
    JsonStateScope scope(state);
    const char* text = RValue_GetTextOrEmpty(&args[0]);
    free_value(&result);
    value_from_undefined(&result);
    if (text[0] == '\0') return;
    bool ok = false;
    std::string error;
    Tree tree(Json_ParseTree(text, &ok, &error));
    if (!ok) {
        RaiseError("JSON parse error : %s", error.c_str());
        return;
    }
    RValue value;
    value_from_undefined(&value);
    Json_ToValue(&value, "", tree.get());
    result = value;
}

// The map index json_encode reads: a handle's slot or the number read as an int32.
int32_t map_index(RValue* args)
{
    if (args[0].Is(RValueKind::Ref)) return Ref_Index(args[0].v64);
    return QJGI32(args, 0);
}

void json_encode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        set_text(result, "");
        return;
    }
    const int32_t index = map_index(args);
    const bool pretty = argc > 1 && QJGB(args, 1);
    DsLock lock;
    CDS_Map* map = DsMaps().At(index);
    if (map == nullptr) {
        set_text(result, "");
        return;
    }
    JsonStateScope scope(JsonConversionState{});
    Tree tree(DsMap_ToJsonObject(map));
    set_text(result, Json_Write(tree.get(), pretty ? JsonForm::Pretty : JsonForm::Plain));
}

// A new JSON object {"default": value}, taking the value.
json_object* wrap_default(json_object* value)
{
    json_object* object = json_object_new_object();
    json_object_object_add(object, "default", value);
    return object;
}

void json_decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Tree object;
    if (argc > 0 && args[0].Is(RValueKind::String)) {
        const char* text = RValue_GetTextOrEmpty(&args[0]);
        int32_t plain = -1;
        if (Json_DecodePlainObject(text, &plain)) {
            free_value(&result);
            value_from_ref(&result, k_RefDsMap, plain);
            result.flags = 0;
            return;
        }
        bool ok = false;
        json_object* tree = text[0] != '\0' ? Json_ParseTree(text, &ok, nullptr) : nullptr;
        if (tree == nullptr) object.reset(wrap_default(json_object_new_string(text)));
        else if (json_object_is_type(tree, json_type_object)) object.reset(tree);
        else object.reset(wrap_default(tree));
    } else {
        object.reset(wrap_default(json_object_new_double(argc > 0 ? QJGR(args, 0) : 0.0)));
    }
    const int32_t index = object != nullptr ? JsonObject_ToDsMap(object.get()) : -1;
    free_value(&result);
    value_from_ref(&result, k_RefDsMap, index);
    result.flags = 0;
}

const BuiltinFunction k_rows[] = {
    {"json_encode", json_encode, -1},
    {"json_decode", json_decode, 1},
    {"json_stringify", json_stringify, -1},
    {"json_parse", json_parse, 1},
};

}  // namespace

int32_t Json_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
