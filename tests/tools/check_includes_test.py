#!/usr/bin/env python3
"""The include check: it names exactly the wrong include of a fixture tree, and passes on our tree."""
import pathlib
import subprocess
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECKER = ROOT / "scripts" / "check_includes.py"


def check(tree: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(CHECKER), str(tree)], capture_output=True, text=True)


class IncludeMap(unittest.TestCase):
    def test_fixture_with_a_wrong_include_fails_naming_it(self):
        # high may include low and ICU; low includes high, which its row does not allow.
        result = check(ROOT / "tests" / "tools" / "data" / "include_map")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines(),
                         ['src/low/low.cpp:3: low may not include high (#include "high/high.h")'])

    def test_the_tree_follows_its_map(self):
        result = check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
