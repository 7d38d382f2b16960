#pragma once

#include <vector>

#include "Runtime/Shell/Crash/CrashReporter.h"

// The crash handler's list of registered entries, built on the standard heap
// by its deferred start-up row. Every change and the release at the destroy
// pass hold the crash-handler lock (StartupGlobals::kLockCrashHandler).
struct CrashHandlerEntry
{
    CrashCallback callback;
};

struct CrashHandlerEntryList
{
    std::vector<CrashHandlerEntry*> entries;
};

// Null before the first create pass and after the destroy pass.
CrashHandlerEntryList* GetCrashHandlerEntryList();
// Adds an entry for the callback; false without a list or for a null callback.
bool RegisterCrashHandlerEntry(CrashCallback callback);
int GetCrashHandlerEntryCount();
