#!/usr/bin/env python3
"""Writes the binary64 test vectors under ov-engine/tests/data/f64/: one file per function.

The expected results come from Python's math module (glibc's libm on an FMA machine, whose exp,
log, log2, pow, expm1, sinh, cosh, tanh and log10 are the algorithms the engine implements);
where math raises (domain errors, overflow) the IEEE value comes from the same libm through
ctypes. log1p's expected values are mpmath's log1p at 320 bits, correctly rounded; the engine's
log1p must be within one ulp of them. hypot2 and hypot3 hold Python's math.hypot, the accurate
norm, of two and three values.

Only the outputs are stored in full. Inputs are either listed (the edge cases) or drawn from a
splitmix64 stream by a few rules that the C++ test implements as well, so the files stay small.

File layout, little-endian:
  "OVF64VEC"  u32 version = 1  u32 arity  u64 seed  u32 block count  u32 reserved = 0
  each block: u32 type  u32 count, then
     type 0 (listed): count * arity u64 input bit patterns, case by case
     type 1 (drawn):  arity * {u32 rule, u32 reserved = 0, u64 a, u64 b}, one per argument
  u64 case count, then case count * u64 expected output bit patterns.
Drawn inputs take the stream's values in case order and argument order. Rules, with r the next
stream value:
  0 BITS          bits = a + r mod (b - a + 1)
  1 SIGNED_BITS   as BITS, then the sign bit is set when the next value is odd
  2 INTEGER       n = a + r mod (b - a + 1) in 64-bit two's complement; the double of n
  3 HALF_INTEGER  n as INTEGER; (2n + 1) * 0.5

Usage: tools/gen_f64_vectors.py [output directory]
"""
import ctypes
import ctypes.util
import math
import struct
import sys
from fractions import Fraction
from pathlib import Path

import mpmath

MASK64 = (1 << 64) - 1
SIGN = 1 << 63
BITS, SIGNED_BITS, INTEGER, HALF_INTEGER = 0, 1, 2, 3
MAX_BITS = 0x7FEFFFFFFFFFFFFF
MIN_NORMAL_BITS = 0x0010000000000000
MAX_SUBNORMAL_BITS = 0x000FFFFFFFFFFFFF
INF_BITS = 0x7FF0000000000000
QNAN_BITS = 0x7FF8000000000000


def b(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def d(u):
    return struct.unpack("<d", struct.pack("<Q", u & MASK64))[0]


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)


def draw(rng, rule, a, b_):
    span = (b_ - a + 1) & MASK64
    assert span != 0
    u = (a + rng.next() % span) & MASK64
    if rule == BITS:
        return u
    if rule == SIGNED_BITS:
        return u | SIGN if rng.next() & 1 else u
    n = u - (1 << 64) if u & SIGN else u
    assert abs(n) <= 1 << 52
    if rule == INTEGER:
        return b(float(n))
    if rule == HALF_INTEGER:
        return b(float(2 * n + 1) * 0.5)
    raise ValueError(rule)


def near(u, spread=2):
    """u and its neighbours in bit order, with the same sign."""
    return [v for v in range(u - spread, u + spread + 1) if 0 <= v <= MASK64]


def both_signs(values):
    out = []
    for u in values:
        out += [u & ~SIGN, u | SIGN]
    return out


def high_word_edges(words):
    """Doubles whose high word is one of words, and their neighbours, both signs."""
    return both_signs([v for w in words for v in near(w << 32)])


SPECIALS = [0.0, -0.0, math.inf, -math.inf, math.nan, -math.nan, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0,
            d(1), d(1) * -1, d(MAX_SUBNORMAL_BITS), d(MIN_NORMAL_BITS), d(MAX_BITS), -d(MAX_BITS),
            math.pi, math.e, 1e-300, 1e300, 0.1, -0.1, 10.0, 100.0]


def unique(bits_list):
    seen, out = set(), []
    for u in bits_list:
        if u not in seen:
            seen.add(u)
            out.append(u)
    return out


# ---------------------------------------------------------------------------------------------
# Expected values

