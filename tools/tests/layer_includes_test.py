#!/usr/bin/env python3
"""Plants includes of every spelling, files and maps the layer check must refuse in a scratch copy
of the source trees (and of headers outside them, which bridge to a higher layer, and of the build's
compile commands, pointed at the copy), and expects the check to fail naming each; the tree as it
is must pass.

usage: layer_includes_test.py CHECKS SOURCE_DIR   (CHECKS: build/layer-checks.txt)
"""
import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKS, SOURCE = (pathlib.Path(a).resolve() for a in sys.argv[1:3])
# The compile commands name the source folder as CMake was given it, which may differ from its real path.
SOURCE_SPELLINGS = sorted({str(SOURCE), os.path.abspath(sys.argv[2])}, key=len, reverse=True)
TOOL = SOURCE / "tools" / "layer_includes.py"

UI = "desktop/src/ui"
TOPIC = "biomedical-science/src/procedures/biomechanics"
ENGINE = "ov-engine/src/engine"
WINDOW = "app/window.h"
SURVIVAL = "procedures/survival_analysis/logrank.h"

UPWARD = "of app, which ui does not stand on"
ABOVE = "from a library above"
MISSING = "a project header that is no file of the trees"
UNKNOWN = "is no C or C++ source or header the check knows"
OUTSIDE = "a file outside the source trees"

# Headers outside the trees that include a layer above the plants that reach them: (file, the
# include it holds). The scratch copy holds them at their own paths. The fuzz targets and the seed
# cover compile with the source folder and ov-engine/tests as include directories.
BRIDGES = [("ov-engine/tests/figures/every_kind_pack.h", '#include "ov/engine/pack.h"'),
           ("desktop/tests/app/frame_fixture.h", '#include "desktop/app/cli.h"'),
           ("fuzz/refusal.h", '#include "ov/engine/outcome.h"')]

