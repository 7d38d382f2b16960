#!/usr/bin/env python3
"""Tests of scripts/check-layering: the tree passes, and each kind of edge
against the layering fails, in a copy of the tree and in small fixtures, as
does a lower area's string naming a higher area's class."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layering")


def run_check(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(text))


def copy_tree(temp):
    """The tree's sources and its lists of exceptions, under temp."""
    shutil.copy(os.path.join(ROOT, "CMakeLists.txt"), temp)
    for folder in ("Runtime", "modules", "Player", "Tools"):
        if os.path.isdir(os.path.join(ROOT, folder)):
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(temp, folder))
    os.makedirs(os.path.join(temp, "scripts"))
    for listed in ("layering-exceptions.txt", "class-name-exceptions.txt"):
        exceptions = os.path.join(ROOT, "scripts", listed)
        if os.path.exists(exceptions):
            shutil.copy(exceptions, os.path.join(temp, "scripts"))


class TreeTest(unittest.TestCase):
    def test_the_tree_passes(self):
        code, out = run_check(ROOT)
        self.assertEqual(code, 0, out)

    def test_an_upward_include_in_a_copy_of_the_tree_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            copy_tree(temp)
            code, out = run_check(temp)
            self.assertEqual(code, 0, out)
            victim = os.path.join(temp, "Runtime", "Foundation", "Memory", "MemoryLabel.h")
            with open(victim, "a", encoding="utf-8") as f:
                f.write('#include "Runtime/Shell/Settings/PlayerSettings.h"\n')
            code, out = run_check(temp)
            self.assertEqual(code, 1)
            self.assertIn("Runtime/Foundation/Memory/MemoryLabel.h", out)
            self.assertIn("Foundation is below Shell", out)
            self.assertEqual(len(out.splitlines()), 1, out)

    def test_a_swapped_name_in_the_tree_fails_naming_the_file_and_the_string(self):
        # The core registration holds as many names as before, one of them
        # another class's.
        with tempfile.TemporaryDirectory() as temp:
            copy_tree(temp)
            path = os.path.join(temp, "Runtime", "Objects", "CoreClassRegistration.cpp")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            self.assertIn('"AssetBundleManifest"', text)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace('"AssetBundleManifest"', '"Canvas"', 1))
            code, out = run_check(temp)
            self.assertEqual(code, 1, out)
            self.assertRegex(out, r'Runtime/Objects/CoreClassRegistration\.cpp:\d+: names "Canvas", an object class of '
                                  r"\w+, in a string \(not among the names")
            self.assertIn('Runtime/Objects/CoreClassRegistration.cpp no longer names "AssetBundleManifest"', out)


