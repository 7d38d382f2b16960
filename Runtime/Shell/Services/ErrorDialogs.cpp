/*
 * Collects start-up messages and writes error dialogs to the console streams. LogPlayerMessage
 * appends each message to a process-wide text, and ShowErrorMessage adds that text to the error as
 * its details, so a cause has to be logged before the error is shown. The stored texts are created
 * on demand and freed at exit; until then the getters answer with a shared empty text.
 */
#include "Runtime/Shell/Services/ErrorDialogs.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/Terminator.h"
#include "Runtime/Shell/Linux/SignalSafe.h"

namespace
{
constexpr size_t kPlayerMessageCapacity = 2048;

bool s_NoDialogs = false;
String* s_AccumulatedMessages = nullptr;
String* s_ShownText = nullptr;

// Clears the pointers too, so a getter called later during exit falls back to the empty text
// instead of reading a freed one.
void FreeProcessTexts()
{
    for (String** text : {&s_AccumulatedMessages, &s_ShownText})
    {
        if (*text)
        {
            (*text)->~String();
            LabelFree(*text, kMemString);
            *text = nullptr;
        }
    }
}

// A process-wide text made on first use and freed by an exit handler.
String& ProcessText(String*& text)
{
    if (!text)
    {
        // Both texts share this static, so the handler is registered once even when both are made.
        static const bool registered = atexit(FreeProcessTexts) == 0;
        (void)registered;
        text = new (LabelAlloc(sizeof(String), alignof(String), kMemString, 0, __FILE__, __LINE__)) String(kMemString);
    }
    return *text;
}

const String& EmptyText()
{
    static const String empty;
    return empty;
}

// Line breaks of the dialog texts as the console writes them.
String ConsoleText(const char* text)
{
    String result(text, kMemTempAlloc);
    ReplaceAll(result, "\r\n", "\n");
    return result;
}
} // namespace

void LogPlayerMessage(const char* format, ...)
{
    char text[kPlayerMessageCapacity];
    va_list args;
    va_start(args, format);
    VFormatToBuffer(text, sizeof(text), format, args);
    va_end(args);
    PrintfConsole("%s\n", text);
    String& messages = ProcessText(s_AccumulatedMessages);
    if (!messages.Empty())
        messages.Append("\r\n");
    messages.Append(text);
}

const String& GetAccumulatedPlayerMessages()
{
    return s_AccumulatedMessages ? *s_AccumulatedMessages : EmptyText();
}

void SetNoDialogs(bool noDialogs)
{
    s_NoDialogs = noDialogs;
}

bool GetNoDialogs()
{
    return s_NoDialogs;
}

void ShowMessageBox(const char* caption, const char* text)
{
    const bool sameFile = SafeSameFile(STDOUT_FILENO, STDERR_FILENO);
    // Standard error comes first, so when both descriptors are one file the loop can stop before
    // writing the text a second time.
    for (int descriptor : {STDERR_FILENO, STDOUT_FILENO})
    {
        if (descriptor == STDOUT_FILENO && sameFile)
            break;
        SafeWriteText(descriptor, caption);
        SafeWriteText(descriptor, ": ");
        SafeWriteText(descriptor, text);
        SafeWriteText(descriptor, "\n");
    }
}

// ShowMessageBox writes straight to the descriptors, past stdio's buffers, so without the flushes
// earlier output could appear after the dialog.
void ShowErrorMessage(const char* text)
{
    if (s_NoDialogs)
        return;
    ProcessText(s_ShownText).Assign(text ? text : "");
    // Whatever the streams hold goes out before the dialog.
    fflush(stdout);
    fflush(stderr);
    const String& messages = GetAccumulatedPlayerMessages();
    if (messages.Empty())
    {
        // The converted text is a temporary that lives until this call returns, so its pointer
        // must not be kept.
        ShowMessageBox("Fatal error", ConsoleText(s_ShownText->CStr()).CStr());
        return;
    }
    String dialog = ConsoleText(s_ShownText->CStr());
    dialog.Append("\nDetails:\n");
    dialog.Append(ConsoleText(messages.CStr()));
    ShowMessageBox("Error", dialog.CStr());
}

// With dialogs off nothing is shown, but the process is still asked to end.
void FatalError(const char* text)
{
    ShowErrorMessage(text);
    TerminateProcess(1);
}

const String& GetShownErrorText()
{
    return s_ShownText ? *s_ShownText : EmptyText();
}

void SetDpiAware() {}

void BreakIfRequested()
{
    if (HasCommandLineArgument(CommandLineOption::DebugBreak))
        raise(SIGTRAP);
}
