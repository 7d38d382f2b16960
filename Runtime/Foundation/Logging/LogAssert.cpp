/*
 * Takes log messages from the engine, adds stack traces by log type, and passes them to callbacks,
 * to registered listeners and to the console or log file. A message goes from LogMessage through
 * LogMessageEntry, which gathers the trace, to DispatchLogEntry, which formats it and ends in
 * WriteLogLevel. The first write for which the player settings are available picks the output; a
 * log file works by pointing descriptors 1 and 2 at it, so the stream stays stdout. A path must
 * therefore be set with SetLogFilePath before that write. Changes to the log-file state are made
 * under LogFileLock.
 */
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/CallStack.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/WString.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

namespace
{
const char* const kLogFileEnvironmentVariable = "SORVI_LOG_FILE";
constexpr int kDefaultConsoleLineLength = 1023;
constexpr int kPrintfConsoleLevel = 5;

// Stack-trace policy per log type: error, assert, warning, log, exception, unused.
std::atomic<int> s_StackTracePolicy[kLogTypeCount] = {1, 1, 1, 0, 1, 1};

// Set while the calling thread is inside the log core.
thread_local int t_InLogCore = 0;

struct LogListenerNode
{
    LogListener listener;
    LogListenerNode* next;
};
struct LogListenerList
{
    LogListenerNode* first;
    LogListenerNode* last;
};
LogListenerList* s_Listeners = nullptr;
FILE* s_CleanedLogStream = nullptr;

// The log file and the redirection of the standard streams into it.
struct LogFileState
{
    char* path = nullptr;       // the stored log-file path (label Log), or none
    char* openedPath = nullptr; // the file the redirection opened (label Log), or none
    // Null means that no output has been chosen yet. It is atomic so that WriteLogLevel can look
    // it up without the lock.
    std::atomic<FILE*> stream{nullptr};
    int savedStdout = -1;
    int savedStderr = -1;
};
LogFileState s_LogFile;

void PrintfConsoleLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The lock has to be re-entrant: WriteLogLevel holds it while calling OpenLogFileRedirect, which
// takes it again and may call CloseLogFile, which takes it a third time.
CriticalSection& LogFileLock()
{
    static CriticalSection s_Lock;
    return s_Lock;
}

char* CopyText(const char* text)
{
    const size_t n = strlen(text);
    char* copy = static_cast<char*>(LabelAlloc(n + 1, 16, kMemLog, 0, __FILE__, __LINE__));
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void FreeText(char*& text)
{
    if (text)
        LabelFree(text, kMemLog);
    text = nullptr;
}

bool CleanedLogListener(int, const char* format, va_list args)
{
    if (!s_CleanedLogStream)
        return false;
    vfprintf(s_CleanedLogStream, format, args);
    fflush(s_CleanedLogStream);
    return true;
}

void RestoreStandardStreams()
{
    // Flushed before the descriptors change, so that text still buffered reaches the file it was
    // written for.
    fflush(stdout);
    fflush(stderr);
    if (s_LogFile.savedStdout >= 0)
    {
        dup2(s_LogFile.savedStdout, STDOUT_FILENO);
        close(s_LogFile.savedStdout);
        // The -1 marks the descriptor as restored, so calling this again neither duplicates nor
        // closes anything.
        s_LogFile.savedStdout = -1;
    }
    if (s_LogFile.savedStderr >= 0)
    {
        dup2(s_LogFile.savedStderr, STDERR_FILENO);
        close(s_LogFile.savedStderr);
        s_LogFile.savedStderr = -1;
    }
}

// Points descriptors 1 and 2 at the log file, opened for appending.
bool RedirectStandardStreams(const char* path)
{
    // An earlier redirection is undone first; otherwise the descriptors saved below would be the
    // old log file and the original streams would be lost.
    if (s_LogFile.savedStdout >= 0 || s_LogFile.savedStderr >= 0)
        RestoreStandardStreams();
    s_LogFile.savedStdout = dup(STDOUT_FILENO);
    s_LogFile.savedStderr = dup(STDERR_FILENO);
    // A false return here or below can leave saved descriptors behind, and the caller undoes that
    // with RestoreStandardStreams.
    if (s_LogFile.savedStdout < 0 || s_LogFile.savedStderr < 0)
        return false;
    // Non-blocking, so that a FIFO in the log's place cannot hold the start-up
    // until a reader comes; the writes that follow block as usual.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
    // For a FIFO without a reader the non-blocking open fails with ENXIO, and the log then goes to
    // standard output.
    if (fd < 0)
        return false;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    // Descriptors made by dup2 do not inherit close-on-exec, so child processes keep the log as
    // their standard streams. The original fd is no longer needed after that.
    const bool ok = dup2(fd, STDOUT_FILENO) >= 0 && dup2(STDOUT_FILENO, STDERR_FILENO) >= 0;
    close(fd);
    if (!ok)
        return false;
    // Without stdio buffers, output to stdout and stderr lands in the shared file in the order it
    // was written.
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

// Launches the desktop opener on path without a shell and without waiting
// for it: an intermediate child starts it and exits at once.
bool LaunchDesktopOpener(const char* path)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // The opener loses its parent as soon as the middle child exits, so the system reaps it
        // and it does not stay behind as a zombie of this process.
        const pid_t opener = fork();
        if (opener == 0)
        {
            char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path), nullptr};
            execvp("xdg-open", argv);
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or be written twice.
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // True means that the second fork worked. Whether xdg-open was found is not known here, as its
    // exit code 127 goes to nobody.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

LogType GetLogType(uint32_t mode)
{
    // The first match wins, so the order is the ranking: a mode with both an error and a warning
    // bit is an error, and a mode matching no mask is a plain log.
    if (mode & kLogTypeExceptionMask)
        return kLogTypeException;
    if (mode & kLogTypeErrorMask)
        return kLogTypeError;
    if (mode & kLogTypeAssertMask)
        return kLogTypeAssert;
    if (mode & kLogTypeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

const char* LogMacroText(const String& text)
{
    return text.CStr();
}

void LogMessage(const char* message, int errorCode, const char* file, int line, uint32_t mode, const Object* context,
                int identifier, int extra)
{
    // The entry borrows the caller's texts without copying them; null texts become empty strings.
    LogEntry entry = {
        message ? message : "", "", "", errorCode, file ? file : "", line, mode, context, identifier, extra};
    LogMessageEntry(entry);
}

void LogStringWithLocation(const String& text, int errorCode, const char* file, int line, uint32_t mode,
                           const Object* context, int identifier, int extra)
{
    LogMessage(text.CStr(), errorCode, file, line, mode, context, identifier, extra);
}

void LogMessageOnce(const String& message, uint32_t mode, const Object* context)
{
    static CriticalSection s_OnceLock;
    // Entries stay for the life of the process. The key has three parts, so the same text with
    // another mode or context is logged again.
    static std::set<std::tuple<std::string, uint32_t, const Object*>> s_Seen;
    {
        // Held for the lookup alone, so other threads are not kept waiting while the message is
        // written.
        CriticalSection::AutoLock lock(s_OnceLock);
        if (!s_Seen.emplace(std::string(message.CStr()), mode, context).second)
            return;
    }
    LogMessage(message.CStr(), 0, nullptr, 0, mode, context);
}

void LogMessageEntry(LogEntry& entry)
{
    const LogType type = GetLogType(entry.mode);
    const int policy = (entry.mode & kLogModeDontExtractStacktrace) ? kStackTraceNone : GetStackTraceLogType(type);
    // These strings are declared out here because entry points into them until DispatchLogEntry
    // has returned.
    String stackTrace;
    String stackTraceForFile;
    String file(kMemString);
    if (policy == kStackTraceScriptOnly)
    {
        if (StackTraceProviderInterface* provider = StackTraceProviderSeam().Installed())
        {
            const String message = String::Borrow(entry.message);
            // The provider may replace file and line, so both are passed as local copies and
            // written back to the entry afterwards.
            file = entry.file;
            int line = entry.line;
            provider->ProvideStackTrace(message, stackTrace, stackTraceForFile, entry.errorCode, file, &line,
                                        entry.mode, entry.context);
            entry.file = file.CStr();
            entry.line = line;
        }
    }
    else if (policy == kStackTraceFull)
    {
        // Nothing is skipped, so the logging functions themselves can appear at the top of the
        // trace.
        GetCallStackText(stackTrace, 0);
        stackTraceForFile = stackTrace;
    }
    entry.stackTrace = stackTrace.CStr();
    entry.stackTraceForFile = stackTraceForFile.CStr();
    DispatchLogEntry(entry);
}

void DispatchLogEntry(const LogEntry& original)
{
    // Entries made outside LogMessage may leave texts null.
    LogEntry entry = original;
    entry.message = entry.message ? entry.message : "";
    entry.stackTrace = entry.stackTrace ? entry.stackTrace : "";
    entry.stackTraceForFile = entry.stackTraceForFile ? entry.stackTraceForFile : "";
    entry.file = entry.file ? entry.file : "";
    const LogType type = GetLogType(entry.mode);
    // A message logged by a callback or listener on the same thread is dropped here, which stops
    // logging from calling itself without end. Other threads have their own flag.
    if (t_InLogCore)
        return;
    // Cleared at the end of this function alone, so a return added in between would silence the
    // thread for good.
    t_InLogCore = 1;

    GetGlobalCallbacks().logMessage.Invoke(entry.message, entry.stackTrace, static_cast<int>(type),
                                           CurrentThread::IsMainThread());

    String logText(entry.message);
    logText.Append('\n');
    logText.Append(entry.stackTraceForFile);
    ReplaceAll(logText, "\r\n", "\n");

    // Listeners get the message without the trace: "Disk full" with code 5 arrives as "Disk full
    // (Error: 5)" and a blank line.
    if (entry.errorCode != 0)
        CallLogListeners(type, "%s (Error: %d)\n\n", entry.message, entry.errorCode);
    else
        CallLogListeners(type, "%s\n\n", entry.message);

    if (GetStackTraceLogType(type) != kStackTraceNone || (entry.mode & kLogModeWithLocationMask))
    {
        const bool multiLine = logText.Find('\n') != String::npos;
        char errorText[32] = "";
        if (entry.errorCode != 0)
            snprintf(errorText, sizeof(errorText), "Error: %i ", entry.errorCode);
        PrintfConsoleLevel(type, "%s %s(%sFilename: %s Line: %i)%s", logText.CStr(), multiLine ? "\n" : "", errorText,
                           SourceFileForLog(entry.file), entry.line, multiLine ? "\n\n" : "\n");
    }
    else
    {
        PrintfConsoleLevel(type, "%s\n", entry.message);
    }
    t_InLogCore = 0;
}

SORVI_DEFINE_SEAM(StackTraceProviderSeam, StackTraceProviderInterface, NullStackTraceProviderInterface, Foundation,
                  OptionalUntil(Mono))

void SetStackTraceLogType(int type, int policy)
{
    // Types out of range are ignored here and read back as kStackTraceNone. Relaxed order is
    // enough because no other data depends on the value.
    if (type >= 0 && type < kLogTypeCount)
        s_StackTracePolicy[type].store(policy, std::memory_order_relaxed);
}

int GetStackTraceLogType(int type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceNone;
    return s_StackTracePolicy[type].load(std::memory_order_relaxed);
}

void SetStackTraceLogTypeForAll(int policy)
{
    for (int type = 0; type < kLogTypeCount; ++type)
        SetStackTraceLogType(type, policy);
}

void RegisterLogListener(LogListener listener)
{
    if (!listener)
        return;
    if (!s_Listeners)
    {
        void* p = LabelAlloc(sizeof(LogListenerList), alignof(LogListenerList), kMemLog, 0, __FILE__, __LINE__);
        if (!p)
            return;
        s_Listeners = new (p) LogListenerList{nullptr, nullptr};
    }
    // The node is allocated before anything is linked, so a failure leaves the list as it was and
    // the listener unregistered. A listener registered twice is called twice.
    void* p = LabelAlloc(sizeof(LogListenerNode), alignof(LogListenerNode), kMemLog, 0, __FILE__, __LINE__);
    if (!p)
        return;
    LogListenerNode* node = new (p) LogListenerNode{listener, nullptr};
    if (s_Listeners->last)
        s_Listeners->last->next = node;
    else
        s_Listeners->first = node;
    s_Listeners->last = node;
}

void CallLogListeners(int type, const char* format, ...)
{
    if (!s_Listeners)
        return;
    va_list args;
    va_start(args, format);
    for (LogListenerNode* node = s_Listeners->first; node; node = node->next)
    {
        va_list copy;
        // Reading a va_list uses it up, so each listener gets a fresh copy.
        va_copy(copy, args);
        node->listener(type, format, copy);
        va_end(copy);
    }
    va_end(args);
}

void AddLogFileListener(FILE* stream)
{
    // The stream is borrowed: it is written to and flushed here but not closed, and
    // ShutdownLogging just forgets it.
    s_CleanedLogStream = stream;
    RegisterLogListener(CleanedLogListener);
}

void PrintfConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLogLevel(kPrintfConsoleLevel, format, args);
    va_end(args);
}

namespace
{
void PrintfConsoleLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLogLevel(level, format, args);
    va_end(args);
}
} // namespace

namespace
{
// Says once, on the standard error the player started with, that the log
// file could not be written and that the log goes to standard output.
void ReportUnwritableLogFile(const char* path, int error)
{
    static std::atomic<bool> s_Reported{false};
    // exchange lets a single caller through, even when several threads fail at once.
    if (s_Reported.exchange(true))
        return;
    fprintf(stderr, "The log file '%s' could not be written (%s); the log goes to standard output instead.\n", path,
            strerror(error));
    fflush(stderr);
}

// A log file whose write failed (a full disk, /dev/full) is given up: the
// standard streams go back to where they were and the log follows them.
void AbandonFailedLogFile(int error)
{
    CriticalSection::AutoLock lock(LogFileLock());
    // With several writers failing together, the first one clears openedPath and the others stop
    // here.
    if (!s_LogFile.openedPath)
        return;
    char* path = s_LogFile.openedPath;
    s_LogFile.openedPath = nullptr;
    RestoreStandardStreams();
    // The error flags left by the failed write are reset, since stdout now leads somewhere else.
    // The stored stream needs no change, as it is stdout already.
    clearerr(stdout);
    clearerr(stderr);
    ReportUnwritableLogFile(path, error);
    FreeText(path);
}
} // namespace

void WriteLogLevel(int, const char* format, va_list args)
{
    FILE* stream = s_LogFile.stream.load(std::memory_order_acquire);
    if (!stream)
    {
        bool usePlayerLog = false;
        if (PlayerLogSettingSeam()->QueryPlayerLogSetting(&usePlayerLog))
        {
            CriticalSection::AutoLock lock(LogFileLock());
            // Looked at again under the lock, because another thread may have chosen the output
            // since the first load.
            if (!s_LogFile.stream.load(std::memory_order_relaxed))
            {
                if (usePlayerLog)
                    OpenLogFileRedirect();
                else
                    s_LogFile.stream.store(stdout, std::memory_order_release);
            }
            stream = s_LogFile.stream.load(std::memory_order_relaxed);
        }
        // Settings not there yet: write without choosing, so a later write chooses.
        if (!stream)
            stream = stdout;
    }
    va_list again;
    // The first vfprintf uses up args, so the copy for a second attempt has to be made before it.
    va_copy(again, args);
    // Cleared so that an old error is not reported as the cause; if the failure sets none, EIO
    // stands in for it.
    errno = 0;
    const bool failed = vfprintf(stream, format, args) < 0 || fflush(stream) != 0;
    // Only a failure on the redirected stdout has somewhere to fall back to. The message is then
    // written once more, to the original output.
    if (failed && stream == stdout && s_LogFile.openedPath)
    {
        AbandonFailedLogFile(errno != 0 ? errno : EIO);
        vfprintf(stdout, format, again);
        fflush(stdout);
    }
    va_end(again);
}

void PrintLinesToConsole(const char* text, int maxLineLength)
{
    if (!text)
        return;
    if (maxLineLength <= 0)
        maxLineLength = kDefaultConsoleLineLength;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    // Line breaks at the start and runs of them in the text are skipped, so blank lines are not
    // printed. With a limit of 3, "ab\r\n\ncdefg" comes out as "ab", "cde" and "fg".
    while (isBreak(*text))
        ++text;
    while (*text)
    {
        int n = 0;
        // text starts with a character that is no break and the limit is at least 1, so n is at
        // least 1 and the outer loop moves on.
        while (n < maxLineLength && text[n] && !isBreak(text[n]))
            ++n;
        PrintfConsole("%.*s\n", n, text);
        text += n;
        while (isBreak(*text))
            ++text;
    }
}

// The shell answers from the player settings.
SORVI_DEFINE_SEAM(PlayerLogSettingSeam, PlayerLogSettingInterface, NullPlayerLogSettingInterface, Foundation,
                  OptionalUntil(Shell))

const char* SourceFileForLog(const char* file)
{
    if (file == nullptr)
        return "";
    // Strips leading "./" and "../" in any mix: "../.././Runtime/A.cpp" gives "Runtime/A.cpp". The
    // result points into file and lives as long as it does.
    for (;;)
    {
        if (file[0] == '.' && file[1] == '/')
            file += 2;
        else if (file[0] == '.' && file[1] == '.' && file[2] == '/')
            file += 3;
        else
            return file;
    }
}

String GetLogFileFromEnvironment()
{
    const char* value = getenv(kLogFileEnvironmentVariable);
    // An unset variable and an empty one give the same empty string.
    return String(value ? value : "", kMemString);
}

String SetLogFilePath(const char* path)
{
    CriticalSection::AutoLock lock(LogFileLock());
    FreeText(s_LogFile.path);
    if (path)
        s_LogFile.path = CopyText(path);
    // The environment replaces a path that was given, but does not supply one: with the variable
    // set to b.log, "a.log" is stored as b.log, while a null path leaves none. A redirection
    // already in place is not touched.
    if (s_LogFile.path)
    {
        const String fromEnvironment = GetLogFileFromEnvironment();
        if (!fromEnvironment.Empty())
        {
            FreeText(s_LogFile.path);
            s_LogFile.path = CopyText(fromEnvironment.CStr());
        }
    }
    return String(s_LogFile.path ? s_LogFile.path : "", kMemString);
}

void OpenLogFileRedirect()
{
    CriticalSection::AutoLock lock(LogFileLock());
    const char* path = s_LogFile.path;
    // No path, or "-", means standard output without redirection.
    if (!path || strcmp(path, "-") == 0)
    {
        s_LogFile.stream.store(stdout, std::memory_order_release);
        return;
    }
    if (!RedirectStandardStreams(path))
    {
        // errno is saved first because restoring the streams can change it. The streams are
        // restored before the report so that it reaches the original standard error.
        const int error = errno;
        RestoreStandardStreams();
        ReportUnwritableLogFile(path, error);
        // path is the stored text that CloseLogFile frees, so it must not be used from here on.
        // CloseLogFile also clears the stream, which is why stdout is stored after it.
        CloseLogFile();
        s_LogFile.stream.store(stdout, std::memory_order_release);
        return;
    }
    FreeText(s_LogFile.openedPath);
    // Kept apart from path, which SetLogFilePath may change while this file is still the one being
    // written.
    s_LogFile.openedPath = CopyText(path);
    s_LogFile.stream.store(stdout, std::memory_order_release);
}

void CloseLogFile()
{
    CriticalSection::AutoLock lock(LogFileLock());
    // With no stream chosen, the next write chooses again; the path is gone too, so that is
    // standard output unless a new path is set first.
    s_LogFile.stream.store(nullptr, std::memory_order_release);
    RestoreStandardStreams();
    FreeText(s_LogFile.path);
    FreeText(s_LogFile.openedPath);
}

bool OpenLogFileInEditor()
{
    char* path = nullptr;
    {
        CriticalSection::AutoLock lock(LogFileLock());
        // Only the file the redirection itself opened, and only a regular file.
        if (!s_LogFile.openedPath)
            return false;
        struct stat info;
        if (stat(s_LogFile.openedPath, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        // Copied so that the lock can be released before the fork and the wait for the child.
        path = CopyText(s_LogFile.openedPath);
    }
    if (!path)
        return false;
    const bool launched = LaunchDesktopOpener(path);
    FreeText(path);
    return launched;
}

void ShutdownLogging()
{
    if (s_Listeners)
    {
        for (LogListenerNode* node = s_Listeners->first; node;)
        {
            // Read before the node is freed, as the link lies inside it.
            LogListenerNode* next = node->next;
            LabelFree(node, kMemLog);
            node = next;
        }
        LabelFree(s_Listeners, kMemLog);
        // With the list null, CallLogListeners does nothing and a later RegisterLogListener starts
        // a new list.
        s_Listeners = nullptr;
    }
    s_CleanedLogStream = nullptr;
    CriticalSection::AutoLock lock(LogFileLock());
    FreeText(s_LogFile.path);
    FreeText(s_LogFile.openedPath);
}

void ConvertToWindowsPath(const char* path, WString& out)
{
    if (!path)
    {
        out.Clear();
        return;
    }
    Utf8ToWString(path, strlen(path), out);
    if (out.Empty())
        return;
    char16_t* units = out.GetMutableData();
    if (!units)
        return;
    // Each slash is a single unit and so is its replacement, so the text is changed in place and
    // its length stays the same: "a/b" becomes "a\b".
    for (size_t i = 0; i < out.Length(); ++i)
    {
        if (units[i] == u'/')
            units[i] = u'\\';
    }
}

void ReplaceSubstring(String& text, const char* find, const char* replaceWith, size_t start)
{
    ReplaceAll(text, find, replaceWith, start);
}
