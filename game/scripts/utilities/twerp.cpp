// Script file twerp: one easing curve of 31 (linear, and back, bounce, circular, cubic, elastic,
// exponential, quadratic, quartic, quintic and sine, each in, out and in-out) from a start value
// to an end value at a position between 0 and 1.
#include <algorithm>
#include <cmath>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_twerp{"twerp"};

Fn twerp{"twerp"};
Fn lerp{"lerp"};
Fn power{"power"};
Fn arcsin{"arcsin"};

namespace builtin {
Fn sqrt{"sqrt"};
Fn sin{"sin"};
Fn sign{"sign"};
}

// The curves, by their numbers.
enum Ease {
    EASE_LINEAR,
    EASE_BACK_IN_OUT,
    EASE_BACK_IN,
    EASE_BACK_OUT,
    EASE_BOUNCE_IN_OUT,
    EASE_BOUNCE_OUT,
    EASE_BOUNCE_IN,
    EASE_CIRC_IN_OUT,
    EASE_CIRC_OUT,
    EASE_CIRC_IN,
    EASE_CUBIC_IN_OUT,
    EASE_CUBIC_OUT,
    EASE_CUBIC_IN,
    EASE_ELASTIC_IN_OUT,
    EASE_ELASTIC_OUT,
    EASE_ELASTIC_IN,
    EASE_EXPO_IN_OUT,
    EASE_EXPO_OUT,
    EASE_EXPO_IN,
    EASE_QUAD_IN_OUT,
    EASE_QUAD_OUT,
    EASE_QUAD_IN,
    EASE_QUART_IN_OUT,
    EASE_QUART_OUT,
    EASE_QUART_IN,
    EASE_QUINT_IN_OUT,
    EASE_QUINT_OUT,
    EASE_QUINT_IN,
    EASE_SINE_IN_OUT,
    EASE_SINE_OUT,
    EASE_SINE_IN,
    EASE_COUNT
};

constexpr double k_two_pi = 2 * pi;
// The sine kinds' quarter turn, to the digits the curves were tuned with.
constexpr double k_quarter_turn = 1.57079632679;

// The in-out kinds: the in-variant up to the midpoint, the out-variant from it.
struct InOut {
    int kind, in, out;
};
constexpr InOut k_in_out[] = {
    {EASE_BACK_IN_OUT, EASE_BACK_IN, EASE_BACK_OUT},       {EASE_BOUNCE_IN_OUT, EASE_BOUNCE_IN, EASE_BOUNCE_OUT},
    {EASE_CIRC_IN_OUT, EASE_CIRC_IN, EASE_CIRC_OUT},       {EASE_CUBIC_IN_OUT, EASE_CUBIC_IN, EASE_CUBIC_OUT},
    {EASE_ELASTIC_IN_OUT, EASE_ELASTIC_IN, EASE_ELASTIC_OUT}, {EASE_EXPO_IN_OUT, EASE_EXPO_IN, EASE_EXPO_OUT},
    {EASE_QUAD_IN_OUT, EASE_QUAD_IN, EASE_QUAD_OUT},       {EASE_QUART_IN_OUT, EASE_QUART_IN, EASE_QUART_OUT},
    {EASE_QUINT_IN_OUT, EASE_QUINT_IN, EASE_QUINT_OUT},
};

} // namespace

