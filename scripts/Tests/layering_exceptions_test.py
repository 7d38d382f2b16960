#!/usr/bin/env python3
"""The layering exception list only shrinks: it holds at most the number of
lines written here. Lower the number with every line removed; raising it is a
decision made in review, never a side effect."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LIST = os.path.join(HERE, "..", "layering-exceptions.txt")

# Tests above their area, and includes between sub-areas against their order.
MOST_TESTS = 37
MOST_SUB_AREA_INCLUDES = 0


def count(path):
    """(test lines, sub-area lines) of an exception list."""
    tests = inner = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split("#")[0].split()
            if len(parts) != 2:
                continue
            if "/Tests/" in "/" + parts[0]:
                tests += 1
            else:
                inner += 1
    return tests, inner


def problems(path):
    tests, inner = count(path)
    found = []
    if tests > MOST_TESTS:
        found.append(f"{tests} tests above their area are listed, at most {MOST_TESTS}")
    if inner > MOST_SUB_AREA_INCLUDES:
        found.append(f"{inner} includes against a sub-area order are listed, at most {MOST_SUB_AREA_INCLUDES}")
    return found


class ExceptionListTest(unittest.TestCase):
    def test_the_list_holds_no_more_than_its_count(self):
        self.assertEqual(problems(LIST), [])

    def test_an_added_line_fails(self):
        added = [
            "Runtime/Rendering/Lighting/Light.cpp Runtime/Rendering/RenderLoops/RenderLoop.h\n",
            "Runtime/Objects/Tests/ExtraTests.cpp Runtime/Rendering/Camera/Camera.h\n",
        ]
        for line in added:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as temp:
                copy = os.path.join(temp, "layering-exceptions.txt")
                with open(LIST, encoding="utf-8") as f, open(copy, "w", encoding="utf-8") as out:
                    out.write(f.read() + line)
                self.assertEqual(len(problems(copy)), 1)


if __name__ == "__main__":
    if "--count" in sys.argv:
        print("tests %d, sub-area includes %d" % count(LIST))
        sys.exit(0)
    unittest.main()
