// The engine's small UTF-8 toolkit (decode, encode, count, compare, find, white space) and
// the typed text operations behind the string built-ins. Positions count characters from 1;
// the byte operations count bytes. Texts are zero-terminated; results are std::string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- helpers over zero-terminated UTF-8 ----
// The length of the character starting with byte b, from b alone (continuations unchecked).
int Utf8_CharLength(uint8_t b);
uint32_t Utf8_GetChar(const char** cursor);
uint32_t Utf8_PeekChar(const char* text);
void Utf8_PutChar(char** cursor, uint32_t code_point);
void Utf8_Append(std::string& out, uint32_t code_point);
int32_t Utf8_Length(const char* text);
int32_t Utf8_CompareN(const char* a, const char* b, int32_t n);
int32_t Utf8_CompareNoCase(const char* a, const char* b);
// The last character equal to x or y (single bytes; the terminator matches a 0), or null.
const char* Utf8_FindLastOf(const char* text, char x, char y);
bool Utf8_IsWhiteSpace(const char* text);
// Advances past up to n characters, stopping at the terminator; *reached_end tells whether
// the terminator was met before all n were skipped.
const char* Utf8_Skip(const char* text, int64_t n, bool* reached_end);

// ---- building text ----
// Replaces each "{i}" by args[i] (i below args.size()); inserted texts are not searched again.
std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& args);
// Fixed-point text of x: `integer_digits` places before the point (space padded) and
// `decimals` after it, rounded as printf rounds.
std::string String_FormatFixed(double x, int32_t integer_digits, int32_t decimals);
std::string String_Chr(uint32_t code_point);
std::string String_Repeat(const char* text, int32_t count);
std::string String_Lower(const char* text);
std::string String_Upper(const char* text);
// Keeps the characters whose first byte is an ASCII letter (letters), digit (digits), or either.
std::string String_Filter(const char* text, bool letters, bool digits);
std::string String_HashToNewline(const char* text);

// ---- characters and bytes ----
std::string String_CharAt(const char* text, int32_t position);
// -1 past the end, 0 at the terminator itself (position length + 1).
int32_t String_OrdAt(const char* text, int32_t position);
std::string String_Copy(const char* text, int32_t position, int32_t count);
std::string String_Delete(const char* text, int32_t position, int32_t count);
std::string String_Insert(const char* piece, const char* text, int32_t position);
// The byte at a clamped position (0 for the empty text).
int32_t String_ByteAt(const char* text, int32_t position);
// False when the position is outside the text; *out is then untouched.
bool String_SetByteAt(const char* text, int32_t position, int32_t byte, std::string* out);

// ---- search ----
int32_t String_Pos(const char* piece, const char* text);
int32_t String_PosExt(const char* piece, const char* text, int32_t start);
int32_t String_LastPos(const char* piece, const char* text);
int32_t String_LastPosExt(const char* piece, const char* text, int32_t start);
int32_t String_Count(const char* piece, const char* text);
std::string String_Replace(const char* text, const char* piece, const char* replacement, bool all);
bool String_StartsWith(const char* text, const char* piece);
bool String_EndsWith(const char* text, const char* piece);

// ---- trimming (offsets and lengths in bytes) ----
int32_t String_TrimStartWhite(const char* text);
// The byte length up to the end of the last character that is not white.
int32_t String_TrimEndWhite(const char* text, int32_t byte_length);
// The set's pieces are tried in order; an empty piece never matches (it would match forever).
int32_t String_TrimStartBySet(const char* text, const std::vector<std::string>& set);
int32_t String_TrimEndBySet(const char* text, int32_t byte_length, const std::vector<std::string>& set);

// ---- splitting ----
std::vector<std::string> String_Split(const char* text, const std::vector<std::string>& delimiters,
                                      bool remove_empty, double max_splits);
