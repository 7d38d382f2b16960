#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The per-user folders of the desktop, as the XDG base-directory rules name
// them. Paths use '/' and carry no trailing '/' unless stated.

// $XDG_DATA_HOME, or $HOME/.local/share when that is unset or relative;
// empty when neither can be found. Read afresh on every call.
String GetXdgDataHome();
// $XDG_CONFIG_HOME, or $HOME/.config; empty when neither can be found.
String GetXdgConfigHome();
// $TMPDIR when it is set and absolute, else "/tmp"; always ending with '/'.
String GetSystemTemporaryFolder();

// The per-user local application-data root that per-game folders go below
// (the data home). Computed on the first successful request and kept.
String GetLocalLowFolder();
// The user's temporary folder, ending with '/'. Computed once and kept.
String GetTempFolder();
