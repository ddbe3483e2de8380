#!/usr/bin/env python3
"""Holds every include of the project's source trees to their layering: a file may include headers
of its own layer and of the layers it stands on, never of a layer above it or beside it, nor of a
library above its tree.

usage: layer_includes.py CHECKS SOURCE_DIR

CHECKS is the list that CMake writes (build/layer-checks.txt), one entry a line:
  root|<prefix>|<folder>            headers "<prefix>/<path>" are <folder>/<path> (an include root)
  tree|<prefix>|<map>|<above>...    the tree of <prefix> is held to the layer map <map>, and none of
                                    its files may include the libraries <above> (prefixes)
  build|<folder>                    the build folder, whose compile_commands.json holds the include
                                    directories of every compile (-I, -iquote, -isystem, -idirafter)
A layer map is what the tree's CMakeLists.txt writes from its declared layers, one layer a line:
"<layer>|<layers it stands on>|<folders>", so those lists stay the one place that says which folder
is in which layer and what it stands on. Folders are relative to SOURCE_DIR.

Every file under a tree's folder must be a C or C++ source or header (by its suffix). Each include
directive is found as the compiler finds it, with a leading byte-order mark, blanks (null
characters among them), comments (one across lines too), line splices and "%:" before and within
it read as g++ reads them, and its header name read whole ("//" in <a//b.h> is no comment);
conditionals are not evaluated, so an include under "#if 0" is held too.

Each include is resolved to every file that some compile of the build could open for it: the one
beside the including file when quoted (g++ then looks no further) or the absolute path, else each
one through the include roots and through every include directory that any compile passes (one
given by -iquote for quoted includes only). A header is not always compiled by the target whose
sources include it, so each of those files is held. A file of the own tree is held to the map, a
file of a library above fails, one of any other tree is below and allowed, and a file outside the
trees fails when it is a project file (under SOURCE_DIR or the build folder) or reached by an
absolute or relative path: its own includes are not held, so it could bridge to any layer. Found
only through directories outside the project, it is a system or third-party header. An include
that names no file is one too, unless it names a project path (a root's prefix) or is an absolute
or relative path (through "." or ".."), and a computed include (a macro) cannot be held at all:
all three fail. Each fault is printed as "file:line: ...", and the status is 1 when there is any.
"""
import functools
import json
import os
import re
import shlex
import stat
import sys

SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
# A source far larger than any the trees hold is refused before it is read.
MAX_BYTES = 16 << 20
# g++ reads a null character as a blank, with a warning.
DIRECTIVE = re.compile(r"[\s\0]*(?P<hash>#|%:)[\s\0]*(include_next|include|import)\b[\s\0]*(?P<rest>.*)")
# The code of a line up to where an include's header name starts, which g++ reads whole: a "//" or
# "/*" in <...> or "..." opens no comment there.
HEADER_NAME_AT = re.compile(r"[\s\0]*(#|%:)[\s\0]*(include_next|include|import)[\s\0]*$")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
PP_NUMBER = re.compile(r"\.?\d(?:[eEpP][-+]|'\w|[\w.])*")
RAW_OPEN = re.compile(r'"([^()\\\s"]{0,16})\(')
RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}
NEWLINE = re.compile(r"\r\n|\r|\n")
# g++ splices a line whose backslash is followed by blanks, too.
SPLICE = re.compile(r"\\[ \t\f\v\0]*$")
# The flags by which g++ takes an include directory (as "-Idir" or "-I dir"), each with whether
# angled includes are looked up there too.
INCLUDE_FLAGS = (("-iquote", False), ("-isystem", True), ("-idirafter", True), ("-I", True))
# A word of a POSIX shell command line, as CMake writes a compile command: plain characters, and
# ones escaped by a backslash or quoted.
SHELL_WORD = re.compile(r"""(?:[^\s'"\\]|\\.|'[^']*'|"(?:[^"\\]|\\.)*")+""", re.S)
# g++ drops a byte-order mark at the start of a file (anywhere else it is a stray character).
BOM = "\ufeff"


class Fault(Exception):
    """An input the check cannot hold: reported as a fault of the file it names."""


