#pragma once

#include <chrono>
#include <deque>

#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

struct _XDisplay;
union _XEvent;

// The player's window on an X server: an Xlib window with its own
// connection. Full screen is a borderless window covering the monitor (the
// desktop's mode is never changed); a window manager's close request
// becomes the close message.
class X11Window : public PlatformWindow
{
public:
    X11Window() = default;
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    bool Create(const PlatformWindowDesc& desc, std::string& error) override;
    void Destroy() override;
    bool Exists() const override { return m_Window != 0; }
    void SetTitle(const std::string& utf8) override;
    uint32_t GetStyle() const override { return m_Style; }
    void SetStyle(uint32_t style) override;
    bool HasParent() const override { return m_Parent != 0; }
    bool GetParentSize(int32_t& width, int32_t& height) override;
    void GetClientSize(int32_t& width, int32_t& height) override;
    PlatformWindowRect GetWindowRect() override;
    // The window manager adds its frame outside the client area.
    void AdjustWindowSize(uint32_t, int32_t&, int32_t&) override {}
    bool SetPlacement(const PlatformWindowRect& rect, int32_t zOrder, bool show) override;
    bool MoveAndShow(int32_t x, int32_t y) override;
    bool IsMinimisedOrMaximised() override { return false; }
    void RestoreNormal() override {}
    void Minimise() override;
    void BringToForeground() override;
    bool HasFocus() override;
    void TakeFocus() override;
    void ShowSystemCursor(bool show) override;
    void SetCursorPosition(int32_t screenX, int32_t screenY) override;
    bool GetPointerInClient(int32_t& x, int32_t& y) override;
    void ClipCursor(const PlatformWindowRect* rect) override;
    // Stops after an extension (XInput2) event, whose data must be read
    // before the next event: callers poll until nothing comes.
    void Poll(std::vector<PlatformWindowMessage>& out) override;
    void WaitForMessages(double seconds) override;
    void SuppressScreenSaver() override;
    void* GetNativeDisplay() override { return m_Display; }
    uint64_t GetNativeWindow() override { return m_Window; }

private:
    // _NET_WM_PID, WM_CLIENT_MACHINE and WM_CLASS (the executable's name, the product).
    void SetIdentity(const std::string& product);
    void SetClass(const std::string& product);
    void ApplySizeHints();
    void ApplyDecorations();
    void Translate(_XEvent& event, std::vector<PlatformWindowMessage>& out);

    _XDisplay* m_Display = nullptr;
    unsigned long m_Window = 0;
    unsigned long m_Parent = 0;
    unsigned long m_DeleteAtom = 0;
    unsigned long m_BlankCursor = 0;
    uint32_t m_Style = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_Mapped = false;
    bool m_ClassSet = false; // WM_CLASS, once a title names the product
    bool m_Grabbed = false;
    bool m_ReturnHeld = false;
    bool m_Iconified = false;
    std::chrono::steady_clock::time_point m_LastScreenSaverQuestion{};
    // Input events of the last Poll, which the messages point into.
    std::deque<_XEvent*> m_Events;
};

// Monitors and modes from XRandR on its own connection to the X server.
class X11DisplayBackend : public DisplayBackend
{
public:
    X11DisplayBackend();
    ~X11DisplayBackend() override;
    X11DisplayBackend(const X11DisplayBackend&) = delete;
    X11DisplayBackend& operator=(const X11DisplayBackend&) = delete;
    bool IsOpen() const { return m_Display != nullptr; }

    void ListMonitors(std::vector<MonitorDescription>& out) override;
    void ListModes(const std::string& deviceName, std::vector<DisplayModeDescription>& out) override;
    bool GetCurrentMode(const std::string& deviceName, DisplayModeDescription& out) override;
    void GetVirtualDesktop(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    bool TestMode(const std::string& deviceName, const DisplayModeDescription& mode) override;
    float GetDPI() override;

private:
    void Modes(const std::string& deviceName, std::vector<DisplayModeDescription>& out,
               DisplayModeDescription* current);
    _XDisplay* m_Display = nullptr;
};
