#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"

// The window-system side of the player's window: one top-level or child
// window, its frame style, placement, focus and the pointer, and the
// messages the window procedure handles. Style words use the bits the
// window rules are written in.
enum PlatformWindowStyle : uint32_t
{
    kWindowStyleMaximizeBox = 0x10000,
    kWindowStyleMinimizeBox = 0x20000,
    kWindowStyleThickFrame = 0x40000,
    kWindowStyleSysMenu = 0x80000,
    kWindowStyleCaption = 0xC00000,
    kWindowStyleOverlapped = 0xCF0000,
    kWindowStyleVisible = 0x10000000,
    kWindowStyleChild = 0x40000000,
    kWindowStylePopup = 0x80000000,
};
constexpr uint32_t kWindowExStyleNoActivate = 0x08000000;

enum PlatformWindowZOrder
{
    kWindowZOrderNotTopmost = 0,
    kWindowZOrderTopmost,
    kWindowZOrderTop,
};

enum PlatformWindowMessageKind
{
    kWindowMessageClose = 0,
    kWindowMessageDestroy,
    // width, height: the new client size; minimised set when iconified.
    kWindowMessageSize,
    // active: focus gained or lost; minimised on activation: the window comes
    // back from being minimised.
    kWindowMessageActivate,
    kWindowMessagePaint,
    // keyCode 13 with alt: Alt+Enter; repeat for a held key.
    kWindowMessageSysKeyDown,
    // The user finished moving or sizing the frame.
    kWindowMessageExitSizeMove,
    // width, height: the desktop's new size.
    kWindowMessageDisplayChange,
    // The desktop asks to start the screen saver or power the monitor down;
    // a result of 0 blocks it.
    kWindowMessageScreenSave,
    // A key, pointer, focus or touch event of the window system for the
    // input layer; nativeEvent points at it until the next Poll.
    kWindowMessageInput,
};

struct PlatformWindowMessage
{
    int32_t kind = kWindowMessageClose;
    int32_t width = 0;
    int32_t height = 0;
    bool minimised = false;
    bool active = false;
    int32_t keyCode = 0;
    bool alt = false;
    bool repeat = false;
    const void* nativeEvent = nullptr;
};

struct PlatformWindowRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct PlatformWindowDesc
{
    int32_t width = 320;
    int32_t height = 240;
    uint32_t style = kWindowStyleOverlapped;
    uint32_t exStyle = 0;
    // The host window of an embedded player; 0 for a top-level window.
    uint64_t parent = 0;
    std::string title;
};

// Whether a new window shows at once: a visible style, or a framed top-level
// window the start-up shows (one made to stay hidden has neither the visible
// bit nor activation; a delayed embedded window has no style at all).
bool ShowsOnCreation(const PlatformWindowDesc& desc);

class PlatformWindow
{
public:
    virtual ~PlatformWindow() = default;
    // False with an error text when the window cannot be made.
    virtual bool Create(const PlatformWindowDesc& desc, std::string& error) = 0;
    virtual void Destroy() = 0;
    virtual bool Exists() const = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    virtual uint32_t GetStyle() const = 0;
    virtual void SetStyle(uint32_t style) = 0;
    virtual bool HasParent() const = 0;
    // Size of the parent window (for an embedded window); false without one.
    virtual bool GetParentSize(int32_t& width, int32_t& height) = 0;
    virtual void GetClientSize(int32_t& width, int32_t& height) = 0;
    // The frame's rectangle on the desktop.
    virtual PlatformWindowRect GetWindowRect() = 0;
    // The window size that holds a client area of this size with the style.
    virtual void AdjustWindowSize(uint32_t style, int32_t& width, int32_t& height) = 0;
    // Moves and sizes the frame in one step and shows or hides it.
    virtual bool SetPlacement(const PlatformWindowRect& rect, int32_t zOrder, bool show) = 0;
    // Moves without sizing and shows.
    virtual bool MoveAndShow(int32_t x, int32_t y) = 0;
    virtual bool IsMinimisedOrMaximised() = 0;
    virtual void RestoreNormal() = 0;
    virtual void Minimise() = 0;
    virtual void BringToForeground() = 0;
    virtual bool HasFocus() = 0;
    virtual void TakeFocus() = 0;
    // The pointer: shown or hidden over the window, warped, clipped.
    virtual void ShowSystemCursor(bool show) = 0;
    virtual void SetCursorPosition(int32_t screenX, int32_t screenY) = 0;
    // The pointer in client coordinates; false when another window is under
    // it or its position is unavailable.
    virtual bool GetPointerInClient(int32_t& x, int32_t& y) = 0;
    // Null releases the clip.
    virtual void ClipCursor(const PlatformWindowRect* rect) = 0;
    // Keeps the desktop's screen saver and monitor power-down away a while.
    virtual void SuppressScreenSaver() {}
    // The window's messages since the last call, in order.
    virtual void Poll(std::vector<PlatformWindowMessage>& out) = 0;
    // Returns once the window has a message to poll or after the seconds,
    // whichever is first (a paused player waits here instead of polling).
    virtual void WaitForMessages(double seconds) = 0;
    // The window system's connection and window id (null and 0 headless).
    virtual void* GetNativeDisplay() { return nullptr; }
    virtual uint64_t GetNativeWindow() { return 0; }
};

