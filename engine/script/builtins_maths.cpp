// Script-facing maths and random built-ins: argument reads and errors around the typed maths
// functions.
#include <cmath>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/random.h"
#include "engine/script/maths.h"
#include "engine/script/maths_group.h"

namespace {

constexpr double k_pi = 3.141592653589793;

void number(RValue& result, double d)
{
    value_from_real(&result, d);
    result.flags = 0;
}

// One-argument double functions share one adapter shape.
template <double (*Fn)(double)>
void unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    number(result, Fn(QJGR(pad.args(), 0)));
}

double d_abs(double x) { return std::fabs(x); }
double d_floor(double x) { return std::floor(x); }
double d_ceil(double x) { return std::ceil(x); }
double d_sqr(double x) { return x * x; }
double d_exp(double x) { return std::exp(x); }
double d_ln(double x) { return std::log(x); }
double d_log2(double x) { return std::log(x) / std::log(2.0); }
double d_log10(double x) { return std::log10(x); }
double d_sin(double x) { return std::sin(x); }
double d_cos(double x) { return std::cos(x); }
double d_tan(double x) { return std::tan(x); }
double d_atan(double x) { return std::atan(x); }
double d_dsin(double x) { return std::sin(Math_DegToRad(x)); }
double d_dcos(double x) { return std::cos(Math_DegToRad(x)); }
double d_dtan(double x) { return std::tan(Math_DegToRad(x)); }
double d_datan(double x) { return std::atan(x) * 180.0 / k_pi; }

void checked(RValue& result, MathChecked r)
{
    if (r.error != nullptr) {
        RaiseErrorText(r.error);
        return;
    }
    number(result, r.value);
}

void F_Sqrt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    checked(result, Math_Sqrt(QJGR(pad.args(), 0)));
}

void F_Arcsin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    checked(result, Math_Arcsin(double(QJGF(pad.args(), 0)), false));
}

void F_Darcsin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    checked(result, Math_Arcsin(double(QJGF(pad.args(), 0)), true));
}

void F_Arccos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    checked(result, Math_Arccos(QJGR(pad.args(), 0), false));
}

void F_Darccos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    checked(result, Math_Arccos(QJGR(pad.args(), 0), true));
}

void F_Arctan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    number(result, std::atan2(QJGR(pad.args(), 0), QJGR(pad.args(), 1)));
}

void F_Darctan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    number(result, std::atan2(QJGR(pad.args(), 0), QJGR(pad.args(), 1)) * 180.0 / k_pi);
}

void F_Power(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    number(result, std::pow(QJGR(pad.args(), 0), QJGR(pad.args(), 1)));
}

void F_Logn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    double base = QJGR(pad.args(), 0);
    number(result, std::log(QJGR(pad.args(), 1)) / std::log(base));
}

// min and max answer the chosen argument itself (its kind kept); ties keep the earlier one.
void min_max(RValue& result, int argc, RValue* args, bool largest)
{
    if (argc <= 0) {
        number(result, 0);
        return;
    }
    int32_t best = 0;
    double best_value = QJGR(args, 0);
    for (int i = 1; i < argc; ++i) {
        double v = QJGR(args, i);
        if (largest ? v > best_value : v < best_value) {
            best = i;
            best_value = v;
        }
    }
    value_copy_construct(&result, &args[best]);
}

void F_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { min_max(result, argc, args, false); }
void F_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { min_max(result, argc, args, true); }

std::vector<double> reals(int argc, RValue* args)
{
    std::vector<double> v(size_t(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) v[size_t(i)] = QJGR(args, i);
    return v;
}

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<double> v = reals(argc, args);
    number(result, Math_Mean(v.data(), argc));
}

void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<double> v = reals(argc, args);
    number(result, Math_Median(v.data(), argc));
}

void F_Choose(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        number(result, 0);
        return;
    }
    value_copy_construct(&result, &args[Math_ChooseIndex(argc)]);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    number(result, Math_Clamp(QJGR(pad.args(), 0), QJGR(pad.args(), 1), QJGR(pad.args(), 2)));
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    number(result, Math_Lerp(QJGR(pad.args(), 0), QJGR(pad.args(), 1), QJGR(pad.args(), 2)));
}

