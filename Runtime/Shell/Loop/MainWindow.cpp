/*
 * Makes the player's window, feeds its messages to the window procedure and takes it down again.
 * Creation settles the size and style, hands the window to the screen manager and attaches input;
 * PumpMainWindowMessages then polls in batches and passes each message to PlayerWindowProc, which
 * changes the shared player state or calls a handler. An accepted close destroys the platform
 * window and clears s_MainWindow at once, but the object itself lives on until DestroyMainWindow.
 * Batch mode uses a separate headless window that never becomes s_MainWindow and is not pumped
 * here.
 */
#include "Runtime/Shell/Loop/MainWindow.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Window/X11Window.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/PlayerStrings.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Window/WindowClasses.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"

namespace
{
// Owns the window object. It outlives a close, so pointers held by the handlers stay valid while a
// close message is still being worked on.
std::unique_ptr<PlatformWindow> s_WindowObject;
std::unique_ptr<HeadlessPlatformWindow> s_BatchModeScreenWindow;
// Points into s_WindowObject while the window is open; null tells the pump and outside callers
// that it was closed.
PlatformWindow* s_MainWindow = nullptr;
bool s_WindowMinimised = false;
// CloseWindow and DestroyMainWindow both detach; this flag makes the second one do nothing to the
// input layer.
bool s_InputAttached = false;

// The monitors and the screen manager, made once before the first window
// unless engine initialisation made them already; batch mode leaves the
// window system alone.
void PrepareScreen(bool windowSystem = true)
{
    if (GetDisplayCount() == 0)
    {
        if (windowSystem && PlatformWindowFactorySeam().Installed() == nullptr && HasXDisplay())
        {
            // Static because SetDisplayBackend receives its address, which has to stay valid after
            // this function returns.
            static X11DisplayBackend backend;
            if (backend.IsOpen())
                SetDisplayBackend(&backend);
        }
        EnumerateDisplays(GetDisplayBackend());
        if (WindowsScreenManager* screen = GetScreenManager())
            screen->screen.ReadDesktopMetrics();
    }
    if (GetScreenManager() == nullptr)
        CreateScreenManager();
}

// The size the game starts at: the command line, the preferences, then the
// player settings' default.
void StartupSize(int32_t& width, int32_t& height)
{
    const PlayerSettings* settings = GetPlayerSettings();
    const PlayerCommandLineValues& values = GetPlayerCommandLineValues();
    width = settings != nullptr ? settings->defaultScreenWidth : 320;
    height = settings != nullptr ? settings->defaultScreenHeight : 240;
    // Each source overrides the one before it: a default of 1024x768, a stored width of 800 and a
    // command-line width of 1280 give 1280x768.
    PlayerPrefsGetInt("Screenmanager Resolution Width", width, width);
    PlayerPrefsGetInt("Screenmanager Resolution Height", height, height);
    if (values.width > 0)
        width = values.width;
    if (values.height > 0)
        height = values.height;
    // One bad side discards both, so 1280x0 starts as 320x240 rather than as a mix.
    if (width <= 0 || height <= 0)
    {
        width = 320;
        height = 240;
    }
}

// The size and parent that "parentHWND" gives; false when its value is bad.
void ApplyParentOption(PlatformWindowDesc& desc)
{
    const String value = GetCommandLineArgumentValue(CommandLineOption::ParentHWND);
    if (EqualsNoCase(value, "delayed"))
    {
        // "delayed" names no parent yet: the window starts without any style, and so not visible,
        // at 300x300.
        desc.style = 0;
        desc.width = desc.height = 300;
    }
    else
    {
        desc.style = kWindowStyleChild | kWindowStyleVisible;
        // Base 0 accepts decimal, hexadecimal and octal: "0x1A" reads as 26. Text that has no
        // number reads as 0, which is reported as an error.
        desc.parent = std::strtoull(value.CStr(), nullptr, 0);
        if (desc.parent == 0)
            ErrorString("A valid value has to be passed to -parentHWND");
    }
    desc.exStyle = 0;
}

void ApplyParentSize(PlatformWindow& window, PlatformWindowDesc& desc)
{
    int32_t width = 0, height = 0;
    if (desc.parent != 0 && window.GetParentSize(width, height))
    {
        desc.width = width;
        desc.height = height;
    }
}

void WriteEmbeddedPreferences(const PlatformWindowDesc& desc)
{
    PlayerPrefsSetInt("Screenmanager Resolution Width", desc.width);
    PlayerPrefsSetInt("Screenmanager Resolution Height", desc.height);
    PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", 0);
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->displayResolutionDialog = 0;
}

void DetachInput(PlatformWindow& window)
{
    if (s_InputAttached)
        WindowInputSeam()->Detach(window);
    s_InputAttached = false;
}

// Activation and deactivation: the pause state, the cursor lock, the input
// devices and the focus message; restored is set when the window comes back
// from being minimised.
void OnFocusChange(PlatformWindow* window, bool active, bool restored)
{
    PlayerState& state = GetPlayerState();
    WindowsScreenManager* screen = GetScreenManager();
    if (active)
    {
        // A repeated activation is dropped here; otherwise it would clear the pause and send the
        // focus message again.
        if (state.windowActive)
            return;
        SetPlayerPause(0, true);
        if (screen != nullptr)
            screen->SetCursorLockAllowed(true);
        window->BringToForeground();
        if (!restored)
        {
            AcquireInputDevices(true);
            SendFocusMessage(true);
            if (screen != nullptr)
                screen->OnWindowActivated();
        }
        state.windowActive = true;
        return;
    }
    if (state.windowActive && !state.quitAccepted)
    {
        if (screen != nullptr)
            screen->SetCursorLockAllowed(false);
        if (!ShouldRunInBackground())
            SetPlayerPause(1, true);
    }
    const PlayerSettings* settings = GetPlayerSettings();
    if (screen != nullptr && screen->IsFullscreen() && (settings == nullptr || !settings->visibleInBackground))
        window->Minimise();
    SendFocusMessage(false);
    AcquireInputDevices(false);
    state.windowActive = false;
}

void CloseWindow(PlatformWindow* window)
{
    // A refused quit leaves the window, its input and the player state just as they were.
    if (!RequestPlayerQuit(false))
        return;
    // An OpenGL device is shut down while its window still exists, because the context draws into
    // that window.
    ScreenDeviceInterface& device = ScreenDeviceSeam().Get();
    if (device.IsCreated() && IsOpenGLDeviceType(device.GetRendererType()))
        ShutdownPlayer();
    DetachInput(*window);
    window->Destroy();
    // The destroy message is delivered by a direct call, which marks the quit as accepted, stops
    // the player and posts the quit message with code 0.
    PlayerWindowProc(window, PlatformWindowMessage{kWindowMessageDestroy});
    UnregisterWindowClass(kMainWindowClassName);
    if (s_MainWindow == window)
        s_MainWindow = nullptr;
}

bool DisplayChangeApplies(PlatformWindow* window)
{
    const PlayerSettings* settings = GetPlayerSettings();
    ScreenDeviceInterface& device = ScreenDeviceSeam().Get();
    if (window->HasParent() || GetPlayerState().quitAccepted || settings == nullptr || !device.IsCreated())
        return false;
    // D3D12 shares the D3D11 setting, D3D9 has its own, and the one that applies must be 1. Other
    // renderers never react to a display change.
    const int type = device.GetRendererType();
    if (type == kScreenRendererD3D11 || type == kScreenRendererD3D12)
        return settings->d3d11FullscreenMode == 1;
    return type == kScreenRendererD3D9 && settings->d3d9FullscreenMode == 1;
}

void OnDisplayChange(PlatformWindow* window, int32_t width, int32_t height)
{
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr || !DisplayChangeApplies(window))
        return;
    if (screen->GetWindow() == window)
        if (DisplayInfo* main = GetDisplayInfo(0))
        {
            main->systemWidth = main->renderingWidth = width;
            main->systemHeight = main->renderingHeight = height;
        }
    screen->screen.ReadDesktopMetrics();
    const Resolution current = screen->GetCurrentResolution();
    // A requested rate of -1 means none was asked for: with -1 and a current 60 the request uses
    // 60, with 75 it uses 75.
    const int32_t rate = screen->requestedRefreshRate != -1 ? screen->requestedRefreshRate : current.refreshRate;
    screen->RequestResolution(current.width, current.height, screen->IsFullscreen(), rate);
}

