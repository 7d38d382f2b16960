// The input layer on the player's window: an X11 input source over the
// window's own connection and, while the window exists, the rendering area
// and pause state the layer asks for and the GUI queue's screen height, all
// from the shell's screen.
#include <memory>
#include <vector>

#include "Runtime/Devices/DevicesInstalls.h"
#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/Linux/X11WindowInput.h"
#include "Runtime/Devices/Linux/X11InputSource.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Window/PlatformWindow.h"
#include "Runtime/Shell/Window/ScreenManager.h"

#include <X11/Xlib.h>

namespace
{
// Owns the input source of the attached window. Null means that no window is attached, and the
// handlers below test it before they touch the input layer.
std::unique_ptr<X11InputSource> s_Source;

void FillScreenInfo(InputScreenInfo& info)
{
    // Without a screen manager the caller's info keeps the values it came with.
    const WindowsScreenManager* manager = GetScreenManager();
    if (manager == nullptr)
        return;
    const ScreenWindowState& screen = manager->screen;
    info.width = screen.width;
    info.height = screen.height;
    info.originX = screen.imageX;
    info.originY = screen.imageY;
    info.scaleX = screen.scaleX;
    info.scaleY = screen.scaleY;
    info.fullScreen = screen.fullscreen;
}

// The screen's height while the layer is on a window, else 0.
class X11ScreenHeight final : public GUIScreenHeightInterface
{
public:
    int GetScreenHeight() override
    {
        WindowsScreenManager* manager = s_Source != nullptr ? GetScreenManager() : nullptr;
        return manager != nullptr ? manager->GetHeight() : 0;
    }
};
constinit X11ScreenHeight s_ScreenHeight;

void Attach(PlatformWindow& window)
{
    // A window without a native display gets no source, and nothing is registered for it.
    if (window.GetNativeDisplay() == nullptr)
        return;
    // The source has to exist before the calls below, which hand its raw pointer to the input
    // layer. Ownership stays here.
    s_Source = std::make_unique<X11InputSource>(static_cast<Display*>(window.GetNativeDisplay()),
                                                static_cast<unsigned long>(window.GetNativeWindow()));
    SetInputScreenInfoFunction(&FillScreenInfo);
    SetInputPauseStateFunction(&GetPlayerPauseState);
    // An input layer that is already running only gets the new window; otherwise this call starts
    // it with the source.
    if (IsInputInitialized())
        AttachInputWindow(s_Source.get());
    else
        InitializeInput(s_Source.get());
    InitializeTouchInput(s_Source.get());
}

void NativeEvent(PlatformWindow&, const void* event)
{
    if (s_Source == nullptr)
        return;
    // One X event can yield several engine events or none, so they are collected first and then
    // forwarded in order.
    std::vector<PlatformInputEvent> events;
    s_Source->TranslateEvent(*static_cast<XEvent*>(const_cast<void*>(event)), events);
    for (const PlatformInputEvent& e : events)
    {
        int handled = 0;
        ForwardInputEvent(s_Source.get(), e, handled);
    }
}

void AcquireDevices(bool acquire)
{
    if (s_Source != nullptr)
        SetInputActive(acquire);
}

void FullscreenChanged(PlatformWindow&, bool fullscreen)
{
    if (s_Source != nullptr)
        SetInputWindow(s_Source.get(), fullscreen);
}

void Detach(PlatformWindow&)
{
    if (s_Source == nullptr)
        return;
    // The input layer was given a raw pointer to the source, so it shuts down while the source is
    // still alive. Only then are the source and the two callbacks dropped.
    ShutdownInput();
    s_Source.reset();
    SetInputScreenInfoFunction(nullptr);
    SetInputPauseStateFunction(nullptr);
}

// Adapts the window's input interface to the free functions above. The leading :: is needed:
// without it each name would find the member itself and recurse without end.
class X11WindowInput final : public WindowInputInterface
{
public:
    void Attach(PlatformWindow& window) override { ::Attach(window); }
    void NativeEvent(PlatformWindow& window, const void* event) override { ::NativeEvent(window, event); }
    void AcquireDevices(bool acquire) override { ::AcquireDevices(acquire); }
    void FullscreenChanged(PlatformWindow& window, bool fullscreen) override
    {
        ::FullscreenChanged(window, fullscreen);
    }
    void Detach(PlatformWindow& window) override { ::Detach(window); }
};
X11WindowInput s_WindowInput;
} // namespace

void InstallX11WindowInput()
{
    // Both objects have static storage, so the installed pointers stay valid while the program
    // runs.
    WindowInputSeam().Install(&s_WindowInput);
    GUIScreenHeightSeam().Install(&s_ScreenHeight);
}