_libm = ctypes.CDLL(ctypes.util.find_library("m"))
for _name in ("exp", "log", "log2", "log10", "expm1", "sinh", "cosh", "tanh", "pow"):
    getattr(_libm, _name).restype = ctypes.c_double
    getattr(_libm, _name).argtypes = [ctypes.c_double] * (2 if _name == "pow" else 1)


def via_math(name):
    py = getattr(math, name)
    c = getattr(_libm, name)

    def f(*args):
        try:
            return py(*args)
        except (ValueError, OverflowError):
            return c(*args)

    return f


def log1p_reference(x):
    if math.isnan(x):
        return x
    if x == -1.0:
        return -math.inf
    if x < -1.0:
        return math.nan
    if math.isinf(x) or x == 0.0:
        return x
    with mpmath.workprec(320):
        sign, man, exp, _ = mpmath.log1p(mpmath.mpf(x))._mpf_
    v = Fraction(man) * Fraction(2) ** exp
    return float(-v if sign else v)


def hypot_of(*args):
    return math.hypot(*args)


# ---------------------------------------------------------------------------------------------
# Input sets

def exp_set():
    listed = [b(x) for x in SPECIALS]
    listed += both_signs([v for e in (-60, -55, -54, -53, 9, 10) for v in near(b(2.0 ** e))])
    listed += near(b(709.782712893384), 4) + near(b(-708.3964185322641), 4)
    listed += near(b(-745.1332191019411), 4) + near(b(-745.1332191019412), 4)
    listed += [b(float(n)) for n in range(-760, 720)] + [b(n + 0.5) for n in range(-760, 720)]
    drawn = [
        (40000, [(SIGNED_BITS, b(2.0 ** -54), b(745.2))]),
        (20000, [(BITS, b(-512.0), b(-745.2))]),
        (15000, [(BITS, b(512.0), b(709.8))]),
        (10000, [(SIGNED_BITS, b(2.0 ** -70), b(2.0 ** -50))]),
        (10000, [(SIGNED_BITS, b(0.25), b(4.0))]),
        (5000, [(SIGNED_BITS, 0, 0x7FFFFFFFFFFFFFFF)]),
    ]
    return listed, drawn


def log_set():
    listed = [b(x) for x in SPECIALS]
    listed += [b(10.0 ** n) for n in range(-323, 309)] + [b(2.0 ** n) for n in range(-1074, 1024)]
    listed += [b(float(n)) for n in range(1, 2000)]
    for edge in (0x3FEE000000000000, 0x3FF1090000000000, 0x3FEEA4AF00000000, 0x3FF0B55900000000,
                 0x3FF0000000000000, MIN_NORMAL_BITS, MAX_SUBNORMAL_BITS, MAX_BITS, INF_BITS):
        listed += near(edge, 3)
    drawn = [
        (40000, [(BITS, MIN_NORMAL_BITS, MAX_BITS)]),
        (20000, [(BITS, b(0.9), b(1.1))]),
        (10000, [(BITS, b(1.0 - 2.0 ** -20), b(1.0 + 2.0 ** -20))]),
        (10000, [(BITS, 1, MAX_SUBNORMAL_BITS)]),
        (10000, [(BITS, b(0.5), b(2.0))]),
        (5000, [(INTEGER, 1, 1 << 52)]),
        (5000, [(SIGNED_BITS, 0, QNAN_BITS)]),
    ]
    return listed, drawn


