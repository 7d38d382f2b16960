#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// The clipboard text that the immediate-mode GUI's copy buffer exchanges
// with other programs. No desktop clipboard is built yet (the X11 selections
// need an owner window of their own); until one is installed (each method's
// own body), setting does nothing and getting gives the empty text.
class ClipboardInterface
{
public:
    virtual void SetText(const char*, size_t) = 0;
    // False when the clipboard holds no text or cannot be read.
    virtual bool GetText(String&) = 0;

protected:
    ~ClipboardInterface() = default;
};

class NullClipboardInterface final : public ClipboardInterface
{
public:
    void SetText(const char*, size_t) override {}
    bool GetText(String&) override { return false; }
};

Seam<ClipboardInterface>& ClipboardSeam();

void SetClipboardText(const String& text);
String GetClipboardText();
