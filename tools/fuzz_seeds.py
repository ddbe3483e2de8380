#!/usr/bin/env python3
"""Seeds for the fuzz targets, made from the model's capability records.

usage: fuzz_seeds.py DATA_DIR OUT_DIR

Writes OUT_DIR/fuzz-<target>/<n>, one folder for every target, each in the form its target reads:
- compute_request, json_read: engine requests of every capability's worked example;
- compute_builtin: the same with their units, and the inputs of every documented question;
- unit_parse: the quantity texts of the worked examples and documented questions;
- figure_request: figure requests whose texts, matrices, edges and vectors reach every figure
  kind of the target's own test capability;
- ask_question: the documented questions, the questions and the templates;
- ask_search: capability names, the words of names and meanings, symbols and keywords;
- sym_text: each side of the equations in methods and conditions, as written and with its
  names turned into the reader's x, y, z and t;
- symbolic_ops: the same expressions compiled to the target's stack programs.
"""
import ast
import json
import pathlib
import re
import sys

# The functions the symbolic target calls by name, in the order of its table.
SYM_FUNCTIONS = ["sin", "cos", "tan", "sec", "csc", "cot", "asin", "acos", "atan", "sinh",
                 "cosh", "tanh", "exp", "log", "Abs", "sqrt", "sign", "N", "S"]
# Names of the formula texts that are functions or constants, not quantities.
KNOWN_NAMES = {"exp", "ln", "log", "sqrt", "sin", "cos", "tan", "pi", "e", "abs", "max", "min", "sum"}
READER_NAMES = ["x", "y", "z", "t"]
STACK_LIMIT = 16  # the symbolic target keeps at most this many values


def capabilities(data):
    for topic in sorted((data / "topics").glob("*.json")):
        yield from json.loads(topic.read_text(encoding="utf-8")).get("capabilities", [])


def example_inputs(cap, with_units):
    inputs = {}
    for symbol, given in (cap.get("example") or {}).items():
        if isinstance(given, list) and len(given) == 2 and all(isinstance(x, str) for x in given):
            inputs[symbol] = (given[0] + " " + given[1]).strip() if with_units else given[0]
        else:
            inputs[symbol] = given
    return inputs


def documented_forms(cap):
    """Every form and check with its inputs, as (question, inputs or None)."""
    for form in cap.get("forms", []):
        yield form.get("q"), form.get("inputs")
        for check in form.get("checks", []):
            yield check.get("q"), check.get("inputs")


def formula_sides(text):
    """The expression texts of one method or condition: each side of each relation in it."""
    sides = []
    for part in re.split(r"[;:]|,\s|\bfor\b|\bwith\b|\bunless\b", text):
        for side in re.split(r"<=|>=|<<|==|=|<|>|\u2264|\u2265", part):
            side = side.strip()
            # A side of prose (three words in a row) is not a formula.
            if side and re.search(r"[-+*/^()0-9]", side) and not re.search(r"[A-Za-z]+ [a-z]+ [a-z]+", side):
                sides.append(side)
    return sides


def renamed(expr):
    """The expression with its quantity names replaced, in order of appearance, by x, y, z, t."""
    names = {}

    def rename(m):
        word = m.group(0)
        if word in KNOWN_NAMES:
            return word
        names.setdefault(word, READER_NAMES[len(names) % len(READER_NAMES)])
        return names[word]

    return re.sub(r"[A-Za-z_][A-Za-z_0-9]*", rename, expr)


def as_python(expr):
    """Everyday notation as Python's: ** for ^ and * where a product is implied."""
    tokens = re.findall(r"\d+\.?\d*(?:[eE][-+]?\d+)?|[A-Za-z_]\w*|\S", expr.replace("^", "**"))
    out = []
    for tok in tokens:
        if out:
            prev = out[-1]
            ends = prev == ")" or re.fullmatch(r"[\w.]+", prev)
            starts = tok == "(" or re.fullmatch(r"[\w.]+", tok)
            if ends and starts and not (tok == "(" and prev in KNOWN_NAMES | set(SYM_FUNCTIONS)):
                out.append("*")
        out.append(tok)
    return " ".join(out)