// The input layer's side of the window, installed by the input area: attach
// when the window exists, every input message's native event, the devices
// re-acquired (true) or released (false) with the focus, the window changed
// between windowed and full screen, detach before the window goes. Without
// it the window has no input.
class WindowInputInterface
{
public:
    virtual void Attach(PlatformWindow&) = 0;
    virtual void NativeEvent(PlatformWindow&, const void*) = 0;
    virtual void AcquireDevices(bool) = 0;
    virtual void FullscreenChanged(PlatformWindow&, bool) = 0;
    virtual void Detach(PlatformWindow&) = 0;

protected:
    ~WindowInputInterface() = default;
};

class NullWindowInputInterface final : public WindowInputInterface
{
public:
    void Attach(PlatformWindow&) override {}
    void NativeEvent(PlatformWindow&, const void*) override {}
    void AcquireDevices(bool) override {}
    void FullscreenChanged(PlatformWindow&, bool) override {}
    void Detach(PlatformWindow&) override {}
};

Seam<WindowInputInterface>& WindowInputSeam();

// The installed input's calls.
void AcquireInputDevices(bool acquire);
void NotifyInputFullscreenChanged(PlatformWindow& window, bool fullscreen);

// Records what was asked of it: the window of batch mode and of tests.
class HeadlessPlatformWindow : public PlatformWindow
{
public:
    // Added to the client size on each side by AdjustWindowSize for a
    // framed (non-popup) style.
    int32_t frameBorder = 0;
    int32_t parentWidth = 0;
    int32_t parentHeight = 0;
    bool failCreate = false;
    bool focused = true;
    bool minimisedOrMaximised = false;
    bool cursorShown = true;
    bool clipped = false;
    PlatformWindowRect clip;
    // The pointer on the desktop; pointerOverWindow false when another
    // window is under it.
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool pointerOverWindow = true;
    int32_t zOrder = kWindowZOrderNotTopmost;
    bool visible = false;
    int foregroundCount = 0;
    int placementCount = 0;
    std::string title;
    PlatformWindowDesc created;
    // Messages the next Poll returns.
    std::vector<PlatformWindowMessage> pending;

    bool Create(const PlatformWindowDesc& desc, std::string& error) override;
    void Destroy() override { m_Exists = false; }
    bool Exists() const override { return m_Exists; }
    void SetTitle(const std::string& utf8) override { title = utf8; }
    uint32_t GetStyle() const override { return m_Style; }
    void SetStyle(uint32_t style) override { m_Style = style; }
    bool HasParent() const override { return created.parent != 0; }
    bool GetParentSize(int32_t& width, int32_t& height) override;
    void GetClientSize(int32_t& width, int32_t& height) override;
    PlatformWindowRect GetWindowRect() override { return m_Rect; }
    void AdjustWindowSize(uint32_t style, int32_t& width, int32_t& height) override;
    bool SetPlacement(const PlatformWindowRect& rect, int32_t order, bool show) override;
    bool MoveAndShow(int32_t x, int32_t y) override;
    bool IsMinimisedOrMaximised() override { return minimisedOrMaximised; }
    void RestoreNormal() override { minimisedOrMaximised = false; }
    void Minimise() override { minimisedOrMaximised = true; }
    void BringToForeground() override { ++foregroundCount; }
    bool HasFocus() override { return focused; }
    void TakeFocus() override { focused = true; }
    void ShowSystemCursor(bool show) override { cursorShown = show; }
    void SetCursorPosition(int32_t x, int32_t y) override;
    bool GetPointerInClient(int32_t& x, int32_t& y) override;
    void ClipCursor(const PlatformWindowRect* rect) override;
    void Poll(std::vector<PlatformWindowMessage>& out) override;
    // Counts the waits; returns at once.
    void WaitForMessages(double seconds) override
    {
        (void)seconds;
        ++waitCount;
    }
    int waitCount = 0;

private:
    bool m_Exists = false;
    uint32_t m_Style = 0;
    PlatformWindowRect m_Rect;
};

// Makes the platform windows. The system factory makes the X11 window when
// the environment names a display, else a headless window; tests install
// their own for their scope (and the main window then leaves the X display
// alone).
class PlatformWindowFactoryInterface
{
public:
    virtual PlatformWindow* MakeWindow() = 0;

protected:
    ~PlatformWindowFactoryInterface() = default;
};

class SystemPlatformWindowFactory final : public PlatformWindowFactoryInterface
{
public:
    PlatformWindow* MakeWindow() override;
};

Seam<PlatformWindowFactoryInterface>& PlatformWindowFactorySeam();

// Whether the environment names an X display.
bool HasXDisplay();