def strip_line(line, state, before=""):
    """`line` without its comments (each one a space) and with the inside of raw strings dropped,
    so that neither can hide or fake a directive. `state` carries a block comment ("*/") or a raw
    string (its closing ')delim"') across lines, `before` the code of the lines it continues;
    returns the code and the state after the line."""
    out, j, n = [], 0, len(line)
    while j < n:
        if state:
            end = line.find(state, j)
            if end < 0:
                return "".join(out), state
            out.append(" " if state == "*/" else '""')
            j, state = end + len(state), None
            continue
        if line[j] in '<"':
            # A header name closed on the line; unclosed, g++ reads "<" as an operator.
            end = line.find(">" if line[j] == "<" else '"', j + 1)
            if end > j and HEADER_NAME_AT.match(before + "".join(out)):
                out.append(line[j : end + 1])
                j = end + 1
                continue
        if line.startswith("//", j):
            break
        if line.startswith("/*", j):
            j, state = j + 2, "*/"
            continue
        c = line[j]
        m = IDENTIFIER.match(line, j)
        if m:
            raw = RAW_OPEN.match(line, m.end()) if m.group() in RAW_PREFIXES else None
            if raw:
                j, state = raw.end(), ")" + raw.group(1) + '"'
            else:
                out.append(m.group())
                j = m.end()
            continue
        m = PP_NUMBER.match(line, j)
        if m:  # a digit separator is no character literal
            out.append(m.group())
            j = m.end()
            continue
        if c in "\"'":
            k = j + 1
            while k < n and line[k] != c:
                k += 2 if line[k] == "\\" else 1
            out.append(line[j : k + 1])
            j = k + 1
            continue
        out.append(c)
        j += 1
    return "".join(out), state


def spliced_lines(text):
    """(number of its first physical line, text) of each line once line splices are joined."""
    physical = NEWLINE.split(text[len(BOM) :] if text.startswith(BOM) else text)
    i = 0
    while i < len(physical):
        number, line = i + 1, physical[i]
        i += 1
        while SPLICE.search(line) and i < len(physical):
            line = SPLICE.sub("", line) + physical[i]
            i += 1
        yield number, line


def directives(text):
    """(line number of its "#", rest of the line) of each include directive, as the preprocessor
    reads them."""
    lines = spliced_lines(text)
    for number, line in lines:
        if "/*" not in line and 'R"' not in line and not DIRECTIVE.match(line):
            continue  # opens no comment or raw string, and no comment can hide a directive in it
        code, state = strip_line(line, None)
        # A comment or raw string left open carries the line on, as one line of the preprocessor:
        # "#/*" and "*/include <x>" are one directive, and "x; /*" and "*/ #include" are none.
        codes, starts = [code], [(0, number)]
        length = len(code)
        while state:
            more = next(lines, None)
            if more is None:
                break
            starts.append((length, more[0]))
            code, state = strip_line(more[1], state, "".join(codes))
            codes.append(code)
            length += len(code)
        m = DIRECTIVE.match("".join(codes))
        if m:
            at = m.start("hash")
            yield max(n for start, n in starts if start <= at), m.group("rest").strip(" \t\f\v\0")


def header_name(rest):
    """The header an include names and whether it is quoted, or None for a computed include."""
    close = {'"': '"', "<": ">"}.get(rest[:1])
    end = rest.find(close, 1) if close else -1
    if end <= 1:
        return None
    return rest[1:end], close == '"'


@functools.lru_cache(maxsize=None)
def real_folder(folder):
    return os.path.realpath(folder)


def real_path(path):
    """os.path.realpath, with the folders it passes through resolved once for all includes."""
    folder, base = os.path.split(path)
    if base in ("", ".", ".."):
        return os.path.realpath(path)
    full = os.path.join(real_folder(folder), base)
    return os.path.realpath(full) if os.path.islink(full) else full


def read_source(path):
    """The text of a source file, or a Fault saying why it cannot be read."""
    try:
        info = os.stat(path)
        if not stat.S_ISREG(info.st_mode):
            raise Fault("is not a regular file, so the check cannot read it")
        if info.st_size > MAX_BYTES:
            raise Fault(f"is {info.st_size} bytes, more than the {MAX_BYTES} the check reads")
        with open(path, "rb") as f:
            data = f.read(MAX_BYTES + 1)
    except OSError as e:
        raise Fault(f"cannot be read: {e.strerror or e}") from None
    return data.decode("utf-8", errors="surrogateescape")


