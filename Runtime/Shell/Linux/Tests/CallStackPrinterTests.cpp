/*
 * Checks the text CallStackPrinter produces about its own process, from the module report to
 * single frames and whole stacks. A subclass gathers the output in one string. The frame tests
 * load the modules first and then clear that string, so only the frames remain to compare. Text is
 * matched exactly where it is fixed and by shape where addresses or library versions vary.
 */
#include <exception>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Shell/Linux/CallStackPrinter.h"
#include "Runtime/Shell/Linux/SignalSafe.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
// Collects what the printer outputs.
class CollectingPrinter : public CallStackPrinter
{
public:
    CollectingPrinter() : CallStackPrinter(kCallStackAllOptions, "/extra/symbols", getpid()) {}
    std::string text;

protected:
    void OnOutput(const char* line) override { text += line; }
};

// getline drops the line break and adds no empty entry after the last one, so text of two lines
// that ends in a line break gives two entries.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(CallStackPrinterTest, LoadingModulesReportsTheSearchPathAndEveryModule)
{
    CollectingPrinter printer;
    ASSERT_TRUE(printer.LoadModules());
    const std::string program = GetTestProgramPath();
    const std::string folder = program.substr(0, program.rfind('/'));
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
    // rfind limited to position 0 tests for a prefix: it gives 0 only when the text starts with
    // this string.
    EXPECT_EQ(printer.text.rfind(
                  std::string("SymInit: Symbol-SearchPath: '/extra/symbols;.;") + current + ";" + folder + ";", 0),
              0u)
        << printer.text;
    EXPECT_NE(printer.text.find("', symOptions: 528, UserName: '"), std::string::npos);
    EXPECT_NE(printer.text.find("\nOS-Version: "), std::string::npos);
    EXPECT_NE(printer.text.find("\n" + program + ":ShellTests ("), std::string::npos) << printer.text;
    EXPECT_NE(printer.text.find(":libc.so.6 ("), std::string::npos);
    // A second load reports nothing again.
    const size_t length = printer.text.size();
    EXPECT_TRUE(printer.LoadModules());
    EXPECT_EQ(printer.text.size(), length);
}

TEST(CallStackPrinterTest, FramesAreNamedByModuleAndExportedSymbol)
{
    CollectingPrinter printer;
    ASSERT_TRUE(printer.LoadModules());
    printer.text.clear();
    // std::terminate is exported by the C++ runtime library under its mangled name.
    const uintptr_t addresses[] = {reinterpret_cast<uintptr_t>(&std::terminate), 0, 1234};
    // Addresses 0 and 1234 must leave no line, not even an error: three go in and one line comes
    // out.
    ASSERT_TRUE(printer.ShowAddresses(addresses, 3));
    const std::vector<std::string> lines = Lines(printer.text);
    ASSERT_EQ(lines.size(), 1u) << printer.text;
    // The name is expected demangled, and %+ leaves the library's version suffix open.
    EXPECT_TRUE(HasShape(lines[0], "0x%X%X%X%X%X%X%X%X%X%X%X%X%X%X%X%X (libstdc++.so%+) std::terminate()")) << lines[0];
}

TEST(CallStackPrinterTest, AFrameWithoutSymbolsNamesNeitherFunctionNorModule)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // An anonymous mapping belongs to no loaded file, so both the symbol and the module lookup
    // have to fail for an address in it.
    void* memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    CollectingPrinter printer;
    ASSERT_TRUE(printer.LoadModules());
    printer.text.clear();
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory) + 16;
    ASSERT_TRUE(printer.ShowAddresses(&address, 1));
    char expected[256];
    const void* pointer = reinterpret_cast<const void*>(address);
    // SafeFormat, not snprintf: glibc's %p writes its own 0x, which would double the literal one
    // in the last line.
    SafeFormat(expected, sizeof(expected),
               "ERROR: dladdr, GetLastError: %d (Address: %p)\nERROR: FindModule, GetLastError: %d (Address: %p)\n"
               "0x%p ((<unknown>)) (function-name not available)\n",
               ENODATA, pointer, ENODATA, pointer, pointer);
    EXPECT_EQ(printer.text, expected);
    munmap(memory, page);
}

bool LookupScriptFrame(uintptr_t address, ManagedFrameInfo& info)
{
    if (address != 0x5000)
        return false;
    // Only the full method name, the file and the line show up in the expected output; the short
    // name and the assembly do not.
    info = {"Update", "Game.Player:Update ()", "Assembly-CSharp", "Assets/Player.cs", 12};
    return true;
}

TEST(CallStackPrinterTest, CompiledScriptFramesAreNamedByTheScriptingRuntime)
{
    struct ScriptFrames final : ManagedFrameLookupInterface
    {
        bool LookupManagedFrame(uintptr_t address, ManagedFrameInfo& info) override
        {
            return LookupScriptFrame(address, info);
        }
    } frames;
    CollectingPrinter printer;
    {
        // frames stands outside this block, so it outlives the installation that points to it.
        ScopedSeamInstall<ManagedFrameLookupInterface> install(ManagedFrameLookupSeam(), &frames);
        ASSERT_TRUE(printer.LoadModules());
        printer.text.clear();
        const uintptr_t address = 0x5000;
        ASSERT_TRUE(printer.ShowAddresses(&address, 1));
    }
    EXPECT_EQ(printer.text, "0x0000000000005000 (Mono JIT Code) [Assets/Player.cs:12] Game.Player:Update () \n");
}

TEST(CallStackPrinterTest, TheCallersStackIsPrintedFromItsCaller)
{
    CollectingPrinter printer;
    ASSERT_TRUE(printer.LoadModules());
    printer.text.clear();
    ASSERT_TRUE(printer.ShowCallstack(pthread_self(), nullptr, 64));
    size_t frames = 0;
    for (const std::string& line : Lines(printer.text))
    {
        // A frame whose symbol or module is not found puts error lines before its own; they are
        // not frames and have another shape.
        if (line.rfind("ERROR: ", 0) == 0)
            continue;
        EXPECT_TRUE(HasShape(line, "0x%X%X%X%X%X%X%X%X%X%X%X%X%X%X%X%X (%+) %+")) << line;
        ++frames;
    }
    EXPECT_GE(frames, 3u);
    // glibc's start code calls main, so this name shows that the walk reached the outer end of the
    // stack.
    EXPECT_NE(printer.text.find(" (libc.so.6) __libc_start_main\n"), std::string::npos) << printer.text;
    // Printing stops at the frame count asked for.
    printer.text.clear();
    ASSERT_TRUE(printer.ShowCallstack(pthread_self(), nullptr, 2));
    size_t shown = 0;
    for (const std::string& line : Lines(printer.text))
        shown += line.rfind("0x", 0) == 0 ? 1 : 0;
    EXPECT_EQ(shown, 2u);
}

TEST(CallStackPrinterTest, AnotherThreadsStackIsRefused)
{
    CollectingPrinter printer;
    std::thread other([] {});
    // Asked before join, because the handle is valid only until then, even if the empty thread has
    // already finished.
    EXPECT_FALSE(printer.ShowCallstack(other.native_handle(), nullptr, 16));
    other.join();
    EXPECT_NE(printer.text.find("ERROR: ShowCallstack, GetLastError: "), std::string::npos);
}
} // namespace