// The messages that go on to the input layer.
int ContinueMessage(PlatformWindow* window, const PlatformWindowMessage& message)
{
    const PlayerState& state = GetPlayerState();
    // Native events go through only once the player runs and the first scene has loaded; earlier
    // ones are not kept here for later.
    if (message.kind == kWindowMessageInput && state.playerRunning && !state.firstSceneLoading &&
        message.nativeEvent != nullptr)
        WindowInputSeam()->NativeEvent(*window, message.nativeEvent);
    return 0;
}
} // namespace

PlatformWindow* GetMainWindow()
{
    return s_MainWindow;
}

bool IsWindowMinimised()
{
    return s_WindowMinimised;
}

bool CreateMainWindow()
{
    PrepareScreen();
    // The class start-up registers; a window of an unknown class cannot be made.
    if (!IsWindowClassRegistered(kMainWindowClassName))
        RegisterWindowClass(kMainWindowClassName, &PlayerWindowProc, kMainWindowClassStyle);
    PlatformWindowDesc desc;
    desc.style = GetWindowedStyle();
    StartupSize(desc.width, desc.height);
    if (HasCommandLineArgument(CommandLineOption::NScreenId) || HasCommandLineArgument(CommandLineOption::HideWindow))
    {
        desc.style &= ~uint32_t(kWindowStyleVisible);
        desc.exStyle = kWindowExStyleNoActivate;
    }
    const bool embedded = HasCommandLineArgument(CommandLineOption::ParentHWND);
    // Applied last because it overwrites both styles, including a hidden or non-activating choice
    // made just above.
    if (embedded)
        ApplyParentOption(desc);
    s_WindowObject.reset(PlatformWindowFactorySeam()->MakeWindow());
    if (embedded)
    {
        ApplyParentSize(*s_WindowObject, desc);
        WriteEmbeddedPreferences(desc);
    }
    std::string error;
    if (!s_WindowObject->Create(desc, error))
    {
        // Dropping the object makes a later DestroyMainWindow return early, which keeps its
        // handler removal paired with the installation below.
        s_WindowObject.reset();
        FatalError("Failed to create window");
        return false;
    }
    s_MainWindow = s_WindowObject.get();
    s_WindowMinimised = false;
    // Reached only with a created window; DestroyMainWindow makes the matching removal, which
    // matters because these calls nest.
    InstallQuitSignalHandlers();
    GetScreenManager()->SetWindow(s_MainWindow);
    const PlayerSettings* settings = GetPlayerSettings();
    s_MainWindow->SetTitle(settings != nullptr ? settings->productName.CStr() : "");
    WindowInputSeam()->Attach(*s_MainWindow);
    s_InputAttached = true;
    return true;
}

