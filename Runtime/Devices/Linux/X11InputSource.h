#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "Runtime/Devices/PlatformInputSource.h"

struct _XDisplay;
union _XEvent;
struct _XIM;
struct _XIC;

// The input of one Xlib window: core key, button, motion, focus and
// crossing events, XInput2 raw motion and touches. The connection stays the
// caller's; a pump owned elsewhere hands events to TranslateEvent, or Poll
// drains the connection itself.
class X11InputSource : public PlatformInputSource
{
public:
    X11InputSource(_XDisplay* display, unsigned long window);
    ~X11InputSource() override;
    X11InputSource(const X11InputSource&) = delete;
    X11InputSource& operator=(const X11InputSource&) = delete;

    // Appends the engine events of one X event of this connection.
    void TranslateEvent(_XEvent& event, std::vector<PlatformInputEvent>& out);
    bool HasRawMotion() const { return m_XInputOpcode >= 0; }

    void Poll(std::vector<PlatformInputEvent>& out) override;
    bool IsWindowVisible() override;
    bool ScreenToClient(int32_t screenX, int32_t screenY, int32_t& clientX, int32_t& clientY,
                        std::string& error) override;
    bool GetCursorScreenPosition(int32_t& x, int32_t& y, std::string& error) override;
    void GetClientSize(int32_t& width, int32_t& height) override;
    void GrabPointer() override;
    void UngrabPointer() override;
    bool RegisterTouch(std::string& error) override;

private:
    void SelectXInput2();
    void TranslateKey(_XEvent& event, std::vector<PlatformInputEvent>& out);
    void TranslateButton(_XEvent& event, std::vector<PlatformInputEvent>& out);
    void TranslateGeneric(_XEvent& event, std::vector<PlatformInputEvent>& out);

    _XDisplay* m_Display;
    unsigned long m_Window;
    unsigned long m_Root = 0;
    int m_XInputOpcode = -1;
    bool m_HasTouch = false;
    _XIM* m_InputMethod = nullptr;
    _XIC* m_InputContext = nullptr;
    std::bitset<256> m_HeldKeys;
    // The last press, for double clicks.
    unsigned long m_LastPressTime = 0;
    int m_LastPressButton = -1;
};
