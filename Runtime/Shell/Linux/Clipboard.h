#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The clipboard text that the immediate-mode GUI's copy buffer exchanges
// with other programs. The window layer installs the desktop's clipboard
// when it has a display; without one, setting does nothing and getting
// gives the empty text.
struct ClipboardBackend
{
    void (*setText)(const char* utf8, size_t length);
    // False when the clipboard holds no text or cannot be read.
    bool (*getText)(String& utf8);
};
// Null removes the backend.
void SetClipboardBackend(const ClipboardBackend* backend);

void SetClipboardText(const String& text);
String GetClipboardText();
