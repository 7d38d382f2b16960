#include "Runtime/Shell/Linux/Clipboard.h"

// The X11 selection clipboard's, which is not built yet.
SORVI_DEFINE_SEAM(ClipboardSeam, ClipboardInterface, NullClipboardInterface, Shell, OptionalUntil(IMGUI))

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