int PlayerWindowProc(PlatformWindow* window, const PlatformWindowMessage& message)
{
    PlayerState& state = GetPlayerState();
    WindowsScreenManager* screen = GetScreenManager();
    switch (message.kind)
    {
    case kWindowMessageDestroy:
        // Both flags are set before the quit message is posted, so whoever takes that message
        // finds the player already stopped.
        state.quitAccepted = true;
        state.playerRunning = false;
        PostPlayerQuitMessage(0);
        return ContinueMessage(window, message);
    case kWindowMessageSize:
        if (message.minimised)
            s_WindowMinimised = true;
        else
        {
            OnWindowSized(window, message.width, message.height);
            // Cleared after the resize, so code run by OnWindowSized can still see that the window
            // was minimised.
            s_WindowMinimised = false;
        }
        return ContinueMessage(window, message);
    case kWindowMessageActivate:
        OnFocusChange(window, message.active, message.minimised);
        return ContinueMessage(window, message);
    case kWindowMessagePaint:
        if (state.playerRunning && GetPlayerPauseState() == 2)
            PaintMainWindowFrame(state.firstSceneLoading);
        return 0;
    case kWindowMessageClose:
        CloseWindow(window);
        return 0;
    case kWindowMessageDisplayChange:
        OnDisplayChange(window, message.width, message.height);
        return ContinueMessage(window, message);
    case kWindowMessageSysKeyDown:
    {
        const PlayerSettings* settings = GetPlayerSettings();
        // Auto-repeat is ruled out, since holding the keys would otherwise flip the mode again and
        // again.
        if (message.keyCode == 13 && message.alt && !message.repeat && settings != nullptr &&
            settings->allowFullscreenSwitch && screen != nullptr)
        {
            screen->SetFullscreenImmediate(!screen->IsFullscreen());
            return 0;
        }
        return ContinueMessage(window, message);
    }
    case kWindowMessageScreenSave:
        // 1 lets the desktop go on; 0 blocks the screen saver and power-down.
        return screen != nullptr && screen->GetSleepTimeout() != -1 ? 1 : 0;
    case kWindowMessageExitSizeMove:
        if (screen != nullptr)
        {
            int32_t width = 0, height = 0;
            window->GetClientSize(width, height);
            OnWindowSized(window, width, height);
            screen->SetCursorLockState(screen->GetCursorLockState());
        }
        return 0;
    default:
        return ContinueMessage(window, message);
    }
}

