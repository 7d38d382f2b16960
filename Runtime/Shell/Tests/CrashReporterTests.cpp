/*
 * Checks crash reporting both across processes and within one. Some tests start the test program
 * again in a crashing mode, read the folder name it prints, then the rest of its output, then its
 * exit status, and finally look at the files it left. The fixture tests stay in this process: they
 * fill in a signal context by hand and pass it to ProcessCrash, with doubles standing in for the
 * debugger check, the reporter and the file tool. The remaining tests cover time stamps, the
 * naming of signals and the installing of handlers.
 */
#include <cstring>
#include <memory>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Shell/Crash/CrashReporter.h"
#include "Runtime/Shell/Linux/SignalSafe.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
constexpr char kApplicationName[] = "Sorvi Player";
constexpr char kInfo[] = "Sorvi 5.6.0b4_f8c731df0021";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The crash folder name's time: "Crash_YYYY-MM-DD_hhmmss" read as local time.
time_t FolderTime(const std::string& name)
{
    struct tm parts = {};
    // The width of two splits the unbroken time digits: "130704" reads as 13, 7 and 4. A name that
    // yields fewer than six numbers gives 0, which fails the caller's lower bound.
    if (sscanf(name.c_str(), "Crash_%d-%d-%d_%2d%2d%2d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
               &parts.tm_min, &parts.tm_sec) != 6)
        return 0;
    // struct tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // date.
    parts.tm_isdst = -1;
    return mktime(&parts);
}

TEST(CrashReporterTest, NullPointerWriteLeavesOneReportNamedAtInstallation)
{
#if defined(SORVI_SANITIZER_BUILD)
    GTEST_SKIP() << "access faults go to the sanitizer in this build";
#endif
    TemporaryFolder base;
    // Taken before the helper starts and again after it ends, these two times bracket the moment
    // its handler was constructed.
    const time_t before = time(nullptr);
    HelperProcess helper;
    ASSERT_TRUE(helper.Start(GetTestProgramPath(), "crash", {base.Path()}));
    std::string folderName;
    ASSERT_TRUE(helper.ReadLine(folderName));
    const std::string log = helper.ReadAll();
    const int status = helper.Wait();
    const time_t after = time(nullptr);

    // This holds just when a signal ended the process, so the handler must let the fault take its
    // course after reporting instead of exiting normally.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The name was fixed before the crash, from the time of construction, in
    // two-second steps.
    EXPECT_TRUE(HasShape(folderName, "Crash_%d%d%d%d-%d%d-%d%d_%d%d%d%d%d%d") && (folderName.back() - '0') % 2 == 0)
        << folderName;
    const time_t named = FolderTime(folderName);
    // The name's seconds are rounded down to an even number, so a handler made at second 05 is
    // named 04 and may seem older than the start of the test. The lower bound allows for that.
    EXPECT_GE(named, before - 2);
    EXPECT_LE(named, after);
    // Comparing the whole listing also rules out a second folder. It is an assertion because the
    // paths below are built from this name.
    ASSERT_EQ(ListFolder(base.Path()), std::vector<std::string>{folderName});

    const std::string folder = base.Path() + "/" + folderName + "/";
    EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"callback.txt", "error.log"}));
    EXPECT_EQ(ReadFileText(folder + "callback.txt"), folder);
    const std::string report = ReadFileText(folder + "error.log");
    // A search with rfind from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(report.rfind("Sorvi Player [version: Sorvi 5.6.0b4_f8c731df0021]\r\n\r\n", 0), 0u) << report;
    EXPECT_TRUE(Contains(report, " caused an Access Violation (0xc0000005)\r\n  in module ShellTests at ")) << report;
    EXPECT_TRUE(Contains(report, "Write to location 0000000000000000 caused an access violation.\r\n"));
    for (const char* section : {"Error occurred at ", "% memory in use.\r\n", "Context:\r\nRDI:    0x",
                                "\r\nBytes at CS:RIP:\r\n", "\r\n\r\nStack:\r\n0x", "Module 1\r\n"})
        EXPECT_TRUE(Contains(report, section)) << section;
    EXPECT_TRUE(Contains(report, GetTestProgramPath() + "\r\nImage Base: 0x"));
    const std::string end = "\r\n== [end of error.log] ==\r\n";
    // Without this check a report shorter than the end mark would make the unsigned subtraction
    // wrap, and substr would throw.
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);

    // The last-chance filter put the stack into the log first.
    EXPECT_TRUE(Contains(log, "Crash!!!\n")) << log;
    EXPECT_TRUE(Contains(log, "SymInit: Symbol-SearchPath: '")) << log;
    const size_t trace = log.find("\n========== OUTPUTING STACK TRACE ==================\n\n");
    ASSERT_NE(trace, std::string::npos);
    // The search begins at the heading, so a mention of the module earlier in the log can't stand
    // in for a stack frame.
    EXPECT_NE(log.find(" (ShellTests) ", trace), std::string::npos) << log;
    EXPECT_TRUE(Contains(log, "\n========== END OF STACKTRACE ===========\n\n"));
}

