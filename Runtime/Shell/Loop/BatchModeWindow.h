#pragma once

#include "Runtime/Foundation/Strings/String.h"

// The player's own window messages on this platform. There is no window
// system in batch mode: the batch-mode window is an object of ours that
// receives close and quit requests through this queue. SIGINT and SIGTERM
// become a close message for the batch-mode window.

class BatchModeWindow;

enum PlayerMessageKind
{
    kPlayerMessageClose,
    kPlayerMessageDestroy,
    kPlayerMessageQuit,
};

struct PlayerMessage
{
    BatchModeWindow* window; // null for the thread's quit message
    PlayerMessageKind kind;
    int code; // the quit message's exit code
};

// Appends a message to the main thread's queue.
void PostPlayerMessage(const PlayerMessage& message);
// Posts the quit message with the exit code.
void PostPlayerQuitMessage(int exitCode);
// Takes the oldest message; a pending close request from a signal comes
// first. False when the queue is empty.
bool PeekPlayerMessage(PlayerMessage& message);
// Hands a message to its window's procedure.
void DispatchPlayerMessage(const PlayerMessage& message);
// Drops every queued message and pending signal request (tests).
void ClearPlayerMessages();

// SIGINT and SIGTERM ask the batch-mode window (or the main window) to
// close; installed while the player runs and while a window exists. Calls
// nest: the last removal puts the earlier handlers back. A second quit
// signal, or 10 seconds after the first (SIGALRM), ends the process at once
// by that signal.
void InstallQuitSignalHandlers();
void RemoveQuitSignalHandlers();
// The player's own end: its hold ends and the time-out is cancelled, but the
// handlers stay for what the process still does after (static destruction,
// the libraries' exit work): a quit signal then is one more quit request, not
// a death by that signal, while a second one still ends the process at once.
void KeepQuitSignalHandlersToTheEnd();
// What the signal handler does, for tests.
void RequestCloseFromSignal();
// Takes a close request a quit signal left (the main window's pump asks);
// until CloseRequestAnswered the quit request still reads as asked, so that
// loads waiting for the quit's answer do not start while it is being given.
bool TakeCloseRequestFromSignal();
void CloseRequestAnswered();

// The hidden window of batch mode.
class BatchModeWindow
{
public:
    // Null (after logging why) when it cannot be made.
    static BatchModeWindow* Create(const String& title);
    // Destroys the window when it still exists and frees the object.
    void Destroy();

    // Close: asks the player to quit (without force); when accepted, the
    // window is destroyed. Destroy: posts the quit message (code 0).
    void Procedure(PlayerMessageKind kind);

    bool HasWindow() const { return m_HasWindow; }

private:
    explicit BatchModeWindow(const String& title) : m_Title(title) {}
    ~BatchModeWindow() = default;
    void DestroyWindow();

    String m_Title;
    bool m_HasWindow = true;
};

// The batch-mode window that signal requests go to, or null.
BatchModeWindow* GetBatchModeWindow();
