#!/usr/bin/env python3
"""Holds the symbolic target's seed programs (tools/fuzz_seeds.py) to the target's stack at its
edge: a program is made exactly when its expression's values and those of the steps that close it
all fit, and it then ends in those steps, each on the expression.

usage: stack_programs_test.py
"""
import importlib.util
import pathlib
import sys
import unittest


def seed_script():
    path = pathlib.Path(__file__).resolve().parent.parent / "fuzz_seeds.py"
    spec = importlib.util.spec_from_file_location("fuzz_seeds", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


SEEDS = seed_script()
# The target's stack starts with x; the closing steps answer the derivative, the substitution
# into it and its expansion, and the polynomial.
START, CLOSING = 1, 4
DIFF, SUBS_AND_EXPAND, POLY = 9, 10, 11


class StackPrograms(unittest.TestCase):
    def test_made_exactly_while_every_value_fits(self):
        # x under `depth` sines: the expression's own values are its x and each sine, the last of
        # which is the expression.
        for depth in range(SEEDS.STACK_LIMIT):
            values = START + depth + 1 + CLOSING
            with self.subTest(depth=depth, values=values):
                program = SEEDS.stack_program("sin(" * depth + "x" + ")" * depth)
                if values > SEEDS.STACK_LIMIT:
                    self.assertIsNone(program)
                    continue
                self.assertIsNotNone(program)
                steps = [program[i:i + 3] for i in range(0, len(program), 3)]
                self.assertEqual(len(steps), depth + 1 + 3)
                expression = START + depth
                diff, subs, poly = steps[-3:]
                self.assertEqual((diff[0], diff[1]), (DIFF, expression))
                self.assertEqual((subs[0], subs[2]), (SUBS_AND_EXPAND, expression))
                self.assertEqual((poly[0], poly[1]), (POLY, expression))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
