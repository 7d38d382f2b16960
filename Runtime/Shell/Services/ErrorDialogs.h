#pragma once

class String;

// Start-up messages and the player's error dialogs. On this platform a dialog
// is its caption and text written to standard error and to the log (standard
// output, which the log file takes over once it is open); both get it once
// when they are one file.

// Formats at most 2048 characters, prints them with a line break through
// PrintfConsole and appends them to the accumulated start-up messages
// (joined with "\r\n"), which the error dialog shows as its details.
void LogPlayerMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The accumulated messages; empty before the first LogPlayerMessage.
const String& GetAccumulatedPlayerMessages();

// The no-dialogs flag: set from "silent-crashes" or "no-dialogs" on the
// command line; when set, ShowErrorMessage shows nothing and the crash
// reporter runs silently.
void SetNoDialogs(bool noDialogs);
bool GetNoDialogs();

// Unless dialogs are off: with accumulated messages, the error dialog
// (caption "Error", the text, "Details:" and the messages); otherwise a
// message box with caption "Fatal error".
void ShowErrorMessage(const char* text);
// ShowErrorMessage, then ends the process with exit code 1 through the
// process terminator (which tests may replace; it then returns).
void FatalError(const char* text);
// The text last given to ShowErrorMessage while dialogs were on.
const String& GetShownErrorText();

// A message box: "caption: text" and a line break on standard error and in
// the log. Async-signal-safe, so crash handlers can show one.
void ShowMessageBox(const char* caption, const char* text);

// Desktops here scale windows themselves: there is no process DPI mode to
// declare, so this does nothing.
void SetDpiAware();
// With "dbgbreak" on the command line, stops in the debugger (SIGTRAP, which
// ends the process when none is attached).
void BreakIfRequested();
