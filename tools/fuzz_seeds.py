#!/usr/bin/env python3
"""Seeds for the fuzz targets, made from the model's worked examples.

usage: fuzz_seeds.py DATA_DIR OUT_DIR

Writes OUT_DIR/<target>/<n> files: engine requests of every capability's worked example (for
the compute and JSON targets), the quantity texts of their inputs (for the unit target), and
figure requests whose texts, matrices, edges and vectors reach every figure kind (for the figure
target's own test capability).
"""
import json
import pathlib
import sys


def main() -> int:
    data, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    requests, quantities = [], set()
    for topic in sorted((data / "topics").glob("*.json")):
        for cap in json.loads(topic.read_text(encoding="utf-8")).get("capabilities", []):
            inputs = {}
            for symbol, given in (cap.get("example") or {}).items():
                if isinstance(given, list) and len(given) == 2 and all(isinstance(x, str) for x in given):
                    text = (given[0] + " " + given[1]).strip()
                    quantities.add(text)
                    inputs[symbol] = text
                else:
                    inputs[symbol] = given
            requests.append(json.dumps({"key": cap["key"], "inputs": inputs}, ensure_ascii=False))
    figure = {"key": "bmed_bmi", "inputs": {"m": "70 kg", "h": "1.75 m"}, "budget": 60}
    figure_inputs = [
        {"note": "p = 1, q = 0"}, {"note": "p and not (q or r)", "note2": "q -> s"},
        {"note": "AaBb", "note2": "aaBb"}, {"note": "banana"}, {"note": "caf\u00e9 au lait", "note2": "xyz"},
        {"g": "X-Y 2, Y-Z 3, Z-X 4", "note": "X, Z"}, {"g": "0-1, 1-2", "X": "0 0; 1 0; 0 1"},
        {"X": "0 1; 1 1; 2 0; 3 3", "w": "1, -1", "n": 0}, {"xs": "3, 4", "w": "1, 0"}, {"X": "1 2; 3 4"},
    ]
    figures = [json.dumps({**figure, "inputs": {**figure["inputs"], **extra}}, ensure_ascii=False)
               for extra in figure_inputs]
    seeds = {
        "fuzz-figure_request": figures,
        "fuzz-compute_request": requests,
        "fuzz-json_read": requests,
        "fuzz-unit_parse": sorted(quantities),
    }
    for target, texts in seeds.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for i, text in enumerate(texts):
            (folder / str(i)).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