// A sanitizer build leaves access faults to the sanitizer, whose report
// names the access with its stack; the crash handler keeps the others.
TEST(CrashReporterTest, ASanitizerBuildLeavesAccessFaultsToTheSanitizer)
{
#if defined(SORVI_SANITIZER_BUILD)
    constexpr bool kSanitizer = true;
#else
    constexpr bool kSanitizer = false;
#endif
    // These two signals change hands with the build: the handler takes them in an ordinary build
    // and declines them under a sanitizer.
    for (int signalNumber : {SIGSEGV, SIGBUS})
        EXPECT_EQ(HandlesCrashSignal(signalNumber), !kSanitizer) << signalNumber;
    for (int signalNumber : {SIGILL, SIGFPE, SIGABRT})
        EXPECT_TRUE(HandlesCrashSignal(signalNumber)) << signalNumber;
    EXPECT_FALSE(HandlesCrashSignal(SIGTERM));
    // An ordinary build is done after the signal table, since the crash below is judged by text
    // that the sanitizer prints.
    if (!kSanitizer)
        return;
    TemporaryFolder base;
    HelperProcess helper;
    ASSERT_TRUE(helper.Start(GetTestProgramPath(), "crash", {base.Path()}));
    std::string folderName;
    ASSERT_TRUE(helper.ReadLine(folderName));
    const std::string log = helper.ReadAll();
    // The status is left unchecked because it depends on whether the sanitizer exits or aborts.
    helper.Wait();
    // The sanitizer's report comes whole; where the sanitizer then aborts
    // (abort_on_error) the handler may report that abort after it.
    const size_t report = log.find("SEGV on unknown address");
    EXPECT_NE(report, std::string::npos) << log;
    EXPECT_TRUE(Contains(log, "SUMMARY: AddressSanitizer")) << log;
    const size_t ours = log.find("Crash!!!");
    // Positions in the log stand for order in time: the handler's text may be absent, but may not
    // come before the sanitizer's.
    EXPECT_TRUE(ours == std::string::npos || ours > report) << log;
}

TEST(CrashReporterTest, CrashWhileReportingWritesNoSecondFolder)
{
#if defined(SORVI_SANITIZER_BUILD)
    GTEST_SKIP() << "access faults go to the sanitizer in this build";
#endif
    TemporaryFolder base;
    HelperProcess helper;
    // In this mode the crash callback crashes as well, so the handler is entered again while its
    // first report is still under way.
    ASSERT_TRUE(helper.Start(GetTestProgramPath(), "crash-twice", {base.Path()}));
    std::string folderName;
    ASSERT_TRUE(helper.ReadLine(folderName));
    const std::string log = helper.ReadAll();
    const int status = helper.Wait();

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(ListFolder(base.Path()), std::vector<std::string>{folderName});
    // The callback crashed before the report file was made.
    EXPECT_EQ(ListFolder(base.Path() + "/" + folderName), std::vector<std::string>{"callback.txt"});
    const std::string reentry = "Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)";
    const size_t first = log.find(reentry);
    EXPECT_NE(first, std::string::npos) << log;
    // Starting one past the first match finds a second entry. If there was no first match, npos +
    // 1 wraps to 0 and the whole log is searched again, so this check adds no misleading failure.
    EXPECT_EQ(log.find(reentry, first + 1), std::string::npos);
}

