/*
 * Fakes the window and the joystick source in memory and builds small events and capabilities, so
 * that input code can run without real hardware. A test fills the public fields (pending events,
 * devices, cursor), the code under test drains them through the virtual calls, and the test then
 * reads the counters. Reading empties the pending lists, so an item is delivered once.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/PlatformInputSource.h"

// A window whose client area sits at (left, top) of the screen.
class FakeInputWindow : public PlatformInputSource
{
public:
    // Gives up capture while the object still exists, so that a capture held for this window need
    // not outlive it.
    ~FakeInputWindow() override { ReleaseCaptureOf(this); }

    // Appends behind whatever the caller already has in out, then empties the queue, so a second
    // Poll adds nothing until the test queues more.
    void Poll(std::vector<PlatformInputEvent>& out) override
    {
        out.insert(out.end(), pending.begin(), pending.end());
        pending.clear();
    }
    bool IsWindowVisible() override { return visible; }
    // With the default origin, screen (110, 70) becomes client (10, 20). Points left of or above
    // the client area come out negative, as nothing is clamped.
    bool ScreenToClient(int32_t sx, int32_t sy, int32_t& cx, int32_t& cy, std::string&) override
    {
        cx = sx - left;
        cy = sy - top;
        return true;
    }
    bool GetCursorScreenPosition(int32_t& x, int32_t& y, std::string&) override
    {
        x = cursor[0];
        y = cursor[1];
        return true;
    }
    void GetClientSize(int32_t& w, int32_t& h) override
    {
        w = width;
        h = height;
    }
    void GrabPointer() override { ++grabs; }
    void UngrabPointer() override { ++ungrabs; }
    bool RegisterTouch(std::string& error) override
    {
        error = "no touch screen";
        return touch;
    }

    std::vector<PlatformInputEvent> pending;
    bool visible = true;
    int32_t left = 100, top = 50, width = 640, height = 480;
    // In screen coordinates; the default is the window's own origin, so it maps to client (0, 0).
    int32_t cursor[2] = {100, 50};
    int grabs = 0, ungrabs = 0;
    bool touch = true;
};

inline PlatformInputEvent KeyEvent(int code, bool down)
{
    PlatformInputEvent event;
    event.type = down ? kPlatformKeyDown : kPlatformKeyUp;
    event.keyCode = code;
    event.physicalKeyCode = code;
    return event;
}

inline PlatformInputEvent SimpleEvent(int type)
{
    PlatformInputEvent event;
    event.type = type;
    return event;
}

// Game controllers a test plugs in and out.
class FakeJoystickSource : public JoystickDeviceSource
{
public:
    struct Device
    {
        JoystickCapabilities caps;
        // Whether the path is listed and can be opened.
        bool present = true;
        // Whether reads succeed. Kept apart from present because setting present again does not
        // revive reads; Open has to do that.
        bool connected = true;
        std::vector<JoystickInputItem> pending;
    };

    void ListDevicePaths(std::vector<std::string>& paths) override
    {
        paths.clear();
        for (auto& [path, device] : devices)
            if (device.present)
                paths.push_back(path);
    }
    // The handle is the index of the path in handles, so opening one pad twice gives 0 and then 1,
    // both reading the same device. A missing path returns -1 and leaves caps untouched.
    int Open(const std::string& path, JoystickCapabilities& caps, int& errorCode, std::string&) override
    {
        errorCode = 0;
        auto found = devices.find(path);
        if (found == devices.end() || !found->second.present)
            return -1;
        found->second.connected = true;
        caps = found->second.caps;
        handles.push_back(path);
        ++opens;
        return int(handles.size() - 1);
    }
    JoystickReadResult Read(int handle, std::vector<JoystickInputItem>& items, std::string&) override
    {
        Device& device = devices[handles[size_t(handle)]];
        if (!device.connected)
            return kJoystickReadDisconnected;
        items.insert(items.end(), device.pending.begin(), device.pending.end());
        device.pending.clear();
        return kJoystickReadOk;
    }
    void Close(int) override { ++closes; }

    // Unplugged: reads fail and the path is gone.
    void Unplug(const std::string& path)
    {
        // Pending items stay in the list and would be read after the next successful Open.
        devices[path].present = false;
        devices[path].connected = false;
    }
    void Push(const std::string& path, std::vector<JoystickInputItem> items)
    {
        // The closing sync item makes one Push read as one complete report.
        items.push_back({kJoystickItemSync, 0, 0});
        auto& pending = devices[path].pending;
        pending.insert(pending.end(), items.begin(), items.end());
    }

    std::map<std::string, Device> devices;
    std::vector<std::string> handles;
    int opens = 0, closes = 0;
};

// A pad: X and Y from -32768 to 32767, one hat, and the given number of buttons.
inline JoystickCapabilities PadCapabilities(const char* name, int buttons, bool gamepad = false)
{
    JoystickCapabilities caps;
    caps.name = name;
    caps.joystick = true;
    caps.gamepad = gamepad;
    caps.vendor = 0x45e;
    caps.product = 0x28e;
    caps.version = 0x110;
    for (int b = 0; b < buttons; ++b)
        caps.buttons.push_back(0x120 + b);
    // Code, lowest and highest value; the last two axes together form the hat.
    caps.axes = {{0x00, -32768, 32767}, {0x01, -32768, 32767}, {0x10, -1, 1}, {0x11, -1, 1}};
    return caps;
}
