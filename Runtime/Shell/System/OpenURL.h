#pragma once

#include "Runtime/Foundation/Strings/String.h"

// Opens a URL with the desktop's opener ("xdg-open", found through PATH),
// which is given the URL as its one argument; no shell is involved. Only
// http, https and mailto URLs without control characters are opened; others
// are refused with a message. A failed start prints
// "OpenURL failed with error %i\n" with the system error. Answers whether the
// opener was started.
bool OpenURL(const String& url);

// Whether OpenURL would hand the URL on.
bool IsOpenableURL(const char* url);