// Test doubles of the reporter's services.
class FakeEnvironment : public sorvi::ExecutionEnvironment
{
public:
    bool debugger = false;
    bool IsDebuggerPresent() override { return debugger; }
};

// Keeps properties and files in one list in the order of the calls, so a test can check content
// and order together.
class RecordingReporter : public sorvi::CrashReporter
{
public:
    std::vector<std::string> entries;
    void AddProperty(const char* name, const char* value) override
    {
        entries.push_back(std::string("property ") + name + "=" + value);
    }
    void AddFile(const char* name, const char* path) override
    {
        entries.push_back(std::string("file ") + name + "=" + path);
    }
    // Reports success without adding an entry, so a submission doesn't show in the entry counts.
    bool Submit(const char*) override { return true; }
};

// Does the real file work through its base class, so tests can look at the disk as well as at the
// counters.
class CountingFileTool : public sorvi::detail::WindowsFileToolImpl
{
public:
    bool failCreateFile = false;
    int directoriesCreated = 0;
    int directoriesRemoved = 0;
    // The simulated failure returns before the base class is reached, so no file appears on disk.
    int CreateFile(const char* path) override { return failCreateFile ? -1 : WindowsFileToolImpl::CreateFile(path); }
    bool CreateDirectory(const char* path) override
    {
        // Counted before the attempt, so a failed creation counts too.
        ++directoriesCreated;
        return WindowsFileToolImpl::CreateDirectory(path);
    }
    bool RemoveDirectory(const char* path) override
    {
        ++directoriesRemoved;
        return WindowsFileToolImpl::RemoveDirectory(path);
    }
};

// A page of readable bytes followed by an unreadable page.
class GuardedPage
{
public:
    GuardedPage()
    {
        m_Page = size_t(sysconf(_SC_PAGESIZE));
        // A single mapping keeps the two pages adjacent; taking all access from the second then
        // puts a hard edge right after the first.
        m_Memory = static_cast<uint8_t*>(
            mmap(nullptr, 2 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Memory + m_Page, m_Page, PROT_NONE);
    }
    ~GuardedPage() { munmap(m_Memory, 2 * m_Page); }
    // The address count bytes before the unreadable page.
    uint8_t* End(size_t count) { return m_Memory + m_Page - count; }

private:
    uint8_t* m_Memory;
    size_t m_Page;
};

// A report written in this process from a made-up crash context.
class CrashReportFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        memset(&m_Context, 0, sizeof(m_Context));
        // Starts from this thread's real registers, so code and stack addresses point at mapped
        // memory until a test overrides the one it is about.
        getcontext(&m_Context);
        memset(&m_Info, 0, sizeof(m_Info));
        m_Info.si_signo = SIGSEGV;
        m_Info.si_code = SEGV_MAPERR;
        m_Info.si_addr = nullptr;
    }

    // The handler is never installed here; tests call ProcessCrash themselves, and no real signal
    // is raised. The time given decides the folder's name.
    std::unique_ptr<CrashHandler> MakeHandler(time_t when = time(nullptr))
    {
        auto handler = std::make_unique<CrashHandler>(kApplicationName, kInfo, m_Base.Path().c_str(), m_Environment,
                                                      m_Reporter, m_FileTool, when);
        // No callback, and silent mode on. The test of the message to the user calls this again
        // with false.
        handler->SetCrashCallback(nullptr, true);
        return handler;
    }

    // The info and context are passed as pointers into the fixture, so a test sets them up before
    // the crash is processed.
    CrashSignalInfo Crash() { return CrashSignalInfo{m_Info.si_signo, &m_Info, &m_Context}; }

    std::string Report(const CrashHandler& handler) { return ReadFileText(handler.GetErrorLogPath()); }

    TemporaryFolder m_Base;
    FakeEnvironment m_Environment;
    RecordingReporter m_Reporter;
    CountingFileTool m_FileTool;
    ucontext_t m_Context;
    siginfo_t m_Info;
};

