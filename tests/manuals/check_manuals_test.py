#!/usr/bin/env python3
"""scripts/check-manuals on scratch copies of the manuals: the tree as it is passes, and
each name taken out of one manual (or added to one alone) is reported against that manual.

Usage: check_manuals_test.py SOURCE_DIR TOLVEN"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, TOLVEN = sys.argv[1], sys.argv[2]
CHECK = os.path.join(SOURCE_DIR, "scripts", "check-manuals")
HELP = "help.txt"


def remove(pattern, count=1):
    """An edit that takes out the first `count` matches of a multi-line regex."""
    def edit(text):
        changed, made = re.subn(pattern, "", text, count=count, flags=re.M)
        assert made == count, f"{pattern!r} matched {made} times"
        return changed
    return edit


def append(extra):
    return lambda text: text + extra


# (what is changed, file, edit, the line the check must print)
CASES = [
    ("a variable out of tolven(1)", "packaging/tolven.1.in",
     remove(r"^\.TP\n\.B DOOR_CONSOLE_DIR\n(?:[^.].*\n|\.[BIR]+ .*\n)*?(?=\.TP)"),
     "tolven(1): no variable DOOR_CONSOLE_DIR (named in README.md, tolven --help)"),
    ("a variable out of the README", "README.md", remove(r"^\| `DOOR_SCREEN_DUMP` \|.*\n"),
     "README.md: no variable DOOR_SCREEN_DUMP (named in tolven(1), tolven --help)"),
    ("a variable in the README alone", "README.md",
     lambda t: t.replace("| `COMSPEC` |", "| `DOOR_NEW` | new |\n| `COMSPEC` |", 1),
     "tolven --help: no variable DOOR_NEW (named in README.md)"),
    ("a link suffix out of --help", HELP, lambda t: t.replace(" ,xterm", "", 1),
     "tolven --help: no link suffix ,xterm (named in README.md, tolven(1))"),
    ("a link kind out of --help", HELP, lambda t: t.replace(" door32 |", "", 1),
     "tolven --help: no link kind door32 (named in README.md, tolven(1))"),
    ("a link kind out of tolven(1)", "packaging/tolven.1.in", remove(r"^\.BI connect: HOST : PORT\n"),
     "tolven(1): no link kind connect:HOST:PORT (named in README.md, tolven --help)"),
    ("a link kind out of the README", "README.md", lambda t: t.replace("`fd:N` (an inherited", "(an inherited", 1),
     "README.md: no link kind fd:N (named in tolven(1), tolven --help)"),
    ("a key out of the README", "README.md", remove(r"^\| F9 \|.*\n"),
     "README.md: no key F9 (named in tolven(1), tolven --help)"),
    ("a key out of a range in tolven(1)", "packaging/tolven.1.in",
     lambda t: t.replace('.BR Alt\\-F1 " to " Alt\\-F10', '.BR Alt\\-F1 " to " Alt\\-F9', 1),
     "tolven(1): no key Alt-F10 (named in README.md, tolven --help)"),
    ("a key out of --help", HELP, lambda t: t.replace("Alt-G", "     ", 1),
     "tolven --help: no key Alt-G (named in README.md, tolven(1))"),
    ("a console key out of tolven-console(1)", "packaging/tolven-console.1.in", remove(r"^\.TP\n\.B Ctrl\\-\] d\n.*\n"),
     "tolven-console(1): no console key Ctrl-] d (named in README.md)"),
    ("a console key out of the README", "README.md", remove(r"^\| `Ctrl-\] Ctrl-\]` \|.*\n"),
     "README.md: no console key Ctrl-] Ctrl-] (named in tolven-console(1))"),
    ("a package out of the README's test set", "README.md", lambda t: t.replace(" clang-tidy lintian`", " lintian`", 1),
     "README.md: no test package clang-tidy (named in scripts/lib/deps.sh)"),
    ("a package added to deps.sh alone", "scripts/lib/deps.sh",
     lambda t: t.replace("TOLVEN_RUN_PACKAGES=(", "TOLVEN_RUN_PACKAGES=(libfoo1 ", 1),
     "README.md: no run package libfoo1 (named in scripts/lib/deps.sh)"),
    ("a new program's variable missing from the README", "packaging/tolven-extra.1.in",
     append(".TH TOLVEN\\-EXTRA 1\n.SH ENVIRONMENT\n.TP\n.B EXTRA_DIR\nWhere it works.\n"),
     "README.md: no variable EXTRA_DIR in a variable table (named in tolven-extra(1))"),
]


class CheckManuals(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-manuals-")
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copy(os.path.join(SOURCE_DIR, "README.md"), self.root)
        shutil.copytree(os.path.join(SOURCE_DIR, "packaging"), os.path.join(self.root, "packaging"))
        os.makedirs(os.path.join(self.root, "scripts", "lib"))
        shutil.copy(os.path.join(SOURCE_DIR, "scripts", "lib", "deps.sh"), os.path.join(self.root, "scripts", "lib"))
        with open(os.path.join(self.root, HELP), "w", encoding="utf-8") as f:
            f.write(subprocess.run([TOLVEN, "--help"], capture_output=True, text=True, check=True).stdout)

    def check(self):
        return subprocess.run([sys.executable, CHECK, "--root", self.root, "--help-file",
                               os.path.join(self.root, HELP)], capture_output=True, text=True, check=False)

    def test_the_manuals_as_they_are_agree(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_name_one_manual_lacks_is_reported(self):
        for what, name, edit, expected in CASES:
            with self.subTest(what):
                path = os.path.join(self.root, name)
                original = ""
                if os.path.exists(path):
                    with open(path, encoding="utf-8") as f:
                        original = f.read()
                with open(path, "w", encoding="utf-8") as f:
                    f.write(edit(original))
                result = self.check()
                if original:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(original)
                else:
                    os.remove(path)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"check-manuals: {expected}\n", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
