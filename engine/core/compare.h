// Comparison of two values of any kinds (with the epsilon for numbers), value hashes and the
// typeof names of the kinds.
#pragma once

#include <cstdint>

struct RValue;

// The comparison epsilon: 0.00001 at start, changed only by math_set_epsilon.
extern double MathEpsilon;

constexpr int k_CompareEquality = 0;  // mode of ==, !=
constexpr int k_CompareOrdering = 1;  // mode of <, <=, >, >=: conversion failures and arrays raise
constexpr int k_CompareNotComparable = -2;

// -1 left below right, 0 equal, 1 left above right (or simply different), -2 not comparable.
int RValue_Compare(const RValue* left, const RValue* right, double epsilon, int mode);
uint64_t RValue_Hash(const RValue* v);
uint32_t RValue_Hash32(const RValue* v);
// "number", "string", "array", ... "struct" or "method"; "unknown" for anything else.
const char* RValue_KindName(const RValue* v);
