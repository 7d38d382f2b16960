#!/usr/bin/env python3
"""Tests of scripts/check-seams: the tree passes, and in small fixture trees a
required seam without a production install fails, an optional one is listed
but passes until its area is built, installs in tests do not count, and an
interface method that is not pure fails (a seam's, a module slot's or a
hand-made seam's); an install made outside a registration function's call
tree fails; a seam installed inside its own layer fails; an implementation that misses a method of a pure interface does
not compile."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-seams")

OWNER = "Runtime/Foundation/Registry/Services.cpp"
INSTALLER = "Runtime/Shell/ShellRegistration.cpp"


def run_check(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(text))


class TreeTest(unittest.TestCase):
    def test_the_tree_passes(self):
        code, out = run_check(ROOT)
        self.assertEqual(code, 0, out)


class FixtureTest(unittest.TestCase):
    """Foundation owns a required time seam (its definition spread over lines)
    and an optional audio seam; Shell installs the time seam."""

    def make_tree(self, temp, installer=None):
        write(temp, OWNER, """\
            #include "Runtime/Foundation/Registry/Seam.h"
            // SORVI_DEFINE_SEAM(CommentSeam, CommentInterface, NullCommentInterface, Foundation, kRequired)
            SORVI_DEFINE_SEAM(TimeSeam, TimeInterface,
                              NullTimeInterface, Foundation,
                              kRequired)
            SORVI_DEFINE_SEAM(AudioSeam, AudioInterface, NullAudioInterface, Foundation, OptionalUntil(Audio))
            SORVI_DEFINE_SEAM(EditorSeam, EditorInterface, NullEditorInterface, Foundation, NullInPlayer)
            """)
        write(temp, "Runtime/Foundation/Registry/Tests/SeamTests.cpp",
              "SORVI_DEFINE_SEAM(TestSeam, TestInterface, NullTestInterface, FoundationTests, kRequired)\n")
        write(temp, INSTALLER, installer if installer is not None else """\
            void RegisterShellArea(RegistrationLevel level)
            {
                if (level == RegistrationLevel::kServices)
                    TimeSeam ( ).Install(&s_Time);
            }
            """)

    def test_verdicts(self):
        moved_to_test = "void Replace() { TimeSeam().Install(&s_Fake); }\n"
        module_install = "void RegisterAudioModuleArea(RegistrationLevel) { TimeSeam().Install(&s_Fake); }\n"
        cases = [
            # (name, installer text, extra file, exit code, required listed)
            ("every required seam installed", None, None, 0, False),
            ("installer removed", "void RegisterShellArea(RegistrationLevel) {}\n", None, 1, True),
            ("install only in a test", "", ("Runtime/Shell/Tests/ShellTests.cpp", moved_to_test), 1, True),
            ("install commented out", "// TimeSeam().Install(&s_Time);\n", None, 1, True),
            ("install in the player", "", ("Player/PlayerMain.cpp", moved_to_test), 0, False),
            ("install in a module", "", ("modules/Audio/AudioModule.cpp", module_install), 0, False),
        ]
        for name, installer, extra, code, required_listed in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp, installer)
                if extra:
                    write(temp, *extra)
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                self.assertEqual(f"{OWNER}:3: required seam Foundation.TimeInterface (TimeSeam) "
                                 "has no production install" in out, required_listed, out)
                # The optional seam is listed either way, the test's own seam never.
                self.assertIn("optional until Audio seam Foundation.AudioInterface (AudioSeam)", out)
                self.assertNotIn("TestSeam", out)
                self.assertNotIn("CommentSeam", out)

    def test_a_setter_in_the_owner_fills_the_seam_only_where_a_higher_area_calls_it(self):
        setter = "void SetTimeInterface(TimeInterface* time)\n{\n    TimeSeam().Install(time);\n}\n"
        for caller, code in [(None, 1), ("Runtime/Foundation/Time.cpp", 1), ("Runtime/Shell/Install.cpp", 0)]:
            with self.subTest(caller=caller), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp, installer="")
                with open(os.path.join(temp, OWNER), "a", encoding="utf-8") as f:
                    f.write(setter)
                write(temp, "Runtime/Foundation/Time.h", "void SetTimeInterface(TimeInterface* time);\n")
                if caller:
                    write(temp, caller, "void Go() { SetTimeInterface(&s_Time); }\n")
                got, out = run_check(temp)
                self.assertEqual(got, code, out)

    def test_a_seam_installed_inside_its_own_layer_fails(self):
        install = "void RegisterFoundationArea(RegistrationLevel) { TimeSeam().Install(&s_Time); }\n"
        split = ("set(SORVI_AREAS\n  Runtime/Foundation\n  Runtime/Shell\n)\n",
                 "sorvi_area(Foundation SUB_AREAS Registry Time)\n")
        cases = [
            # (name, Foundation's sub-areas declared, installing file, exit code, layer named)
            ("same area, no sub-areas", False, "Runtime/Foundation/Install.cpp", 1, "Runtime/Foundation"),
            ("same sub-area", True, "Runtime/Foundation/Registry/Install.cpp", 1, "Runtime/Foundation/Registry"),
            ("a higher sub-area", True, "Runtime/Foundation/Time/Install.cpp", 0, None),
        ]
        for name, sub_areas, installer, code, layer in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp, installer="")
                if sub_areas:
                    write(temp, "CMakeLists.txt", split[0])
                    write(temp, "Runtime/Foundation/CMakeLists.txt", split[1])
                    write(temp, "Runtime/Foundation/Registry/CMakeLists.txt", "sorvi_sub_area(Registry)\n")
                    write(temp, "Runtime/Foundation/Time/CMakeLists.txt", "sorvi_sub_area(Time USES Registry)\n")
                write(temp, installer, install)
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                message = f"{installer}:1: TimeSeam is installed inside its own layer ({layer})"
                self.assertEqual(message in out, layer is not None, out)

    def test_an_optional_seam_fails_once_its_area_is_built_without_an_install(self):
        areas = "set(SORVI_AREAS\n  Runtime/Foundation\n  Runtime/Shell\n{})\n"
        cases = [
            # (name, Audio listed, Audio source, Audio installs, exit code)
            ("Audio not listed", False, True, False, 0),
            ("Audio listed without sources", True, False, False, 0),
            ("Audio built without an install", True, True, False, 1),
            ("Audio built and installing", True, True, True, 0),
        ]
        for name, listed, source, installs, code in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, "CMakeLists.txt", areas.format("  Runtime/Audio\n" if listed else ""))
                if source:
                    write(temp, "Runtime/Audio/AudioManager.cpp", "void Mix() {}\n")
                    write(temp, "Runtime/Audio/Tests/AudioTests.cpp", "void T() { AudioSeam().Install(&s_A); }\n")
                if installs:
                    write(temp, "Runtime/Audio/AudioRegistration.cpp", "void RegisterAudioArea(RegistrationLevel) { AudioSeam().Install(&s_A); }\n")
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                self.assertEqual(", and Audio is built" in out, code == 1, out)
                self.assertIn("null in the player seam Foundation.EditorInterface (EditorSeam)", out)

    def test_an_interface_method_with_a_body_fails(self):
        interface = """\
            class TimeInterface
            {{
            public:
                virtual ~TimeInterface() = default;
                virtual double Now() = 0;
                {}
            }};
            class NullTimeInterface final : public TimeInterface
            {{
            public:
                double Now() override {{ return 0; }}
                int Frame() override {{ return 0; }}
            }};
            """
        cases = [
            ("pure", "virtual int Frame() const = 0;", 0),
            ("inline body", "virtual int Frame() { return 0; }", 1),
            ("body defined elsewhere", "virtual int Frame();", 1),
        ]
        for name, method, code in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, "Runtime/Foundation/Registry/Time.h", interface.format(method))
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                self.assertEqual("Runtime/Foundation/Registry/Time.h:6: TimeInterface::Frame is not pure: "
                                 "its absent answer belongs in NullTimeInterface" in out, code == 1, out)


    def test_module_slot_and_hand_made_seam_interfaces_must_be_pure(self):
        slot = """\
            template <class T> class ModuleInterfaceSeam;
            class VideoInterface
            {{
            public:
                virtual ~VideoInterface() = default;
                {}
            }};
            ModuleInterfaceSeam<VideoInterface>& VideoSeam();
            """
        hand_made = """\
            class ClockInterface
            {{
            public:
                virtual ~ClockInterface() = default;
                {}
            }};
            """
        made = ('constinit Seam<ClockInterface> s_ClockSeam("Shell", "ClockInterface", SeamNeed::kOptional,\n'
                '                                           s_SystemClock);\n')
        cases = [
            # (name, file, text, method, exit code, message)
            ("pure slot", "Runtime/Foundation/Utilities/Slots.h", slot, "virtual void Update() = 0;", 0, None),
            ("slot with a body", "Runtime/Foundation/Utilities/Slots.h", slot, "virtual void Update() {}", 1,
             "Runtime/Foundation/Utilities/Slots.h:6: VideoInterface::Update is not pure: its absent answer "
             "belongs in the empty VideoSeam slot"),
            ("pure hand-made", "Runtime/Shell/Clock.h", hand_made, "virtual double Now() = 0;", 0, None),
            ("hand-made without = 0", "Runtime/Shell/Clock.h", hand_made, "virtual double Now();", 1,
             "Runtime/Shell/Clock.h:5: ClockInterface::Now is not pure: its absent answer belongs in s_SystemClock"),
        ]
        for name, path, text, method, code, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                self.make_tree(temp)
                write(temp, path, text.format(method))
                if path == "Runtime/Shell/Clock.h":
                    write(temp, "Runtime/Shell/Clock.cpp", made)
                got, out = run_check(temp)
                self.assertEqual(got, code, out)
                if message:
                    self.assertIn(message, out)

    def test_an_unreadable_definition_fails(self):
        with tempfile.TemporaryDirectory() as temp:
            self.make_tree(temp)
            write(temp, "Runtime/Shell/Odd.cpp", "SORVI_DEFINE_SEAM(OddSeam, OddInterface, Shell, kSometimes)\n")
            code, out = run_check(temp)
            self.assertEqual(code, 1, out)
            self.assertIn("Runtime/Shell/Odd.cpp:1: cannot read the seam definition", out)


class CompileTest(unittest.TestCase):
    """An installer that misses one method of a pure seam interface does not
    compile against the real Seam.h, and compiles once the method is there."""

    SOURCE = """\
        #include "Runtime/Foundation/Registry/Seam.h"
        class TimeInterface
        {
        public:
            virtual double Now() = 0;
            virtual int Frame() = 0;
        protected:
            ~TimeInterface() = default;
        };
        class NullTimeInterface final : public TimeInterface
        {
        public:
            double Now() override { return 0; }
            int Frame() override { return 0; }
        };
        SORVI_DEFINE_SEAM(TimeSeam, TimeInterface, NullTimeInterface, Foundation, kRequired)
        class ShellTime final : public TimeInterface
        {
        public:
            double Now() override { return 1; }
            %s
        };
        ShellTime s_Time;
        void RegisterShellArea() { TimeSeam().Install(&s_Time); }
        """

    def compile(self, member):
        with tempfile.TemporaryDirectory() as temp:
            path = os.path.join(temp, "Installer.cpp")
            with open(path, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(self.SOURCE % member))
            result = subprocess.run(["g++", "-std=c++20", "-fsyntax-only", "-I", ROOT, path],
                                    capture_output=True, text=True)
            return result.returncode, result.stderr

    def test_a_missing_method_is_a_compile_error(self):
        code, errors = self.compile("")
        self.assertNotEqual(code, 0)
        self.assertIn("abstract type", errors)
        self.assertIn("TimeInterface::Frame", errors)
        code, errors = self.compile("int Frame() override { return 2; }")
        self.assertEqual(code, 0, errors)


class PlayerLoopListTest(unittest.TestCase):
    """A list of two phases and one hook: phase 0 is filled by Shell's
    FramePhase, which runs the hook; phase 1 by Audio's table entry."""

    LIST = """\
        PLAYER_LOOP_PHASE(0, FrameStart, Shell, VARIABLE, REQUIRED, FramePhase, AfterFrame)
        PLAYER_LOOP_PHASE(1, AudioUpdate, Audio, VARIABLE, REQUIRED, AudioUpdatePhase)
        PLAYER_LOOP_PHASE(2, Unused2, None, VARIABLE, EMPTY, None)
        PLAYER_LOOP_HOOK(1, AfterFrame, Shell, PLAIN, REQUIRED, AfterFramePhase)
        """
    SHELL = """\
        void FramePhase() { RunPlayerLoopHook(PlayerLoopHook::kAfterFrame); }
        void AfterFramePhase() {}
        void RegisterShellArea(RegistrationLevel)
        {
            SetPlayerLoopPhase(PlayerLoopPhase::kFrameStart, &FramePhase);
            SetPlayerLoopHook(PlayerLoopHook::kAfterFrame, &AfterFramePhase);
            SetPlayerLoopPhase(PlayerLoopPhase::kFrameStart, nullptr);
        }
        """
    AUDIO = "const Slot kSlots[] = {{PlayerLoopPhase::kAudioUpdate, &AudioUpdatePhase}};\n"

    def run_tree(self, list_text=None, shell=None, audio=None):
        with tempfile.TemporaryDirectory() as temp:
            write(temp, "Runtime/Shell/Loop/PlayerLoopPhases.def", list_text or self.LIST)
            write(temp, "Runtime/Shell/Loop/PlayerLoop.cpp", shell or self.SHELL)
            write(temp, "Runtime/Audio/AudioModule.cpp", audio or self.AUDIO)
            return run_check(temp)

    def test_the_list_and_the_writes_agree(self):
        code, out = self.run_tree()
        self.assertEqual(code, 0, out)

    def test_a_mismatch_is_reported(self):
        cases = [
            ("another function written", None, None,
             "const Slot kSlots[] = {{PlayerLoopPhase::kAudioUpdate, &MixPhase}};\n",
             "writes MixPhase into phase AudioUpdate"),
            ("a filled row without its function", self.LIST.replace("AudioUpdatePhase", "None"), None, None,
             "names the function that fills it"),
            ("a row nobody writes", None, None, "\n", "no production code writes AudioUpdatePhase"),
            ("a hook the row does not list", self.LIST.replace(", AfterFrame)", ")"), None, None,
             "runs hook AfterFrame"),
            ("a row the list lacks", None, self.SHELL + "void More() { SetPlayerLoopPhase(PlayerLoopPhase::kLate, &More); }\n",
             None, "writes phase Late, which"),
        ]
        for name, list_text, shell, audio, expected in cases:
            with self.subTest(name):
                code, out = self.run_tree(list_text, shell, audio)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


