#!/usr/bin/env python3
"""Seeds for the fuzz targets, each in the form its target reads.

usage: fuzz_seeds.py DATA_DIR OUT_DIR

Writes OUT_DIR/fuzz-<target>/<n>, one folder for every target. Most are made from the model's
capability records in DATA_DIR; the unit spellings come from the engine's unit table and the
two test capabilities' inputs from the definitions that their targets' headers (fuzz/*.h)
hold or include:
- compute_request: requests to the target's own capability, one input at a time given in each
  unit the table spells for its kind, or each sample of its type, beside the worked example's;
- compute_builtin: every worked example with its units, and the inputs of every documented
  question;
- json_read: the engine requests of every worked example;
- unit_parse: the unit texts of the table (its rows, special words and prefixed forms), of the
  kinds, and of the worked examples', documented questions' and outputs' quantities;
- figure_request: figure requests whose texts, matrices, edges and vectors reach every figure
  kind of the target's own test capability; these values are written here by hand;
- ask_question: the documented questions, the questions and the templates;
- ask_search: capability names, the words of names and meanings, symbols and keywords;
- sym_text: each side of the equations in methods and conditions, its names turned into the
  reader's x, y, z and t and its products written out, with powers as ** and as ^;
- symbolic_ops: the same expressions compiled to the target's stack programs.
"""
import ast
import itertools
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
ROOT = pathlib.Path(__file__).resolve().parent.parent
UNITS_SOURCE = ROOT / "ov-engine/src/engine/units.cpp"
# The targets whose capability is a test definition of their own, and where it is written.
TEST_DEFINITIONS = {"compute_request": ROOT / "fuzz/compute_request.h",
                    "figure_request": ROOT / "ov-engine/tests/figures/every_kind_pack.h"}
# Figure inputs that between them reach every figure kind of the figure target's capability: a
# truth table, a cross, a word, a graph, points, weights, a matrix. Written by hand, as the
# model's data has no texts or edges.
FIGURE_INPUTS = [
    {"note": "p = 1, q = 0"}, {"note": "p and not (q or r)", "note2": "q -> s"},
    {"note": "AaBb", "note2": "aaBb"}, {"note": "banana"}, {"note": "caf\u00e9 au lait", "note2": "xyz"},
    {"g": "X-Y 2, Y-Z 3, Z-X 4", "note": "X, Z"}, {"g": "0-1, 1-2", "X": "0 0; 1 0; 0 1"},
    {"X": "0 1; 1 1; 2 0; 3 3", "w": "1, -1", "n": 0}, {"xs": "3, 4", "w": "1, 0"}, {"X": "1 2; 3 4"},
]
SAMPLES_PER_TYPE = 3  # values of one input type tried in the requests to a test capability
NUMBER_AND_UNIT = re.compile(r"\s*[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?\s*(.*)", re.S)


def block(source, name):
    """The text between `name[] = {` and the `};` that closes it in a C++ source."""
    start = source.find(name + "[] = {")
    end = source.find("\n};", start)
    if start < 0 or end < 0:
        sys.exit(f"fuzz_seeds.py: no table {name} in {UNITS_SOURCE}")
    return source[start:end]


def unit_table():
    """The engine's unit table: ([(symbol, exponents, prefixable)], special words, prefixes)."""
    source = UNITS_SOURCE.read_text(encoding="utf-8")
    rows = [(m.group(1), tuple(int(e) for e in m.group(2).split(",")), m.group(3) == "true")
            for m in re.finditer(r'\{"([^"]+)",\s*[^,{]+,\s*\{([-0-9,\s]+)\},\s*(true|false)\}',
                                 block(source, "UNIT_TABLE"))]
    words = re.findall(r'\{"([^"]+)",\s*DIM_', block(source, "SPECIAL_WORDS"))
    prefixes = [chr(int(m.group(1)[2:], 16)) if m.group(1).startswith("\\u") else m.group(1)
                for m in re.finditer(r"U'(\\u[0-9A-Fa-f]{4}|[^'\\])'", block(source, "PREFIXES"))]
    if not rows or not words or not prefixes:
        sys.exit(f"fuzz_seeds.py: the unit table of {UNITS_SOURCE} no longer reads")
    return rows, words, prefixes


def unit_spellings(table):
    """(spelling, exponents) of every row, prefixed form and special word (these last without
    exponents) of the table."""
    rows, words, prefixes = table
    for symbol, exps, prefixable in rows:
        yield symbol, exps
        if prefixable:
            yield from ((prefix + symbol, exps) for prefix in prefixes)
    yield from ((word, None) for word in words)


def test_definition(header):
    """The JSON definition a target's header holds as its raw string."""
    text = header.read_text(encoding="utf-8")
    start, end = text.find('R"json('), text.find(')json"')
    if start < 0 or end < 0:
        sys.exit(f"fuzz_seeds.py: no definition in {header}")
    return json.loads(text[start + len('R"json('):end])


def example_values(structured_example):
    """The inputs of a solve('key', name='value', ...) example."""
    return dict(re.findall(r"(\w+)\s*=\s*'([^']*)'", structured_example))


def test_requests(definition, spellings, samples):
    """Requests to each procedure of a test definition: its example, then the example with one
    input changed, to each unit the table spells for the input's kind (and a bare number), or
    to each sample of its type; and the example as [name, value] pairs and asking for a target."""
    for proc in definition["procedures"]:
        key, given = proc["key"], example_values(proc.get("structured_example", ""))
        base = {spec["symbol"]: given[spec["symbol"]] for spec in proc["inputs"] if spec["symbol"] in given}
        yield {"key": key, "inputs": base}
        for spec in proc["inputs"]:
            symbol, kind = spec["symbol"], definition["kinds"].get(spec.get("kind", ""))
            if kind is not None:
                number = given.get(symbol, "1").split()[0]
                dim = tuple(int(d) for d in kind["dim"])
                values = [f"{number} {s}" for s, exps in spellings if exps == dim] + [float(number)]
            elif spec.get("type") == "choice":
                values = spec.get("choices", [])
            else:
                values = samples.get(spec.get("type", "number"), [])[:SAMPLES_PER_TYPE]
            yield from ({"key": key, "inputs": {**base, symbol: v}} for v in values)
        yield {"key": key, "inputs": [[name, value] for name, value in base.items()]}
        yield {"key": key, "inputs": base, "target": proc.get("primary", "")}