def pow_set():
    xs = SPECIALS + [3.0, -3.0, -8.0, 1.5, 1e-310, -1e-310, 1.0000000000000002, 0.9999999999999999]
    ys = SPECIALS + [3.0, -3.0, 1 / 3, 1.5, -1.5, 1024.0, -1074.0, -1075.0, -1080.0, 1023.0,
                     2.0 ** -65, 2.0 ** -66, 2.0 ** 63, -(2.0 ** 63), 2.0 ** 53, 2.0 ** 53 + 2,
                     2.0 ** 52 + 1, d(b(2.0 ** 63) - 1), 0.5 + 2.0 ** -52]
    listed = [v for x in xs for y in ys for v in (b(x), b(y))]
    drawn = [
        (30000, [(BITS, b(2.0 ** -10), b(2.0 ** 10)), (SIGNED_BITS, b(2.0 ** -10), b(64.0))]),
        (15000, [(BITS, MIN_NORMAL_BITS, MAX_BITS), (SIGNED_BITS, b(2.0 ** -20), b(1.5))]),
        (10000, [(SIGNED_BITS, b(2.0 ** -20), b(2.0 ** 20)), (INTEGER, -200 & MASK64, 200)]),
        (5000, [(SIGNED_BITS, b(1e-5), b(1e5)), (HALF_INTEGER, -100 & MASK64, 100)]),
        (10000, [(BITS, b(1.0 - 2.0 ** -10), b(1.0 + 2.0 ** -10)), (SIGNED_BITS, b(1024.0), b(2.0 ** 40))]),
        (10000, [(BITS, b(1.5), b(2.0)), (SIGNED_BITS, b(1000.0), b(1840.0))]),
        (10000, [(BITS, 1, MAX_SUBNORMAL_BITS), (SIGNED_BITS, b(2.0 ** -8), b(1.0))]),
        (5000, [(SIGNED_BITS, MIN_NORMAL_BITS, MAX_BITS), (SIGNED_BITS, b(2.0 ** -70), b(2.0 ** 70))]),
        (5000, [(SIGNED_BITS, b(0.5), b(4.0)), (INTEGER, -(1 << 52) & MASK64, 1 << 52)]),
    ]
    return listed, drawn


def expm1_set():
    listed = [b(x) for x in SPECIALS]
    listed += high_word_edges([0x4043687A, 0x40862E42, 0x3FD62E42, 0x3FD62E43, 0x3FF0A2B2, 0x3C900000])
    listed += near(b(709.782712893384), 4) + near(b(-38.816242111356935), 4)
    ln2 = math.log(2)
    for k in range(-60, 1026):
        for frac in (-0.5, 0.5):
            listed += near(b((k + frac) * ln2), 1)
    drawn = [
        (30000, [(SIGNED_BITS, b(2.0 ** -60), b(0.5))]),
        (30000, [(SIGNED_BITS, b(0.25), b(40.0))]),
        (15000, [(BITS, b(38.0), b(709.8))]),
        (10000, [(SIGNED_BITS, b(0.3), b(1.1))]),
        (10000, [(SIGNED_BITS, 0, b(2.0 ** -50))]),
        (5000, [(SIGNED_BITS, 0, 0x7FFFFFFFFFFFFFFF)]),
    ]
    return listed, drawn


def hyperbolic_set():
    listed = [b(x) for x in SPECIALS]
    listed += high_word_edges([0x40360000, 0x3E300000, 0x3FF00000, 0x40862E42, 0x3FD62E43, 0x3C800000])
    listed += both_signs(near(0x408633CE8FB9F87D, 3))
    listed += both_signs([b(float(n)) for n in range(1, 712)])
    drawn = [
        (30000, [(SIGNED_BITS, b(2.0 ** -30), b(1.0))]),
        (30000, [(SIGNED_BITS, b(1.0), b(22.5))]),
        (15000, [(SIGNED_BITS, b(22.0), b(711.0))]),
        (10000, [(SIGNED_BITS, b(709.7), b(710.6))]),
        (10000, [(SIGNED_BITS, 0, b(2.0 ** -25))]),
        (5000, [(SIGNED_BITS, 0, 0x7FFFFFFFFFFFFFFF)]),
    ]
    return listed, drawn


def log1p_set():
    listed = [b(x) for x in SPECIALS]
    listed += high_word_edges([0x3FDA827A, 0x3E200000, 0x3C900000, 0x3FD2BEC3, 0x3FD2BEC4, 0x43400000])
    listed += near(b(-1.0), 3) + near(b(math.sqrt(2) - 1), 3) + near(b(math.sqrt(0.5) - 1), 3)
    drawn = [
        (30000, [(SIGNED_BITS, b(2.0 ** -60), b(0.5))]),
        (20000, [(BITS, b(-0.25), b(-1.0))]),
        (2000, [(BITS, 0xBFD2BEC400000000, 0xBFD2BEC4000FFFFF)]),  # where the reduction bound lies
        (30000, [(BITS, b(0.25), MAX_BITS)]),
        (10000, [(BITS, b(0.25), b(4.0))]),
        (5000, [(SIGNED_BITS, 0, b(2.0 ** -28))]),
        (5000, [(SIGNED_BITS, 0, 0x7FFFFFFFFFFFFFFF)]),
    ]
    return listed, drawn


