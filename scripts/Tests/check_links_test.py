#!/usr/bin/env python3
"""The link check over small objects compiled here, and the exception list's
totals: the list only shrinks, so it holds at most the numbers written here
for each kind of pair. Lower a number with every reference removed; raising
one is a decision made in review, never a side effect."""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check-links")
LIST = os.path.join(HERE, "..", "link-exceptions.txt")
DEFINITIONS = os.path.join(HERE, "..", "definition-exceptions.txt")

# Symbols needed upward, by kind of pair: between areas, from a sub-area into
# its area's root, between the sub-areas of Rendering, between those of any
# other area.
MOST = {"between areas": 0, "into a root": 0, "inside Rendering": 0, "inside another area": 0}


def load():
    loader = importlib.machinery.SourceFileLoader("check_links", SCRIPT)
    spec = importlib.util.spec_from_loader("check_links", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def kind(pair):
    here, there = pair
    area, target = here.split("/")[0], there.split("/")[0]
    if area != target:
        return "between areas"
    if "/" not in there:
        return "into a root"
    return "inside Rendering" if area == "Rendering" else "inside another area"


def totals(path):
    listed, _ = load().read_exceptions(path)
    counted = {name: 0 for name in MOST}
    for pair, (count, _) in listed.items():
        counted[kind(pair)] += count
    return counted


# Bodies defined above the header that declares them, by the same kinds.
MOST_DEFINED = {"between areas": 0, "into a root": 0, "inside Rendering": 0, "inside another area": 0}


class ExceptionListTest(unittest.TestCase):
    def test_the_list_holds_no_more_than_its_totals(self):
        for path, most in ((LIST, MOST), (DEFINITIONS, MOST_DEFINED)):
            for name, count in totals(path).items():
                with self.subTest(list=os.path.basename(path), kind=name):
                    self.assertLessEqual(count, most[name])


@unittest.skipUnless(shutil.which("gcc") and shutil.which("nm"), "needs gcc and nm")
class LinkCheckTest(unittest.TestCase):
    """Three layers, lowest first: Base (an area's root is its top, so the
    base sits in a sub-area), Area/Top and Above, an area of its own."""

    SOURCES = {
        "base.c": "int helper(void); int base(void) { return helper(); }\n",
        "top.c": "int helper(void) { return 1; } int top(void) { return 2; }\n",
        "above.c": "int base(void); int top(void); int above(void) { return base() + top() + 1; }\n",
        "libc.c": "#include <stdlib.h>\nvoid* grow(void* p) { return realloc(p, 8); }\n",
    }

    def setUp(self):
        self.temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.temp)
        objects = {}
        for name, text in self.SOURCES.items():
            source = os.path.join(self.temp, name)
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            objects[name] = source + ".o"
            subprocess.run(["gcc", "-c", source, "-o", objects[name]], check=True)
        os.makedirs(os.path.join(self.temp, "generated"))
        layers = [("Area/Base", ["base.c", "libc.c"]), ("Area", ["top.c"]), ("Above", ["above.c"])]
        with open(os.path.join(self.temp, "generated", "SorviLinkLayers.txt"), "w", encoding="utf-8") as f:
            for layer, names in layers:
                f.write(layer + "\t" + "\t".join(objects[n] for n in names) + "\n")
        self.exceptions = os.path.join(self.temp, "exceptions.txt")

    def run_check(self, exceptions_text):
        with open(self.exceptions, "w", encoding="utf-8") as f:
            f.write(exceptions_text)
        problems, found = load().check(self.temp, self.exceptions, False, os.devnull)
        return problems, {pair: sorted(names) for pair, names in found.items()}

    def test_an_upward_reference_is_found_and_a_downward_or_system_one_is_not(self):
        problems, found = self.run_check("")
        self.assertEqual(found, {("Area/Base", "Area"): ["helper"]})
        self.assertTrue(any("Area/Base needs 1 symbol(s) that only Area defines" in p for p in problems), problems)
        self.assertTrue(any("helper" in p for p in problems), problems)

    def test_the_list_must_hold_todays_count_exactly(self):
        cases = [
            ("Area/Base Area 1  # the helper moves down\n", []),
            ("Area/Base Area 2  # the helper moves down\n", ["now needs 1 symbol(s)"]),
            ("Area/Base Area 1\n", ["give the reason"]),
            ("Area/Base Area 1  # ok\nAbove Area/Base 3  # gone\n", ["needs nothing of Area/Base any more"]),
            ("Area/Base Area 1  # ok\nAbove Area one  # no count\n", ["expected 'from-layer to-layer count'"]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                problems, _ = self.run_check(text)
                self.assertEqual(len(problems), len(expected), problems)
                for want, got in zip(expected, problems):
                    self.assertIn(want, got)


@unittest.skipUnless(shutil.which("g++") and shutil.which("nm"), "needs g++ and nm")
class DefinitionCheckTest(unittest.TestCase):
    """A source tree and a build laid out as the build lays them out: Low's
    header declares a class member and a free function, and High, the layer
    above, defines both; Low's own source defines what its header declares."""

    FILES = {
        "Runtime/Low/Thing.h": "class Thing\n{\npublic:\n    int Go();\n};\nint Helper(int value);\n"
                               "inline int Inline() { return 3; }\n",
        "Runtime/Low/Thing.cpp": '#include "Runtime/Low/Thing.h"\nint Local() { return Inline(); }\n',
        "Runtime/High/High.cpp": '#include "Runtime/Low/Thing.h"\nint Thing::Go() { return 1; }\n'
                                 "int Helper(int value) { return value; }\nint Own() { return Inline(); }\n",
    }

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for rel, text in self.FILES.items():
            os.makedirs(os.path.join(self.root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(self.root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        self.build = os.path.join(self.root, "build")
        os.makedirs(os.path.join(self.build, "generated"))
        lines = []
        for layer, rel in (("Low", "Runtime/Low/Thing.cpp"), ("High", "Runtime/High/High.cpp")):
            folder = os.path.dirname(rel)
            obj = os.path.join(self.build, folder, "CMakeFiles", f"Sorvi{layer}.dir", ".",
                               os.path.basename(rel) + ".o")
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            subprocess.run(["g++", "-c", "-I", self.root, os.path.join(self.root, rel), "-o", obj], check=True)
            lines.append(f"{layer}\t{obj}\n")
        with open(os.path.join(self.build, "generated", "SorviLinkLayers.txt"), "w", encoding="utf-8") as f:
            f.writelines(lines)
        self.exceptions = os.path.join(self.root, "definitions.txt")

    def rebuild_high(self, files):
        """Writes the files and compiles High.cpp again."""
        for rel, text in files.items():
            with open(os.path.join(self.root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        obj = os.path.join(self.build, "Runtime/High", "CMakeFiles", "SorviHigh.dir", ".", "High.cpp.o")
        high = os.path.join(self.root, "Runtime/High/High.cpp")
        subprocess.run(["g++", "-c", "-I", self.root, high, "-o", obj], check=True)

    def run_check(self, text):
        with open(self.exceptions, "w", encoding="utf-8") as f:
            f.write(text)
        empty = os.path.join(self.root, "links.txt")
        open(empty, "w", encoding="utf-8").close()
        problems, _ = load().check(self.build, empty, False, self.exceptions, self.root)
        return problems

    def test_a_body_above_its_declaration_is_found_and_held_to_the_list(self):
        problems = self.run_check("")
        self.assertIn("High defines 2 function(s) that Low declares (a body above its declaration)", problems[0])
        named = "\n".join(problems)
        self.assertIn("Thing::Go()", named)
        self.assertIn("Helper(int)", named)
        self.assertNotIn("Own()", named)
        self.assertNotIn("Inline()", named)
        self.assertEqual(self.run_check("High Low 2  # moving down\n"), [])
        self.assertIn("now defines 2 function(s)", self.run_check("High Low 3  # moving down\n")[0])

    def test_a_declaration_reached_through_another_header_is_found(self):
        # High includes only Outer.h, which reaches Inner.h (and Inner.h
        # Outer.h again): Deep is declared two includes away.
        files = {
            "Runtime/Low/Outer.h": '#pragma once\n#include "Runtime/Low/Inner.h"\n',
            "Runtime/Low/Inner.h": '#pragma once\n#include "Runtime/Low/Outer.h"\nint Deep(int value);\n',
            "Runtime/High/High.cpp": '#include "Runtime/Low/Outer.h"\nint Deep(int value) { return value; }\n'
                                     "int Own() { return 2; }\n",
        }
        self.rebuild_high(files)
        problems = self.run_check("")
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("High defines 1 function(s) that Low declares", problems[0])
        self.assertIn("Deep(int)", problems[1])
        self.assertIn("declared in Runtime/Low/Inner.h", problems[1])

    def test_a_member_is_declared_by_the_class_header_its_source_reaches(self):
        # Both layers define a class Thing and a class Gadget; High's source
        # reaches Low's Thing and its own Gadget, so Thing::Go is a body above
        # its declaration and Gadget::Run is not.
        files = {
            "Runtime/Low/Gadget.h": "#pragma once\nclass Gadget\n{\npublic:\n    int Run();\n};\n",
            "Runtime/High/Thing.h": "#pragma once\nclass Thing\n{\npublic:\n    int Stop();\n};\n",
            "Runtime/High/Gadget.h": "#pragma once\nclass Gadget\n{\npublic:\n    int Run();\n};\n",
            "Runtime/High/High.cpp": '#include "Runtime/Low/Thing.h"\n#include "Runtime/High/Gadget.h"\n'
                                     "int Thing::Go() { return 1; }\nint Gadget::Run() { return 2; }\n",
        }
        self.rebuild_high(files)
        problems = self.run_check("")
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("High defines 1 function(s) that Low declares", problems[0])
        self.assertIn("Thing::Go()", problems[1])
        self.assertIn("declared in Runtime/Low/Thing.h", problems[1])

    def test_a_later_run_sees_a_changed_header_and_a_rebuilt_object(self):
        # The check keeps what it read of each file and object in the build
        # folder: the second and third runs read it there.
        self.assertIn("High defines 2 function(s)", self.run_check("")[0])
        header = os.path.join(self.root, "Runtime/Low/Thing.h")
        with open(header, "w", encoding="utf-8") as f:
            f.write(self.FILES["Runtime/Low/Thing.h"].replace("int Helper(int value);\n", ""))
        self.assertIn("High defines 1 function(s)", self.run_check("")[0])
        high = os.path.join(self.root, "Runtime/High/High.cpp")
        with open(high, "w", encoding="utf-8") as f:
            f.write('#include "Runtime/Low/Thing.h"\nint Own() { return Inline(); }\n')
        obj = os.path.join(self.build, "Runtime/High", "CMakeFiles", "SorviHigh.dir", ".", "High.cpp.o")
        subprocess.run(["g++", "-c", "-I", self.root, high, "-o", obj], check=True)
        self.assertEqual(self.run_check(""), [])
        self.assertTrue(os.listdir(os.path.join(self.build, "check-cache")))


if __name__ == "__main__":
    if "--count" in sys.argv:
        print(totals(LIST))
        sys.exit(0)
    unittest.main()
