#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The process-wide folder answers of the platform layer that other
// subsystems ask directly (the application's own folders are operations of
// the local file handler). Both are computed on the first request that
// succeeds and kept; a failed request answers the empty String and is tried
// again next time.

// The per-user local application-data folder for data of low-integrity
// processes: on this platform the desktop's data home ($XDG_DATA_HOME, else
// $HOME/.local/share), with '/' separators.
String GetLocalAppDataLowFolder();
// The system temporary folder ($TMPDIR when absolute, else /tmp), ending
// with '/'.
String GetTemporaryFolder();