def read_lines(path, what):
    """(number, fields) of each entry line of a CMake-written list, fields split at "|"."""
    try:
        text = read_source(path)
    except Fault as e:
        raise Fault(f"{path}:1: the {what} {e}") from None
    for number, line in enumerate(NEWLINE.split(text), 1):
        if line.strip() and not line.startswith("#"):
            yield number, line.split("|")


def is_under(real, folder):
    return real == folder or real.startswith(folder + os.sep)


class Tree:
    def __init__(self, prefix, folder, source_dir):
        self.prefix = prefix
        self.folder = folder.rstrip("/")
        self.path = os.path.join(source_dir, self.folder)
        self.real = os.path.realpath(self.path)

    def holds(self, real):
        return is_under(real, self.real)


def read_checks(path, source_dir, faults):
    roots, checked, builds = {}, [], []
    for number, fields in read_lines(path, "list of checks"):
        where = f"{path}:{number}:"
        if fields[0] == "root" and len(fields) == 3 and fields[1] and fields[2]:
            if fields[1] in roots:
                faults.append(f"{where} the prefix {fields[1]} is rooted twice")
            roots[fields[1]] = Tree(fields[1], fields[2], source_dir)
        elif fields[0] == "tree" and len(fields) == 4 and fields[1] and fields[2]:
            checked.append((where, fields[1], fields[2], fields[3].split()))
        elif fields[0] == "build" and len(fields) == 2 and fields[1]:
            builds.append((where, fields[1]))
        else:
            faults.append(f'{where} not "root|<prefix>|<folder>", "tree|<prefix>|<map>|<above>" '
                          f'nor "build|<folder>"')
    # Without the compiles' include directories a bridge through them would pass unseen.
    if not builds:
        faults.append(f'{path}:1: names no build folder ("build|<folder>")')
    faults += [f"{where} a second build folder" for where, _ in builds[1:]]
    return roots, checked, builds[0][1] if builds else None


def compile_arguments(compile):
    """The arguments of one entry of compile_commands.json, or None when it has none to read."""
    if not isinstance(compile, dict) or not isinstance(compile.get("directory"), str):
        return None
    arguments = compile.get("arguments")
    if isinstance(arguments, list) and all(isinstance(a, str) for a in arguments):
        return arguments
    command = compile.get("command")
    return shell_words(command) if isinstance(command, str) else None


def shell_words(command):
    """The words of a POSIX shell command line, or None when it leaves a quote open. shlex alone
    would take most of the check's time on the build's commands: it is left the few quoted words."""
    if not any(c in command for c in "\"'\\"):
        return command.split()
    words, end = [], 0
    for m in SHELL_WORD.finditer(command):
        if command[end : m.start()].strip():
            return None  # a quote or backslash that no word takes
        word = m.group()
        words.append(shlex.split(word)[0] if any(c in word for c in "\"'\\") else word)
        end = m.end()
    return None if command[end:].strip() else words


def read_include_dirs(build):
    """The include directories that the compiles of the build pass, each once, in the order first
    met: those looked up for quoted includes only, and those for every include."""
    path = os.path.join(build, "compile_commands.json")
    try:
        compiles = json.loads(read_source(path))
    except Fault as e:
        raise Fault(f"{path}:1: the compile commands {e} (CMake writes them with the Ninja and "
                    f"Makefile generators)") from None
    except json.JSONDecodeError as e:
        raise Fault(f"{path}:{e.lineno}: the compile commands are no JSON: {e.msg}") from None
    if not isinstance(compiles, list) or not compiles:
        raise Fault(f"{path}:1: the compile commands are no list of compiles")
    quote_only, every = {}, {}
    for number, compile in enumerate(compiles, 1):
        arguments = compile_arguments(compile)
        if arguments is None:
            raise Fault(f'{path}:1: compile {number} is no object with a "directory" and a "command" '
                        f'or "arguments" the check can read')
        pending = None  # the flag whose directory is the next argument
        for argument in arguments:
            if pending is None:
                if argument[:2] not in ("-I", "-i"):
                    continue
                pending = next(((f, angled) for f, angled in INCLUDE_FLAGS if argument.startswith(f)), None)
                if pending is None:
                    continue
                argument = argument[len(pending[0]) :]
                if not argument:
                    continue
            folder = os.path.normpath(os.path.join(compile["directory"], argument))
            (every if pending[1] else quote_only).setdefault(folder)
            pending = None
    return tuple(quote_only), tuple(every)


