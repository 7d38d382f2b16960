/*
 * Checks the log core by what reaches its outputs: the log stream, the listeners, the callbacks
 * and the desktop opener. LogTest gives each test a folder of its own and puts process-wide
 * settings back afterwards. Its Capture sends standard output to a file while a body runs and
 * returns the file's text. Recording callbacks and listeners store what they get in globals, which
 * the tests clear or reset first and read later. Standard output and these globals belong to the
 * whole process, so the tests must not run side by side in it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

namespace
{
// Indexed by LogType: script-only traces for all but plain log entries (index 3), which get none.
// TearDown restores these values, so they must match the policies the tests expect at their start.
const int kDefaultPolicies[kLogTypeCount] = {1, 1, 1, 0, 1, 1};

// A file that cannot be opened reads as no text, so tests that care whether the file exists ask
// FileExists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// What the log-message callbacks received.
struct CallbackRecord
{
    std::string message;
    std::string stackTrace;
    int type;
    bool mainThread;
};
std::vector<CallbackRecord> g_Callbacks;
void RecordCallback(const char* message, const char* stackTrace, int type, bool mainThread)
{
    // The record copies both texts into its own strings, because the entry they come from lives
    // only on the logging caller's stack.
    g_Callbacks.push_back({message, stackTrace, type, mainThread});
}

// What the listeners received: the format and the formatted text.
std::vector<std::pair<std::string, std::string>> g_Listened;
bool RecordListener(int, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    g_Listened.emplace_back(format, text);
    return true;
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("SORVI_LOG_FILE");
        // mkdtemp writes the folder's name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/sorvi-log-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        m_LogPath = m_Dir + "/Player.log";
        g_Callbacks.clear();
        g_Listened.clear();
    }

    void TearDown() override
    {
        // The log file is closed before its folder is removed below, and standard output is back
        // before the remaining steps can report a failure.
        CloseLogFile();
        ShutdownLogging();
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(type, kDefaultPolicies[type]);
        // Runs after each test, also after those that never registered RecordCallback. A test that
        // registers another callback has to remove it itself.
        GetGlobalCallbacks().logMessage.Unregister(RecordCallback);
        unsetenv("SORVI_LOG_FILE");
        std::string command = "rm -rf '" + m_Dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Runs body with the standard streams redirected into the log file and
    // returns what was written there.
    std::string Capture(const std::function<void()>& body)
    {
        // Removing the old file makes each run start empty, so a second Capture in the same test
        // returns only its own text.
        unlink(m_LogPath.c_str());
        SetLogFilePath(m_LogPath.c_str());
        OpenLogFileRedirect();
        body();
        // The close comes before the read, so the text is complete and a failing check in the test
        // prints to the real standard output.
        CloseLogFile();
        return ReadFile(m_LogPath);
    }

    std::string m_Dir;
    std::string m_LogPath;
};

TEST_F(LogTest, TypeFromModeBits)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
    };
    // Several modes match more than one mask, so the order of the tests decides. 0x20000 | 1 has
    // an exception and an error bit and is an exception; 2 | 0x80 has an assert and a warning bit
    // and is an assert. 32785 is 0x8011, whose bits 0x11 are in the error mask. Mode 0 matches
    // none and falls through to a plain log entry.
    const Case cases[] = {
        {0x20000 | 1, kLogTypeException},
        {1, kLogTypeError},
        {17, kLogTypeError},
        {0x800, kLogTypeError},
        {0x100000, kLogTypeError},
        {2 | 0x80, kLogTypeAssert},
        {0x200000, kLogTypeAssert},
        {0x200, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
        {4, kLogTypeLog},
        {0, kLogTypeLog},
        {32785, kLogTypeError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLogType(c.mode), c.type) << std::hex << c.mode;
}

TEST_F(LogTest, EntryFormatsOfTheLogStream)
{
    struct Case
    {
        const char* message;
        int errorCode;
        uint32_t mode;
        const char* expected;
    };
    // The error code is written only in the form with location: "coded" shows its 7, while "plain
    // coded" loses it.
    const Case cases[] = {
        // Error and warning (policy 1): the form with location.
        {"broken", 0, 1, "broken\n \n(Filename: Source.cpp Line: 12)\n\n"},
        {"careful", 0, 0x200, "careful\n \n(Filename: Source.cpp Line: 12)\n\n"},
        {"coded", 7, 1, "coded\n \n(Error: 7 Filename: Source.cpp Line: 12)\n\n"},
        // A plain log entry (policy 0): the message and one line feed.
        {"plain", 0, 4, "plain\n"},
        {"plain coded", 7, 4, "plain coded\n"},
        // 0x100 forces the location form.
        {"located", 0, 4 | 0x100, "located\n \n(Filename: Source.cpp Line: 12)\n\n"},
        // "\r\n" in the written text becomes "\n".
        {"two\r\nlines", 0, 1, "two\nlines\n \n(Filename: Source.cpp Line: 12)\n\n"},
    };
    for (const Case& c : cases)
    {
        const std::string written = Capture([&] { LogMessage(c.message, c.errorCode, "Source.cpp", 12, c.mode); });
        EXPECT_EQ(written, c.expected) << c.message;
    }

    // File names are shown relative to the repository.
    EXPECT_EQ(Capture([] { LogMessage("relative", 0, "../../Runtime/Objects/A.cpp", 5, 1); }),
              "relative\n \n(Filename: Runtime/Objects/A.cpp Line: 5)\n\n");
    EXPECT_EQ(Capture([] { LogMessage("here", 0, "./Tools/B.cpp", 6, 1); }),
              "here\n \n(Filename: Tools/B.cpp Line: 6)\n\n");

    // The log type's policy decides the form, not the entry's own bits.
    SetStackTraceLogType(kLogTypeLog, kStackTraceScriptOnly);
    // Mode 4 has no bit of kLogModeWithLocationMask and gave a single line above under policy 0,
    // so the location here comes from the policy alone.
    EXPECT_EQ(Capture([] { LogMessage("now located", 0, "a.cpp", 3, 4); }),
              "now located\n \n(Filename: a.cpp Line: 3)\n\n");
}

TEST_F(LogTest, MacrosPassTheirLocation)
{
    int line = 0;
    const std::string written = Capture(
        [&]
        {
            // __LINE__ + 1 names the line of the ErrorString call, which must stay directly below
            // this one. Anything put between the two, even a comment, makes the expected number
            // wrong.
            line = __LINE__ + 1;
            ErrorString("from macro");
            LogString(String("a String"));
        });
    // __FILE__ is expected unchanged, so this holds only while the build gives a name that
    // SourceFileForLog leaves as it is.
    const std::string expected =
        "from macro\n \n(Filename: " + std::string(__FILE__) + " Line: " + std::to_string(line) + ")\n\n";
    EXPECT_EQ(written, expected + "a String\n");
}

TEST_F(LogTest, ListenersReceiveTheirFormats)
{
    RegisterLogListener(RecordListener);
    Capture(
        []
        {
            LogMessage("with code", 7, "f.cpp", 1, 1);
            LogMessage("without", 0, "f.cpp", 1, 4);
        });
    // An assertion and not an expectation, since the lines below index the entries. The code is
    // part of the format only when it is not 0, and both formats end in two line feeds, unlike the
    // log stream's.
    ASSERT_EQ(g_Listened.size(), 2u);
    EXPECT_EQ(g_Listened[0].first, "%s (Error: %d)\n\n");
    EXPECT_EQ(g_Listened[0].second, "with code (Error: 7)\n\n");
    EXPECT_EQ(g_Listened[1].first, "%s\n\n");
    EXPECT_EQ(g_Listened[1].second, "without\n\n");
}

TEST_F(LogTest, CleanedLogFileListenerWritesEachEntry)
{
    const std::string cleanedPath = m_Dir + "/cleaned.log";
    FILE* cleaned = fopen(cleanedPath.c_str(), "w");
    ASSERT_NE(cleaned, nullptr);
    AddLogFileListener(cleaned);
    Capture(
        []
        {
            LogMessage("first", 0, "", 0, 4);
            LogMessage("second", 3, "", 0, 1);
        });
    // Flushed after every entry: readable before the stream is closed.
    EXPECT_EQ(ReadFile(cleanedPath), "first\n\nsecond (Error: 3)\n\n");
    // Ends logging before the stream is closed, so that no later entry goes to a closed FILE.
    // TearDown calls this again, so a repeated call has to work.
    ShutdownLogging();
    fclose(cleaned);
}

TEST_F(LogTest, CallbacksReceiveMessageTraceAndType)
{
    GetGlobalCallbacks().logMessage.Register(RecordCallback);
    Capture(
        []
        {
            LogMessage("an error", 0, "", 0, 1);
            LogMessage("an exception", 0, "", 0, 0x20000 | 1);
        });
    ASSERT_EQ(g_Callbacks.size(), 2u);
    EXPECT_EQ(g_Callbacks[0].message, "an error");
    EXPECT_EQ(g_Callbacks[0].type, kLogTypeError);
    EXPECT_EQ(g_Callbacks[0].stackTrace, ""); // policy 1 without a provider
    EXPECT_EQ(g_Callbacks[1].type, kLogTypeException);

    // Starts as true so that only a callback from the other thread can make it false. If none
    // came, back() would still be the exception entry logged by the main thread. The join before
    // the check lets the flag and the vector do without a lock.
    bool fromOtherThread = true;
    std::thread other(
        [&]
        {
            Capture([] { LogMessage("elsewhere", 0, "", 0, 4); });
            fromOtherThread = g_Callbacks.back().mainThread;
        });
    other.join();
    EXPECT_FALSE(fromOtherThread);
}

// A provider that replaces the file and line and supplies both traces.
int g_ProviderCalls = 0;
void TestProvider(const String& message, String& stackTrace, String& stackTraceForFile, int errorCode, String& file,
                  int* line, uint32_t mode, const Object*)
{
    ++g_ProviderCalls;
    // The inputs are checked before the lines below overwrite file and line, which carry values
    // both in and out.
    EXPECT_STREQ(message.CStr(), "scripted");
    EXPECT_EQ(errorCode, 5);
    EXPECT_EQ(mode, 1u);
    EXPECT_STREQ(file.CStr(), "native.cpp");
    EXPECT_EQ(*line, 10);
    stackTrace = "Script.Method ()\r\n";
    stackTraceForFile = "Script.Method () (at Assets/Script.cs:99)\r\n";
    file = "Assets/Script.cs";
    *line = 99;
}

TEST_F(LogTest, ScriptStackTraceProvider)
{
    g_ProviderCalls = 0;
    GetGlobalCallbacks().logMessage.Register(RecordCallback);
    struct Provider final : StackTraceProviderInterface
    {
        void ProvideStackTrace(const String& message, String& stackTrace, String& stackTraceForFile, int errorCode,
                               String& file, int* line, uint32_t mode, const Object* context) override
        {
            TestProvider(message, stackTrace, stackTraceForFile, errorCode, file, line, mode, context);
        }
    } provider;
    // Declared after provider and so destroyed before it, which keeps the installation from
    // outliving the object it points to.
    ScopedSeamInstall<StackTraceProviderInterface> install(StackTraceProviderSeam(), &provider);
    const std::string written = Capture([] { LogMessage("scripted", 5, "native.cpp", 10, 1); });
    EXPECT_EQ(g_ProviderCalls, 1);
    EXPECT_EQ(written, "scripted\nScript.Method () (at Assets/Script.cs:99)\n \n"
                       "(Error: 5 Filename: Assets/Script.cs Line: 99)\n\n");
    ASSERT_EQ(g_Callbacks.size(), 1u);
    EXPECT_EQ(g_Callbacks[0].stackTrace, "Script.Method ()\r\n");

    // 0x40000: no stack trace whatever the policy; the provider is not asked.
    Capture([] { LogMessage("scripted", 5, "native.cpp", 10, 1 | 0x40000); });
    EXPECT_EQ(g_ProviderCalls, 1);
}

TEST_F(LogTest, FullPolicyAttachesTheNativeCallStack)
{
    GetGlobalCallbacks().logMessage.Register(RecordCallback);
    SetStackTraceLogType(kLogTypeError, kStackTraceFull);
    const std::string written = Capture(
        []
        {
            LogMessage("native", 0, "n.cpp", 1, 1);
            LogMessage("suppressed", 0, "n.cpp", 2, 1 | 0x40000);
        });
    ASSERT_EQ(g_Callbacks.size(), 2u);
    EXPECT_EQ(g_Callbacks[0].stackTrace.rfind("0x", 0), 0u) << g_Callbacks[0].stackTrace;
    // The native frames differ from run to run, so the file is compared with the trace the
    // callback received. rfind with position 0 matches only at the start of the text, which makes
    // it a prefix test.
    EXPECT_EQ(written.rfind("native\n" + g_Callbacks[0].stackTrace + " \n(Filename: n.cpp Line: 1)\n\n", 0), 0u);
    EXPECT_EQ(g_Callbacks[1].stackTrace, "");
    EXPECT_NE(written.find("suppressed\n \n(Filename: n.cpp Line: 2)\n\n"), std::string::npos);
}

int g_RecursiveListenerCalls = 0;
bool RecursiveListener(int, const char*, va_list)
{
    ++g_RecursiveListenerCalls;
    // Without a guard in the log core this entry would call the listener again without end. It is
    // logged as an error, so if it got through it would also add a location to the written text.
    LogMessage("from the listener", 0, "", 0, 1);
    return true;
}

int g_RecursiveCallbackCalls = 0;
void RecursiveCallback(const char*, const char*, int, bool)
{
    ++g_RecursiveCallbackCalls;
    LogMessage("from the callback", 0, "", 0, 1);
}

TEST_F(LogTest, LoggingFromInsideTheLogCoreIsDropped)
{
    g_RecursiveListenerCalls = 0;
    g_RecursiveCallbackCalls = 0;
    RegisterLogListener(RecursiveListener);
    GetGlobalCallbacks().logMessage.Register(RecursiveCallback);
    const std::string written = Capture([] { LogMessage("outer", 0, "", 0, 4); });
    // TearDown removes only RecordCallback, so this one is taken out here. RecursiveListener stays
    // registered and counts the "next" entry too, so both counters are checked before that entry
    // is logged.
    GetGlobalCallbacks().logMessage.Unregister(RecursiveCallback);
    EXPECT_EQ(g_RecursiveListenerCalls, 1);
    EXPECT_EQ(g_RecursiveCallbackCalls, 1);
    EXPECT_EQ(written, "outer\n");
    // The guard is cleared afterwards.
    EXPECT_EQ(Capture([] { LogMessage("next", 0, "", 0, 4); }), "next\n");
}

TEST_F(LogTest, PrintLinesToConsoleChunksLongLines)
{
    // 2,500 characters at 1,023 a line give two full lines and one of 454.
    const std::string line(2500, 'x');
    const std::string written = Capture([&] { PrintLinesToConsole(line.c_str()); });
    EXPECT_EQ(written, std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(454, 'x') + "\n");

    // Leading breaks and empty lines are not printed; a chosen maximum applies.
    EXPECT_EQ(Capture([] { PrintLinesToConsole("\r\n\nabcdef\r\n\r\nxy\n", 4); }), "abcd\nef\nxy\n");
    EXPECT_EQ(Capture([] { PrintLinesToConsole("", -1); }), "");
}

TEST_F(LogTest, LogFilePathAndEnvironmentOverride)
{
    EXPECT_STREQ(SetLogFilePath(m_LogPath.c_str()).CStr(), m_LogPath.c_str());
    EXPECT_STREQ(SetLogFilePath(nullptr).CStr(), "");

    const std::string other = m_Dir + "/FromEnvironment.log";
    setenv("SORVI_LOG_FILE", other.c_str(), 1);
    EXPECT_STREQ(GetLogFileFromEnvironment().CStr(), other.c_str());
    EXPECT_STREQ(SetLogFilePath(m_LogPath.c_str()).CStr(), other.c_str());
    // Without a path the environment is not consulted.
    EXPECT_STREQ(SetLogFilePath(nullptr).CStr(), "");

    setenv("SORVI_LOG_FILE", "", 1);
    EXPECT_STREQ(SetLogFilePath(m_LogPath.c_str()).CStr(), m_LogPath.c_str());
}

TEST_F(LogTest, DashKeepsOutputOnStandardOutput)
{
    struct stat before, after;
    // Device and inode together identify a file, so equal pairs before and after show that
    // descriptor 1 was not redirected. In the second round the environment's "-" wins over the
    // real path given to SetLogFilePath.
    ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
    for (int viaEnvironment = 0; viaEnvironment < 2; ++viaEnvironment)
    {
        if (viaEnvironment)
            setenv("SORVI_LOG_FILE", "-", 1);
        const String path = SetLogFilePath(viaEnvironment ? m_LogPath.c_str() : "-");
        EXPECT_STREQ(path.CStr(), "-");
        OpenLogFileRedirect();
        ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_dev, after.st_dev);
        CloseLogFile();
    }
    EXPECT_FALSE(FileExists(m_LogPath));
    EXPECT_FALSE(FileExists("-"));
}

TEST_F(LogTest, UnopenablePathLeavesStandardOutput)
{
    struct stat before, after;
    ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
    SetLogFilePath((m_Dir + "/missing/folder/Player.log").c_str());
    OpenLogFileRedirect();
    ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_STREQ(SetLogFilePath(nullptr).CStr(), ""); // the failed open forgot the path
}

bool g_SettingsExist = false;
bool g_UsePlayerLog = false;
bool TestPlayerSettings(bool* usePlayerLog)
{
    *usePlayerLog = g_UsePlayerLog;
    return g_SettingsExist;
}

TEST_F(LogTest, StreamIsChosenAtTheFirstWriteAfterThePlayerSettingsExist)
{
    struct Settings final : PlayerLogSettingInterface
    {
        bool QueryPlayerLogSetting(bool* usePlayerLog) override { return TestPlayerSettings(usePlayerLog); }
    } settings;
    ScopedSeamInstall<PlayerLogSettingInterface> install(PlayerLogSettingSeam(), &settings);
    SetLogFilePath(m_LogPath.c_str());

    // Settings not there yet: the write goes to standard output, nothing is chosen.
    g_SettingsExist = false;
    // TestPlayerSettings hands this value over even when it returns false. That no file appears
    // shows that the return value decides first.
    g_UsePlayerLog = true;
    PrintfConsole("%s", "");
    EXPECT_FALSE(FileExists(m_LogPath));

    // With usePlayerLog the first write redirects into the log file.
    g_SettingsExist = true;
    PrintfConsole("%s %d\n", "chosen", 1);
    PrintfConsole("again\n");
    CloseLogFile();
    EXPECT_EQ(ReadFile(m_LogPath), "chosen 1\nagain\n");

    // Without usePlayerLog the stream is standard output.
    unlink(m_LogPath.c_str());
    // The file is gone and its path is set again, so a file found at the end could only come from
    // the write below.
    SetLogFilePath(m_LogPath.c_str());
    g_UsePlayerLog = false;
    PrintfConsole("%s", "");
    CloseLogFile();
    EXPECT_FALSE(FileExists(m_LogPath));
}

class LogEditorTest : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // A stand-in desktop opener that records its arguments.
        m_Marker = m_Dir + "/opened";
        const std::string opener = m_Dir + "/xdg-open";
        std::ofstream script(opener);
        // The script writes the number of its arguments and the first of them. It writes to a
        // temporary name and then renames it, so a reader that sees the marker sees all of it.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << m_Marker << ".tmp'\nmv '" << m_Marker << ".tmp' '"
               << m_Marker << "'\n";
        // Closed before it is launched: the text is then in the file, and Linux refuses to run a
        // file that is still open for writing.
        script.close();
        ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
        const char* path = getenv("PATH");
        m_SavedPath = path ? path : "";
        // The test's folder comes first in PATH, so a lookup there finds this script before a real
        // opener.
        setenv("PATH", (m_Dir + ":" + m_SavedPath).c_str(), 1);
    }
    void TearDown() override
    {
        // PATH is restored before the base class removes the folder it names and runs a shell
        // command.
        setenv("PATH", m_SavedPath.c_str(), 1);
        LogTest::TearDown();
    }
    std::string WaitForMarker()
    {
        // The opener runs detached; give it time without depending on speed.
        for (int i = 0; i < 3000 && !FileExists(m_Marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The wait ends after 3,000 rounds of 10 ms, about 30 seconds. With no marker by then the
        // result is empty and the caller's comparison fails.
        return ReadFile(m_Marker);
    }

    std::string m_Marker;
    std::string m_SavedPath;
};

TEST_F(LogEditorTest, OpensOnlyTheRedirectedRegularFile)
{
    // Nothing opened by the logger: nothing is launched, even with a stored path.
    EXPECT_FALSE(OpenLogFileInEditor());
    SetLogFilePath(m_LogPath.c_str());
    EXPECT_FALSE(OpenLogFileInEditor());

    // A device is not a regular file.
    SetLogFilePath("/dev/null");
    OpenLogFileRedirect();
    // The result is kept and checked only after CloseLogFile. A failure reported while standard
    // output is redirected would go to the device and be lost.
    const bool openedDevice = OpenLogFileInEditor();
    CloseLogFile();
    EXPECT_FALSE(openedDevice);

    // A path with a space and a quote reaches the opener as one argument.
    m_LogPath = m_Dir + "/my 'log' file.log";
    SetLogFilePath(m_LogPath.c_str());
    OpenLogFileRedirect();
    const bool opened = OpenLogFileInEditor();
    CloseLogFile();
    EXPECT_TRUE(opened);
    // The leading 1 is the argument count. Had a shell split the path at its space, the count
    // would be higher and the first argument cut short.
    EXPECT_EQ(WaitForMarker(), "1|" + m_LogPath);
    EXPECT_FALSE(OpenLogFileInEditor()); // closed: forgotten
}

std::atomic<int> g_ConcurrentEntries{0};
bool CountingListener(int, const char*, va_list)
{
    // Relaxed order is enough: only the total matters, and the joins come before it is read.
    g_ConcurrentEntries.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Adds nothing to LogTest but a suite name, by which the threaded test can be selected or left
// out.
class LogConcurrencyTest : public LogTest
{
};

TEST_F(LogConcurrencyTest, EveryThreadsEntriesAreDispatched)
{
    g_ConcurrentEntries = 0;
    RegisterLogListener(CountingListener);
    const std::string written = Capture(
        []
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back(
                    []
                    {
                        for (int i = 0; i < 100; ++i)
                            LogMessage("concurrent", 0, "", 0, 4);
                    });
            }
            // Joined inside the body, so every thread has finished logging before Capture closes
            // the file.
            for (std::thread& thread : threads)
                thread.join();
        });
    EXPECT_EQ(g_ConcurrentEntries.load(), 400);
    size_t lines = 0;
    // Four threads with 100 entries each give 400 matches. The line feed is part of the search, so
    // an entry broken up by another thread's text would be missed and the count would fall short.
    for (size_t at = written.find("concurrent\n"); at != std::string::npos; at = written.find("concurrent\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 400u);
}
} // namespace
