// The text form of every value kind (concatenation, string arguments, debug output, error
// messages), with cycle detection for arrays and structs.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
struct TextBuffer;
class QJObjectBase;

// Arrays and structs nested deeper than this print the language's marker for a cycle in place
// of their contents ("Warning: recursive array found" or "... struct found"), so a value nested
// tens of thousands deep prints without running out of stack. The language layer's JSON form
// stops at the same depth.
constexpr int32_t k_ValueTextMaxDepth = 1000;

// Appends v's text at *cursor in a memory-manager buffer [*start, *start + *capacity) that
// always holds a terminating zero at the cursor; grows the buffer (to at least twice its
// capacity) when the text does not fit. A null *start starts a new buffer.
void RValue_ToText(char** cursor, char** start, int32_t* capacity, const RValue* v);
// Appends v's text to out.
void RValue_AppendText(std::string& out, const RValue* v);
std::string RValue_TextOf(const RValue* v);
// Appends v's text to a growable text buffer.
void text_buffer_append_value(TextBuffer* buffer, const RValue* v);

// The language layer's toString call for a struct or method: looks up the member toString
// (own members, then the prototype chain) and, when callable, calls it with the struct as
// self and other. Returns true and the call's result in *result when it was called.
using StructToStringHook = bool (*)(QJObjectBase* object, RValue* result);
void ValueText_SetStructToStringHook(StructToStringHook hook);
StructToStringHook ValueText_StructToStringHook();

// The number form used by RValue_ToText: "NaN", "inf" / "-inf", an integral value as an integer,
// anything else with two decimals.
void ValueText_AppendNumber(std::string& out, double d);
// An integral d within the int64 range written into digits (at least 24 bytes) as that
// integer, the way ValueText_AppendNumber writes it; answers its length, or 0 (nothing
// written) for any other d.
int32_t ValueText_WholeNumber(double d, char* digits);