def read_map(path, faults):
    """The layers of a map with what each stands on, and the layer of each folder."""
    deps, layer_of, line_of = {}, {}, {}
    for number, fields in read_lines(path, "layer map"):
        if len(fields) != 3 or not fields[0]:
            faults.append(f'{path}:{number}: not "<layer>|<layers it stands on>|<folders>"')
            continue
        layer, below, folders = fields
        if layer in deps:
            faults.append(f"{path}:{number}: layer {layer} is declared twice")
        deps[layer], line_of[layer] = below.split(), number
        for folder in folders.split():
            if folder in layer_of and layer_of[folder] != layer:
                faults.append(f"{path}:{number}: folder {folder} is in layers {layer_of[folder]} and {layer}")
            layer_of[folder] = layer
    for layer, below in deps.items():
        where = f"{path}:{line_of[layer]}:"
        faults += [f"{where} layer {layer} stands on {d}, which is no layer" for d in below if d not in deps]
        if layer in reachable(deps, layer):
            faults.append(f"{where} layer {layer} stands on itself through the layers below it")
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


def named(folder, layer):
    return folder if folder == layer else f"{folder} ({layer})"


class Includes:
    """Where the compiles of the build look for a header: the include roots and the include
    directories of every compile. The project is the source folder and the build folder."""

    def __init__(self, roots, quote_only, every, source_dir, build):
        self.roots, self.quote_only, self.every = roots, quote_only, every
        self.project = (os.path.realpath(source_dir), os.path.realpath(build))
        self.cached = {}

    def of_project(self, real):
        return any(is_under(real, folder) for folder in self.project)

    def through_folders(self, header, quoted):
        """(real path, the include directory it is found through, or None for a root) of each file
        that some compile could open for `header` when no file beside the including one is."""
        key = (header, quoted)
        if key not in self.cached:
            parts = header_parts(header)
            candidates = []
            if len(parts) > 1 and parts[0] in self.roots:
                candidates.append((os.path.join(self.roots[parts[0]].real, *parts[1:]), None))
            folders = self.quote_only + self.every if quoted else self.every
            candidates += [(os.path.join(folder, header), folder) for folder in folders]
            found = {}
            for candidate, folder in candidates:
                if os.path.isfile(candidate):  # as the compiler opens it, before its real path
                    found.setdefault(real_path(candidate), folder)
            self.cached[key] = list(found.items())
        return self.cached[key]


def header_parts(header):
    """The folders and file of a header name, without empty parts and a leading "."."""
    parts = [p for p in header.split("/") if p]
    while parts and parts[0] == ".":
        parts.pop(0)
    return parts