class RegistrationInstallTest(unittest.TestCase):
    """Shell installs the required time seam; where the install is made decides
    whether the tree passes: in the registration's call tree (followed by name,
    not through a function passed by address) it does, anywhere else not."""

    OWNER_TEXT = "SORVI_DEFINE_SEAM(TimeSeam, TimeInterface, NullTimeInterface, Foundation, kRequired)\n"

    def run_tree(self, shell):
        with tempfile.TemporaryDirectory() as temp:
            write(temp, OWNER, self.OWNER_TEXT)
            write(temp, INSTALLER, shell)
            return run_check(temp)

    def test_verdicts(self):
        register = "void RegisterShellArea(RegistrationLevel level)\n{\n    %s\n}\n"
        install = "void InstallTime() { TimeSeam().Install(&s_Time); }\n"
        cases = [
            # (name, Shell's text, the function named as the one that installs outside)
            ("in the registration function", register % "TimeSeam().Install(&s_Time);", None),
            ("in a function it calls by name", install + register % "InstallTime();", None),
            ("in a module step it adds", install + register % "AddModuleInitializeStep(&InstallTime);",
             "in InstallTime installs outside"),
            ("in a class initialiser", "void Clock::InitializeClass() { TimeSeam().Install(&s_Time); }\n" +
             register % "AddModuleClassRegistration(&RegisterClock);", "in InitializeClass installs outside"),
            ("in a static initialiser", "bool s_Done = (TimeSeam().Install(&s_Time), true);\n" + register % "",
             "in code outside every function installs outside"),
            ("a phase written by a module step",
             register % "TimeSeam().Install(&s_Time);" +
             "void Start() { SetPlayerLoopPhase(PlayerLoopPhase::kTime, &Tick); }\n",
             "in Start installs outside"),
            ("a module registration added outside",
             register % "TimeSeam().Install(&s_Time);" + "void Late() { AddModuleClassRegistration(&R); }\n",
             "in Late installs outside"),
            ("only taken out outside", register % "TimeSeam().Install(&s_Time);" +
             "void Stop() { TimeSeam().Install(nullptr); SetPlayerLoopPhase(PlayerLoopPhase::kTime,\n nullptr); }\n",
             None),
        ]
        for name, shell, expected in cases:
            with self.subTest(name):
                code, out = self.run_tree(shell)
                self.assertEqual(code, 1 if expected else 0, out)
                if expected:
                    self.assertIn(expected, out)