void F_AngleDifference(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    number(result, Math_AngleDifference(QJGF(pad.args(), 0), QJGF(pad.args(), 1)));
}

void F_PointDistance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 4);
    RValue* a = p.args();
    number(result, Math_PointDistance(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3)));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 6);
    RValue* a = p.args();
    number(result, Math_PointDistance3D(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5)));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 4);
    RValue* a = p.args();
    number(result, Math_PointDirection(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3)));
}

void F_LengthdirX(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 2);
    number(result, Math_LengthdirX(QJGF(p.args(), 0), QJGF(p.args(), 1)));
}

void F_LengthdirY(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 2);
    number(result, Math_LengthdirY(QJGF(p.args(), 0), QJGF(p.args(), 1)));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 4);
    RValue* a = p.args();
    number(result, QJGR(a, 0) * QJGR(a, 2) + QJGR(a, 1) * QJGR(a, 3));
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 6);
    RValue* a = p.args();
    number(result, QJGR(a, 0) * QJGR(a, 3) + QJGR(a, 1) * QJGR(a, 4) + QJGR(a, 2) * QJGR(a, 5));
}

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 4);
    RValue* a = p.args();
    number(result, Math_DotProductNormalised(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3)));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 6);
    RValue* a = p.args();
    number(result,
           Math_DotProduct3DNormalised(QJGF(a, 0), QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGF(a, 5)));
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 1);
    Math_SetEpsilon(QJGR(p.args(), 0));
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) { number(result, MathEpsilon); }

// ---- random ----

void F_RandomRange(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 2);
    number(result, Math_RandomRange(QJGR(p.args(), 0), QJGR(p.args(), 1)));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 1);
    number(result, double(Math_IRandom(GetArgInt64(p.args(), 0))));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 2);
    number(result, double(Math_IRandomRange(GetArgInt64(p.args(), 0), GetArgInt64(p.args(), 1))));
}

bool seed_refused()
{
    if (!Math_RandomSeedLocked()) return false;
    RaiseError("The random number seed is set to be read-only");
    return true;
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad p(argc, args, 1);
    if (seed_refused()) return;
    Random_Seed(QJGU32(p.args(), 0));
    number(result, 0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) { number(result, Random_GetSeed()); }

void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (seed_refused()) return;
    number(result, Math_Randomize());
}

const BuiltinFunction k_maths_builtins[] = {
    // registered 71-115
    {"random", unary<Math_Random>, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    {"abs", unary<d_abs>, 1},
    {"round", unary<Math_Round>, 1},
    {"floor", unary<d_floor>, 1},
    {"ceil", unary<d_ceil>, 1},
    {"sign", unary<Math_Sign>, 1},
    {"frac", unary<Math_Frac>, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", unary<d_sqr>, 1},
    {"exp", unary<d_exp>, 1},
    {"ln", unary<d_ln>, 1},
    {"log2", unary<d_log2>, 1},
    {"log10", unary<d_log10>, 1},
    {"sin", unary<d_sin>, 1},
    {"cos", unary<d_cos>, 1},
    {"tan", unary<d_tan>, 1},
    {"arcsin", F_Arcsin, 1},
    {"arccos", F_Arccos, 1},
    {"arctan", unary<d_atan>, 1},
    {"arctan2", F_Arctan2, 2},
    {"dsin", unary<d_dsin>, 1},
    {"dcos", unary<d_dcos>, 1},
    {"dtan", unary<d_dtan>, 1},
    {"darcsin", F_Darcsin, 1},
    {"darccos", F_Darccos, 1},
    {"darctan", unary<d_datan>, 1},
    {"darctan2", F_Darctan2, 2},
    {"degtorad", unary<Math_DegToRad>, 1},
    {"radtodeg", unary<Math_RadToDeg>, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    // registered 162-175
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 1},
};

} // namespace

BuiltinTable MathGroup_MathsTable()
{
    return {k_maths_builtins, int32_t(sizeof k_maths_builtins / sizeof k_maths_builtins[0])};
}
