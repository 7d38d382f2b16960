/*
 * Answers monitor and mode queries from lists held in memory, and chooses the back end that the
 * rest of the process talks to. Queries that take a device name go through Find, so they agree on
 * what an empty or unknown name means. GetDisplayBackend falls back to a built-in headless
 * instance while no back end is set.
 */
#include "Runtime/Shell/Window/DisplayBackend.h"

#include <algorithm>

namespace
{
// Not owned: the installed object must outlive its use here, or be replaced by null first.
DisplayBackend* s_Backend = nullptr;

HeadlessDisplayBackend& DefaultBackend()
{
    static HeadlessDisplayBackend backend;
    // The monitor is added only while the list is empty, so repeated calls do not add more.
    if (backend.monitors.empty())
        backend.AddMonitor("Headless", 0, 0, 1024, 768);
    return backend;
}

bool SameMode(const DisplayModeDescription& a, const DisplayModeDescription& b)
{
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
           a.bitsPerPixel == b.bitsPerPixel;
}
} // namespace

HeadlessDisplayBackend::Monitor& HeadlessDisplayBackend::AddMonitor(const std::string& name, int32_t left, int32_t top,
                                                                    int32_t width, int32_t height, int32_t refreshRate)
{
    Monitor monitor;
    monitor.description = MonitorDescription{name, left, top, width, height, true};
    monitor.current = DisplayModeDescription{width, height, refreshRate, 32};
    monitor.modes.push_back(monitor.current);
    monitors.push_back(monitor);
    // The reference points into the vector, so adding another monitor can invalidate it.
    return monitors.back();
}

const HeadlessDisplayBackend::Monitor* HeadlessDisplayBackend::Find(const std::string& deviceName) const
{
    if (monitors.empty())
        return nullptr;
    // An empty name means the first monitor added, which stands for the primary one.
    if (deviceName.empty())
        return &monitors.front();
    for (const Monitor& monitor : monitors)
        if (monitor.description.deviceName == deviceName)
            return &monitor;
    return nullptr;
}

void HeadlessDisplayBackend::ListMonitors(std::vector<MonitorDescription>& out)
{
    out.clear();
    for (const Monitor& monitor : monitors)
        out.push_back(monitor.description);
}

void HeadlessDisplayBackend::ListModes(const std::string& deviceName, std::vector<DisplayModeDescription>& out)
{
    out.clear();
    if (const Monitor* monitor = Find(deviceName))
        out = monitor->modes;
}

bool HeadlessDisplayBackend::GetCurrentMode(const std::string& deviceName, DisplayModeDescription& out)
{
    const Monitor* monitor = Find(deviceName);
    if (monitor == nullptr)
        return false;
    out = monitor->current;
    return true;
}

void HeadlessDisplayBackend::GetVirtualDesktop(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    x = y = width = height = 0;
    // Leaves zeros and returns, since the extreme start values below would overflow in the final
    // subtraction.
    if (monitors.empty())
        return;
    int32_t right = INT32_MIN, bottom = INT32_MIN;
    x = y = INT32_MAX;
    for (const Monitor& monitor : monitors)
    {
        const MonitorDescription& d = monitor.description;
        x = std::min(x, d.left);
        y = std::min(y, d.top);
        right = std::max(right, d.left + d.width);
        bottom = std::max(bottom, d.top + d.height);
    }
    // Monitors at 0 and -800 with widths 1024 and 800 give x = -800, right = 1024 and a width of
    // 1824.
    width = right - x;
    height = bottom - y;
}

bool HeadlessDisplayBackend::TestMode(const std::string& deviceName, const DisplayModeDescription& mode)
{
    const Monitor* monitor = Find(deviceName);
    if (monitor == nullptr)
        return false;
    // Refusals come first, so they win over an offered mode. They must match in size, rate and
    // depth.
    for (const DisplayModeDescription& refused : refusedModes)
        if (SameMode(refused, mode))
            return false;
    // A wanted rate of 0 accepts an offered mode of that size at whatever rate it has.
    for (const DisplayModeDescription& offered : monitor->modes)
        if (offered.width == mode.width && offered.height == mode.height &&
            (mode.refreshRate == 0 || offered.refreshRate == mode.refreshRate))
            return true;
    return false;
}

void SetDisplayBackend(DisplayBackend* backend)
{
    s_Backend = backend;
}

DisplayBackend& GetDisplayBackend()
{
    return s_Backend != nullptr ? *s_Backend : DefaultBackend();
}
