#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Crash/CrashFilter.h"
#include "Runtime/Shell/Crash/CrashReporter.h"
#include "Runtime/Shell/Startup/ProcessCommandLine.h"
#include "Runtime/Shell/Linux/SignalSafe.h"
#include "Runtime/Shell/Linux/SingleInstance.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

// The player window under an X server (X11WindowTests).
int RunMainWindowHelper();

// The roles a test program plays when a test starts it as a helper.
namespace
{
// The undefined-behaviour checker would stop the write before it faults.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    volatile int* volatile target = nullptr;
    *target = 42;
}

// Leaves a mark in the crash folder, so the test sees the callback ran.
void MarkCrashFolder(const char* folder)
{
    char path[4200];
    SafeFormat(path, sizeof(path), "%scallback.txt", folder);
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0)
    {
        SafeWriteText(file, folder);
        close(file);
    }
}

void CrashAgain(const char* folder)
{
    MarkCrashFolder(folder);
    WriteThroughNull();
}

// Sets the player's crash handling up as start-up does, prints the crash
// folder's name and crashes.
int Crash(const char* baseFolder, CrashCallback callback)
{
    CrashHandler* handler = new CrashHandler("Sorvi Player", "Sorvi 5.6.0b4_f8c731df0021", baseFolder);
    handler->SetCrashCallback(callback, true);
    if (!handler->Install())
        return 3;
    handler->AttachFile("output_log.txt", "Output log file");
    InstallCrashFilter();
    printf("%s\n", handler->GetCrashFolderName());
    fflush(stdout);
#if defined(SORVI_SANITIZER_BUILD)
    // The sanitizer reports on standard error: the test reads standard output.
    dup2(STDOUT_FILENO, STDERR_FILENO);
#endif
    WriteThroughNull();
    return 4;
}

class ActivateForTest final : public WindowActivationInterface
{
public:
    bool ActivateWindow() override
    {
        printf("activated\n");
        fflush(stdout);
        return true;
    }
};

// The first copy: takes the lock, then answers until its input closes.
int SingleInstanceFirst()
{
    ActivateForTest activate;
    ScopedSeamInstall<WindowActivationInterface> install(WindowActivationSeam(), &activate);
    if (GetSingleInstance().IsAnotherInstanceRunning())
        return 2;
    printf("ready\n");
    fflush(stdout);
    for (;;)
    {
        GetSingleInstance().AnswerMessages(50);
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0)
        {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                return 0;
        }
    }
}

// 10: found and activated the first copy; 11: found it, activation refused;
// 20: found none.
int SingleInstanceSecond()
{
    if (!GetSingleInstance().IsAnotherInstanceRunning())
        return 20;
    return GetSingleInstance().ActivateOtherInstance() ? 10 : 11;
}
// Holds the file open for writing, as a cache holds its "__lock" files,
// until the input closes.
int HoldFileForWriting(const char* path)
{
    File file;
    if (!file.OpenPath(path, kFileOpenWrite))
        return 2;
    printf("ready\n");
    fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0)
    {
    }
    file.Close();
    return 0;
}
} // namespace

int RunShellTestHelper(int argc, char** argv)
{
    const std::string role = argv[2];
    if (role == "crash" && argc >= 4)
        return Crash(argv[3], MarkCrashFolder);
    if (role == "crash-twice" && argc >= 4)
        return Crash(argv[3], CrashAgain);
    if (role == "single-instance-first")
        return SingleInstanceFirst();
    if (role == "single-instance-second")
        return SingleInstanceSecond();
    if (role == "command-line")
    {
        // What the command-line queries see of this process's own arguments.
        if (!ReadProcessCommandLine(argc, argv))
            return 2;
        printf("%d %s\n", IsBatchMode() ? 1 : 0, GetCommandLineArgumentValue(CommandLineOption::LogFile).CStr());
        return 0;
    }
    if (role == "hold-file" && argc >= 4)
        return HoldFileForWriting(argv[3]);
    if (role == "main-window")
        return RunMainWindowHelper();
    if (role == "device-id")
    {
        printf("%s\n", GetDeviceUniqueIdentifier().CStr());
        return 0;
    }
    fprintf(stderr, "unknown helper role %s\n", role.c_str());
    return 1;
}