// function twerp(kind, start, end, pos, looped = false, option1, option2) {
//     kind = clamp(kind, 0, EASE_COUNT);
//     if (looped) pos = pos % 1;
//     pos = clamp(pos, 0, 1);
//     var change = end - start, mid = (start + end) / 2;
//     switch (kind) { ... one case per curve ... }
// }
// The in-out kinds call twerp once for the half they fall in, with the loop flag off; bounce in
// is bounce out turned round.
KNL_SCRIPT(twerp)
{
    const int argc = f.argc();
    Value start = f.arg(1);
    Value end = f.arg(2);
    Value pos = f.arg(3);
    Value looped = f.arg(4);
    if (looped.is_undefined()) looped = false;
    const Value kind = std::clamp(f.arg(0).real(), 0.0, double(EASE_COUNT));
    if (looped.truthy()) pos = pos % 1;
    pos = std::clamp(pos.real(), 0.0, 1.0);
    const Value change = end - start;
    const Value mid = (start + end) / 2;

    int curve = -1;
    for (int k = EASE_LINEAR; k < EASE_COUNT && curve < 0; ++k)
        if (kind == k) curve = k;
    if (curve < 0) return f.ret(Value());

    for (const InOut& split : k_in_out) {
        if (split.kind != curve) continue;
        const bool first_half = pos < 0.5;
        const Value from = first_half ? start : mid;
        const Value to = first_half ? mid : end;
        const Value at = first_half ? pos * 2 : (pos - 0.5) * 2;
        const int half = first_half ? split.in : split.out;
        if (curve == EASE_BACK_IN_OUT && argc > 5) return f.ret(twerp(half, from, to, at, false, f.arg(5)));
        if (curve == EASE_ELASTIC_IN_OUT && argc > 5)
            return f.ret(argc > 6 ? twerp(half, from, to, at, false, f.arg(5), f.arg(6))
                                  : twerp(half, from, to, at, false, f.arg(5)));
        return f.ret(twerp(half, from, to, at, false));
    }

    const Value& b = start;
    const Value& c = change;
    const Value& p = pos;
    const Value overshoot = argc > 5 ? f.arg(5) : Value(1.5);
    switch (curve) {
    case EASE_LINEAR: return f.ret(lerp(start, end, p));
    case EASE_BACK_IN: return f.ret(c * p * p * ((overshoot + 1) * p - overshoot) + b);
    case EASE_BACK_OUT: {
        const Value q = p - 1;
        return f.ret(c * (q * q * ((overshoot + 1) * q + overshoot) + 1) + b);
    }
    case EASE_BOUNCE_OUT: {
        if (p < 0.36363636363636365) return f.ret(c * (Value(7.5625) * p * p) + b);
        if (p < 0.7272727272727273) {
            const Value q = p - 0.5454545454545454;
            return f.ret(c * (Value(7.5625) * q * q + 0.75) + b);
        }
        if (p < 0.9090909090909091) {
            const Value q = p - 0.8181818181818182;
            return f.ret(c * (Value(7.5625) * q * q + 0.9375) + b);
        }
        const Value q = p - 0.9545454545454546;
        return f.ret(c * (Value(7.5625) * q * q + 0.984375) + b);
    }
    case EASE_BOUNCE_IN: return f.ret(end + start - twerp(EASE_BOUNCE_OUT, start, end, Value(1) - p, false));
    case EASE_CIRC_OUT: {
        const Value q = p - 1;
        return f.ret(c * builtin::sqrt(Value(1) - q * q) + b);
    }
    case EASE_CIRC_IN: return f.ret(-c * (builtin::sqrt(Value(1) - p * p) - 1) + b);
    case EASE_CUBIC_OUT: return f.ret(c * (power(p - 1, 3) + 1) + b);
    case EASE_CUBIC_IN: return f.ret(c * power(p, 3) + b);
    case EASE_ELASTIC_OUT:
    case EASE_ELASTIC_IN: {
        const Value period_factor = argc > 5 ? f.arg(5) : Value(0.3);
        const Value span = argc > 6 ? f.arg(6) : Value(5);
        if (p == 0 || c == 0) return f.ret(start);
        if (p == 1) return f.ret(end);
        const Value period = span * period_factor;
        const Value shift = builtin::sign(c) == -1 ? period * 0.25 : period / k_two_pi * arcsin(1);
        if (curve == EASE_ELASTIC_OUT)
            return f.ret(c * power(2, Value(-10) * p) * builtin::sin((p * span - shift) * k_two_pi / period) + c + b);
        const Value q = p - 1;
        return f.ret(-(c * power(2, Value(10) * q) * builtin::sin((q * span - shift) * k_two_pi / period)) + b);
    }
    case EASE_EXPO_OUT: return f.ret(c * (Value(1) - power(2, Value(-10) * p)) + b);
    case EASE_EXPO_IN: return f.ret(c * power(2, Value(10) * (p - 1)) + b);
    case EASE_QUAD_OUT: return f.ret(-c * p * (p - 2) + b);
    case EASE_QUAD_IN: return f.ret(c * p * p + b);
    case EASE_QUART_OUT: {
        const Value q = p - 1;
        return f.ret(-c * (q * q * q * q - 1) + b);
    }
    case EASE_QUART_IN: return f.ret(c * p * p * p * p + b);
    case EASE_QUINT_OUT: {
        const Value q = p - 1;
        return f.ret(c * (q * q * q * q * q + 1) + b);
    }
    case EASE_QUINT_IN: return f.ret(c * p * p * p * p * p + b);
    case EASE_SINE_IN_OUT: return f.ret(c * 0.5 * (Value(1) - std::cos(pi * p.real())) + b);
    case EASE_SINE_OUT: return f.ret(c * builtin::sin(p * k_quarter_turn) + b);
    case EASE_SINE_IN: return f.ret(c * (Value(1) - std::cos(p.real() * k_quarter_turn)) + b);
    default: return f.ret(Value());
    }
}

KNL_GLOBAL_SCRIPT(twerp) { global[v_twerp] = Bind(twerp.method(), f.self()); }
