#pragma once

#include "Runtime/Foundation/Strings/String.h"

class CrashHandler;

// Where the player's log goes, and the crash reporter that keeps a copy of it.

// The log path actually used, empty when logging to a file is off ("nolog").
// "logfile" gives the path; otherwise <data folder>/output_log.txt, or, at
// low integrity, <low-integrity data folder>/<company>/<product>/output_log.txt
// with the two names read from <data folder>/app.info (lines 1 and 2) and
// made safe folder names. A missing or short app.info there is fatal:
// "Missing 'app.info' in Data folder". A previous log at the path is deleted.
String ChooseLogFile(const String& dataFolder);
// The low-integrity path of the log (the folders are created); empty after
// the fatal error.
String GetLowIntegrityLogPath(const String& dataFolder);

// Creates and installs the crash handler ("Sorvi Player", the engine
// version, the executable's folder), attaching the log when there is one,
// and the player's crash filter.
void SetupCrashReporter(const String& logPath);
// Uninstalls and frees it.
void DestroyPlayerCrashHandler();

// The crash handler's callback: prints "**** Crash! ****" and copies
// <data folder>/output_log.txt into the crash folder.
void OnPlayerCrash(const char* crashFolder);