TEST_F(CrashReportFixture, ReportsPropertiesFilesAndTheAccessOnce)
{
    // In the x86 page-fault error code bit 1 marks a write. The value 4 is binary 100, so that bit
    // is clear and the report must speak of a read.
    m_Context.uc_mcontext.gregs[REG_ERR] = 4; // a read
    m_Info.si_addr = reinterpret_cast<void*>(uintptr_t(0x1234));
    auto handler = MakeHandler();
    // AttachFile takes the path first and the name second; the reporter's entry shows them the
    // other way round.
    handler->AttachFile("/logs/output_log.txt", "Output log file");
    ASSERT_TRUE(handler->ProcessCrash(Crash()));
    const std::string report = Report(*handler);
    EXPECT_TRUE(Contains(report, "Read from location 0000000000001234 caused an access violation.\r\n")) << report;
    const std::string folder = handler->GetCrashFolderPath();
    // Three properties, the error log, the time and the attached file make six. The count is
    // asserted because the lines below index into the list.
    ASSERT_EQ(m_Reporter.entries.size(), 6u);
    EXPECT_EQ(m_Reporter.entries[0], "property AppName=Sorvi Player");
    EXPECT_EQ(m_Reporter.entries[1], "property Info=Sorvi 5.6.0b4_f8c731df0021");
    EXPECT_EQ(m_Reporter.entries[2], "property FilesPath=" + folder);
    EXPECT_EQ(m_Reporter.entries[3], "file Error log=" + folder + "error.log");
    // Just the prefix is compared, as the value depends on when the test runs.
    EXPECT_EQ(m_Reporter.entries[4].rfind("property Time=", 0), 0u);
    EXPECT_EQ(m_Reporter.entries.back(), "file Output log file=/logs/output_log.txt");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"error.log"});

    // A handler reports once; a second crash leaves everything as it was.
    EXPECT_FALSE(handler->ProcessCrash(Crash()));
    EXPECT_EQ(m_FileTool.directoriesCreated, 1);
    EXPECT_EQ(ListFolder(m_Base.Path()).size(), 1u);
}

TEST_F(CrashReportFixture, UnknownSignalsAndUnreadableBytesAreNamedSo)
{
    m_Info.si_signo = SIGABRT;
    m_Info.si_code = SI_TKILL;
    GuardedPage code;
    // Eight readable bytes, 10 to 17 in hex, end right at the unreadable page. The dump shows
    // sixteen, so the other eight must appear as question marks.
    uint8_t* pc = code.End(8);
    for (int i = 0; i < 8; ++i)
        pc[i] = uint8_t(0x10 + i);
    m_Context.uc_mcontext.gregs[REG_RIP] = greg_t(reinterpret_cast<uintptr_t>(pc));
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->ProcessCrash(Crash()));
    const std::string report = Report(*handler);
    EXPECT_TRUE(Contains(report, "caused an Unknown exception type (0x40000015)")) << report;
    // The search is case-sensitive and aims at the sentence that names the accessed address, which
    // must be missing for an abort even though the info holds an address.
    EXPECT_FALSE(Contains(report, "caused an access violation"));
    EXPECT_TRUE(Contains(report, "Bytes at CS:RIP:\r\n10 11 12 13 14 15 16 17 ?? ?? ?? ?? ?? ?? ?? ?? \r\n"));
    // Memory outside any module: the failing module is unknown.
    EXPECT_TRUE(Contains(report, "\r\nUnknown caused an Unknown"));
}

