/*
 * Declares a joystick source that identifies open devices by small integer handles into its own
 * table. It owns their descriptors and libevdev objects and releases them on destruction, which is
 * why it can't be copied.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Devices/PlatformInputSource.h"

// A forward declaration is enough for the pointer below and spares includers the libevdev header.
struct libevdev;

// Game controllers from the Linux input devices ("/dev/input/event*")
// through libevdev. A folder other than /dev/input serves tests.
class EvdevJoystickSource : public JoystickDeviceSource
{
public:
    explicit EvdevJoystickSource(std::string folder = "/dev/input");
    ~EvdevJoystickSource() override;
    EvdevJoystickSource(const EvdevJoystickSource&) = delete;
    EvdevJoystickSource& operator=(const EvdevJoystickSource&) = delete;

    void ListDevicePaths(std::vector<std::string>& paths) override;
    int Open(const std::string& path, JoystickCapabilities& capabilities, int& errorCode, std::string& error) override;
    JoystickReadResult Read(int handle, std::vector<JoystickInputItem>& items, std::string& error) override;
    void Close(int handle) override;

private:
    struct OpenDevice
    {
        int fd = -1;
        libevdev* device = nullptr;
    };
    std::string m_Folder;
    // Indexed by handle. Closed entries are reset rather than erased, so the remaining handles
    // stay valid.
    std::vector<OpenDevice> m_Devices;
};
