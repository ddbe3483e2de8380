#!/usr/bin/env python3
"""Holds every include of a source tree to its layering: a file may include headers of its own
layer and of the layers it stands on, never of a layer above it or beside it, nor of a library
above the tree's own.

usage: layer_includes.py LAYER_MAP SRC_DIR PREFIX [ABOVE_PREFIX...]

LAYER_MAP is the map that the tree's CMakeLists.txt writes from its declared layers (one layer a
line: "<layer>|<layers it stands on>|<folders>"), so those lists stay the one place that says
which folder is in which layer and what it stands on. PREFIX is how the tree's own headers are
included ("ov" for "ov/<folder>/<file>.h"); an ABOVE_PREFIX names a library above the tree, which
none of its files may include; any other header is below the tree or third-party. Each offending
include is printed as "file:line: ..." with both folders and their layers, and a map whose layers
stand on each other in a cycle is refused; the status is 1 when there is any.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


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
    """The layers `layer` stands on, directly or through another (itself only through a cycle)."""
    seen, todo = set(), list(deps.get(layer, []))
    while todo:
        d = todo.pop()
        if d not in seen:
            seen.add(d)
            todo.extend(deps.get(d, []))
    return seen


def map_faults(deps, map_path):
    """A layer standing on one the map does not declare, or on itself through others, would let
    two folders include each other unseen."""
    faults = []
    for layer, below in deps.items():
        faults += [f"{map_path}:1: layer {layer} stands on {d}, which is no layer" for d in below if d not in deps]
        if layer in reachable(deps, layer):
            faults.append(f"{map_path}:1: layer {layer} stands on itself through the layers below it")
    return faults


def named(folder, layer):
    return folder if folder == layer else f"{folder} ({layer})"


def main() -> int:
    map_path = pathlib.Path(sys.argv[1])
    src = pathlib.Path(sys.argv[2])
    own = sys.argv[3].rstrip("/") + "/"
    above = tuple(p.rstrip("/") + "/" for p in sys.argv[4:])
    deps, layer_of = read_map(map_path)
    offences = map_faults(deps, map_path)
    allowed = {layer: reachable(deps, layer) | {layer} for layer in deps}
    for path in sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp")):
        folder = path.parent.relative_to(src).as_posix()
        shown = path.as_posix()
        layer = layer_of.get(folder)
        if layer is None:
            offences.append(f"{shown}:1: folder {folder} is in no layer (declare it in the layers of its CMakeLists.txt)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            if header.startswith(above):
                offences.append(f"{shown}:{number}: {named(folder, layer)} includes {header}, "
                                f"from a library above {src.as_posix()}")
                continue
            if not header.startswith(own):
                continue  # a library below this one, or a third-party header
            target_folder = header[len(own):].rpartition("/")[0]
            target = layer_of.get(target_folder)
            if target is None:
                offences.append(f"{shown}:{number}: {named(folder, layer)} includes {header}, "
                                f"whose folder is in no layer")
            elif target not in allowed[layer]:
                offences.append(f"{shown}:{number}: {named(folder, layer)} includes {header} of "
                                f"{named(target_folder, target)}, which {layer} does not stand on")
    for o in offences:
        print(o)
    if offences:
        print(f"layer_includes: {len(offences)} include(s) or layer(s) break the layering of {src.as_posix()}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
