// The typed maths and random functions of the scripting language, and the direct-call forms
// compiled scripts use for the most frequent ones. The single-precision formulas compute in
// float (contraction is off for the whole build, so results match on every machine).
#pragma once

#include <cstdint>

struct RValue;

// ---- rounding and checked functions ----
// Ties to even; infinities and NaN unchanged; beyond the 64-bit range 0.
double Math_Round(double x);
double Math_Sign(double x);
double Math_Frac(double x);
// A checked result: error is the message to raise, or null.
struct MathChecked {
    double value;
    const char* error;
};
MathChecked Math_Sqrt(double x);
// degrees: the result in degrees. arcsin takes its argument already read in single precision.
MathChecked Math_Arcsin(double x, bool degrees);
MathChecked Math_Arccos(double x, bool degrees);
double Math_DegToRad(double x);
double Math_RadToDeg(double x);
double Math_Clamp(double x, double low, double high);
double Math_Lerp(double a, double b, double t);
// Ignores values outside [0, 1); 0 becomes 1e-11.
void Math_SetEpsilon(double x);

// ---- single precision ----
float Math_AngleDifference(float a, float b);
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
float Math_DotProductNormalised(float x1, float y1, float x2, float y2);
float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2);

// ---- several values ----
// The index of the first smallest (largest) number; 0 for none.
int32_t Math_MinIndex(const double* values, int32_t n);
int32_t Math_MaxIndex(const double* values, int32_t n);
double Math_Mean(const double* values, int32_t n);
// The upper median: element n / 2 of the values sorted ascending (NaN sorts as larger).
double Math_Median(const double* values, int32_t n);
// A random index below n (0 for none).
int32_t Math_ChooseIndex(int32_t n);

// ---- random ----
// Set while the rollback session owns the seed: seeding built-ins then refuse.
bool Math_RandomSeedLocked();
void Math_SetRandomSeedLocked(bool locked);
// A 63-bit draw (low word first) modulo |n| with n's sign; a bound of 0 gives 0.
int64_t Random_BelowInt64(int64_t n);
int64_t Math_IRandom(int64_t n);
int64_t Math_IRandomRange(int64_t a, int64_t b);
double Math_Random(double x);
double Math_RandomRange(double a, double b);
// The seed randomize derives from a clock reading t.
uint32_t Math_SeedFromClock(uint64_t t);
// Where randomize takes its seed: null for the clock (every run differs); a run that must
// repeat itself (the test harness) hands a source of its own.
using RandomizeSeedSource = uint32_t (*)();
void Math_SetRandomizeSeedSource(RandomizeSeedSource source);
// Seeds from the seed source (the clock by default) and returns the seed.
uint32_t Math_Randomize();

// ---- direct-call forms of compiled scripts ----
double Math_Abs(double x);
double Math_Cos(double x);
// result becomes a copy of the chosen value.
void Math_Max(RValue* result, int32_t count, RValue** values);
void Math_Min(RValue* result, int32_t count, RValue** values);
void Math_Choose(RValue* result, int32_t count, RValue** values);
