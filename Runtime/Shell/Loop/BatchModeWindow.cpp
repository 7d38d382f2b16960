#include "Runtime/Shell/Loop/BatchModeWindow.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <deque>
#include <new>
#include <unistd.h>

#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/ShellInstalls.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"

namespace
{
std::deque<PlayerMessage> s_Messages;
std::atomic<bool> s_CloseRequested{false};
// A close request the pump has taken and not yet answered: long work on
// other threads (the preload thread) still sees the quit coming until the
// quit sequence has accepted or refused it.
std::atomic<bool> s_CloseBeingAnswered{false};
BatchModeWindow* s_Window = nullptr;

struct sigaction s_PreviousInt;
struct sigaction s_PreviousTerm;
struct sigaction s_PreviousAlarm;
// Installs nest: the player holds the handlers from the top of its start-up
// to its end, the windows inside that; the last removal restores them.
int s_HandlerHolds = 0;

// The first quit signal asks for the normal quit. Work that never reaches
// the pump (a load that does not end) must not keep the process alive: a
// second signal, or the time-out after the first, ends it at once, as the
// signal would have without a handler.
constexpr unsigned kForcedQuitSeconds = 10;
volatile sig_atomic_t s_QuitSignals = 0;
volatile sig_atomic_t s_FirstQuitSignal = SIGTERM;

void WriteToStandardError(const char* text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

[[noreturn]] void EndAtOnce(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void OnQuitSignal(int signal)
{
    const sig_atomic_t earlier = s_QuitSignals;
    s_QuitSignals = earlier + 1;
    if (earlier == 0)
    {
        s_FirstQuitSignal = signal;
        RequestCloseFromSignal();
        alarm(kForcedQuitSeconds);
        return;
    }
    WriteToStandardError("Quit signal received again: ending at once.\n");
    EndAtOnce(signal);
}

void OnForcedQuitTimeout(int)
{
    WriteToStandardError("The quit asked for by a signal did not end the player in 10 seconds: ending at once.\n");
    EndAtOnce(s_FirstQuitSignal);
}

// Long work before the pump runs sees a quit signal without taking it: the
// pump takes it afterwards and quits the normal way.
class SignalQuitRequest final : public QuitRequestInterface
{
public:
    bool IsQuitRequested() override { return s_CloseRequested.load() || s_CloseBeingAnswered.load(); }
};
SignalQuitRequest s_SignalQuitRequest;
} // namespace

void InstallQuitRequest()
{
    QuitRequestSeam().Install(&s_SignalQuitRequest);
}

void PostPlayerMessage(const PlayerMessage& message)
{
    s_Messages.push_back(message);
}

void PostPlayerQuitMessage(int exitCode)
{
    PostPlayerMessage({nullptr, kPlayerMessageQuit, exitCode});
}

bool PeekPlayerMessage(PlayerMessage& message)
{
    // Without a batch window the request is the main window's: it stays for
    // that window's pump (taking it here would drop a signal that arrived
    // after the pump's own look).
    if (s_Window != nullptr && s_Window->HasWindow() && TakeCloseRequestFromSignal())
    {
        message = {s_Window, kPlayerMessageClose, 0};
        return true;
    }
    if (s_Messages.empty())
        return false;
    message = s_Messages.front();
    s_Messages.pop_front();
    return true;
}

void DispatchPlayerMessage(const PlayerMessage& message)
{
    if (message.window == nullptr)
        return;
    if (message.window != s_Window)
    {
        // A message for a window that no longer has its object.
        PlayerQuitSequenceSeam()->TryQuit(true);
        FatalError("Invalid batch mode window handle.");
        return;
    }
    message.window->Procedure(message.kind);
}

void ClearPlayerMessages()
{
    s_Messages.clear();
    s_CloseRequested = false;
    s_CloseBeingAnswered = false;
    s_QuitSignals = 0;
}

void RequestCloseFromSignal()
{
    s_CloseRequested.store(true);
}

bool TakeCloseRequestFromSignal()
{
    if (!s_CloseRequested.load())
        return false;
    // Marked as being answered before it is taken, so the request is never
    // seen as gone in between.
    s_CloseBeingAnswered.store(true);
    if (s_CloseRequested.exchange(false))
        return true;
    s_CloseBeingAnswered.store(false);
    return false;
}

void CloseRequestAnswered()
{
    s_CloseBeingAnswered.store(false);
}

void InstallQuitSignalHandlers()
{
    if (s_HandlerHolds++ > 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s_PreviousInt);
    sigaction(SIGTERM, &action, &s_PreviousTerm);
    action.sa_handler = &OnForcedQuitTimeout;
    sigaction(SIGALRM, &action, &s_PreviousAlarm);
}

void RemoveQuitSignalHandlers()
{
    if (s_HandlerHolds == 0 || --s_HandlerHolds > 0)
        return;
    // The player has ended the normal way: the time-out is not needed.
    alarm(0);
    sigaction(SIGINT, &s_PreviousInt, nullptr);
    sigaction(SIGTERM, &s_PreviousTerm, nullptr);
    sigaction(SIGALRM, &s_PreviousAlarm, nullptr);
    s_QuitSignals = 0;
}

void KeepQuitSignalHandlersToTheEnd()
{
    if (s_HandlerHolds == 0)
        return;
    if (--s_HandlerHolds > 0)
        return;
    alarm(0);
    s_QuitSignals = 0;
}

BatchModeWindow* BatchModeWindow::Create(const String& title)
{
    BatchModeWindow* window = new (std::nothrow) BatchModeWindow(title);
    if (window == nullptr)
    {
        LogPlayerMessage("Failed to create batch mode window: Out of memory.");
        return nullptr;
    }
    s_Window = window;
    InstallQuitSignalHandlers();
    return window;
}

void BatchModeWindow::DestroyWindow()
{
    if (!m_HasWindow)
        return;
    m_HasWindow = false;
    // The window's destroy message: the pump ends.
    PostPlayerQuitMessage(0);
}

void BatchModeWindow::Destroy()
{
    DestroyWindow();
    if (s_Window == this)
    {
        s_Window = nullptr;
        RemoveQuitSignalHandlers();
    }
    delete this;
}

void BatchModeWindow::Procedure(PlayerMessageKind kind)
{
    switch (kind)
    {
    case kPlayerMessageClose:
        if (PlayerQuitSequenceSeam()->TryQuit(false))
            DestroyWindow();
        CloseRequestAnswered();
        break;
    case kPlayerMessageDestroy:
        DestroyWindow();
        break;
    case kPlayerMessageQuit:
        break;
    }
}

BatchModeWindow* GetBatchModeWindow()
{
    return s_Window;
}
