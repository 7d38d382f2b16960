#include "Runtime/Shell/Crash/CrashFilter.h"

#include <atomic>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include "Runtime/Shell/Linux/CallStackPrinter.h"
#include "Runtime/Shell/Linux/SignalSafe.h"

namespace
{
constexpr int kMaxCrashFrames = 1024;

// 0 before any crash, 1 once the first is being handled, 2 after a crash
// during crash handling.
std::atomic<int> s_CrashCount{0};
LoadedModuleTable s_CrashModules;

// Prints to the log (standard output) with write(2) only.
class CrashCallStackPrinter : public CallStackPrinter
{
public:
    CrashCallStackPrinter() : CallStackPrinter(kCallStackAllOptions, nullptr, getpid())
    {
        UseSignalSafeMode(&s_CrashModules);
    }

protected:
    void OnDebugHelpError(const char* functionName, int errorCode, uint64_t address) override
    {
        // The system's text up to its last '.', when it has one.
        char reason[256];
        const char* text = strerrordesc_np(errorCode);
        SafeFormat(reason, sizeof(reason), "%s", text ? text : "");
        if (char* dot = strrchr(reason, '.'))
            dot[1] = '\0';
        Output("  ERROR: %s, GetLastError: '%s' (Address: %p)\n", functionName, reason,
               reinterpret_cast<const void*>(uintptr_t(address)));
    }
    void OnOutput(const char* text) override { SafeWriteText(STDOUT_FILENO, text); }
};

void TopLevelExceptionFilter(int signalNumber, siginfo_t* info, void* context)
{
    const CrashSignalInfo crash = {signalNumber, info, static_cast<const ucontext_t*>(context)};
    winutils::ProcessInternalCrash(crash, true);
    // Handled or not, the process ends with the signal's default action.
    EndWithDefaultSignalAction(signalNumber, info);
}
} // namespace

void InstallCrashFilter()
{
    // The first backtrace loads the unwinder; it must not happen in a crash.
    void* warmUp[2];
    backtrace(warmUp, 2);
    EnsureCrashSignalStack();
    SetCrashSignalActions(TopLevelExceptionFilter, nullptr);
}

int winutils::ProcessInternalCrash(const CrashSignalInfo& crash, bool handOn)
{
    int expected = 0;
    if (!s_CrashCount.compare_exchange_strong(expected, 1))
    {
        if (expected == 1 && s_CrashCount.exchange(2) == 1)
            SafeWriteText(STDOUT_FILENO, "Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)\n");
        return 0;
    }
    SafeWriteText(STDOUT_FILENO, "Crash!!!\n");
    {
        CrashCallStackPrinter printer;
        printer.LoadModules();
        SafeWriteText(STDOUT_FILENO, "\n========== OUTPUTING STACK TRACE ==================\n\n");
        printer.ShowCallstack(pthread_self(), crash.context, kMaxCrashFrames);
        SafeWriteText(STDOUT_FILENO, "\n========== END OF STACKTRACE ===========\n\n");
    }
    CrashHandler* handler = CrashHandler::GetInstalled();
    if (handOn && handler)
        return handler->ProcessCrash(crash) ? 1 : 0;
    return 0;
}
