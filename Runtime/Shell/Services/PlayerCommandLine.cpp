/*
 * Reads the player's options into one process-wide set of values and applies those that act at
 * once. Numbers out of range are ignored, so a field keeps what it held before. The graphics
 * options are settled and passed to the graphics seam before dialogs, the single-instance check
 * and the extra log file are handled.
 */
#include "Runtime/Shell/Services/PlayerCommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Linux/SingleInstance.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
PlayerCommandLineValues s_Values;

constexpr int kNullGraphicsApiKind = 4;

// The option's value parsed as atoi does, or false when the option has no
// value.
bool ReadNumber(CommandLineOption option, int& number)
{
    // Text that is not a number reads as 0, which the range checks below refuse but fullscreen
    // accepts.
    const String value = GetCommandLineArgumentValue(option);
    if (value.Empty())
        return false;
    number = atoi(value.CStr());
    return true;
}
} // namespace

PlayerCommandLineValues& GetPlayerCommandLineValues()
{
    return s_Values;
}

bool ParsePlayerCommandLine()
{
    BreakIfRequested();
    int number = 0;
    if (ReadNumber(CommandLineOption::ScreenFullscreen, number))
        s_Values.fullscreen = number;
    // The limits are exclusive: 299 is ignored and 300 is taken.
    if (ReadNumber(CommandLineOption::ScreenWidth, number) && number > 299)
        s_Values.width = number;
    if (ReadNumber(CommandLineOption::ScreenHeight, number) && number > 199)
        s_Values.height = number;
    if (ReadNumber(CommandLineOption::ScreenQuality, number) && number > 0)
        s_Values.quality = number;
    if (HasCommandLineArgument(CommandLineOption::Adapter))
    {
        // Without a value this gives adapter 0.
        const int adapter = atoi(GetCommandLineArgumentValue(CommandLineOption::Adapter).CStr());
        for (int& copy : s_Values.adapterIndex)
            copy = adapter;
    }
    // Monitor 1 is stored as 0. A missing value gives -1, the same as no option.
    if (HasCommandLineArgument(CommandLineOption::Monitor))
        s_Values.selectedMonitor = atoi(GetCommandLineArgumentValue(CommandLineOption::Monitor).CStr()) - 1;

    if (HasCommandLineArgument(CommandLineOption::NoGraphics))
    {
        if (!IsBatchMode())
        {
            // Logged first so that the error dialog has it as its details.
            LogPlayerMessage("-nographics requires -batchmode");
            FatalError("Bad command line arguments");
            return true; // only reached when the terminator returns (tests)
        }
        s_Values.graphicsApiKind = kNullGraphicsApiKind;
    }
    PlayerGraphicsSeam()->ApplyGraphicsCommandLine();

    if (HasCommandLineArgument(CommandLineOption::SilentCrashes) ||
        HasCommandLineArgument(CommandLineOption::NoDialogs))
        SetNoDialogs(true);

    bool result = true;
    // The instance check runs only when the option is given. A failed check does not return early,
    // so the options below still take effect.
    if (HasCommandLineArgument(CommandLineOption::SingleInstance) && GetSingleInstance().IsAnotherInstanceRunning())
        result = false;

    if (HasCommandLineArgument(CommandLineOption::CleanedLogFile))
    {
        const String path = GetCommandLineArgumentValue(CommandLineOption::CleanedLogFile);
        // Opening for writing empties an existing file. On success the listener gets the open
        // stream, which is not closed here; a failure is ignored.
        if (FILE* file = path.Empty() ? nullptr : fopen(path.CStr(), "w"))
            AddLogFileListener(file);
    }
    if (HasCommandLineArgument(CommandLineOption::PopupWindow))
        s_Values.popupWindow = true;
    return result;
}
