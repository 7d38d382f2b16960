// SorviEngine.DebugLogHandler, SorviLogWriter, Debug, CrashReport, the
// profiler classes, the player connection and run-time undo: script log
// output into the engine log; the rest has no service in this player.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// The context object of a script log entry: only on the main thread, where
// the wrapper may be read.
const Object* LogContext(ScriptingObjectPtr context)
{
    // An entry logged from another thread is still written, only without its context object.
    if (context == nullptr || !CurrentThread::IsMainThread())
        return nullptr;
    return ScriptingObjectGetNativeObject(context);
}

void ProfilerNotSupported()
{
    ErrorString("Profiler is not supported in this build");
}
} // namespace

// Gives one bit for the log type, joined with 0x4000, which every script entry carries: type 2
// gives 0x200 | 0x4000 = 0x4200.
uint32_t ScriptLogModeBits(int32_t logType)
{
    uint32_t mode;
    switch (logType)
    {
    case 0:
        mode = 0x100;
        break;
    case 2:
        mode = 0x200;
        break;
    case 3:
        mode = 0x400;
        break;
    case 4:
        mode = 0x20000;
        break;
    // Takes type 1 and any value outside the cases above, giving 0x204000.
    default:
        mode = 0x200000;
        break;
    }
    return mode | 0x4000;
}

void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const Object* contextObject = LogContext(context);
    const String text = ScriptingStringToEngineString(message);
    // Every script entry passes the same file name and number, whichever script logged it; only
    // the text, mode bits and context differ.
    LogMessage(text.CStr(), 0, "artifacts/generated/common/runtime/DebugBindings.gen", 51, ScriptLogModeBits(logType),
               contextObject, 0, 0);
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    const Object* contextObject = LogContext(context);
    // The context goes along as an instance ID, with 0 standing for none.
    LogScriptingException(exception, contextObject != nullptr ? contextObject->GetInstanceID() : 0, nullptr);
}

// "\r\n" becomes "\n"; a lone "\r" (a line end without its feed) writes nothing.
void SorviLogWriter_WriteStringToSorviLog(ScriptingStringPtr text)
{
    if (text == nullptr)
        return;
    String converted = ScriptingStringToEngineString(text);
    // Only a text that is exactly "\r" is dropped; a "\r" inside or after other text is kept
    // unless "\n" follows it.
    if (std::strcmp(converted.CStr(), "\r") == 0)
        return;
    ReplaceSubstring(converted, "\r\n", "\n");
    // Script text goes in as an argument, never as the format, so a percent sign in it is printed
    // as it is.
    PrintfConsole("%s", converted.CStr());
}

bool Debug_get_developerConsoleVisible()
{
    return false;
}

bool Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    // Without build settings the answer is false.
    return settings != nullptr && settings->isDebugBuild;
}

// The log file with the desktop opener; nothing in batch mode.
void Debug_OpenConsoleFile()
{
    if (IsBatchMode())
        return;
    OpenLogFileInEditor();
}

ScriptingArrayPtr CrashReport_GetReports()
{
    // An empty array rather than null, so a script can loop over the result without a check.
    return ScriptingStringArrayFromVector(std::vector<String>());
}

ScriptingStringPtr CrashReport_GetReportData(ScriptingStringPtr, double* time)
{
    *time = 0.0;
    // The time was set to 0 first, so the caller's variable has a defined value although there is
    // no report.
    return nullptr;
}

bool Profiler_get_enabled()
{
    return false;
}

void Profiler_set_enabled(bool)
{
    // Logs the error for false as well as true; the getter stays false either way.
    ProfilerNotSupported();
}

void Profiler_set_logFile(ScriptingStringPtr)
{
    ProfilerNotSupported();
}

int64_t Profiler_GetTotalAllocatedMemory()
{
    MemorySystem* memory = GetMemorySystem();
    // The total is cut to its low 32 bits before it is widened, so the result is never negative
    // and 5 GiB would read as 1 GiB. The three getters below do the same.
    return memory != nullptr ? static_cast<int64_t>(static_cast<uint32_t>(memory->GetTotalAllocatedMemory())) : 0;
}

int64_t Profiler_GetTotalReservedMemory()
{
    MemorySystem* memory = GetMemorySystem();
    return memory != nullptr ? static_cast<int64_t>(static_cast<uint32_t>(memory->GetTotalReservedMemory())) : 0;
}

int64_t Profiler_GetTotalUnusedReservedMemory()
{
    MemorySystem* memory = GetMemorySystem();
    return memory != nullptr ? static_cast<int64_t>(static_cast<uint32_t>(memory->GetTotalUnusedReservedMemory())) : 0;
}

int64_t Profiler_GetTempAllocatorSize()
{
    MemorySystem* memory = GetMemorySystem();
    return memory != nullptr ? static_cast<int64_t>(static_cast<uint32_t>(memory->GetTempAllocatorSize())) : 0;
}

bool Profiler_SetTempAllocatorRequestedSize(uint32_t size)
{
    MemorySystem* memory = GetMemorySystem();
    // False means either that there is no memory system or that it turned the size down.
    return memory != nullptr && memory->SetTempAllocatorRequestedSize(size);
}
