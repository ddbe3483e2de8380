#!/usr/bin/env python3
"""Holds every include of the engine's sources to the layering: a file may include headers of
its own layer and of the layers it stands on, never of a layer above it or beside it.

usage: layer_includes.py LAYER_MAP SRC_DIR

LAYER_MAP is the map that ov-engine/CMakeLists.txt writes from its OV_LAYER_* lists (one layer a
line: "<layer>|<layers it links>|<folders>"), so the lists there stay the one place that says
which folder is in which layer. Each offending include is printed as "file:line: ..." with both
layers; the status is 1 when there is any.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# The engine's own headers are included as "ov/<folder>/<file>.h"; the model library's and the
# application's prefixes are above every layer of the engine.
ABOVE_THE_ENGINE = ("bms/", "desktop/")


def read_map(path: pathlib.Path):
    deps, layer_of = {}, {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        layer, below, folders = line.split("|")
        deps[layer] = below.split()
        for folder in folders.split():
            layer_of[folder] = layer
    return deps, layer_of


def reachable(deps, layer):
    """The layer itself and every layer it stands on, directly or through another."""
    seen, todo = set(), [layer]
    while todo:
        d = todo.pop()
        if d not in seen:
            seen.add(d)
            todo.extend(deps.get(d, []))
    return seen


def main() -> int:
    deps, layer_of = read_map(pathlib.Path(sys.argv[1]))
    src = pathlib.Path(sys.argv[2])
    allowed = {layer: reachable(deps, layer) for layer in deps}
    offences = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp")):
        folder = path.parent.relative_to(src).as_posix()
        shown = path.as_posix()
        layer = layer_of.get(folder)
        if layer is None:
            offences.append(f"{shown}:1: folder {folder} is in no layer (add it to an OV_LAYER_* list)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            if header.startswith(ABOVE_THE_ENGINE):
                offences.append(f"{shown}:{number}: {folder} ({layer}) includes {header}, outside the engine")
                continue
            if not header.startswith("ov/"):
                continue  # a third-party header
            target_folder = header[len("ov/"):].rpartition("/")[0]
            target = layer_of.get(target_folder)
            if target is None:
                offences.append(f"{shown}:{number}: {folder} ({layer}) includes {header}, "
                                f"whose folder is in no layer")
            elif target not in allowed[layer]:
                offences.append(f"{shown}:{number}: {folder} ({layer}) includes {header} "
                                f"({target}), a layer {layer} does not stand on")
    for o in offences:
        print(o)
    if offences:
        print(f"layer_includes: {len(offences)} include(s) reach above or beside their layer", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