void WaitForMainWindowMessages(double seconds)
{
    if (s_MainWindow != nullptr)
        s_MainWindow->WaitForMessages(seconds);
}

void PumpMainWindowMessages()
{
    if (s_MainWindow == nullptr)
        return;
    // SIGINT and SIGTERM close the window as the window manager's close does.
    if (TakeCloseRequestFromSignal())
    {
        // Calls the procedure directly, ahead of any polled message. The quit may be refused, so
        // the window can be open or closed afterwards, and the request counts as answered either
        // way.
        PlayerWindowProc(s_MainWindow, PlatformWindowMessage{kWindowMessageClose});
        CloseRequestAnswered();
    }
    if (s_MainWindow == nullptr)
        return;
    std::vector<PlatformWindowMessage> messages;
    // Polls again until a batch comes back empty, so messages that arise while handling one batch
    // are handled in the same pump.
    while (s_MainWindow != nullptr)
    {
        messages.clear();
        s_MainWindow->Poll(messages);
        if (messages.empty())
            break;
        for (const PlatformWindowMessage& message : messages)
        {
            // An earlier message in the batch may have closed the window; the rest of the batch is
            // then dropped.
            if (s_MainWindow == nullptr)
                break;
            const int result = PlayerWindowProc(s_MainWindow, message);
            // A result of 0 means the saver must be blocked: the sleep timeout is -1 or there is
            // no screen manager.
            if (message.kind == kWindowMessageScreenSave && result == 0)
                s_MainWindow->SuppressScreenSaver();
        }
    }
}

void UpdateCursorInsideWindow()
{
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr || screen->GetWindow() == nullptr)
        return;
    int32_t x = 0, y = 0;
    bool inside = screen->GetWindow()->GetPointerInClient(x, y);
    if (inside && screen->IsFullscreen())
    {
        // The right and bottom edges are exclusive: an image at x 100 with width 800 covers 100 to
        // 899, and the area outside it does not count.
        const ScreenWindowState& s = screen->screen;
        inside = x >= s.imageX && x < s.imageX + s.imageWidth && y >= s.imageY && y < s.imageY + s.imageHeight;
    }
    else if (inside)
        inside = x >= 0 && x < screen->GetWidth() && y >= 0 && y < screen->GetHeight();
    screen->SetCursorInsideWindow(inside);
}

bool CreateBatchModeScreen()
{
    PrepareScreen(false);
    PlatformWindowDesc desc;
    desc.style = 0;
    StartupSize(desc.width, desc.height);
    auto window = std::make_unique<HeadlessPlatformWindow>();
    std::string error;
    if (!window->Create(desc, error) || !GetScreenManager()->SetWindow(window.get()))
        return false;
    // Moving the owner does not move the object, so the pointer given to the screen manager stays
    // valid.
    s_BatchModeScreenWindow = std::move(window);
    return true;
}

void DestroyBatchModeScreen()
{
    if (s_BatchModeScreenWindow == nullptr)
        return;
    // The screen manager holds a plain pointer, which must be cleared before the object is freed.
    // A different window set since then is left alone.
    if (WindowsScreenManager* screen = GetScreenManager();
        screen != nullptr && screen->GetWindow() == s_BatchModeScreenWindow.get())
        screen->screen.window = nullptr;
    s_BatchModeScreenWindow.reset();
}

void DestroyMainWindow()
{
    if (s_WindowObject == nullptr)
        return;
    RemoveQuitSignalHandlers();
    DetachInput(*s_WindowObject);
    // After an accepted close the platform window is already gone and only the object remains to
    // be freed.
    if (s_WindowObject->Exists())
        s_WindowObject->Destroy();
    if (WindowsScreenManager* screen = GetScreenManager();
        screen != nullptr && screen->GetWindow() == s_WindowObject.get())
        screen->screen.window = nullptr;
    s_MainWindow = nullptr;
    s_WindowObject.reset();
}