TEST_F(CrashReportFixture, AShortStackEndsWithAPaddedLine)
{
    GuardedPage stack;
    // Room for three words, while a full line of the dump shows four, so the fourth read hits the
    // unreadable page.
    uint64_t* sp = reinterpret_cast<uint64_t*>(stack.End(3 * sizeof(uint64_t)));
    sp[0] = 0x4142434445464748ull; // "HGFEDCBA" in memory order
    sp[1] = 0x0000000000000001ull;
    // Memory order is lowest byte first: 25 24 23 22 21 20 7f 7e. The text column shows these as
    // %$#"!, a space, a dot for the unprintable 7f, and ~. The word before it has no printable
    // byte and gives eight dots.
    sp[2] = 0x7e7f202122232425ull;
    m_Context.uc_mcontext.gregs[REG_RSP] = greg_t(reinterpret_cast<uintptr_t>(sp));
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->ProcessCrash(Crash()));
    char line[256];
    // Blanks take the place of the missing fourth word, so the text column stays where a full line
    // has it. The expected text runs on to the module list to show that the dump ends after this
    // line.
    SafeFormat(line, sizeof(line), "\r\n\r\nStack:\r\n0x%016llx: %s %s %s %s%s\r\n\r\nModule 1\r\n",
               (unsigned long long)reinterpret_cast<uintptr_t>(sp), "4142434445464748", "0000000000000001",
               "7e7f202122232425", "                 ", "HGFEDCBA........%$#\"! .~");
    EXPECT_TRUE(Contains(Report(*handler), line)) << Report(*handler);
}

TEST_F(CrashReportFixture, StackDumpStopsAtUnreadableMemory)
{
    m_Context.uc_mcontext.gregs[REG_RSP] = 8; // nothing is mapped there
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->ProcessCrash(Crash()));
    // The address is written before the first word is read, so it stands ahead of the message. The
    // module list that follows shows that the report goes on after the failed dump.
    EXPECT_TRUE(Contains(Report(*handler),
                         "Stack:\r\n0x0000000000000008: Exception encountered during stack dump.\r\nModule 1\r\n"));
}

TEST_F(CrashReportFixture, AFailedLogFileRemovesTheFolder)
{
    // The folder is made before the log file, so this failure comes when an empty folder already
    // exists and has to be taken away again.
    m_FileTool.failCreateFile = true;
    auto handler = MakeHandler();
    EXPECT_FALSE(handler->ProcessCrash(Crash()));
    EXPECT_EQ(m_FileTool.directoriesCreated, 1);
    EXPECT_EQ(m_FileTool.directoriesRemoved, 1);
    // Looks at the disk itself, since the counter would also rise for a removal that failed.
    EXPECT_TRUE(ListFolder(m_Base.Path()).empty());
    EXPECT_EQ(m_Reporter.entries.size(), 3u); // the three properties, no files
}

TEST_F(CrashReportFixture, AnAttachedDebuggerGetsTheCrash)
{
    m_Environment.debugger = true;
    auto handler = MakeHandler();
    EXPECT_FALSE(handler->ProcessCrash(Crash()));
    // The crash is declined before anything is created, so the debugger's user finds no stray
    // folder.
    EXPECT_EQ(m_FileTool.directoriesCreated, 0);
}

