"""scripts/check-layering on small fixture trees: a clean tree passes, each kind of bad include
or bad table fails and names the file and line (or table line) at fault."""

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

# A tree that keeps every rule: same-folder, relative, transitive and program includes.
CLEAN = {
    "engine/base/log.h": "#pragma once\n#include <vector>\n#include \"fmt/format.h\"\n",
    "engine/scene/world.h": "#include \"engine/base/log.h\"\n#include \"world_detail.h\"\n",
    "engine/scene/world_detail.h": "",
    "engine/net/net.h": "#include \"../scene/world.h\"\n#include <engine/base/log.h>\n",
    "src/core/singleton.h": "#include \"engine/scene/world.h\"\n",
    "src/data/save.h": "#include \"src/core/singleton.h\"\n#include \"engine/net/net.h\"\n",
    "src/match/rule.cpp": "#include \"src/data/save.h\"\n#include \"engine/base/log.h\"\n",
    "apps/server/main.cpp": "#include \"src/match/rule.cpp\"\n#include \"engine/net/net.h\"\n",
    "apps/server/notes.txt": "#include \"apps/tool/x.h\"\n",
    "apps/tool/x.h": "",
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

    def test_sources_in_a_folder_the_table_does_not_name_fail(self):
        code, out = run({"src/combat/weapon.cpp": '#include "src/data/save.h"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("src/combat/weapon.cpp: src/combat has no line in cmake/layering.txt", out)


if __name__ == "__main__":
    unittest.main()