class TestOnlyHookTest(unittest.TestCase):
    """A production header that declares a test-only hook fails; a swap
    setter passes only where production code outside its file calls it."""

    def run_tree(self, header, callers):
        with tempfile.TemporaryDirectory() as temp:
            write(temp, "Runtime/Audio/AudioClock.h", header)
            for path, text in callers:
                write(temp, path, text)
            return run_check(temp)

    def test_verdicts(self):
        swap = "ClockFunction SetAudioClock(ClockFunction clock);\n"
        cases = [
            ("a ForTests function", "void ResetMixerForTests();\n", [], "ResetMixerForTests is a test-only hook"),
            ("a swap setter only tests call", swap,
             [("Runtime/Audio/Tests/MixTests.cpp", "void T() { SetAudioClock(&Fake); }\n")],
             "SetAudioClock swaps a global that only tests set"),
            ("a swap setter production calls", swap,
             [("Runtime/Audio/AudioModule.cpp", "void Register() { SetAudioClock(&Real); }\n")], None),
            ("a member setter", "class Mixer\n{\n    bool SetMuted(bool muted);\n};\n", [], None),
        ]
        for name, header, callers, expected in cases:
            with self.subTest(name):
                code, out = self.run_tree(header, callers)
                self.assertEqual(code, 1 if expected else 0, out)
                if expected:
                    self.assertIn(expected, out)


