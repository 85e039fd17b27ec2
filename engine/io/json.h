// JSON text and script values: json-c trees made from values (with the tagged strings of values
// JSON cannot hold) and values made from trees, the map and list forms behind json_encode and
// json_decode, and json-c's three text forms.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
struct json_object;
class CDS_Map;

// The tagged strings of values without a JSON form.
constexpr const char* k_JsonNaN = "@@nan$$";
constexpr const char* k_JsonInfinity = "@@infinity$$";
constexpr const char* k_JsonNegInfinity = "@@-infinity$$";

// The deepest nesting the parser accepts (json-c's own default is 32).
constexpr int k_JsonMaxDepth = 128;

// json-c's writers: plain ("{"a":1}"), spaced ("{ "a": 1 }") and pretty (two-space indents).
enum class JsonForm { Plain, Spaced, Pretty };
// The text of a tree in a form; "null" for the null tree.
std::string Json_Write(json_object* tree, JsonForm form);

// The conversion state that the built-ins set for the length of one call and put back after
// it, so that a replacer or reviver may call them again.
struct JsonConversionState {
    const RValue* replacer = nullptr;  // json_stringify's third argument
    const RValue* reviver = nullptr;   // json_parse's second argument
    bool no_tags = false;              // json_parse's third argument: strings are never tags
};
class JsonStateScope {
public:
    explicit JsonStateScope(const JsonConversionState& state);
    ~JsonStateScope();
    JsonStateScope(const JsonStateScope&) = delete;
    JsonStateScope& operator=(const JsonStateScope&) = delete;

private:
    JsonConversionState m_saved;
};

// ---- values to JSON ----
// A new tree for the value (null for JSON null; the caller owns it). The replacer, when one is
// set, is called first with (key or "", value) and its result converted instead. Holds the
// data-structure lock; a value met again inside itself becomes null.
json_object* Value_ToJsonObject(const char* key, const RValue* value);
// A JSON object of a map's entries in its iteration order; keys that are not strings become
// their text form.
json_object* DsMap_ToJsonObject(CDS_Map* map);
// The spaced text of the map in slot index; false (text untouched) when there is no such map.
bool DsMap_ToJsonText(int32_t index, std::string* text);

// ---- JSON to values ----
// json_parse's conversion: out (released first) = the tree's value, the reviver applied after
// every conversion, children first.
void Json_ToValue(RValue* out, const char* key, json_object* tree);
// Parses UTF-8 text (nesting up to k_JsonMaxDepth) into a new tree; null with error set to
// json-c's description when it does not parse. A text of JSON null also gives null, without
// an error: ok tells them apart.
json_object* Json_ParseTree(const char* text, bool* ok, std::string* error);
// Parses and converts: true and the value (undefined for null text); false when the text
// does not parse, its description kept as the last error.
bool Json_ParseText(RValue* out, const char* text);
const std::string& Json_LastError();
// A "@ref " text as a reference value valid now, or undefined.
void Json_ParseRefTag(RValue* out, const char* text);
// A string's value under the tag rules: true and out set for a tag (NaN, the infinities, an
// int64, a reference), false for a plain string.
bool Json_DecodeTag(const char* text, RValue* out);

// ---- JSON to data structures ----
// json_decode's conversion of one scalar (null, booleans as 1/0, doubles, integers saturated
// to the int32 range, strings with tag decoding always on). out is released first.
void JsonScalar_ToValue(json_object* scalar, RValue* out);
// Slot of a new map holding an object's members (nested objects and arrays as marked maps and
// lists). Takes the data-structure lock.
int32_t JsonObject_ToDsMap(json_object* object);
// json_decode's quick road for text that is a plain JSON object (standard JSON, printable
// ASCII strings without \u escapes, no duplicate keys, modest integers and nesting): true and
// the slot of a new map equal to the one JsonObject_ToDsMap makes from json-c's tree of the
// text. False, with nothing made, for any other text, which takes that road instead.
bool Json_DecodePlainObject(const char* text, int32_t* index);
int32_t JsonArray_ToDsList(json_object* array);
// With index < 0: a new map from the text's object and its slot. Otherwise the members are
// added to the map in that slot and the answer is -1. -1 when the text does not parse or its
// value is not an object.
int32_t DsMap_FromJsonText(const char* text, int32_t index);

// Supplies json_encode, json_decode, json_stringify and json_parse to the file group's rows.
int32_t Json_SupplyBuiltins();