def stack_program(expr):
    """The symbolic target's program (three bytes a step) that builds the expression, then
    differentiates, substitutes into and expands it; nothing when it cannot be built."""
    try:
        tree = ast.parse(as_python(expr), mode="eval").body
    except (SyntaxError, ValueError, RecursionError):
        return None
    steps, stack = [], 1  # the target's stack starts with x

    def push(op, a, b):
        nonlocal stack
        if stack >= STACK_LIMIT:
            raise OverflowError
        steps.append(bytes([op, a & 0xFF, b & 0xFF]))
        stack += 1
        return stack - 1

    def number(x):
        if float(x).is_integer() and -128 * 7 <= x <= 127 * 7 + 255:
            a = max(-128, min(127, int(x) // 7))
            return push(1, a, int(x) - a * 7)
        for den in range(1, 13):
            num = round(x * den)
            if abs(num - x * den) < 1e-9 and -128 <= num <= 127:
                return push(2, num, den - 1)
        return push(1, 0, 1)  # a number out of reach: 1 keeps the shape

    def build(node):
        if isinstance(node, ast.Name):
            if node.id in ("x", "y", "z"):
                return push(0, "xyz".index(node.id), 0)
            return push(0, 0, 0) if node.id == "t" else number(3)
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return number(node.value)
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            zero = number(0)
            return push(4, zero, build(node.operand))
        if isinstance(node, ast.BinOp):
            ops = {ast.Add: 3, ast.Sub: 4, ast.Mult: 5, ast.Div: 6, ast.Pow: 7}
            op = ops.get(type(node.op))
            if op is None:
                raise OverflowError
            left, right = build(node.left), build(node.right)
            return push(op, left, right)
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and len(node.args) == 1:
            name = {"ln": "log", "abs": "Abs"}.get(node.func.id, node.func.id)
            if name not in SYM_FUNCTIONS:
                raise OverflowError
            return push(8, SYM_FUNCTIONS.index(name), build(node.args[0]))
        raise OverflowError

    try:
        top = build(tree)
    except (OverflowError, RecursionError):
        return None
    # d/dx once, then x replaced by the expression in that derivative and expanded, then the
    # polynomial in x of the expression.
    tail = [bytes([9, top, 9]), bytes([10, 0, top]), bytes([11, top, 0])]
    return b"".join(steps + tail)


def main() -> int:
    data, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    requests, unit_requests, quantities = [], [], set()
    questions, search, formulas = [], [], []
    for cap in capabilities(data):
        requests.append(json.dumps({"key": cap["key"], "inputs": example_inputs(cap, False)}, ensure_ascii=False))
        with_units = example_inputs(cap, True)
        unit_requests.append(json.dumps({"key": cap["key"], "inputs": with_units}, ensure_ascii=False))
        quantities.update(v for v in with_units.values() if isinstance(v, str) and v)
        # The checks differ from their question by one value: they would only slow the start.
        questions += cap.get("questions", []) + cap.get("templates", [])
        questions += [form.get("q") for form in cap.get("forms", [])]
        for question, inputs in documented_forms(cap):
            if isinstance(inputs, dict):
                unit_requests.append(json.dumps({"key": cap["key"], "inputs": inputs}, ensure_ascii=False))
                quantities.update(v for v in inputs.values() if isinstance(v, str) and re.match(r"-?[0-9.]", v))
        search += [cap["name"], cap["key"]] + cap.get("keywords", [])
        for part in cap.get("inputs", []) + cap.get("outputs", []):
            search += [part.get("symbol", ""), part.get("meaning", "")]
        search += re.findall(r"[A-Za-z][A-Za-z'-]+", cap["name"])
        for text in [cap.get("method", "")] + cap.get("assumptions", []) + cap.get("conditions", []):
            formulas += formula_sides(text)

    figure = {"key": "bmed_bmi", "inputs": {"m": "70 kg", "h": "1.75 m"}, "budget": 60}
    figure_inputs = [
        {"note": "p = 1, q = 0"}, {"note": "p and not (q or r)", "note2": "q -> s"},
        {"note": "AaBb", "note2": "aaBb"}, {"note": "banana"}, {"note": "caf\u00e9 au lait", "note2": "xyz"},
        {"g": "X-Y 2, Y-Z 3, Z-X 4", "note": "X, Z"}, {"g": "0-1, 1-2", "X": "0 0; 1 0; 0 1"},
        {"X": "0 1; 1 1; 2 0; 3 3", "w": "1, -1", "n": 0}, {"xs": "3, 4", "w": "1, 0"}, {"X": "1 2; 3 4"},
    ]
    figures = [json.dumps({**figure, "inputs": {**figure["inputs"], **extra}}, ensure_ascii=False)
               for extra in figure_inputs]
    expressions = [f for f in formulas] + [renamed(f) for f in formulas]
    programs = [p for p in (stack_program(renamed(f)) for f in formulas) if p]

    def unique(items):
        return list(dict.fromkeys(i for i in items if i))

    seeds = {
        "fuzz-figure_request": figures,
        "fuzz-compute_request": requests,
        "fuzz-json_read": requests,
        "fuzz-compute_builtin": unique(unit_requests),
        "fuzz-unit_parse": sorted(quantities),
        "fuzz-ask_question": unique(questions),
        "fuzz-ask_search": unique(search),
        "fuzz-sym_text": unique(expressions),
        "fuzz-symbolic_ops": unique(programs),
    }
    for target, items in seeds.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for i, item in enumerate(items):
            (folder / str(i)).write_bytes(item if isinstance(item, bytes) else item.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
