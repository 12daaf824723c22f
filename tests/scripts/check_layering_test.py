"""scripts/check-layering on small fixture trees: a clean tree passes, each kind of bad include,
bad table, unused edge or folder-table row that differs from the table fails and names the file
and line (or table line) at fault."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layering"

TABLE = """\
engine/base
engine/scene   engine/base
engine/net     engine/scene
src/core       engine/scene
src/data       src/core engine/net
src/audio      src/core
src/match      src/data
apps/*         engine/* src/*
"""

# The architecture document's folder table for TABLE: short names within a row's tree, notes in
# parentheses, the programs' whole-tree line in backticks.
DOC = """\
# Architecture

| folder | holds | built on |
|---|---|---|
| engine/base | logging | nothing of ours (fmt) |
| engine/scene | objects | base |
| engine/net | the wire (`a \\| b` in the prose) | scene |
| src/core | singletons | engine/scene |
| src/data | saves | core, engine/net (the records' codecs) |
| src/audio | sound | core |
| src/match | matches | data |
| apps/server | the server | `engine/*`, `src/*` (every engine and game folder, no other program) |
| apps/tool | a tool | `engine/*`, `src/*` |

After the table.
"""

# A tree that keeps every rule: same-folder, relative, transitive and program includes.
CLEAN = {
    "engine/base/log.h": "#pragma once\n#include <vector>\n#include \"fmt/format.h\"\n",
    "engine/scene/world.h": "#include \"engine/base/log.h\"\n#include \"world_detail.h\"\n",
    "engine/scene/world_detail.h": "",
    "engine/net/net.h": "#include \"../scene/world.h\"\n#include <engine/base/log.h>\n",
    "src/core/singleton.h": "#include \"engine/scene/world.h\"\n",
    "src/data/save.h": "#include \"src/core/singleton.h\"\n#include \"engine/net/net.h\"\n",
    "src/audio/mixer.cpp": "#include \"src/core/singleton.h\"\n",
    "src/match/rule.cpp": "#include \"src/data/save.h\"\n#include \"engine/base/log.h\"\n",
    "apps/server/main.cpp": "#include \"src/match/rule.cpp\"\n#include \"engine/net/net.h\"\n",
    "apps/server/notes.txt": "#include \"apps/tool/x.h\"\n",
    "apps/tool/x.h": "",
    "docs/architecture.md": DOC,
}


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for rel, text in {**CLEAN, **files, "cmake/layering.txt": table}.items():
            if text is None:
                continue
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)],
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


class CheckLayering(unittest.TestCase):
    def test_clean_tree_passes_quietly(self):
        code, out = run({})
        self.assertEqual((code, out), (0, ""))

    def test_each_bad_include_fails_with_its_file_and_line(self):
        cases = [
            ("engine into src", "engine/net/net.h", '#include "src/core/singleton.h"',
             "engine/net may not use src/core (engine/ never uses src/)"),
            ("subsystem into one built on it", "src/core/singleton.h", '#include "src/data/save.h"',
             "src/core may not use src/data (src/data is built on src/core)"),
            ("engine module into one built on it", "engine/base/log.h", "#include <engine/net/net.h>",
             "engine/base may not use engine/net (engine/net is built on engine/base)"),
            ("sideways", "src/audio/mixer.cpp", '#include "src/data/save.h"',
             "src/audio may not use src/data (src/audio is not built on src/data)"),
            ("relative, out of the folder", "src/audio/mixer.cpp", '#include "../data/save.h"',
             "src/audio may not use src/data"),
            ("one program into another", "apps/server/main.cpp", '#include "apps/tool/x.h"',
             "apps/server may not use apps/tool"),
            ("game into a test helper", "src/data/save.h", '#include "tests/support/test_support.h"',
             "src/data may not use tests/"),
        ]
        for name, file, include, reason in cases:
            with self.subTest(name):
                text = (CLEAN.get(file) or "// first line\n") + include + "\n"
                line = text.count("\n")
                code, out = run({file: text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{file}:{line}: {include}: {reason}", out)
                self.assertEqual(out.count(" may not use "), 1, out)

    def test_table_faults_fail(self):
        cases = [
            ("loop between subsystems", TABLE.replace("src/core       engine/scene",
                                                      "src/core       engine/scene src/match"),
             "cmake/layering.txt:4: loop between subsystems: src/core -> src/match -> src/data -> src/core"),
            ("engine built on the game", TABLE.replace("engine/net     engine/scene",
                                                       "engine/net     engine/scene src/core"),
             "cmake/layering.txt:3: engine/net may not be built on src/core: engine/ never uses src/"),
            ("use of a folder with no line", TABLE.replace("src/audio      src/core",
                                                           "src/audio      src/core src/combat"),
             "cmake/layering.txt:6: src/audio is built on src/combat, which has no line of its own"),
            ("folder listed twice", TABLE + "src/core engine/base\n",
             "cmake/layering.txt:9: src/core is listed twice (first on line 4)"),
        ]
        for name, table, expected in cases:
            with self.subTest(name):
                code, out = run({}, table)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_each_unused_edge_fails_with_its_table_line(self):
        # An edge counts as used only by an include of the folder it names; a whole-tree pattern
        # on the right (the programs' line) is not an edge and needs no include.
        cases = [
            ("a folder no file includes from", {}, TABLE.replace("src/match      src/data",
                                                                 "src/match      src/data src/audio"),
             "cmake/layering.txt:7: unused edge src/match -> src/audio: "
             "no file under src/match includes src/audio"),
            ("reached only through it, the lower folder not named",
             {"src/match/rule.cpp": '#include "engine/net/net.h"\n'}, TABLE,
             "cmake/layering.txt:7: unused edge src/match -> src/data: "
             "no file under src/match includes src/data"),
            ("a folder without sources", {"src/audio/mixer.cpp": None}, TABLE,
             "cmake/layering.txt:6: unused edge src/audio -> src/core: "
             "no file under src/audio includes src/core"),
            ("on a pattern's line, no folder of it includes it", {},
             TABLE.replace("apps/*         engine/* src/*", "apps/*         engine/* src/* engine/base"),
             "cmake/layering.txt:8: unused edge apps/* -> engine/base: "
             "no file under apps/* includes engine/base"),
            ("on a pattern's line, one folder of it includes it",
             {"docs/architecture.md": DOC.replace("`engine/*`, `src/*`", "`engine/*`, `src/*`, engine/net")},
             TABLE.replace("apps/*         engine/* src/*", "apps/*         engine/* src/* engine/net"),
             None),
        ]
        for name, files, table, expected in cases:
            with self.subTest(name):
                code, out = run(files, table)
                if expected is None:
                    self.assertEqual((code, out), (0, ""))
                    continue
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(out.count("unused edge"), 1, out)

    def test_each_folder_table_row_that_differs_from_its_line_fails(self):
        no_audio = DOC.replace("| src/audio | sound | core |\n", "")
        cases = [
            ("row leaves out a folder", DOC.replace("core, engine/net (the", "core (the"),
             "docs/architecture.md:9: src/data is built on engine/net (cmake/layering.txt:5), "
             "which its row leaves out"),
            ("row names one more", DOC.replace("| matches | data |", "| matches | data, engine/net |"),
             "docs/architecture.md:11: src/match's row names engine/net, which its line "
             "(cmake/layering.txt:7) does not"),
            ("short name of another tree", DOC.replace("| singletons | engine/scene |",
                                                      "| singletons | scene |"),
             "docs/architecture.md:8: src/core is built on engine/scene (cmake/layering.txt:4), "
             "which its row leaves out\n"
             "docs/architecture.md:8: src/core's row names src/scene, which its line "
             "(cmake/layering.txt:4) does not"),
            ("prose outside the parentheses", DOC.replace("| logging | nothing of ours (fmt) |",
                                                         "| logging | nothing |"),
             "docs/architecture.md:5: engine/base's row names engine/nothing, which its line "
             "(cmake/layering.txt:1) does not"),
            ("program row without the game", DOC.replace("| a tool | `engine/*`, `src/*` |",
                                                        "| a tool | `engine/*` |"),
             "docs/architecture.md:13: apps/tool is built on src/* (cmake/layering.txt:8), "
             "which its row leaves out"),
            ("folder without a row", no_audio,
             "docs/architecture.md:3: the folder table has no row for src/audio (cmake/layering.txt:6)"),
            ("row without a folder", DOC.replace("| src/match |", "| src/combat | fights | core |\n| src/match |"),
             "docs/architecture.md:11: src/combat has a row but no line in cmake/layering.txt"),
            ("row twice", DOC.replace("| src/match | matches | data |",
                                      "| src/match | matches | data |\n| src/match | again | data |"),
             "docs/architecture.md:12: src/match has a second row (first on line 11)"),
            ("no folder table", "# Architecture\n",
             'docs/architecture.md: no folder table (a row "| folder | holds | built on |")'),
            ("no document", None, "docs/architecture.md: cannot read the folder table"),
        ]
        for name, doc, expected in cases:
            with self.subTest(name):
                code, out = run({"docs/architecture.md": doc})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(out.count("docs/architecture.md"), expected.count("\n") + 1, out)

    def test_sources_in_a_folder_the_table_does_not_name_fail(self):
        code, out = run({"src/combat/weapon.cpp": '#include "src/data/save.h"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("src/combat/weapon.cpp: src/combat has no line in cmake/layering.txt", out)


if __name__ == "__main__":
    unittest.main()
