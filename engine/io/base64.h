// Base64 with the standard alphabet and "=" padding: the engine's encoder, its decoder that
// stops at the first character outside the alphabet, and the decoded-length estimate.
#pragma once

#include <cstdint>

// Writes the encoding of length bytes and a zero byte into output. When they do not fit in
// capacity nothing is written past it and the runtime error "base64_encode:: error too small a
// buffer passed in to base64_encode, encoded size %d, buffer size %d\n" is raised.
void Base64_Encode(const uint8_t* bytes, int32_t length, char* output, int32_t capacity);
// Decodes text up to the first "=" or character outside the alphabet, writing at most
// capacity bytes (and, with terminate, a zero after them when it fits). Answers the bytes
// written (the terminator not counted).
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* output, bool terminate);
// The decoded length a text announces from its last group of four: -3 for an empty text.
int32_t Base64_DecodedLength(const char* text);
