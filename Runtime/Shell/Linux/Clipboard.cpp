#include "Runtime/Shell/Linux/Clipboard.h"

namespace
{
const ClipboardBackend* s_Backend = nullptr;
} // namespace

void SetClipboardBackend(const ClipboardBackend* backend)
{
    s_Backend = backend;
}

void SetClipboardText(const String& text)
{
    if (s_Backend && s_Backend->setText)
        s_Backend->setText(text.CStr(), text.Length());
}

String GetClipboardText()
{
    String text(kMemString);
    if (s_Backend && s_Backend->getText && !s_Backend->getText(text))
        text.Clear();
    return text;
}
