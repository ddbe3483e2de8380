#!/usr/bin/env python3
"""Writes float_text.txt: Python's own float texts as the oracle for the number-text tests.

Lines, fields separated by one space (texts never hold spaces):
  r <bits as 16 hex digits> <repr(x)>
  g <bits> <n> <format(x, '.{n}g')>
  p <text> <bits of float(text), or - when float() refuses it>
Run: python3 gen_float_text.py > float_text.txt (the seed fixes the output).
"""
import random
import struct

rng = random.Random(20240611)


def bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(b):
    return struct.unpack('<d', struct.pack('<Q', b))[0]


def finite_samples():
    xs = [0.1, 1 / 3, 2 / 3, 5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
          1.7976931348623157e308, 1e15, 1e16, 9999999999999998.0, 999999999999999.9,
          1e-4, 1e-5, 0.00012, 123456789012345680.0, 0.5, 1.5, 2.5, 999999.5, 9.9999999,
          1234.5678, 0.000012345, 100.0, 1e6, 1e22, 1e23, 5e-310, 4.35, 0.125, 2.0 ** 53, 2.0 ** 53 + 2]
    for e in range(-12, 25):
        xs += [10.0 ** e, 10.0 ** e * 1.5, 10.0 ** e * 9.5]
    for _ in range(120):  # random bit patterns: every magnitude, subnormals included
        b = rng.getrandbits(63)
        x = from_bits(b)
        if x == x and x not in (float('inf'),):
            xs.append(x)
    for _ in range(80):  # short decimals, where ties and carries happen
        xs.append(round(rng.uniform(0, 10), rng.randint(0, 4)) * 10.0 ** rng.randint(-8, 20))
    for _ in range(40):  # arbitrary values of everyday size
        xs.append(rng.uniform(-1e6, 1e6))
    out = []
    for i, x in enumerate(xs):
        out.append(-x if i % 3 == 1 else x)
    return out


def main():
    lines = []
    xs = finite_samples()
    for x in xs + [0.0, -0.0]:
        lines.append(f'r {bits(x):016x} {x!r}')
    ns = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16, 17, 18, 20, 25, 40]
    for x in xs:
        for n in rng.sample(ns, 3) + [6]:
            lines.append(f'g {bits(x):016x} {n} {format(x, f".{n}g")}')
    lines.append(f'g {bits(5e-324):016x} 800 {format(5e-324, ".800g")}')
    lines.append(f'g {bits(2.0 ** 1000):016x} 400 {format(2.0 ** 1000, ".400g")}')

    texts = ['1e309', '-1e309', '1e-400', '2.4703282292062328e-324', '2.4703282292062327e-324',
             '1e99999999999999999999', '1e-99999999999999999999', '0e99999999999999999999',
             '0.000000000000000000000000000000000000001e39', '1.7976931348623158e308',
             '1.7976931348623159e308', '9007199254740993', '0.1e1', '1E5', '1e+5', '00012',
             '1.', '.1', '-0', '+0.0', '1e', '1e+', '1..2', '.e1', '1.2.3', '--1', '1e5.5',
             '4.9406564584124654e-324', '123456789012345678901234567890e-20']
    for x in xs[:60]:
        r = repr(x)
        texts += [r, r.upper(), r + '0000000000000000000001', '0' * 5 + r.lstrip('-')]
    for _ in range(60):  # long digit strings, beyond the 17 digits that fix a double
        d = ''.join(rng.choice('0123456789') for _ in range(rng.randint(18, 60)))
        p = rng.randint(0, len(d))
        texts.append(d[:p] + '.' + d[p:] + f'e{rng.randint(-340, 310)}')
    for t in texts:
        try:
            v = float(t)
            lines.append(f'p {t} {bits(v):016x}')
        except ValueError:
            lines.append(f'p {t} -')
    print('\n'.join(lines))


main()
