#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the window system tells about monitors and their modes. The X11
// back end asks XRandR; the headless one answers with the monitors and modes
// its owner gave it (batch mode, tests).
struct MonitorDescription
{
    std::string deviceName;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Attached to the desktop; a detached device is skipped.
    bool attached = true;
};

struct DisplayModeDescription
{
    int32_t width = 0;
    int32_t height = 0;
    // 0 = the device's default rate.
    int32_t refreshRate = 0;
    int32_t bitsPerPixel = 32;
};

class DisplayBackend
{
public:
    virtual ~DisplayBackend() = default;
    // The display devices in the system's order.
    virtual void ListMonitors(std::vector<MonitorDescription>& out) = 0;
    // Every mode of a device (empty name = the primary one).
    virtual void ListModes(const std::string& deviceName, std::vector<DisplayModeDescription>& out) = 0;
    // The device's current mode; false when unknown.
    virtual bool GetCurrentMode(const std::string& deviceName, DisplayModeDescription& out) = 0;
    // Bounds of the whole desktop.
    virtual void GetVirtualDesktop(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
    // Whether the device could be set to the mode. The desktop's mode is
    // never changed here: full screen is a borderless window.
    virtual bool TestMode(const std::string& deviceName, const DisplayModeDescription& mode) = 0;
    // Logical pixels per inch horizontally.
    virtual float GetDPI() = 0;
};

// Fixed monitors and modes given by the caller.
class HeadlessDisplayBackend : public DisplayBackend
{
public:
    struct Monitor
    {
        MonitorDescription description;
        DisplayModeDescription current;
        std::vector<DisplayModeDescription> modes;
    };
    std::vector<Monitor> monitors;
    // Modes TestMode refuses.
    std::vector<DisplayModeDescription> refusedModes;
    float dpi = 96.0f;

    // One monitor with a current mode that is also its only mode.
    Monitor& AddMonitor(const std::string& name, int32_t left, int32_t top, int32_t width, int32_t height,
                        int32_t refreshRate = 60);

    void ListMonitors(std::vector<MonitorDescription>& out) override;
    void ListModes(const std::string& deviceName, std::vector<DisplayModeDescription>& out) override;
    bool GetCurrentMode(const std::string& deviceName, DisplayModeDescription& out) override;
    void GetVirtualDesktop(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    bool TestMode(const std::string& deviceName, const DisplayModeDescription& mode) override;
    float GetDPI() override { return dpi; }

private:
    const Monitor* Find(const std::string& deviceName) const;
};

// The process's back end: the window layer installs the X11 one; without
// one a headless back end with one 1024 x 768 monitor answers.
void SetDisplayBackend(DisplayBackend* backend);
DisplayBackend& GetDisplayBackend();