def hypot_set(arity):
    def args(*ranges):
        return [(SIGNED_BITS, lo, hi) for lo, hi in ranges]

    row = [0.0, 3.0, 4.0, 1e-320, 1e-310, 1e308, math.inf, math.nan, 1.0, 2.0 ** -1023]
    listed = []
    for x in row:
        for y in row:
            vals = [x, y] if arity == 2 else [x, y, 12.0]
            listed += [b(v) for v in vals]
    drawn = [
        (8000, args(*[(b(2.0 ** -30), b(2.0 ** 30))] * arity)),
        (4000, args(*[(MIN_NORMAL_BITS, MAX_BITS)] * arity)),
        (4000, args(*[(1, b(2.0 ** -1000))] * arity)),
        (4000, args(*[(b(0.5), b(2.0))] * arity)),
    ]
    return listed, drawn


FUNCTIONS = [
    # file, arity, expected value, input set, seed
    ("exp", 1, via_math("exp"), exp_set, 0x0E0E0E0E01),
    ("log", 1, via_math("log"), log_set, 0x0E0E0E0E02),
    ("log2", 1, via_math("log2"), log_set, 0x0E0E0E0E03),
    ("log10", 1, via_math("log10"), log_set, 0x0E0E0E0E04),
    ("pow", 2, via_math("pow"), pow_set, 0x0E0E0E0E05),
    ("expm1", 1, via_math("expm1"), expm1_set, 0x0E0E0E0E06),
    ("sinh", 1, via_math("sinh"), hyperbolic_set, 0x0E0E0E0E07),
    ("cosh", 1, via_math("cosh"), hyperbolic_set, 0x0E0E0E0E08),
    ("tanh", 1, via_math("tanh"), hyperbolic_set, 0x0E0E0E0E09),
    ("log1p", 1, log1p_reference, log1p_set, 0x0E0E0E0E0A),
    ("hypot2", 2, hypot_of, lambda: hypot_set(2), 0x0E0E0E0E0B),
    ("hypot3", 3, hypot_of, lambda: hypot_set(3), 0x0E0E0E0E0C),
]


def write_file(path, arity, fn, input_set, seed):
    listed, drawn = input_set()
    if arity == 1:
        listed = unique(listed)
    assert len(listed) % arity == 0
    head = bytearray(b"OVF64VEC")
    head += struct.pack("<IIQII", 1, arity, seed, 1 + len(drawn), 0)
    cases = []
    head += struct.pack("<II", 0, len(listed) // arity)
    head += struct.pack(f"<{len(listed)}Q", *listed)
    cases += [listed[i:i + arity] for i in range(0, len(listed), arity)]
    rng = SplitMix64(seed)
    for count, rules in drawn:
        assert len(rules) == arity
        head += struct.pack("<II", 1, count)
        for rule, a, b_ in rules:
            head += struct.pack("<IIQQ", rule, 0, a & MASK64, b_ & MASK64)
        for _ in range(count):
            cases.append([draw(rng, rule, a & MASK64, b_ & MASK64) for rule, a, b_ in rules])
    outputs = [b(fn(*[d(u) for u in case])) for case in cases]
    body = struct.pack("<Q", len(cases)) + struct.pack(f"<{len(outputs)}Q", *outputs)
    path.write_bytes(bytes(head) + body)
    return len(cases)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        Path(__file__).resolve().parent.parent / "ov-engine/tests/data/f64")
    out.mkdir(parents=True, exist_ok=True)
    for name, arity, fn, input_set, seed in FUNCTIONS:
        n = write_file(out / f"{name}.bin", arity, fn, input_set, seed)
        print(f"{name}: {n} cases")


if __name__ == "__main__":
    main()
