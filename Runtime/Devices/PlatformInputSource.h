#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the window system reports to the input layer, already in the
// engine's terms: key codes, client and screen points, wheel steps. Events
// are stamped on the clock of GetHighResolutionTime.
enum PlatformInputEventType
{
    kPlatformKeyDown = 0,
    kPlatformKeyUp,
    // UTF-8 text typed with a key press.
    kPlatformText,
    kPlatformPointerMove,
    kPlatformButtonDown,
    kPlatformButtonUp,
    // Wheel steps: +1 away from the user (vertical), +1 to the right (horizontal).
    kPlatformWheel,
    // Unaccelerated pointer movement.
    kPlatformRawMotion,
    kPlatformFocusIn,
    kPlatformFocusOut,
    kPlatformPointerEnter,
    kPlatformPointerLeave,
    kPlatformTouch,
    // The window system ended our pointer grab.
    kPlatformCaptureLost,
};

// Modifier bits of the moment of an event.
enum PlatformModifier : uint32_t
{
    kPlatformModShift = 1,
    kPlatformModControl = 2,
    kPlatformModAlt = 4,
    kPlatformModSuper = 8,
    kPlatformModCapsLock = 0x20,
};

enum PlatformTouchPhase
{
    kPlatformTouchBegin = 0,
    kPlatformTouchUpdate = 1,
    kPlatformTouchEnd = 2,
};

// Mouse buttons as the engine numbers them: 0 left, 1 right, 2 middle, 3 and
// 4 the extra buttons.
struct PlatformInputEvent
{
    int32_t type = kPlatformKeyDown;
    double time = 0.0;
    // Key events: the engine key code of the key's symbol (0 = none), the
    // position-based code of the physical key (0 = none), whether the key
    // was already down (auto-repeat) and whether it is the AltGr key.
    int32_t keyCode = 0;
    int32_t physicalKeyCode = 0;
    bool repeat = false;
    bool altGr = false;
    uint32_t modifiers = 0;
    // Pointer events: client and screen points.
    int32_t x = 0;
    int32_t y = 0;
    int32_t screenX = 0;
    int32_t screenY = 0;
    int32_t button = 0;
    bool doubleClick = false;
    // Buttons held during a pointer move: 1 left, 2 right, 4 middle.
    uint32_t heldButtons = 0;
    // Raw motion, wheel steps (dx horizontal, dy vertical), touch contact size.
    float dx = 0.0f;
    float dy = 0.0f;
    // Touch: contact id, phase, primary flag; the point is in screenX/screenY.
    int32_t touchId = 0;
    int32_t touchPhase = kPlatformTouchBegin;
    bool primary = false;
    // Text events: UTF-8, zero-terminated.
    char text[32] = {};
};

// One window's input as the window system delivers it. The X11 source reads
// an Xlib connection; tests use a fake.
class PlatformInputSource
{
public:
    virtual ~PlatformInputSource() = default;
    // Appends the events that arrived since the last call.
    virtual void Poll(std::vector<PlatformInputEvent>& out) = 0;
    virtual bool IsWindowVisible() = 0;
    // False with an error text when the point cannot be converted.
    virtual bool ScreenToClient(int32_t screenX, int32_t screenY, int32_t& clientX, int32_t& clientY,
                                std::string& error) = 0;
    // The pointer in screen coordinates; false with an error text.
    virtual bool GetCursorScreenPosition(int32_t& x, int32_t& y, std::string& error) = 0;
    virtual void GetClientSize(int32_t& width, int32_t& height) = 0;
    virtual void GrabPointer() = 0;
    virtual void UngrabPointer() = 0;
    // Whether the window receives touches; false with an error text.
    virtual bool RegisterTouch(std::string& error) = 0;
};

// One item of a joystick's input: a key (button) or an absolute axis of the
// evdev numbering, and the end of a report.
enum JoystickItemType
{
    kJoystickItemSync = 0,
    kJoystickItemKey = 1,
    kJoystickItemAbsolute = 3,
};

struct JoystickInputItem
{
    int32_t type;
    int32_t code;
    int32_t value;
};

struct JoystickAxisInfo
{
    int32_t code;
    int32_t minimum;
    int32_t maximum;
};

// What a device offers, in the evdev numbering.
struct JoystickCapabilities
{
    std::string name;
    std::string uniqueId;
    int32_t vendor = 0;
    int32_t product = 0;
    int32_t version = 0;
    // Key codes from the button range, ascending.
    std::vector<int32_t> buttons;
    // Absolute axes, ascending by code.
    std::vector<JoystickAxisInfo> axes;
    // The device calls itself a game pad (its triggers are axes 8 and 9).
    bool gamepad = false;
    // A joystick or game pad (not a keyboard, mouse or other device).
    bool joystick = false;
};

enum JoystickReadResult
{
    kJoystickReadOk = 0,
    kJoystickReadDisconnected = 1,
    kJoystickReadFailed = 2,
};

// The game controllers of the system: evdev devices, or a fake in tests.
// Handles are small non-negative numbers; -1 is none.
class JoystickDeviceSource
{
public:
    virtual ~JoystickDeviceSource() = default;
    // The paths of the present input devices, in a stable order.
    virtual void ListDevicePaths(std::vector<std::string>& paths) = 0;
    // -1 when the device cannot be opened, with the system's error code (0
    // for a device we may not open, which is no failure) and its text.
    virtual int Open(const std::string& path, JoystickCapabilities& capabilities, int& errorCode,
                     std::string& error) = 0;
    // Appends the items that arrived since the last read, without waiting.
    virtual JoystickReadResult Read(int handle, std::vector<JoystickInputItem>& items, std::string& error) = 0;
    virtual void Close(int handle) = 0;
};
