#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class String;
class WString;

// Mode bits of a log entry. The type is derived from them (see GetLogType).
enum LogModeBits : uint32_t
{
    kLogModeError = 1 << 0,
    kLogModeAssert = 1 << 1,
    kLogModeLog = 1 << 2,
    kLogModeFatal = 1 << 4,
    kLogModeScriptingError = 1 << 8,
    kLogModeScriptingWarning = 1 << 9,
    kLogModeReportBug = 1 << 15,
    kLogModeScriptingException = 1 << 17,
    kLogModeDontExtractStacktrace = 1 << 18,
};

// Masks the log core classifies by, tested in this order.
constexpr uint32_t kLogTypeExceptionMask = 0x20000;
constexpr uint32_t kLogTypeErrorMask = 0x102951;
constexpr uint32_t kLogTypeAssertMask = 0x200002;
constexpr uint32_t kLogTypeWarningMask = 0x1280;
// Entries with either bit are always written with their file and line.
constexpr uint32_t kLogModeWithLocationMask = 0x100 | 0x200;

// Mode values in common use.
constexpr uint32_t kLogModeErrorEntry = 1;       // an error
constexpr uint32_t kLogModeFatalErrorEntry = 17; // an error of the engine core
constexpr uint32_t kLogModeWarningEntry = 512;   // a warning, written with file and line
constexpr uint32_t kLogModeLogEntry = 4;         // a plain log entry
constexpr uint32_t kLogModeOutOfMemoryEntry = 32785;

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeCount = 6, // policy table entries; the sixth is unused by the log core
};

enum StackTraceLogType
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// One log entry, built on the caller's stack.
struct LogEntry
{
    const char* message;
    const char* stackTrace;        // for the log-message callbacks
    const char* stackTraceForFile; // for the log stream
    int errorCode;
    const char* file;
    int line;
    uint32_t mode;
    const Object* context;
    int identifier;
    int extra;
};

LogType GetLogType(uint32_t mode);

// The one logging call.
void LogMessage(const char* message, int errorCode, const char* file, int line, uint32_t mode,
                const Object* context = nullptr, int identifier = 0, int extra = 0);
void LogStringWithLocation(const String& text, int errorCode, const char* file, int line, uint32_t mode,
                           const Object* context = nullptr, int identifier = 0, int extra = 0);
// Logs an entry only the first time its text, mode and context are seen.
void LogMessageOnce(const String& message, uint32_t mode, const Object* context = nullptr);
// Attaches the stack trace chosen by the policy, then dispatches.
void LogMessageEntry(LogEntry& entry);
// Routes an entry to the callbacks, the listeners and the log stream.
void DispatchLogEntry(const LogEntry& entry);

// The managed stack-trace provider: (message, out trace for callbacks, out
// trace for the log file, error code, file it may replace, line it may change,
// mode, context). Installed while a scripting runtime gives script stack
// traces; without it a script-only trace stays empty and the entry's file and
// line are kept.
class StackTraceProviderInterface
{
public:
    virtual void ProvideStackTrace(const String& message, String& stackTrace, String& stackTraceForFile, int errorCode,
                                   String& file, int* line, uint32_t mode, const Object* context) = 0;

protected:
    ~StackTraceProviderInterface() = default;
};

class NullStackTraceProviderInterface final : public StackTraceProviderInterface
{
public:
    void ProvideStackTrace(const String&, String&, String&, int, String&, int*, uint32_t, const Object*) override {}
};

Seam<StackTraceProviderInterface>& StackTraceProviderSeam();
void SetStackTraceLogType(int type, int policy);
int GetStackTraceLogType(int type);
void SetStackTraceLogTypeForAll(int policy);

// Printf-style listeners: (type, format, arguments) -> handled flag.
using LogListener = bool (*)(int type, const char* format, va_list args);
void RegisterLogListener(LogListener listener);
void CallLogListeners(int type, const char* format, ...);
// Writes every entry to an open stream (the cleaned log) and flushes it.
void AddLogFileListener(FILE* stream);

void PrintfConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLogLevel(int level, const char* format, va_list args);
// Prints text line by line; a maximum of -1 means 1,023 characters a line.
void PrintLinesToConsole(const char* text, int maxLineLength = -1);

// The log file.
String GetLogFileFromEnvironment();
String SetLogFilePath(const char* path);
void OpenLogFileRedirect();
void CloseLogFile();
// Opens the log file this logger redirected into, when it is a regular file,
// with the desktop opener; false when nothing was launched.
bool OpenLogFileInEditor();
void ShutdownLogging();

// Whether player settings exist and whether they ask for the log file
// (usePlayerLog). The shell installs its answer from the player settings; the
// null form answers false, as while the settings do not exist.
class PlayerLogSettingInterface
{
public:
    virtual bool QueryPlayerLogSetting(bool*) = 0;

protected:
    ~PlayerLogSettingInterface() = default;
};

class NullPlayerLogSettingInterface final : public PlayerLogSettingInterface
{
public:
    bool QueryPlayerLogSetting(bool*) override { return false; }
};

Seam<PlayerLogSettingInterface>& PlayerLogSettingSeam();

// UTF-8 path to UTF-16 with backslash separators, for the platform boundary; a null
// path clears out.
void ConvertToWindowsPath(const char* path, WString& out);

// A source file name as log entries show it: relative to the repository. The
// build maps the repository's folder away; a name the compiler saw relative
// to the build folder (as a compiler cache may hand it) loses its leading
// "./" and "../" parts.
const char* SourceFileForLog(const char* file);

// Replaces every occurrence of find by replaceWith at or after start.
void ReplaceSubstring(String& text, const char* find, const char* replaceWith, size_t start = 0);

// Text of a log macro argument: a C string or a String.
inline const char* LogMacroText(const char* text)
{
    return text;
}
const char* LogMacroText(const String& text);

#define LogStringMode(text, mode) LogMessage(LogMacroText(text), 0, __FILE__, __LINE__, (mode))
#define LogStringModeObject(text, mode, obj) LogMessage(LogMacroText(text), 0, __FILE__, __LINE__, (mode), (obj))
#define ErrorString(text) LogStringMode(text, kLogModeErrorEntry)
#define ErrorStringObject(text, obj) LogStringModeObject(text, kLogModeErrorEntry, obj)
#define WarningString(text) LogStringMode(text, kLogModeWarningEntry)
#define WarningStringObject(text, obj) LogStringModeObject(text, kLogModeWarningEntry, obj)
#define LogString(text) LogStringMode(text, kLogModeLogEntry)
#define LogStringObject(text, obj) LogStringModeObject(text, kLogModeLogEntry, obj)
