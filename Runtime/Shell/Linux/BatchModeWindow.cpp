#include "Runtime/Shell/Linux/BatchModeWindow.h"

#include <atomic>
#include <csignal>
#include <deque>
#include <new>

#include "Runtime/Persistence/Loading/QuitRequest.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/ShellInstalls.h"
#include "Runtime/Shell/Startup/ErrorDialogs.h"

namespace
{
std::deque<PlayerMessage> s_Messages;
std::atomic<bool> s_CloseRequested{false};
BatchModeWindow* s_Window = nullptr;

struct sigaction s_PreviousInt;
struct sigaction s_PreviousTerm;
// Installs nest: the player holds the handlers from the top of its start-up
// to its end, the windows inside that; the last removal restores them.
int s_HandlerHolds = 0;

void OnQuitSignal(int)
{
    RequestCloseFromSignal();
}

// Long work before the pump runs sees a quit signal without taking it: the
// pump takes it afterwards and quits the normal way.
class SignalQuitRequest final : public QuitRequestInterface
{
public:
    bool IsQuitRequested() override { return s_CloseRequested.load(); }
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
    if (s_Window != nullptr && s_Window->HasWindow() && s_CloseRequested.exchange(false))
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
}

void RequestCloseFromSignal()
{
    s_CloseRequested.store(true);
}

bool TakeCloseRequestFromSignal()
{
    return s_CloseRequested.exchange(false);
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
}

void RemoveQuitSignalHandlers()
{
    if (s_HandlerHolds == 0 || --s_HandlerHolds > 0)
        return;
    sigaction(SIGINT, &s_PreviousInt, nullptr);
    sigaction(SIGTERM, &s_PreviousTerm, nullptr);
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
