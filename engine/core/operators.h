// The value operators of compiled scripts: compound assignments, two-operand forms,
// increments and comparisons with the language's rules for mixing kinds.
#pragma once

#include <cstdint>

struct RValue;

// ---- compound assignments: change l in place and return it (l is unchanged after an error) ----
RValue* value_add_assign(RValue* l, const RValue* r);
RValue* value_sub_assign(RValue* l, const RValue* r);
RValue* value_mul_assign(RValue* l, const RValue* r);
RValue* value_div_assign(RValue* l, const RValue* r);
RValue* value_mod_assign(RValue* l, const RValue* r);
RValue* value_add_assign_int(RValue* l, int32_t i);
RValue* value_add_assign_real(RValue* l, double x);
RValue* value_add_assign_int64(RValue* l, int64_t v);
RValue* value_or_assign_int64(RValue* l, int64_t v);

// ---- two-operand forms: out = a copy of the left operand, then the compound assignment ----
RValue* value_add(RValue* out, const RValue* l, const RValue* r);
RValue* value_sub(RValue* out, const RValue* l, const RValue* r);
RValue* value_mul(RValue* out, const RValue* l, const RValue* r);
RValue* value_div(RValue* out, const RValue* l, const RValue* r);
RValue* value_mod(RValue* out, const RValue* l, const RValue* r);
RValue* value_add_int(RValue* out, const RValue* l, int32_t i);
RValue* value_sub_int(RValue* out, const RValue* l, int32_t i);
RValue* value_mul_int(RValue* out, const RValue* l, int32_t i);
RValue* value_add_real(RValue* out, const RValue* l, double x);
RValue* value_sub_real(RValue* out, const RValue* l, double x);
RValue* value_mul_real(RValue* out, const RValue* l, double x);
RValue* value_div_real(RValue* out, const RValue* l, double x);
RValue* value_add_float(RValue* out, const RValue* l, float x);
RValue* value_add_int64(RValue* out, const RValue* l, int64_t v);
RValue* int_add_value(RValue* out, int32_t i, const RValue* r);
RValue* int_sub_value(RValue* out, int32_t i, const RValue* r);
RValue* int_mul_value(RValue* out, int32_t i, const RValue* r);
RValue* real_sub_value(RValue* out, double x, const RValue* r);
RValue* real_mul_value(RValue* out, double x, const RValue* r);
RValue* real_div_value(RValue* out, double x, const RValue* r);

// ---- increments ----
RValue* value_increment(RValue* v);
RValue* value_decrement(RValue* v);
// out = a copy of the old value, then v is incremented.
RValue* value_post_increment(RValue* out, RValue* v);

// ---- comparisons (RValue_Compare with MathEpsilon; equality mode 0, ordering mode 1) ----
bool value_equals(const RValue* l, const RValue* r);
bool value_equals_int(const RValue* l, int32_t i);
bool value_equals_int64(const RValue* l, int64_t v);
bool value_not_equals(const RValue* l, const RValue* r);
bool value_not_equals_int(const RValue* l, int32_t i);
bool value_not_equals_int64(const RValue* l, int64_t v);
bool value_less(const RValue* l, const RValue* r);
bool value_less_int(const RValue* l, int32_t i);
bool value_less_real(const RValue* l, double x);
bool value_less_equal(const RValue* l, const RValue* r);
bool value_less_equal_int(const RValue* l, int32_t i);
bool value_greater(const RValue* l, const RValue* r);
bool value_greater_int(const RValue* l, int32_t i);
bool value_greater_than_real(const RValue* l, double x);
bool value_greater_equal(const RValue* l, const RValue* r);
bool value_greater_equal_int(const RValue* l, int32_t i);
bool value_greater_equal_int64_3(const RValue* l);

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)" with both operands' texts.
void report_operand_type_error(const char* op, const RValue* l, const RValue* r);
