#!/usr/bin/env python3
"""Tests of scripts/source_index.py, the structure checks' per-file index: an
entry holds only while its file and the code that computed it are unchanged,
an unreadable index is started afresh, and check-seams and check-layering,
run again and again on a tree with a build folder, follow every edit as they
do without one."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.abspath(os.path.join(HERE, ".."))
sys.path.insert(0, SCRIPTS)
import source_index  # noqa: E402


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(text))
    return full


class FileIndexTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.addCleanup(self.temp.cleanup)
        self.folder = os.path.join(self.temp.name, "cache")
        self.code = write(self.temp.name, "code.py", "first\n")
        self.one = write(self.temp.name, "one.cpp", "int one;\n")
        self.two = write(self.temp.name, "two.cpp", "int two;\n")

    def index(self):
        return source_index.FileIndex(self.folder, "check", [self.code])

    def kept(self):
        index = self.index()
        return {key: index.lookup(key, full) for key, full in (("one", self.one), ("two", self.two))}

    def fill(self):
        index = self.index()
        for key, full in (("one", self.one), ("two", self.two)):
            index.lookup(key, full)
            index.store(key, key.upper())
        index.save()

    def test_an_entry_holds_until_its_file_or_the_code_changes(self):
        self.assertEqual(self.kept(), {"one": None, "two": None})
        self.fill()
        self.assertEqual(self.kept(), {"one": "ONE", "two": "TWO"})
        # The same size and modification time, written anew: changed all the same.
        status = os.stat(self.one)
        write(self.temp.name, "one.cpp", "int won;\n")
        os.utime(self.one, ns=(status.st_atime_ns, status.st_mtime_ns))
        self.assertEqual(self.kept(), {"one": None, "two": "TWO"})
        self.fill()
        write(self.temp.name, "code.py", "second\n")
        self.assertEqual(self.kept(), {"one": None, "two": None})

    def test_files_a_run_does_not_look_up_leave_the_index(self):
        self.fill()
        index = self.index()
        self.assertEqual(index.lookup("one", self.one), "ONE")
        index.save()
        self.assertEqual(self.kept(), {"one": "ONE", "two": None})

    def test_an_unreadable_index_is_started_afresh(self):
        self.fill()
        for text in (b"", b"not a pickle", b"\x80\x05K\x01."):
            with self.subTest(text=text):
                with open(os.path.join(self.folder, "check.pickle"), "wb") as f:
                    f.write(text)
                self.assertEqual(self.kept(), {"one": None, "two": None})
                self.fill()
                self.assertEqual(self.kept(), {"one": "ONE", "two": "TWO"})

    def test_without_a_folder_nothing_is_kept(self):
        index = source_index.FileIndex(None, "check", [self.code])
        self.assertIsNone(index.lookup("one", self.one))
        index.store("one", "ONE")
        index.save()
        self.assertIsNone(index.lookup("one", self.one))
        self.assertEqual(source_index.build_cache_folder(self.temp.name), None)


def run(script, root):
    result = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), "--root", root],
                            capture_output=True, text=True)
    return result.returncode, result.stdout


class ChecksFollowEditsTest(unittest.TestCase):
    """Each check runs over a series of edits on one tree with a build folder
    (so every run after the first reads the index) and gives, after each
    edit, what it gives on a tree without one."""

    def follow(self, script, base, edits):
        with tempfile.TemporaryDirectory() as indexed, tempfile.TemporaryDirectory() as plain:
            os.makedirs(os.path.join(indexed, "build"))
            for path, text in base.items():
                write(indexed, path, text)
                write(plain, path, text)
            for number, (path, text, code) in enumerate(edits):
                with self.subTest(script=script, edit=number):
                    write(indexed, path, text)
                    write(plain, path, text)
                    got = run(script, indexed)
                    self.assertEqual(got, run(script, plain))
                    self.assertEqual(got[0], code, got[1])
            self.assertTrue(os.listdir(os.path.join(indexed, "build", "check-cache")))

    def test_check_seams(self):
        owner = "Runtime/Foundation/Registry/Services.cpp"
        installer = "Runtime/Shell/ShellRegistration.cpp"
        base = {owner: "SORVI_DEFINE_SEAM(TimeSeam, TimeInterface, NullTimeInterface, Foundation, kRequired)\n"}
        installs = "void RegisterShellArea(RegistrationLevel) { TimeSeam().Install(&s_Time); }\n"
        elsewhere = "void Start() { TimeSeam().Install(&s_Time); }\n"
        self.follow("check-seams", base, [
            (installer, "void RegisterShellArea(RegistrationLevel) {}\n", 1),
            (installer, installs, 0),
            (installer, elsewhere, 1),  # installs outside the registration
            (installer, installs, 0),
            (installer, "// " + installs, 1),
        ])

    def test_check_layering(self):
        areas = "set(SORVI_AREAS\n  Runtime/Foundation\n  Runtime/Shell\n)\n"
        low = "Runtime/Foundation/Low.h"
        base = {"CMakeLists.txt": areas, "Runtime/Shell/High.h": "int High();\n"}
        self.follow("check-layering", base, [
            (low, '#include "Runtime/Shell/High.h"\n', 1),
            (low, "int Low();\n", 0),
            (low, '#include "Runtime/Shell/High.h"\nint Low();\n', 1),
        ])


if __name__ == "__main__":
    unittest.main()
