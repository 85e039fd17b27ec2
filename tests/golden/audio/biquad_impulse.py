# Writes biquad_impulse.txt: the first 24 output samples of each filter kind for a unit
# impulse at 48000 Hz, from the cookbook formulas evaluated here on their own (doubles, with
# the filter state rounded to single precision), so the effect code is checked against an
# independent reckoning. Run: python3 biquad_impulse.py > biquad_impulse.txt
import math, struct

def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]

TWO_PI = 6.2831854820251465

def coefficients(kind, freq, q, gain, rate):
    w0 = freq * TWO_PI / rate
    c = math.cos(w0)
    alpha = math.sin(w0) / (2.0 * q)
    A = math.sqrt(gain)
    sh = 2.0 * math.sqrt(A) * alpha
    if kind == 'LPF2':
        b = ((1 - c) / 2, 1 - c, (1 - c) / 2); a = (1 + alpha, -2 * c, 1 - alpha)
    elif kind == 'HPF2':
        b = ((1 + c) / 2, -(1 + c), (1 + c) / 2); a = (1 + alpha, -2 * c, 1 - alpha)
    elif kind == 'PeakEQ':
        b = (1 + alpha * A, -2 * c, 1 - alpha * A); a = (1 + alpha / A, -2 * c, 1 - alpha / A)
    elif kind == 'LoShelf':
        b = (A * ((A + 1) - (A - 1) * c + sh), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - sh))
        a = ((A + 1) + (A - 1) * c + sh, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - sh)
    else:
        b = (A * ((A + 1) + (A - 1) * c + sh), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - sh))
        a = ((A + 1) - (A - 1) * c + sh, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - sh)
    return [b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]]

CASES = [('LPF2', 500.0, 1.5, 1.0), ('HPF2', 1500.0, 1.5, 1.0), ('PeakEQ', 1000.0, 2.0, 4.0),
         ('LoShelf', 200.0, 1.0, 4.0), ('HiShelf', 5000.0, 1.0, 0.25)]

for kind, freq, q, gain in CASES:
    b0, b1, b2, a1, a2 = coefficients(kind, freq, q, gain, 48000)
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for n in range(24):
        x = 1.0 if n == 0 else 0.0
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, y2, x1, y1 = x1, y1, x, f32(y)
        out.append(f32(y))
    print(kind, freq, q, gain, ' '.join('%.9g' % v for v in out))