TEST_F(CrashReportFixture, OutsideSilentModeTheUserIsToldWhereTheFolderIs)
{
    auto handler = MakeHandler();
    // Replaces the silent setting made by MakeHandler.
    handler->SetCrashCallback(nullptr, false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(handler->ProcessCrash(Crash()));
    const std::string shown = testing::internal::GetCapturedStderr();
    // The whole captured text is compared, so anything else written to stderr while the crash is
    // processed fails the test.
    EXPECT_EQ(shown, std::string("Oops!: The game crashed.\nThe crash report folder named \"") +
                         handler->GetCrashFolderName() +
                         "\" next to game executable.\nIt would be great if you'd send it to the developer of the "
                         "game!\n");
}

TEST(CrashReporterTest, FolderNamesHaveTwoSecondResolution)
{
    char stamp[64];
    // 2026-12-19 13:07:05 UTC, shown at UTC and one hour east of it.
    const time_t moment = 1797685625;
    // The last argument is the offset from UTC in seconds. Second 05 is odd and becomes 04; an
    // offset of 3600 moves the hour from 13 to 14 and leaves the rest alone.
    FormatCrashTimeStamp(stamp, sizeof(stamp), moment, 0);
    EXPECT_STREQ(stamp, "2026-12-19_130704");
    FormatCrashTimeStamp(stamp, sizeof(stamp), moment, 3600);
    EXPECT_STREQ(stamp, "2026-12-19_140704");
    FakeEnvironment environment;
    RecordingReporter reporter;
    CountingFileTool tool;
    // No crash is processed here, so the test compares path text alone and the base folder need
    // not exist.
    CrashHandler handler(kApplicationName, kInfo, "/games/demo", environment, reporter, tool, moment);
    EXPECT_EQ(std::string(handler.GetCrashFolderPath()),
              std::string("/games/demo/") + handler.GetCrashFolderName() + "/");
    EXPECT_EQ(std::string(handler.GetErrorLogPath()), std::string(handler.GetCrashFolderPath()) + "error.log");
}

TEST(CrashReporterTest, SignalsMapToTheirExceptionDescriptions)
{
    // The signal number alone does not settle the description: SIGBUS reads as a misalignment or
    // an in-page error depending on the code, while both SIGSEGV codes listed read the same.
    const struct
    {
        int signalNumber;
        int code;
        const char* description;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, "an Access Violation"},     {SIGSEGV, SEGV_ACCERR, "an Access Violation"},
        {SIGBUS, BUS_ADRALN, "a Datatype Misalignment"},   {SIGBUS, BUS_ADRERR, "an In Page Error"},
        {SIGILL, ILL_ILLOPC, "an Illegal Instruction"},    {SIGILL, ILL_PRVOPC, "a Privileged Instruction"},
        {SIGFPE, FPE_INTDIV, "an Integer Divide by Zero"}, {SIGFPE, FPE_FLTDIV, "a Float Divide by Zero"},
        {SIGFPE, FPE_FLTINV, "a Float Invalid Operation"}, {SIGTRAP, TRAP_BRKPT, "a Breakpoint"},
        {SIGABRT, SI_TKILL, "an Unknown exception type"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DescribeExceptionCode(GetCrashExceptionCode(c.signalNumber, c.code)), c.description)
            << c.signalNumber << "/" << c.code;
}

TEST(CrashReporterTest, OnlyOneHandlerIsInstalledAtATime)
{
    // Held by pointer so that it can be destroyed in mid-test while the second handler is still
    // alive.
    auto first = std::make_unique<CrashHandler>(kApplicationName, kInfo, "/tmp");
    CrashHandler second(kApplicationName, kInfo, "/tmp");
    struct sigaction before = {};
    // With a null new action sigaction just reads the current one. It has to be read before
    // Install replaces it.
    sigaction(SIGSEGV, nullptr, &before);
    ASSERT_TRUE(first->Install());
    // Installing the installed handler again succeeds. Had it saved its own action as the earlier
    // one, the comparison at the end would fail.
    EXPECT_TRUE(first->Install());
    // A refused handler must leave the first one in place, which the check of GetInstalled
    // confirms.
    EXPECT_FALSE(second.Install());
    EXPECT_FALSE(second.IsInstalled());
    EXPECT_EQ(CrashHandler::GetInstalled(), first.get());
    // Destroying the installed handler puts the earlier signal action back.
    first.reset();
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    // On Linux this field shares its storage with sa_handler, so the comparison also holds for a
    // default or plain handler.
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    EXPECT_EQ(CrashHandler::GetInstalled(), nullptr);
}
} // namespace
