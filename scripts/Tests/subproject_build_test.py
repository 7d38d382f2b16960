#!/usr/bin/env python3
"""The checkout configured as a subproject of another project: its test
fixtures are built from its own sources, and the compiler is told to name
source files relative to the checkout from the folder the build tool runs in."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))


class SubprojectBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sorvi-subproject-")
        with open(os.path.join(cls.folder, "CMakeLists.txt"), "w") as parent:
            parent.write("cmake_minimum_required(VERSION 3.25)\nproject(Parent C CXX)\n"
                         "add_subdirectory(\"%s\" sorvi)\n" % ROOT)
        build = os.path.join(cls.folder, "build")
        subprocess.run(["cmake", "-S", cls.folder, "-B", build, "-G", "Ninja"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        with open(os.path.join(build, "build.ninja")) as rules:
            cls.rules = rules.read()
        cls.build = build

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_source_files_are_named_relative_to_the_checkout(self):
        relative = os.path.relpath(ROOT, self.build)
        self.assertIn("-fmacro-prefix-map=%s/=" % relative, self.rules)

    def test_the_fixture_engine_assembly_is_built_from_the_checkouts_sources(self):
        line = next(l for l in self.rules.splitlines() if "-define:SORVI_NO_BITSTREAM" in l)
        self.assertIn(os.path.join(ROOT, "Runtime", "Mono", "Managed"), line)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