def input_types(cap):
    return {spec["symbol"]: spec.get("type", "number") for spec in cap.get("inputs", [])}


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
    tokens = re.findall(r"\*\*|\d+\.?\d*(?:[eE][-+]?\d+)?|[A-Za-z_]\w*|\S", expr.replace("^", "**"))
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
    differentiates, substitutes into and expands it; nothing when it cannot be built, or when
    its values and those of the steps after it do not all fit on the target's stack."""
    try:
        tree = ast.parse(as_python(expr), mode="eval").body
    except (SyntaxError, ValueError, RecursionError):
        return None
    steps, stack = [], 1  # the target's stack starts with x

    def push(op, a, b, values=1):
        """Appends a step that answers `values` values; the place of the last one."""
        nonlocal stack
        if stack + values > STACK_LIMIT:
            raise OverflowError
        steps.append(bytes([op, a & 0xFF, b & 0xFF]))
        stack += values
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
        # d/dx once, then x replaced by the expression in that derivative and expanded (the
        # step answers both), then the polynomial in x of the expression. The target keeps a
        # value only while its stack has room, and the substitution and the expansion act on the
        # value last kept: a derivative left off the full stack would have them act on another.
        push(9, top, 9)
        push(10, 0, top, values=2)
        push(11, top, 0)
    except (OverflowError, RecursionError):
        return None
    return b"".join(steps)


def main() -> int:
    data, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    table = unit_table()
    spellings = list(unit_spellings(table))
    units = [s for s, _ in spellings]
    units += [kind.get("unit", "") for kind in json.loads((data / "kinds.json").read_text(encoding="utf-8")).values()]
    requests, unit_requests, samples = [], [], {}
    questions, search, formulas = [], [], []
    for cap in capabilities(data):
        types = input_types(cap)
        requests.append(json.dumps({"key": cap["key"], "inputs": example_inputs(cap, False)}, ensure_ascii=False))
        unit_requests.append(json.dumps({"key": cap["key"], "inputs": example_inputs(cap, True)}, ensure_ascii=False))
        for symbol, given in (cap.get("example") or {}).items():
            if isinstance(given, list) and len(given) == 2 and all(isinstance(x, str) for x in given):
                units.append(given[1])
                samples.setdefault(types.get(symbol), []).append(given[0])
        units += [part.get("unit", "") for part in cap.get("outputs", [])]
        # The checks differ from their question by one value: they would only slow the start.
        questions += cap.get("questions", []) + cap.get("templates", [])
        questions += [form.get("q") for form in cap.get("forms", [])]
        for question, inputs in documented_forms(cap):
            if isinstance(inputs, dict):
                unit_requests.append(json.dumps({"key": cap["key"], "inputs": inputs}, ensure_ascii=False))
                units += [NUMBER_AND_UNIT.fullmatch(v).group(1) for symbol, v in inputs.items()
                          if types.get(symbol) == "number" and isinstance(v, str) and NUMBER_AND_UNIT.fullmatch(v)]
        search += [cap["name"], cap["key"]] + cap.get("keywords", [])
        for part in cap.get("inputs", []) + cap.get("outputs", []):
            search += [part.get("symbol", ""), part.get("meaning", "")]
        search += re.findall(r"[A-Za-z][A-Za-z'-]+", cap["name"])
        for text in [cap.get("method", "")] + cap.get("assumptions", []) + cap.get("conditions", []):
            formulas += formula_sides(text)

    # The figure target's capability names the types of the hand-written inputs, which then also
    # serve as samples of the types the model's data lacks.
    figure_definition = test_definition(TEST_DEFINITIONS["figure_request"])
    figure_types = {spec["symbol"]: spec.get("type", "number")
                    for proc in figure_definition["procedures"] for spec in proc["inputs"]}
    for symbol, value in itertools.chain.from_iterable(extra.items() for extra in FIGURE_INPUTS):
        samples.setdefault(figure_types.get(symbol), []).append(value)
    samples = {t: list(dict.fromkeys(values)) for t, values in samples.items()}
    figure_proc = figure_definition["procedures"][0]
    figure_base = example_values(figure_proc.get("structured_example", ""))
    figures = [json.dumps({"key": figure_proc["key"], "inputs": {**figure_base, **extra}, "budget": 60},
                          ensure_ascii=False) for extra in FIGURE_INPUTS]
    own_requests = [json.dumps(r, ensure_ascii=False)
                    for r in test_requests(test_definition(TEST_DEFINITIONS["compute_request"]), spellings, samples)]
    # The reader knows only the names x, y, z and t, and reads no product left implied by a space.
    reader_forms = [as_python(renamed(f)) for f in formulas]
    expressions = reader_forms + [e.replace("**", "^") for e in reader_forms]
    programs = [p for p in (stack_program(renamed(f)) for f in formulas) if p]

    def unique(items):
        return list(dict.fromkeys(i for i in items if i))

    seeds = {
        "fuzz-figure_request": figures,
        "fuzz-compute_request": unique(own_requests),
        "fuzz-json_read": requests,
        "fuzz-compute_builtin": unique(unit_requests),
        "fuzz-unit_parse": unique(units),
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
