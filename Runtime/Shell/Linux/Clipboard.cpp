#include "Runtime/Shell/Linux/Clipboard.h"

// The X11 selection clipboard's; the player has no backend for it yet and keeps it empty.
SORVI_DEFINE_SEAM(ClipboardSeam, ClipboardInterface, NullClipboardInterface, Shell, NullInPlayer)

void SetClipboardText(const String& text)
{
    ClipboardSeam()->SetText(text.CStr(), text.Length());
}

String GetClipboardText()
{
    String text(kMemString);
    if (!ClipboardSeam()->GetText(text))
        text.Clear();
    return text;
}
