// The typed maths and random functions of the scripting language.
#include "engine/script/maths.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/random.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"

namespace {

constexpr double k_pi = 3.141592653589793;
constexpr float k_pi_f = 3.1415927f;

bool g_seed_locked = false;
RandomizeSeedSource g_randomize_source = nullptr;

// The draw of a value below a magnitude (0 means the full 64-bit range).
uint64_t draw_63_bits()
{
    uint64_t lo = Random_Next();
    uint64_t hi = Random_Next();
    return (lo | (hi << 32)) & 0x7FFFFFFFFFFFFFFFull;
}

} // namespace

double Math_Round(double x)
{
    if (std::isinf(x) || std::isnan(x)) return x;
    double r = std::nearbyint(x);
    if (r < -9223372036854775808.0 || r > 9223372036854775808.0) return 0.0;
    // Through a signed 64-bit integer, as the x86 conversion does (2^63 wraps to -2^63).
    return double(TruncToInt64(r));
}

double Math_Sign(double x)
{
    if (x > 0) return 1.0;
    if (x == 0) return 0.0;
    return -1.0;  // NaN counts as negative
}

double Math_Frac(double x)
{
    double whole;
    return std::modf(x, &whole);
}

MathChecked Math_Sqrt(double x)
{
    if (!(x >= -MathEpsilon)) {
        return {0.0, std::isnan(x) ? "Cannot apply sqrt to NaN" : "Cannot apply sqrt to negative number."};
    }
    return {std::sqrt(x > 0 ? x : 0.0), nullptr};
}

MathChecked Math_Arcsin(double x, bool degrees)
{
    double e = MathEpsilon;
    if (!(x >= -1 - e && x <= 1 + e)) return {0.0, "Error in function arcsin()."};
    double r = std::asin(x < -1 ? -1.0 : (x > 1 ? 1.0 : x));
    return {degrees ? r * 180.0 / k_pi : r, nullptr};
}

MathChecked Math_Arccos(double x, bool degrees)
{
    double e = MathEpsilon;
    if (!(x >= -1 - e && x <= 1 + e)) return {0.0, "Error in function arccos()."};
    double r = std::acos(x < -1 ? -1.0 : (x > 1 ? 1.0 : x));
    return {degrees ? r * 180.0 / k_pi : r, nullptr};
}

double Math_DegToRad(double x) { return x * k_pi / 180.0; }
double Math_RadToDeg(double x) { return x * 180.0 / k_pi; }

double Math_Clamp(double x, double low, double high)
{
    double m = low > x ? low : x;
    return high < m ? high : m;
}

double Math_Lerp(double a, double b, double t) { return a + t * (b - a); }

void Math_SetEpsilon(double x)
{
    if (!(x >= 0 && x < 1)) return;
    MathEpsilon = x == 0 ? 0.00000000001 : x;
}

float Math_AngleDifference(float a, float b)
{
    return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

float Math_PointDistance(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    float dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx != 0 || std::isnan(dx)) {
        float a = std::atan2(dy, dx) * 180.0f / k_pi_f;
        return a <= 0 ? -a : 360.0f - a;
    }
    if (dy > 0) return 270.0f;
    if (dy < 0) return 90.0f;
    return 0.0f;
}

namespace {
// A value that passes an integer by less than 0.0001 snaps to it (toward 0).
float snap(float v)
{
    float whole;
    float part = std::modf(v, &whole);
    return std::fabs(part) < 0.0001f ? whole : v;
}
} // namespace

float Math_LengthdirX(float length, float direction)
{
    return snap(length * std::cos(direction * k_pi_f / 180.0f));
}

float Math_LengthdirY(float length, float direction)
{
    return snap(-length * std::sin(direction * k_pi_f / 180.0f));
}

float Math_DotProductNormalised(float x1, float y1, float x2, float y2)
{
    float l1 = std::sqrt(x1 * x1 + y1 * y1);
    float l2 = std::sqrt(x2 * x2 + y2 * y2);
    return (x1 * x2 + y1 * y2) / (l1 * l2);
}

float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2)
{
    float l1 = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    float l2 = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    return (x1 * x2 + y1 * y2 + z1 * z2) / (l1 * l2);
}

int32_t Math_MinIndex(const double* values, int32_t n)
{
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
        if (values[i] < values[best]) best = i;
    return best;
}

int32_t Math_MaxIndex(const double* values, int32_t n)
{
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
        if (values[i] > values[best]) best = i;
    return best;
}