class FunctionTableTest(unittest.TestCase):
    """A function table at namespace scope (or static) that code writes at run
    time fails; const tables, tables only their initialiser fills and
    function pointers that are no variables pass."""

    HEADER = """\
        struct MixPasses
        {
            void (*mix)(int channels) = nullptr;
            int order = 0;
        };
        using ClockFunction = double (*)();
        void Mix(int channels);
        """

    def run_tree(self, source):
        with tempfile.TemporaryDirectory() as temp:
            write(temp, "Runtime/Audio/MixPasses.h", self.HEADER)
            write(temp, "Runtime/Audio/MixPasses.cpp", '#include "Runtime/Audio/MixPasses.h"\n' + source)
            write(temp, "Runtime/Audio/Tests/MixTests.cpp",
                  "MixPasses s_Fake;\nvoid T() { s_Fake.mix = &Fake; }\n")
            return run_check(temp)

    def test_verdicts(self):
        cases = [
            ("a table with a setter",
             "namespace\n{\nMixPasses s_Passes;\n}\nvoid SetMixPasses(const MixPasses& p) { s_Passes = p; }\n",
             "s_Passes"),
            ("an entry written at start-up",
             "MixPasses g_Passes;\nvoid InstallMix() { g_Passes.mix = &Mix; }\n", "g_Passes"),
            ("a function pointer set by its setter",
             "static void (*s_Hook)(int) = nullptr;\nvoid SetHook(void (*hook)(int)) { s_Hook = hook; }\n",
             "s_Hook"),
            ("a slot of an array of aliases",
             "namespace\n{\nClockFunction s_Clocks[4];\n}\n"
             "void AddClock(int i, ClockFunction c) { s_Clocks[i] = c; }\n",
             "s_Clocks"),
            ("an atomic callback stored by its setter",
             "std::atomic<ClockFunction> s_Clock{nullptr};\nvoid SetClock(ClockFunction c) { s_Clock.store(c); }\n",
             "s_Clock"),
            ("a static local written by its function",
             "void Remember(ClockFunction c)\n{\n    static ClockFunction s_Last = nullptr;\n    s_Last = c;\n}\n",
             "s_Last"),
            ("a slot the registration fills without keeping its undo",
             "namespace\n{\nClockFunction s_Clocks[4];\n}\nvoid ProvideClock(int i, ClockFunction c) { s_Clocks[i] = c; }\n"
             "double Now();\nvoid RegisterAudioArea(int level) { ProvideClock(0, &Now); }\n",
             "s_Clocks"),
            ("a journaled slot that a module start fills too",
             "namespace\n{\nClockFunction s_Clocks[4];\n}\n"
             "void ProvideClock(int i, ClockFunction c)\n{\n    if (IsRecordingRegistration())\n"
             "        RecordRegistrationUndo([i, previous = s_Clocks[i]] { s_Clocks[i] = previous; });\n"
             "    s_Clocks[i] = c;\n}\n"
             "double Now();\n"
             "void RegisterAudioArea(int level) { ProvideClock(0, &Now); }\n"
             "void StartAudioModule() { ProvideClock(1, &Now); }\n",
             "s_Clocks"),
            ("a journaled slot that only the registration fills",
             "namespace\n{\nClockFunction s_Clocks[4];\n}\n"
             "void ProvideClock(int i, ClockFunction c)\n{\n    if (IsRecordingRegistration())\n"
             "        RecordRegistrationUndo([i, previous = s_Clocks[i]] { s_Clocks[i] = previous; });\n"
             "    s_Clocks[i] = c;\n}\n"
             "double Now();\n"
             "void InstallClocks() { ProvideClock(0, &Now); }\n"
             "void RegisterAudioArea(int level) { InstallClocks(); }\n",
             None),
            ("a const table", "namespace\n{\nconst MixPasses kPasses = {&Mix, 1};\n}\n", None),
            ("a table only its initialiser fills",
             "namespace\n{\nMixPasses s_Passes = {&Mix, 1};\n}\nvoid Run() { s_Passes.mix(2); }\n", None),
            ("a constexpr pointer", "constexpr void (*kMix)(int) = &Mix;\n", None),
            ("a callback parameter", "void Visit(void (*visit)(int), int n) { visit = nullptr; (void)n; }\n", None),
            ("a table on the stack", "void Run() { MixPasses local; local.mix = &Mix; local.mix(1); }\n", None),
        ]
        for name, source, table in cases:
            with self.subTest(name):
                code, out = self.run_tree(source)
                self.assertEqual(code, 1 if table else 0, out)
                if table:
                    self.assertIn(f"{table} is a function table written at run time", out)


if __name__ == "__main__":
    unittest.main()
