#pragma once

#include "Runtime/Shell/Crash/CrashReporter.h"

// The player's last-chance crash handling: on a crash signal the native call
// stack goes to the log, then the installed crash handler writes its report.

// Makes the player's filter the handler of the crash signals (the actions it
// replaces are not kept), after readying the unwinder and an alternate
// signal stack.
void InstallCrashFilter();

namespace winutils
{
// Handles one crash: 1 when the process ends here, 0 when the default
// handling should go on. Only the first crash is processed; one that strikes
// while it is handled prints a note and answers 0.
int ProcessInternalCrash(const CrashSignalInfo& crash, bool handOn);
} // namespace winutils