class FixtureTest(unittest.TestCase):
    """A three-area tree (Foundation < Objects < Rendering) with one file per
    case; each case adds one include and expects the check's verdict."""

    def make_tree(self, temp, rendering_uses="Foundation Objects"):
        write(temp, "CMakeLists.txt", """\
            set(SORVI_AREAS
              Runtime/Foundation
              Runtime/Objects
              Runtime/Rendering
            )
            """)
        write(temp, "Runtime/Foundation/CMakeLists.txt", "sorvi_area(Foundation LINK m)\n")
        write(temp, "Runtime/Objects/CMakeLists.txt", "sorvi_area(Objects USES Foundation)\n")
        write(temp, "Runtime/Rendering/CMakeLists.txt", f"sorvi_area(Rendering USES {rendering_uses} TEST_LINK x)\n")
        write(temp, "Runtime/Foundation/Base.h", "#pragma once\n")
        write(temp, "Runtime/Foundation/Tests/FoundationSupport.h", "#pragma once\n")
        write(temp, "Runtime/Objects/Object.h", '#include "Runtime/Foundation/Base.h"\n')
        write(temp, "Runtime/Objects/Tests/ObjectSupport.h", "#pragma once\n")
        write(temp, "Runtime/Objects/ObjectInternals.h", "#pragma once\n")
        write(temp, "Runtime/Rendering/Shaders/Shader.h", '#include "Runtime/Objects/Object.h"\n')
        write(temp, "Tools/Writer.h", '#include "Runtime/Rendering/Shaders/Shader.h"\n')

    CASES = [
        # (file, included, passes, expected text)
        ("Runtime/Objects/Extra.cpp", "Runtime/Foundation/Base.h", True, ""),
        ("Runtime/Rendering/Mesh/Mesh.cpp", "Runtime/Rendering/Shaders/Shader.h", True, ""),
        ("Runtime/Foundation/Extra.cpp", "Runtime/Objects/Object.h", False, "Foundation is below Objects"),
        ("Runtime/Objects/Tests/ExtraTests.cpp", "Runtime/Rendering/Shaders/Shader.h", False,
         "Objects is below Rendering"),
        ("Runtime/Objects/Extra.cpp", "Runtime/Objects/Tests/ObjectSupport.h", False, "test support outside a test"),
        ("Runtime/Objects/Tests/ExtraTests.cpp", "Runtime/Foundation/Tests/FoundationSupport.h", True, ""),
        ("Runtime/Foundation/Tests/ExtraTests.cpp", "Runtime/Objects/Tests/ObjectSupport.h", False,
         "Foundation is below Objects"),
        ("Runtime/Objects/Tests/ExtraTests.cpp", "Tools/Writer.h", True, ""),
        ("Runtime/Objects/Extra.cpp", "Tools/Writer.h", False, "Objects is below Tools"),
        ("Runtime/Objects/Extra.cpp", "Runtime/Objects/Object.h", True, ""),
        ("Runtime/Objects/Extra.cpp", "Runtime/Objects/ObjectInternals.h", True, ""),
        ("Runtime/Rendering/Extra.cpp", "Runtime/Objects/ObjectInternals.h", False, "private to Objects"),
        ("Runtime/Objects/Extra.cpp", "system/not/an/area.h", True, ""),
    ]

    def test_each_kind_of_include(self):
        for path, included, passes, expected in self.CASES:
            with self.subTest(path=path, included=included), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                code, out = run_check(temp)
                self.assertEqual(code, 0, out)
                write(temp, path, f'#include <vector>\n  #  include "{included}"\n')
                code, out = run_check(temp)
                self.assertEqual(code, 0 if passes else 1, out)
                if expected:
                    self.assertIn(f"{path}:2: includes {included}", out)
                    self.assertIn(expected, out)

    def test_box2d_is_included_only_by_its_adapter(self):
        cases = [
            # (file, include line, passes)
            ("Runtime/Physics2D/Box2D/Adapter.cpp", "#include <box2d/box2d.h>", True),
            ("Runtime/Physics2D/Box2D/Tests/AdapterTests.cpp", "#include <box2d/b2_world.h>", True),
            ("Runtime/Physics2D/Rigidbody2D.cpp", "#include <box2d/b2_body.h>", False),
            ("Runtime/Physics2D/Rigidbody2D.cpp", "  #  include <b2_world.h>", False),
            ("Runtime/Physics2D/Rigidbody2D.cpp", '#include "box2d/box2d.h"', False),
            ("Runtime/Objects/Extra.cpp", "#include <box2d/box2d.h>", False),
            ("Runtime/Physics2D/Box2DUser.cpp", "#include <vector>", True),
        ]
        for path, line, passes in cases:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, "CMakeLists.txt", "set(SORVI_AREAS\n Runtime/Foundation\n Runtime/Objects\n"
                      " Runtime/Rendering\n Runtime/Physics2D\n)\n")
                write(temp, "Runtime/Physics2D/CMakeLists.txt", "sorvi_area(Physics2D USES Foundation)\n")
                write(temp, path, line + "\n")
                code, out = run_check(temp)
                self.assertEqual(code, 0 if passes else 1, out)
                if not passes:
                    self.assertIn(f"{path}:1: includes", out)
                    self.assertIn("only Runtime/Physics2D/Box2D includes Box2D", out)

    def test_a_lower_area_string_naming_a_higher_class_fails_unless_listed(self):
        shader = ('#include "Runtime/Objects/Object.h"\n'
                  'void Shader::RegisterClass(TypeRegistry& r) { RegisterObjectClass<Shader>(r, {48, "Shader"}); }\n'
                  'void Mesh::RegisterClass(TypeRegistry& r) { RegisterObjectClass<Mesh>(r, {43, "Mesh"}); }\n')
        user = 'const char* kName = "Shader"; // "Shader" in a comment is no string\nconst char* kText = "Shader!";\n'
        extra = "Runtime/Objects/Extra.cpp"
        unlisted = ('Runtime/Objects/Extra.cpp:1: names "Shader", an object class of Rendering, in a string: '
                    "Objects is below Rendering")
        stale = 'Runtime/Objects/Extra.cpp no longer names "Mesh" in a string; take it out'
        passed = "check-layering: every include points downward"
        cases = [
            # (file naming it, its listed names, exit code, the lines expected)
            (extra, None, 1, [unlisted]),
            ("Runtime/Objects/Tests/ExtraTests.cpp", None, 0, [passed]),
            ("Runtime/Rendering/Extra.cpp", None, 0, [passed]),
            (extra, "Shader", 0, [passed]),
            (extra, "Shader Mesh", 1, [stale]),
            # Another listed name in its place fails, naming the file and the string.
            (extra, "Mesh", 1,
             ['Runtime/Objects/Extra.cpp:1: names "Shader", an object class of Rendering, in a string (not among the '
              "names scripts/class-name-exceptions.txt lists for it)", stale]),
            (extra, "", 1,
             [unlisted, "scripts/class-name-exceptions.txt:1: a line is a file and the class names it may hold"]),
        ]
        for path, listed, code, expected in cases:
            with self.subTest(path=path, listed=listed), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, "Runtime/Rendering/Shaders/Shader.cpp", shader)
                write(temp, path, user)
                if listed is not None:
                    write(temp, "scripts/class-name-exceptions.txt", f"{path} {listed}  # stored data\n")
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                lines = out.splitlines()
                self.assertEqual(len(lines), len(expected), out)
                for line, text in zip(lines, expected):
                    self.assertIn(text, line)

    def test_an_undeclared_lower_area_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            self.make_tree(temp, rendering_uses="Objects")
            code, out = run_check(temp)
            self.assertEqual(code, 0, out)
            write(temp, "Runtime/Rendering/Shaders/Shader.h", '#include "Runtime/Foundation/Base.h"\n')
            code, out = run_check(temp)
            self.assertEqual(code, 1)
            self.assertIn("Rendering does not declare USES Foundation", out)

    def test_listed_exceptions_pass_only_for_tests_and_only_while_they_exist(self):
        upward = ("Runtime/Objects/Tests/ExtraTests.cpp", "Runtime/Rendering/Shaders/Shader.h")
        cases = [
            # (listed line, file written, passes, expected text)
            (" ".join(upward), upward, True, ""),
            (" ".join(upward), None, False, "no longer includes Runtime/Rendering/Shaders/Shader.h"),
            ("Runtime/Objects/Extra.cpp Runtime/Rendering/Shaders/Shader.h",
             ("Runtime/Objects/Extra.cpp", "Runtime/Rendering/Shaders/Shader.h"), False, "only a test"),
        ]
        for listed, written, passes, expected in cases:
            with self.subTest(listed=listed, written=written), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, "scripts/layering-exceptions.txt", "# known\n" + listed + "\n")
                if written:
                    write(temp, written[0], f'#include "{written[1]}"\n')
                code, out = run_check(temp)
                self.assertEqual(code, 0 if passes else 1, out)
                self.assertIn(expected, out)

    def test_an_area_inside_another_area_is_checked_as_its_own(self):
        # Runtime/Objects/Data is an area below Runtime/Objects, which holds it.
        with tempfile.TemporaryDirectory() as temp:
            self.make_tree(temp)
            write(temp, "CMakeLists.txt", """\
                set(SORVI_AREAS
                  Runtime/Foundation
                  Runtime/Objects/Data
                  Runtime/Objects
                  Runtime/Rendering
                )
                """)
            write(temp, "Runtime/Objects/CMakeLists.txt", "sorvi_area(Objects USES Foundation ObjectData)\n")
            write(temp, "Runtime/Objects/Data/CMakeLists.txt", "sorvi_area(ObjectData USES Foundation)\n")
            write(temp, "Runtime/Objects/Data/Record.h", '#include "Runtime/Foundation/Base.h"\n')
            write(temp, "Runtime/Objects/Uses.h", '#include "Runtime/Objects/Data/Record.h"\n')
            code, out = run_check(temp)
            self.assertEqual(code, 0, out)
            write(temp, "Runtime/Objects/Data/Up.h", '#include "Runtime/Objects/Object.h"\n')
            code, out = run_check(temp)
            self.assertEqual(code, 1)
            self.assertIn("Runtime/Objects/Data/Up.h:1: includes Runtime/Objects/Object.h: ObjectData is below Objects",
                          out)

    def make_sub_areas(self, temp):
        """Rendering split into Lighting < Camera < Camera/RenderLoops."""
        self.make_tree(temp)
        write(temp, "Runtime/Rendering/CMakeLists.txt",
              "sorvi_area(Rendering USES Foundation Objects\n  SUB_AREAS Lighting Camera Camera/RenderLoops TEST_LINK x)\n")
        write(temp, "Runtime/Rendering/Lighting/CMakeLists.txt", "sorvi_sub_area(Lighting)\n")
        write(temp, "Runtime/Rendering/Camera/CMakeLists.txt", "sorvi_sub_area(Camera USES Lighting)\n")
        write(temp, "Runtime/Rendering/Camera/RenderLoops/CMakeLists.txt",
              "# The loops.\nsorvi_sub_area(RenderLoops USES Camera)\n")
        write(temp, "Runtime/Rendering/Installs.h", "#pragma once\n")
        write(temp, "Runtime/Rendering/Kinds.def", "KIND(Mesh)\n")
        write(temp, "Runtime/Rendering/Loops.def", '#include "Runtime/Rendering/Camera/RenderLoops/Loop.h"\n')
        write(temp, "Runtime/Rendering/Loops.h", '#include "Runtime/Rendering/Camera/RenderLoops/Loop.h"\n')
        write(temp, "Runtime/Rendering/Lighting/Light.h", '#include "Runtime/Objects/Object.h"\n')
        write(temp, "Runtime/Rendering/Camera/Camera.h", '#include "Runtime/Rendering/Lighting/Light.h"\n')
        write(temp, "Runtime/Rendering/Camera/RenderLoops/Loop.h", '#include "Runtime/Rendering/Camera/Camera.h"\n')

    def test_sub_areas_hold_their_order_and_uses(self):
        cases = [
            # (file, included, passes, expected text)
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Camera/RenderLoops/Loop.h", False,
             "sub-area Lighting is below RenderLoops"),
            ("Runtime/Rendering/Camera/Extra.cpp", "Runtime/Rendering/Camera/RenderLoops/Loop.h", False,
             "sub-area Camera is below RenderLoops"),
            ("Runtime/Rendering/Camera/RenderLoops/Extra.cpp", "Runtime/Rendering/Lighting/Light.h", False,
             "sub-area RenderLoops does not declare USES Lighting"),
            ("Runtime/Rendering/Camera/RenderLoops/Extra.cpp", "Runtime/Rendering/Camera/Camera.h", True, ""),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Installs.h", True, ""),
            # A list included for its entries is a header too.
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Kinds.def", True, ""),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Loops.def", False,
             "sub-area Lighting is below RenderLoops, which that header includes"),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Registration.cpp", False,
             "sub-area Lighting is below the root of Rendering"),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Loops.h", False,
             "sub-area Lighting is below RenderLoops, which that header includes"),
            ("Runtime/Rendering/Camera/RenderLoops/Extra.cpp", "Runtime/Rendering/Loops.h", True, ""),
            ("Runtime/Rendering/Registration.cpp", "Runtime/Rendering/Camera/RenderLoops/Loop.h", True, ""),
            ("Runtime/Rendering/Lighting/Tests/LightTests.cpp", "Runtime/Rendering/Camera/RenderLoops/Loop.h",
             True, ""),
            ("Runtime/Objects/Tests/ExtraTests.cpp", "Runtime/Rendering/Camera/Camera.h", False,
             "Objects is below Rendering"),
        ]
        self.check_include_cases(cases)

    def check_include_cases(self, cases, prepare=lambda temp: None):
        """Each (file, included, passes, expected text) on the sub-area fixture, after prepare."""
        for path, included, passes, expected in cases:
            with self.subTest(path=path, included=included), tempfile.TemporaryDirectory() as temp:
                self.make_sub_areas(temp)
                prepare(temp)
                code, out = run_check(temp)
                self.assertEqual(code, 0, out)
                write(temp, path, f'#include "{included}"\n')
                code, out = run_check(temp)
                self.assertEqual(code, 0 if passes else 1, out)
                self.assertIn(expected, out)

    def test_a_sub_area_with_areas_reaches_only_those(self):
        cases = [
            # (file, included, passes, expected text)
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Foundation/Base.h", True, ""),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Objects/Object.h", False,
             "sub-area Lighting reaches only Foundation"),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Settings.h", False,
             "and that header includes Runtime/Objects/Object.h"),
            ("Runtime/Rendering/Lighting/Extra.cpp", "Runtime/Rendering/Installs.h", True, ""),
            ("Runtime/Rendering/Lighting/Tests/LightTests.cpp", "Runtime/Objects/Object.h", True, ""),
            ("Runtime/Rendering/Camera/Extra.cpp", "Runtime/Objects/Object.h", True, ""),
        ]

        def narrow_lighting(temp):
            write(temp, "Runtime/Rendering/Lighting/CMakeLists.txt", "sorvi_sub_area(Lighting AREAS Foundation)\n")
            write(temp, "Runtime/Rendering/Lighting/Light.h", '#include "Runtime/Foundation/Base.h"\n')
            write(temp, "Runtime/Rendering/Settings.h", '#include "Runtime/Objects/Object.h"\n')

        self.check_include_cases(cases, narrow_lighting)

    def test_sub_area_declarations_are_checked(self):
        cases = [
            ("Runtime/Rendering/Lighting/CMakeLists.txt", "sorvi_sub_area(Lighting USES Camera)\n",
             "USES Camera, which is not a lower sub-area of Rendering"),
            ("Runtime/Rendering/Camera/CMakeLists.txt", "# nothing declared\n",
             "a sub-area of Rendering needs sorvi_sub_area()"),
            ("Runtime/Rendering/Camera/CMakeLists.txt", "sorvi_sub_area(Lighting)\n",
             "another sub-area of Rendering is named Lighting"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as temp:
                self.make_sub_areas(temp)
                write(temp, path, text)
                code, out = run_check(temp)
                self.assertEqual(code, 1)
                self.assertIn(expected, out)

    def test_an_include_against_the_sub_area_order_may_be_listed_while_it_exists(self):
        back = ("Runtime/Rendering/Lighting/Light.cpp", "Runtime/Rendering/Camera/Camera.h")
        for written, passes, expected in [(True, True, "every include points downward"),
                                          (False, False, "no longer includes Runtime/Rendering/Camera/Camera.h")]:
            with self.subTest(written=written), tempfile.TemporaryDirectory() as temp:
                self.make_sub_areas(temp)
                write(temp, "scripts/layering-exceptions.txt", " ".join(back) + "\n")
                if written:
                    write(temp, back[0], f'#include "{back[1]}"\n')
                result = subprocess.run([sys.executable, CHECK, "--root", temp], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0 if passes else 1, result.stdout)
                self.assertIn(expected, result.stdout)

    def test_uses_must_name_lower_known_areas(self):
        for uses, expected in [("Foundation Objects Rendering", "USES Rendering, which is not below Rendering"),
                               ("Foundation Objects Audio", "USES names an unknown area Audio")]:
            with self.subTest(uses=uses), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp, rendering_uses=uses)
                code, out = run_check(temp)
                self.assertEqual(code, 1)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