double Math_Mean(const double* values, int32_t n)
{
    if (n <= 0) return 0.0;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += values[i];
    return sum / n;
}

double Math_Median(const double* values, int32_t n)
{
    if (n <= 0) return 0.0;
    // An insertion sort with the comparison of median: an unordered pair counts as larger.
    // It stays in bounds whatever NaNs the values hold.
    std::vector<double> v(values, values + n);
    auto greater = [](double a, double b) { return !(a < b) && !(a == b); };
    for (size_t i = 1; i < v.size(); ++i) {
        double x = v[i];
        size_t j = i;
        while (j > 0 && greater(v[j - 1], x)) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = x;
    }
    return v[size_t(n / 2)];
}

int32_t Math_ChooseIndex(int32_t n)
{
    if (n <= 0) return 0;
    uint32_t drawn = Random_Below(n);
    int32_t i = int32_t(std::floor(float(drawn)));
    return i > n - 1 ? n - 1 : i;
}

bool Math_RandomSeedLocked() { return g_seed_locked; }
void Math_SetRandomSeedLocked(bool locked) { g_seed_locked = locked; }

int64_t Random_BelowInt64(int64_t n)
{
    // A bound of 0 has no value below it: answer 0 without a division by zero. The
    // magnitude is taken unsigned, so that the smallest integer has one too.
    if (n == 0) return 0;
    uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    uint64_t v = draw_63_bits() % magnitude;
    return n < 0 ? -int64_t(v) : int64_t(v);
}

int64_t Math_IRandom(int64_t n)
{
    // n + 1 (or n - 1) is formed unsigned so that the ends of the range do not overflow.
    uint64_t magnitude = n >= 0 ? uint64_t(n) + 1 : (0 - uint64_t(n)) + 1;
    uint64_t v = draw_63_bits() % magnitude;
    return n >= 0 ? int64_t(v) : -int64_t(v);
}

int64_t Math_IRandomRange(int64_t a, int64_t b)
{
    int64_t low = a < b ? a : b;
    int64_t high = a < b ? b : a;
    uint64_t magnitude = uint64_t(high) - uint64_t(low) + 1;  // 0: the full 64-bit range
    uint64_t v = draw_63_bits();
    if (magnitude != 0) v %= magnitude;
    return int64_t(uint64_t(low) + v);
}

double Math_Random(double x) { return x * Random_Real(1.0); }

double Math_RandomRange(double a, double b)
{
    double u = Random_Real(1.0);
    return u * std::fabs(b - a) + (a < b ? a : b);
}

uint32_t Math_SeedFromClock(uint64_t t)
{
    uint32_t hi = uint32_t(t >> 32);
    uint32_t lo = uint32_t(t);
    return uint32_t((hi + lo) ^ ((t >> 16) & 0xFFFF) ^ (t << 16));
}

void Math_SetRandomizeSeedSource(RandomizeSeedSource source) { g_randomize_source = source; }

uint32_t Math_Randomize()
{
    if (g_randomize_source != nullptr) return Random_Seed(g_randomize_source());
    // The microsecond clock plus the clock's own starting count, so that two runs started
    // at the same offset from start-up still differ.
    static const uint64_t start_count =
        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFFFFFFFFFF);
    uint64_t t = uint64_t(Timing_NowMicros()) + start_count;
    return Random_Seed(Math_SeedFromClock(t));
}

double Math_Abs(double x) { return std::fabs(x); }
double Math_Cos(double x) { return std::cos(x); }

namespace {
void choose_by(RValue* result, int32_t count, RValue** values, bool largest)
{
    free_value(result);
    if (count <= 0) {
        value_from_real(result, 0);
        result->flags = 0;
        return;
    }
    int32_t best = 0;
    double best_value = RValue_ToReal(values[0]);
    for (int32_t i = 1; i < count; ++i) {
        double v = RValue_ToReal(values[i]);
        if (largest ? v > best_value : v < best_value) {
            best = i;
            best_value = v;
        }
    }
    value_copy_construct(result, values[best]);
}
} // namespace

void Math_Max(RValue* result, int32_t count, RValue** values) { choose_by(result, count, values, true); }
void Math_Min(RValue* result, int32_t count, RValue** values) { choose_by(result, count, values, false); }

void Math_Choose(RValue* result, int32_t count, RValue** values)
{
    free_value(result);
    if (count <= 0) {
        value_from_real(result, 0);
        result->flags = 0;
        return;
    }
    value_copy_construct(result, values[Math_ChooseIndex(count)]);
}
