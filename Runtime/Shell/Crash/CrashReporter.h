#pragma once

#include <csignal>
#include <signal.h>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <ucontext.h>

// A crash as the signal handler receives it.
struct CrashSignalInfo
{
    int signalNumber;
    const siginfo_t* info;
    const ucontext_t* context;
};

// The exception code a crash is reported under: SIGSEGV is an access
// violation, SIGFPE the division or floating-point fault its code names, and
// so on. 0x80000003 for a breakpoint (SIGTRAP).
uint32_t GetCrashExceptionCode(int signalNumber, int signalCode);
// "an Access Violation", ..., or "an Unknown exception type".
const char* DescribeExceptionCode(uint32_t code);

namespace sorvi
{
// Whether a debugger is attached.
class ExecutionEnvironment
{
public:
    virtual ~ExecutionEnvironment() = default;
    virtual bool IsDebuggerPresent() = 0;
};

// True while a tracer is attached (TracerPid of /proc/self/status).
class DefaultExecutionEnvironment : public ExecutionEnvironment
{
public:
    bool IsDebuggerPresent() override;
};

// Where the report's properties and files go.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;
    virtual void AddProperty(const char* name, const char* value) = 0;
    virtual void AddFile(const char* name, const char* path) = 0;
    virtual bool Submit(const char* text) = 0;
};

// Ignores properties and files; Submit answers true.
class DefaultCrashReporter : public CrashReporter
{
public:
    void AddProperty(const char*, const char*) override {}
    void AddFile(const char*, const char*) override {}
    bool Submit(const char*) override { return true; }
};

// The reporter's file operations. Every call runs inside the crash signal
// handler, so implementations use async-signal-safe calls only.
class WindowsFileTool
{
public:
    virtual ~WindowsFileTool() = default;
    // Opens for writing only, created or truncated, written through to the
    // disk; -1 on failure.
    virtual int CreateFile(const char* path) = 0;
    virtual bool Write(int file, const void* buffer, size_t size, size_t* bytesWritten) = 0;
    virtual bool CloseFile(int file) = 0;
    virtual bool DeleteFile(const char* path) = 0;
    virtual bool CreateDirectory(const char* path) = 0;
    virtual bool RemoveDirectory(const char* path) = 0;
};

namespace detail
{
// POSIX calls on the paths as given.
class WindowsFileToolImpl : public WindowsFileTool
{
public:
    int CreateFile(const char* path) override;
    bool Write(int file, const void* buffer, size_t size, size_t* bytesWritten) override;
    bool CloseFile(int file) override;
    bool DeleteFile(const char* path) override;
    bool CreateDirectory(const char* path) override;
    bool RemoveDirectory(const char* path) override;
};
} // namespace detail

ExecutionEnvironment& GetDefaultExecutionEnvironment();
CrashReporter& GetDefaultCrashReporter();
WindowsFileTool& GetDefaultFileTool();
} // namespace sorvi

// Called inside the signal handler with the crash folder path (ending in '/')
// once the folder exists; it may copy files into it.
using CrashCallback = void (*)(const char* crashFolderPath);

// Writes a crash folder "Crash_<time stamp>" below a base folder when the
// process dies of a crash signal: "error.log" with the failing module, the
// signal, the machine, the x86-64 registers, the code bytes, a raw stack dump
// and the loaded modules. No minidump writer exists on this platform, so no
// "crash.dmp" is written.
//
// Everything a report needs (paths, names, the time zone, a memory probe and
// an alternate signal stack) is prepared at construction and installation;
// the report itself uses async-signal-safe calls only. A handler writes at
// most one report, and only one report is written at a time in the process.
class CrashHandler
{
public:
    static constexpr size_t kPathCapacity = 4096;
    static constexpr size_t kMaxAttachedFiles = 32;

    // The folder name takes the time of construction. The base folder uses
    // '/' separators.
    CrashHandler(const char* applicationName, const char* info, const char* baseFolder);
    // The same with the three services and the construction time given.
    CrashHandler(const char* applicationName, const char* info, const char* baseFolder,
                 sorvi::ExecutionEnvironment& environment, sorvi::CrashReporter& reporter,
                 sorvi::WindowsFileTool& fileTool, time_t constructionTime);
    // Uninstalls when installed (the signal actions found at installation are
    // put back).
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    void SetCrashCallback(CrashCallback callback, bool silent);
    // Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
    // When a handler is installed already, answers whether it is this one.
    bool Install();
    bool IsInstalled() const;
    // Files listed as further report files (at most kMaxAttachedFiles).
    void AttachFile(const char* path, const char* description);
    // False when a debugger is attached; otherwise writes the report.
    bool ProcessCrash(const CrashSignalInfo& crash);

    const char* GetCrashFolderName() const { return m_FolderName; }
    const char* GetCrashFolderPath() const { return m_FolderPath; }
    const char* GetErrorLogPath() const { return m_ErrorLogPath; }

    // The installed handler, or null.
    static CrashHandler* GetInstalled();

private:
    struct AttachedFile
    {
        char path[kPathCapacity];
        char description[256];
    };

    bool WriteReport(const CrashSignalInfo& crash);
    void WriteTextReport(int file, const CrashSignalInfo& crash, const char* moduleName);
    static void SignalHandler(int signalNumber, siginfo_t* info, void* context);

    char m_ApplicationName[256];
    char m_Info[256];
    char m_FolderName[64];
    char m_FolderPath[kPathCapacity];
    char m_ErrorLogPath[kPathCapacity];
    char m_DumpPath[kPathCapacity];
    char m_ExecutablePath[kPathCapacity];
    char m_UserName[256];
    long m_UtcOffset = 0;
    bool m_Silent = false;
    bool m_Handled = false;
    CrashCallback m_Callback = nullptr;
    AttachedFile* m_AttachedFiles = nullptr;
    size_t m_AttachedCount = 0;
    sorvi::ExecutionEnvironment* m_Environment;
    sorvi::CrashReporter* m_Reporter;
    sorvi::WindowsFileTool* m_FileTool;
    struct sigaction m_PreviousActions[NSIG];
};

// The signals a crash arrives with: SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT.
constexpr int kCrashSignalCount = 5;
extern const int kCrashSignals[kCrashSignalCount];
// Whether the crash handlers take the signal: a sanitizer build leaves
// SIGSEGV and SIGBUS to the sanitizer, whose report names the bad access
// with its stack.
bool HandlesCrashSignal(int signalNumber);
// Makes handler the action of every crash signal it handles, run on the
// alternate signal stack and re-entered by a crash inside it; the replaced
// actions go to previous (indexed by signal number) when it is given.
void SetCrashSignalActions(void (*handler)(int, siginfo_t*, void*), struct sigaction* previous);

// Gives the calling thread an alternate signal stack (kept for the life of
// the process) so that a stack overflow can still be reported; nothing when
// the thread has one.
void EnsureCrashSignalStack();
// Ends the process with the default action of the signal, as if no handler
// had been installed for it.
void EndWithDefaultSignalAction(int signalNumber, const siginfo_t* info);