class TreeCheck:
    def __init__(self, own, deps, layer_of, above, includes, source_dir):
        self.own, self.layer_of, self.above = own, layer_of, set(above)
        self.allowed = {layer: reachable(deps, layer) | {layer} for layer in deps}
        self.includes, self.roots, self.source_dir = includes, includes.roots, source_dir
        self.project_prefixes = set(self.roots) | self.above

    def shown(self, path):
        return os.path.relpath(path, self.source_dir).replace(os.sep, "/")

    def outside(self, real):
        """A file outside the trees: relative to the source folder when it is under it."""
        source = real_folder(self.source_dir)
        inside = real.startswith(source + os.sep)
        return os.path.relpath(real, source).replace(os.sep, "/") if inside else real

    def folder_of(self, tree, path):
        return os.path.relpath(os.path.dirname(path), tree).replace(os.sep, "/")

    def resolve(self, including, header, quoted):
        """(real path, include directory or None) of each file that some compile could open for
        `header` and the check holds, and when there is none, why the include must name a file all
        the same, or None for a system or third-party header. A file found only through directories
        outside the project is such a header. A project path (under a root's prefix, or an absolute
        or relative path into a tree) must be a file of the trees; an absolute or relative path
        (through "." or "..") anywhere else would reach wherever the compiler's include folders
        lead, so it must name a file too, and any file it names is held."""
        explicit = os.path.isabs(header) or any(p in (".", "..") for p in header.split("/"))
        if os.path.isabs(header):
            near = [real_path(header)]
        else:
            near = [real_path(os.path.join(os.path.dirname(including), header))] if quoted else []
        opened = [(real, None) for real in near if os.path.isfile(real)]
        if not opened:
            opened = [(real, folder) for real, folder in self.includes.through_folders(header, quoted)
                      if folder is None or explicit or self.includes.of_project(real)]
        if opened:
            return opened, None
        parts = header_parts(header)
        prefixed = bool(parts) and parts[0] in self.project_prefixes
        if prefixed or (explicit and any(t.holds(r) for t in self.roots.values() for r in near)):
            return [], "a project header that is no file of the trees"
        if explicit:
            return [], "a relative or absolute path that names no file (a system header is named without . or ..)"
        return [], None

    def check_file(self, path, folder, layer, faults):
        shown = self.shown(path)
        try:
            text = read_source(path)
        except Fault as e:
            faults.append(f"{shown}:1: {e}")
            return
        for number, rest in directives(text):
            where = f"{shown}:{number}: {named(folder, layer)} includes"
            name = header_name(rest)
            if name is None:
                faults.append(f"{where} {rest or 'nothing'}, which names no header the check can resolve")
                continue
            header, quoted = name
            spelled = f'"{header}"' if quoted else f"<{header}>"
            opened, unresolved = self.resolve(path, header, quoted)
            if unresolved:
                faults.append(f"{where} {spelled}, {unresolved}")
            for real, through in opened:  # none for a system or third-party header
                self.hold(f"{where} {spelled}", real, through, layer, faults)

    def hold(self, where, real, through, layer, faults):
        """Holds the file `real` that an include opens (through the include directory `through`, or
        None) to the layers of the including file's `layer`."""
        tree = max((t for t in self.roots.values() if t.holds(real)), key=lambda t: len(t.real), default=None)
        if tree is None:
            # Not followed: its own includes would reach any layer unchecked.
            trees = " ".join(t.folder for t in self.roots.values())
            found = f", found through the include directory {through}" if through else ""
            faults.append(f"{where} ({self.outside(real)}{found}), a file outside the source trees "
                          f"({trees}), whose includes the check does not hold")
            return
        target_shown = f"{tree.folder}/{os.path.relpath(real, tree.real)}".replace(os.sep, "/")
        if tree.prefix in self.above:
            faults.append(f"{where} ({target_shown}), from a library above {self.own.folder}")
        elif tree is self.own:
            target_folder = self.folder_of(tree.real, real)
            target = self.layer_of.get(target_folder)
            if target is None:
                faults.append(f"{where} ({target_shown}), whose folder is in no layer")
            elif target not in self.allowed[layer]:
                faults.append(f"{where} ({target_shown}) of {named(target_folder, target)}, "
                              f"which {layer} does not stand on")

    def run(self, faults):
        if not os.path.isdir(self.own.path):
            faults.append(f"{self.own.folder}:1: the tree of {self.own.prefix} is no folder")
            return
        def unlisted(error):  # a folder it cannot list would hide its files
            faults.append(f"{self.shown(error.filename)}:1: the folder cannot be listed: {error.strerror}")

        for dirpath, dirnames, filenames in os.walk(self.own.path, onerror=unlisted):
            dirnames.sort()
            for filename in sorted(filenames):
                path = os.path.join(dirpath, filename)
                shown = self.shown(path)
                if not filename.endswith(SUFFIXES):
                    faults.append(f"{shown}:1: is no C or C++ source or header the check knows "
                                  f"(it reads {' '.join(SUFFIXES)})")
                    continue
                folder = self.folder_of(self.own.path, path)
                layer = self.layer_of.get(folder)
                if layer is None:
                    faults.append(f"{shown}:1: folder {folder} is in no layer "
                                  f"(declare it in the layers of its CMakeLists.txt)")
                    continue
                self.check_file(path, folder, layer, faults)


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    checks_path, source_dir = argv[1], argv[2]
    faults = []
    try:
        roots, checked, build = read_checks(checks_path, source_dir, faults)
        if not checked:
            faults.append(f"{checks_path}:1: names no tree to check")
        includes = Includes(roots, *read_include_dirs(build), source_dir, build) if build else None
        for where, prefix, map_path, above in checked:
            own = roots.get(prefix)
            if own is None:
                faults.append(f"{where} the tree {prefix} has no root")
                continue
            try:
                deps, layer_of = read_map(map_path, faults)
            except Fault as e:
                faults.append(str(e))
                continue
            if includes:  # else the missing build folder is the fault
                TreeCheck(own, deps, layer_of, above, includes, source_dir).run(faults)
    except Fault as e:
        faults.append(str(e))
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer_includes: {len(faults)} include(s), file(s) or layer(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
