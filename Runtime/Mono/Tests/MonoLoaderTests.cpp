/*
 * Checks loading, starting and stopping Mono, mostly from outside: a test starts a child role,
 * then searches its captured output for lines and compares their positions to prove an order. The
 * exit code is checked as well, but the load roles return 0 even when the library is refused, so
 * there the printed result decides. One test runs this program again under a temporary folder of
 * its own to see what is left behind. The last one works in this process, on the shared runtime
 * and with a real second thread.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Mono/Runtime/MonoFunctionList.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
// Gives the offset of the first match, or npos, so callers must rule out npos before they compare
// two offsets: npos is the largest size_t and would pass as "later".
size_t Find(const std::string& text, const std::string& part)
{
    return text.find(part);
}

// Runs this program on the tests of the filter with TMPDIR set to the folder;
// its exit code.
int RunTestsWithTemporaryFolder(const std::string& filter, const std::string& folder)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("TMPDIR", folder.c_str(), 1);
        std::string option = "--gtest_filter=" + filter;
        char* argv[] = {const_cast<char*>("/proc/self/exe"), option.data(), nullptr};
        // Returns only on failure. _exit then ends the forked copy without running exit handlers
        // or flushing stdio buffers inherited from the parent; 127 reports the failure.
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, so an abort (signal 6 on Linux) gives
    // 134 and cannot be taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The data folders the tests make (for themselves, for their child
// processes and for the shared runtime) are gone once the tests end.
TEST(MonoLoaderTest, TestsLeaveNothingInTheTemporaryFolder)
{
    // mkdtemp replaces the six X characters in place, so the string holds the real folder name
    // only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvi-mono-probe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    // Colons separate the patterns. The filter must not match this test, or each run would start
    // another one without end.
    const int exitCode = RunTestsWithTemporaryFolder(
        "MonoLoaderTest.StartsPrintsPathsRunsModuleBindingsAndCleansUp:MonoManagerTest.*", folder);
    EXPECT_EQ(exitCode, 0);
    // These checks are EXPECT, not ASSERT, so the folder is removed even when one of them fails.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

// The path occurs twice in the expected line: once from the message itself and once at the head of
// the error text of the dynamic loader.
TEST(MonoLoaderTest, MissingLibraryReportsTheLoaderError)
{
    const std::string path = "/nonexistent/Mono/libmonosgen-2.0.so.1";
    const ChildResult child = RunChild("load-library", {path});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    const std::string expected = "Unable to load mono library from \"" + path + "\" (error = " + path +
                                 ": cannot open shared object file: No such file or directory).";
    EXPECT_NE(Find(child.output, expected), std::string::npos) << child.output;
    EXPECT_NE(Find(child.output, "LoadMono returned 0"), std::string::npos);
}

// Shows that the lookup goes on after the first missing entry: both names are reported, and only
// then is the load refused.
TEST(MonoLoaderTest, LibraryLackingTwoEntriesNamesBothInTableOrder)
{
    const ChildResult child =
        RunChild("load-library", {std::string(SORVI_TEST_FIXTURE_DIR) + "/libFakeMonoLibrary.so"});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    const size_t first = Find(child.output, "mono: function mono_jit_init_version not found");
    const size_t second = Find(child.output, "mono: function mono_class_get_name not found");
    ASSERT_NE(first, std::string::npos) << child.output;
    ASSERT_NE(second, std::string::npos) << child.output;
    EXPECT_LT(first, second);
    EXPECT_EQ(CountLines(child.output, "mono: function mono_jit_init_version not found"), 1);
    // Only the two hidden exports are missing: the shim's entries never are.
    size_t count = 0;
    // Counts every "not found" in the output, so a third missing entry fails the test whatever its
    // name is.
    for (size_t at = child.output.find("not found"); at != std::string::npos;
         at = child.output.find("not found", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << child.output;
    EXPECT_NE(Find(child.output, "LoadMono returned 0"), std::string::npos);
}

// Mapping ahead says nothing of a library it cannot bind: the load after it
// names each missing entry once, as a load on its own does.
TEST(MonoLoaderTest, AFailedMappingAheadLeavesTheReportToTheLoad)
{
    const ChildResult child =
        RunChild("map-then-load-library", {std::string(SORVI_TEST_FIXTURE_DIR) + "/libFakeMonoLibrary.so"});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    const size_t mapped = Find(child.output, "MapMonoLibrary returned 0");
    const size_t reported = Find(child.output, "mono: function mono_jit_init_version not found");
    ASSERT_NE(mapped, std::string::npos) << child.output;
    ASSERT_NE(reported, std::string::npos) << child.output;
    // The mapping result comes before the first report, and each name is counted once, so the
    // mapping attempt itself printed neither.
    EXPECT_LT(mapped, reported);
    EXPECT_EQ(CountLines(child.output, "mono: function mono_jit_init_version not found"), 1) << child.output;
    EXPECT_EQ(CountLines(child.output, "mono: function mono_class_get_name not found"), 1) << child.output;
    EXPECT_NE(Find(child.output, "LoadMono returned 0"), std::string::npos);
}

// Runs start and cleanup in one child. The offsets prove the order path 0, path 1, config path;
// the counts prove that a repeated module initialization ran no callback again.
TEST(MonoLoaderTest, StartsPrintsPathsRunsModuleBindingsAndCleansUp)
{
    const std::string data = MakeDataFolder({EngineAssembly()});
    const ChildResult child = RunChild("startup", {data});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    const size_t path0 = Find(child.output, "Mono path[0] = '" + data + "/Managed'\n");
    const size_t path1 = Find(child.output, "Mono path[1] = '" + data + "/Mono'\n");
    const size_t config = Find(child.output, "Mono config path = '" + data + "/Mono/etc'\n");
    ASSERT_NE(path0, std::string::npos) << child.output;
    ASSERT_NE(path1, std::string::npos) << child.output;
    ASSERT_NE(config, std::string::npos) << child.output;
    EXPECT_LT(path0, path1);
    EXPECT_LT(path1, config);
    EXPECT_NE(Find(child.output, "initialize callbacks ran 1\n"), std::string::npos) << child.output;
    EXPECT_EQ(CountLines(child.output, "binding callback user data: binding data"), 1) << child.output;
    EXPECT_NE(Find(child.output, "started\n"), std::string::npos);
    EXPECT_NE(Find(child.output, "cleaned up\n"), std::string::npos) << child.output;
}
// Both checks matter: the line shows that the call came back, and exit code 0 shows that the
// exception on the other thread did not end the process afterwards.
TEST(MonoLoaderTest, UnhandledExceptionOnAThreadLeavesTheProcessRunning)
{
    const std::string data = MakeDataFolder({EngineAssembly(), GameAssembly()});
    const ChildResult child = RunChild("unhandled", {data});
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(Find(child.output, "thread call returned 1\n"), std::string::npos) << child.output;
}
// Engine threads attached to the runtime (the preload thread) wait in native
// code without telling the runtime; a collection must still stop them rather
// than wait for them forever.
TEST(MonoLoaderTest, CollectionStopsAnAttachedThreadWaitingInNativeCode)
{
    // Asserted before the thread exists, because returning with a joinable std::thread would
    // terminate the program.
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    Semaphore attached, release;
    std::thread waiter(
        [&]
        {
            // The thread attaches itself, and it detaches itself with the same handle before it
            // ends.
            void* thread = ScriptingThreadAttach(ScriptingRootDomainGet());
            attached.Signal();
            release.WaitForSignal();
            ScriptingThreadDetach(thread);
        });
    // Without this wait the collection could run before the thread is attached and prove nothing.
    attached.WaitForSignal();
    // The waiter is released only after this returns. If the collection waited for that thread to
    // cooperate, neither could go on, so a failure here shows as a hang and not as a failed check.
    ScriptingGCCollect(ScriptingGCMaxGeneration());
    release.Signal();
    waiter.join();
}
} // namespace