# (what is planted, file, its text, the line numbers the check must name in it, what it must say
# there). Each file reaches a folder its own does not stand on, or names a project header that is
# not there.
REFUSED = [
    ("angle brackets with the prefix", f"{UI}/angle.cpp", f"#include <desktop/{WINDOW}>\n", [1], UPWARD),
    ("quotes relative to the folder", f"{UI}/relative.cpp", f'#include "../{WINDOW}"\n', [1], UPWARD),
    ("a .hpp header", f"{UI}/upward.hpp", f'#include "desktop/{WINDOW}"\n', [1], UPWARD),
    ("a topic including another topic by both spellings", f"{TOPIC}/both.cpp",
     f'#include "bms/{SURVIVAL}"\n#include <bms/{SURVIVAL}>\n', [1, 2], "which procedures/biomechanics does not stand on"),
    ("a topic including another topic relative to its folder", f"{TOPIC}/sibling.cpp",
     '#include "../survival_analysis/logrank.h"\n', [1], "which procedures/biomechanics does not stand on"),
    ("a path through the root's own folder", f"{UI}/dotted.cpp", f'#include "./../ui/../{WINDOW}"\n', [1], UPWARD),
    ("an absolute path", f"{UI}/absolute.cpp", f'#include "{{scratch}}/desktop/src/{WINDOW}"\n', [1], UPWARD),
    ("a comment between # and include", f"{UI}/commented.cpp", f"#/* hidden */include <desktop/{WINDOW}>\n", [1],
     UPWARD),
    ("a spliced directive", f"{UI}/spliced.cpp", f'#inc\\\nlude \\ \n "desktop/{WINDOW}"\n', [1], UPWARD),
    ("the %: digraph", f"{UI}/digraph.cpp", f"%:include <desktop/{WINDOW}>\n", [1], UPWARD),
    ("include_next", f"{UI}/next.cpp", f"#include_next <desktop/{WINDOW}>\n", [1], UPWARD),
    ("a directive after a closed raw string", f"{UI}/after_raw.cpp",
     f'auto s = R"x(" /* )x";\n#include <desktop/{WINDOW}>\n', [2], UPWARD),
    # Read as a character literal, the separator would hide the string and open a comment.
    ("a directive after a digit separator", f"{UI}/separator.cpp",
     f"""int n = 1'2; auto s = "'/*";\n#include <desktop/{WINDOW}>\n""", [2], UPWARD),
    ("a missing header under the prefix, quoted", f"{UI}/missing_quoted.cpp", '#include "desktop/ui/no_such.h"\n',
     [1], MISSING),
    ("a missing header under the prefix, angled", f"{UI}/missing_angled.cpp", "#include <ov/no_such/x.h>\n", [1],
     MISSING),
    ("a missing header relative to the folder", f"{UI}/missing_relative.cpp", '#include "../ui/no_such.h"\n', [1],
     MISSING),
    ("a computed include", f"{UI}/computed.cpp", "#define WINDOW_H <desktop/app/window.h>\n#include WINDOW_H\n", [2],
     "names no header the check can resolve"),
    ("the application from the model library", f"{TOPIC}/above.cpp", f"#include <desktop/{WINDOW}>\n", [1], ABOVE),
    ("the application from the engine, relative", f"{ENGINE}/above.cpp",
     f'#include "../../../desktop/src/{WINDOW}"\n', [1], ABOVE),
    ("the model library from the engine, missing", f"{ENGINE}/above_missing.h", "#include <bms/no_such.h>\n", [1],
     MISSING),
    ("a folder in no layer", f"{UI}/unlayered/file.h", "#include <vector>\n", [1], "is in no layer"),
    ("the engine bridged through its tests", "ov-engine/src/json/bridge.cpp",
     '#include "../../tests/figures/every_kind_pack.h"\n', [1], OUTSIDE),
    ("the application bridged through its tests", f"{UI}/bridge.cpp", '#include "../../tests/app/frame_fixture.h"\n',
     [1], OUTSIDE),
    ("a fuzz header through the source folder, an include directory of the fuzz targets",
     "ov-engine/src/json/fuzz_bridge.cpp", '#include "fuzz/refusal.h"\n', [1], OUTSIDE),
    ("a test fixture through ov-engine/tests, an include directory of the seed cover",
     "ov-engine/src/json/fixture_bridge.h", '#include "figures/every_kind_pack.h"\n', [1], OUTSIDE),
    ("a bridge through the prefix", f"{UI}/prefixed_bridge.cpp", "#include <desktop/../tests/app/frame_fixture.h>\n",
     [1], OUTSIDE),
    ("a relative path that names no file, angled and quoted", f"{UI}/climbing.cpp",
     '#include <../../tests/app/frame_fixture.h>\n#include "../../tests/no_such.h"\n', [1, 2],
     "a relative or absolute path that names no file"),
    # What g++ reads before and within a directive.
    ("a byte-order mark", f"{UI}/bom.cpp", f"\ufeff#include <desktop/{WINDOW}>\n", [1], UPWARD),
    ("null characters as blanks", f"{UI}/null.cpp", f"\0#\0include\0<desktop/{WINDOW}>\n", [1], UPWARD),
    ("a splice after a form feed", f"{UI}/splice_blank.cpp", f"#inc\\\f\nlude <desktop/{WINDOW}>\n", [1], UPWARD),
    ("a comment across lines between # and include", f"{UI}/comment_lines.cpp",
     f"#/* a\n*/include <desktop/{WINDOW}>\n", [1], UPWARD),
    ("a // in an angled header name, which is part of the name", f"{UI}/double_slash.cpp",
     f"#include <desktop//{WINDOW}>\n", [1], UPWARD),
    ("a directive after a comment across lines", f"{UI}/after_comment.cpp",
     f"/* a\n */ #include <desktop/{WINDOW}>\n", [2], UPWARD),
    ("an include under #if 0 (conditionals are not evaluated)", f"{UI}/if0.cpp",
     f"#if 0\n#include <desktop/{WINDOW}>\n#endif\n", [2], UPWARD),
] + [
    (f"a {suffix} file", f"{UI}/upward{suffix}", f"#include <desktop/{WINDOW}>\n", [1], UPWARD)
    for suffix in (".h", ".hh", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cxx")
] + [
    (f"a file the check does not know ({name})", f"{UI}/{name}", "#include <vector>\n", [1], UNKNOWN)
    for name in ("module.cppm", "notes.txt", "Makefile", "window.h~")
]

# Files the check must let through: what looks like an include of a folder above is not one, or
# the include stays within the layers.
ALLOWED = [
    ("a commented-out include", f"{UI}/line_comment.cpp", f"// #include <desktop/{WINDOW}>\n"),
    ("an include inside a block comment", f"{UI}/block_comment.cpp", f"/*\n#include <desktop/{WINDOW}>\n*/\n"),
    ("an include inside a raw string", f"{UI}/raw.cpp", f'auto s = R"x(\n#include <desktop/{WINDOW}>\n)x";\n'),
    ("system, library, own-folder and lower-folder headers", "desktop/src/compute/fine.cpp",
     '#include <vector>\n#include "imgui.h"\n#include "compute.h"\n#include <bms/lib/native_dispatch.h>\n'
     '#include "ov/py/value.h"\n#include "../data/app_identity.h"\n#include <desktop/ui/theme.h>\n'),
    ("the topic's root from a topic", f"{TOPIC}/root.cpp", '#include "../../procedures/framework.h"\n'),
]

# Each spelling by which a compile passes an include directory: (what, the form of the entry in
# compile_commands.json, its flags with the directory as {dir}, or as {relative} to the compile's
# folder, the include a plant holds). Each directory, made for its row in the scratch copy outside
# the trees, holds the header the plant names; so does {elsewhere}, a folder outside the project.
FLAGS = [
    ("-I joined", "command", ["-I{dir}"], "<flag_joined.h>"),
    ("-I apart", "arguments", ["-I", "{dir}"], "<flag_apart.h>"),
    ("-isystem", "command", ["-isystem", "{dir}"], "<flag_system.h>"),
    ("-idirafter joined", "arguments", ["-idirafter{dir}"], "<flag_after.h>"),
    ("-iquote, for a quoted include", "command", ["-iquote", "{dir}"], '"flag_quote.h"'),
    ("a directory relative to the compile's folder", "command", ["-I{relative}"], "<flag_relative.h>"),
    ("a directory after one outside the project with the same header", "command", ["-I{elsewhere}", "-I{dir}"],
     "<flag_shadowed.h>"),
]


def run_check(source, checks=None):
    done = subprocess.run([sys.executable, str(TOOL), str(checks or source / "layer-checks.txt"), str(source)],
                          capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


class LayerIncludes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp(prefix="layer-includes-"))
        text = CHECKS.read_text(encoding="utf-8")
        for line in text.splitlines():
            fields = line.split("|")
            if fields[0] == "root":
                shutil.copytree(SOURCE / fields[2], cls.scratch / fields[2], symlinks=True)
            elif fields[0] == "build":
                text = text.replace(line, f"build|{cls.scratch / 'build'}")
                commands = pathlib.Path(fields[1]) / "compile_commands.json"
                cls.compiles = json.loads(commands.read_text(encoding="utf-8"))
        def moved(text):
            for spelling in SOURCE_SPELLINGS:
                text = text.replace(spelling, str(cls.scratch))
            return text

        for compile in cls.compiles:
            for key, value in compile.items():
                compile[key] = [moved(v) for v in value] if isinstance(value, list) else moved(value)
        cls.write_compiles(cls.scratch / "build", cls.compiles)
        for bridge, upward in BRIDGES:
            assert upward in (SOURCE / bridge).read_text(encoding="utf-8"), bridge
            (cls.scratch / bridge).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(SOURCE / bridge, cls.scratch / bridge)
        (cls.scratch / "layer-checks.txt").write_text(text, encoding="utf-8")
        # Every header the plants name must exist, or a case would fail for the wrong reason.
        for header in (f"desktop/src/{WINDOW}", f"biomedical-science/src/{SURVIVAL}",
                       "biomedical-science/src/lib/native_dispatch.h", "biomedical-science/src/procedures/framework.h",
                       "ov-engine/src/py/value.h", "desktop/src/data/app_identity.h", f"{UI}/theme.h",
                       "desktop/src/compute/compute.h"):
            assert (SOURCE / header).is_file(), header

    @staticmethod
    def write_compiles(build, compiles):
        build.mkdir(exist_ok=True)
        (build / "compile_commands.json").write_text(json.dumps(compiles, indent=1), encoding="utf-8")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def plant(self, relative, make):
        """Makes scratch/relative with make(path), removed (with a folder made for it) after the test."""
        path = self.scratch / relative
        if not path.parent.exists():
            path.parent.mkdir(parents=True)
            self.addCleanup(path.parent.rmdir)
        make(path)
        self.addCleanup(path.unlink)

    def plant_text(self, relative, text):
        self.plant(relative, lambda p: p.write_text(text.format(scratch=self.scratch), encoding="utf-8"))

    def test_the_tree_as_it_is_passes(self):
        status, output = run_check(SOURCE, CHECKS)
        self.assertEqual(status, 0, output)

    # The plants of one test go in together: each fault is reported on its own line.
    def test_planted_faults_fail_naming_the_file_and_line(self):
        for _, relative, text, _, _ in REFUSED:
            self.plant_text(relative, text)
        status, output = run_check(self.scratch)
        self.assertEqual(status, 1, output)
        reported = output.splitlines()
        for what, relative, _, lines, message in REFUSED:
            with self.subTest(what):
                for line in lines:
                    said = [r for r in reported if r.startswith(f"{relative}:{line}: ")]
                    self.assertTrue(said and message in said[0], f"{relative}:{line} wanted {message!r}, got {said}")

    def test_harmless_spellings_pass(self):
        for _, relative, text in ALLOWED:
            self.plant_text(relative, text)
        status, output = run_check(self.scratch)
        self.assertEqual(status, 0, output)

    def test_include_directories_of_a_new_compile_are_read(self):
        # As a new target would add them: only the compile commands know these directories.
        compiles, plants = list(self.compiles), []
        elsewhere = pathlib.Path(tempfile.mkdtemp(prefix="layer-includes-elsewhere-"))
        self.addCleanup(shutil.rmtree, elsewhere)
        for number, (what, form, flags, include) in enumerate(FLAGS):
            relative = f"flags/{number}"
            (self.scratch / relative).mkdir(parents=True)
            for folder in (self.scratch / relative, elsewhere):
                (folder / include[1:-1]).write_text("#pragma once\n", encoding="utf-8")
            arguments = ["g++", *(f.format(dir=self.scratch / relative, relative=relative, elsewhere=elsewhere)
                                  for f in flags), "-c", "flag.cpp"]
            entry = {"command": shlex.join(arguments)} if form == "command" else {"arguments": arguments}
            compiles.append({"directory": str(self.scratch), "file": "flag.cpp", **entry})
            plants.append((what, f"ov-engine/src/json/flag_{number}.cpp"))
            self.plant_text(plants[-1][1], f"#include {include}\n")
        build = self.scratch / "build-flags"
        self.write_compiles(build, compiles)
        checks = self.scratch / "flags-checks.txt"
        checks.write_text((self.scratch / "layer-checks.txt").read_text(encoding="utf-8")
                          .replace(f"build|{self.scratch / 'build'}", f"build|{build}"), encoding="utf-8")
        status, output = run_check(self.scratch, checks)
        self.assertEqual(status, 1, output)
        for what, relative in plants:
            with self.subTest(what):
                self.assertIn(f"{relative}:1: json (ov-platform) includes", output)
                said = [r for r in output.splitlines() if r.startswith(f"{relative}:1: ")]
                self.assertTrue(said and OUTSIDE in said[0], said)

    def test_files_it_cannot_read_fail(self):
        # A dangling link cannot be opened even by root; a pipe would block a reader that opened it.
        cases = [("a dangling link", f"{UI}/dangling.h", lambda p: p.symlink_to("no_such_target.h")),
                 ("a pipe", f"{UI}/pipe.h", os.mkfifo)]
        for _, relative, make in cases:
            self.plant(relative, make)
        status, output = run_check(self.scratch)
        self.assertEqual(status, 1, output)
        for what, relative, _ in cases:
            with self.subTest(what):
                self.assertIn(f"{relative}:1: ", output)

    def test_bad_maps_and_lists_fail(self):
        desktop_map = next(l.split("|")[2] for l in CHECKS.read_text(encoding="utf-8").splitlines()
                           if l.startswith("tree|desktop|"))
        good = pathlib.Path(desktop_map).read_text(encoding="utf-8")
        # The bottom folder made to stand on the top one closes a cycle through every layer.
        cycle = good.replace("\ndata||data\n", "\ndata|app|data\n")
        self.assertNotEqual(cycle, good)
        cases = [("a cycle", cycle, "stands on itself"),
                 ("a malformed line", good + "ui|data\n", "not \"<layer>|"),
                 ("a layer standing on no layer", good + "extra|nowhere|\n", "which is no layer")]
        for what, text, message in cases:
            with self.subTest(what):
                bad_map = self.scratch / "bad-layers.txt"
                bad_map.write_text(text, encoding="utf-8")
                checks = self.scratch / "bad-checks.txt"
                checks.write_text((self.scratch / "layer-checks.txt").read_text(encoding="utf-8")
                                  .replace(desktop_map, str(bad_map)), encoding="utf-8")
                status, output = run_check(self.scratch, checks)
                self.assertEqual(status, 1, output)
                self.assertIn(f"{bad_map}:", output)
                self.assertIn(message, output)
        status, output = run_check(self.scratch, self.scratch / "no-such-checks.txt")
        self.assertEqual(status, 1, output)
        self.assertIn("no-such-checks.txt:1: ", output)

    def test_a_build_whose_include_directories_cannot_be_read_fails(self):
        # Without them a bridge through another target's include directory would pass unseen.
        good = (self.scratch / "layer-checks.txt").read_text(encoding="utf-8")
        build_line = f"build|{self.scratch / 'build'}"
        bad = self.scratch / "bad-build"
        bad.mkdir()
        cases = [("no compile commands (a generator that writes none)", None, "the compile commands cannot be read"),
                 ("no JSON", "[{", "the compile commands are no JSON"),
                 ("no compile", "[]", "are no list of compiles"),
                 ("a compile without a command", '[{"directory": "/"}]', "compile 1 is no object"),
                 ("a command that leaves a quote open", '[{"directory": "/", "command": "g++ \\"-I/x"}]',
                  "compile 1 is no object")]
        checks = self.scratch / "bad-checks.txt"
        checks.write_text(good.replace(build_line, f"build|{bad}"), encoding="utf-8")
        for what, text, message in cases:
            with self.subTest(what):
                commands = bad / "compile_commands.json"
                commands.unlink(missing_ok=True)
                if text is not None:
                    commands.write_text(text, encoding="utf-8")
                status, output = run_check(self.scratch, checks)
                self.assertEqual(status, 1, output)
                self.assertIn(f"{commands}:1: ", output)
                self.assertIn(message, output)
        with self.subTest("no build folder named"):
            checks.write_text(good.replace(build_line, ""), encoding="utf-8")
            status, output = run_check(self.scratch, checks)
            self.assertEqual(status, 1, output)
            self.assertIn(f"{checks}:1: names no build folder", output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
