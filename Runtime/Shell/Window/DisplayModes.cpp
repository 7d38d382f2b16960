// Display modes of the chosen monitor, the best mode and refresh rate for a
// wanted size, and the monitor that full screen uses.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
std::string MonitorDeviceName(int monitor)
{
    const DisplayInfo* display = GetDisplayInfo(monitor);
    // A monitor without display info gives an empty name, which the back end takes as the primary
    // device.
    return display != nullptr ? std::string(display->deviceName) : std::string();
}

bool IsPortrait(const DisplayModeEntry& mode)
{
    // A square mode counts as landscape.
    return mode.height > mode.width;
}

int32_t RateOrDefault(int32_t rate)
{
    return rate <= 1 ? 0 : rate;
}
} // namespace

void ScreenWindowState::ReadDesktopMetrics()
{
    DisplayBackend& backend = GetDisplayBackend();
    backend.GetVirtualDesktop(virtualX, virtualY, virtualWidth, virtualHeight);
    DisplayModeDescription current;
    // When the current mode is unknown, the earlier desktop size and rate stay in place.
    if (backend.GetCurrentMode(std::string(), current))
    {
        desktopWidth = current.width;
        desktopHeight = current.height;
        desktopRefreshRate = RateOrDefault(current.refreshRate);
    }
}

int ScreenWindowState::AddMode(int32_t width, int32_t height)
{
    // Modes are unique by size: 1920 x 1080 at 60 and at 75 Hz share one entry with two formats.
    // The result is -1 when the player settings reject the aspect ratio.
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == width && modes[i].height == height)
            return int(i);
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && !settings->IsSupportedAspectRatio(width, height))
        return -1;
    modes.push_back(DisplayModeEntry{width, height, {}});
    return int(modes.size() - 1);
}

void ScreenWindowState::AddFallbackDesktopMode(const std::string& deviceName)
{
    DisplayModeDescription current;
    if (!GetDisplayBackend().GetCurrentMode(deviceName, current))
        return;
    // Added directly: the aspect-ratio test does not apply to the desktop.
    modes.push_back(DisplayModeEntry{current.width, current.height, {{0, current.bitsPerPixel}}});
}

void ScreenWindowState::SortModes()
{
    std::stable_sort(modes.begin(), modes.end(),
                     [](const DisplayModeEntry& a, const DisplayModeEntry& b)
                     {
                         // Landscape modes come before portrait ones, then width and height
                         // decide: 1080 x 1920, 1920 x 1080, 1280 x 720 sorts to 1280 x 720, 1920
                         // x 1080, 1080 x 1920.
                         if (IsPortrait(a) != IsPortrait(b))
                             return !IsPortrait(a);
                         return a.width != b.width ? a.width < b.width : a.height < b.height;
                     });
}

void ScreenWindowState::RefreshModeList()
{
    int n = -1;
    PlayerPrefsGetInt("SorviSelectMonitor", -1, n);
    if (modesValid && n == modesMonitor)
        return;
    modes.clear();
    // The list is marked invalid before the device test, so a call made too early leaves it empty
    // and the next call tries again.
    modesValid = false;
    modesMonitor = n;
    ScreenDeviceInterface& device = ScreenDeviceSeam().Get();
    if (!device.IsCreated())
        return;
    DisplayBackend& backend = GetDisplayBackend();
    const int type = device.GetRendererType();
    if (type == kScreenRendererD3D9 && n < 0)
    {
        // The adapter the device uses: the main display.
        n = 0;
        PlayerPrefsSetInt("SorviSelectMonitor", n);
        // Kept equal to the stored preference, or the next call would see a different monitor and
        // rebuild the list.
        modesMonitor = n;
    }
    const std::string deviceName = MonitorDeviceName(n);
    std::vector<DisplayModeDescription> offered;
    backend.ListModes(deviceName, offered);
    const bool dxgi = type == kScreenRendererD3D11 || type == kScreenRendererD3D12 || type == kScreenRendererVulkan;
    for (const DisplayModeDescription& mode : offered)
    {
        DisplayModeFormat format{mode.refreshRate, mode.bitsPerPixel};
        // The DXGI and Vulkan renderers take modes of all sizes and record them as 32-bit. The
        // others need at least 512 x 384, and those other than D3D9 also need more than 14 bits
        // and a passed TestMode.
        if (dxgi)
            format.bitsPerPixel = 32;
        else if (mode.width <= 511 || mode.height <= 383)
            continue;
        else if (type != kScreenRendererD3D9)
        {
            if (mode.bitsPerPixel <= 14 || !backend.TestMode(deviceName, mode))
                continue;
            format.refreshRate = RateOrDefault(mode.refreshRate);
        }
        const int index = AddMode(mode.width, mode.height);
        if (index >= 0)
            modes[index].formats.push_back(format);
    }
    if (modes.empty())
        AddFallbackDesktopMode(deviceName);
    DisplayModeDescription current;
    // The desktop values now describe the selected monitor, and ScoreMode and ChooseRefreshRate
    // measure against them.
    if (backend.GetCurrentMode(deviceName, current))
    {
        desktopWidth = current.width;
        desktopHeight = current.height;
        desktopRefreshRate = RateOrDefault(current.refreshRate);
    }
    // Sorting moves entries, so indices returned by AddMode are no longer valid after it.
    SortModes();
    PrintfConsole("desktop: %ix%i %iHz; virtual: %ix%i at %i,%i\n", desktopWidth, desktopHeight, desktopRefreshRate,
                  virtualWidth, virtualHeight, virtualX, virtualY);
    modesValid = true;
}

int64_t ScreenWindowState::ScoreMode(const DisplayModeEntry& mode, int32_t wantedWidth, int32_t wantedHeight,
                                     bool wantFullscreen) const
{
    // The lowest score wins. For a wanted 1280 x 720, a 1366 x 768 mode is 86 + 48 = 134 away.
    const int64_t d = std::llabs(int64_t(wantedWidth) - mode.width) + std::llabs(int64_t(wantedHeight) - mode.height);
    int64_t score;
    // Full screen makes modes beyond the desktop eight times as costly. On a 1920 x 1080 desktop,
    // 2560 x 1440 scores 8 * 2000 = 16000 for that same request.
    if (wantFullscreen)
        score = (mode.width > desktopWidth || mode.height > desktopHeight) ? 8 * d : d;
    else
        score = (mode.width < desktopWidth && mode.height < desktopHeight) ? d : d + 1048576;
    // An exact portrait match in full screen still scores 0, as the factor only scales a distance.
    return IsPortrait(mode) ? score * 16 : score;
}

int ScreenWindowState::FindBestModeIndex(int32_t wantedWidth, int32_t wantedHeight, bool wantFullscreen) const
{
    int best = -1;
    int64_t bestScore = 0;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const int64_t score = ScoreMode(modes[i], wantedWidth, wantedHeight, wantFullscreen);
        // The strict comparison keeps the earlier mode on a tie. Only an empty list gives -1.
        if (best < 0 || score < bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

int32_t ScreenWindowState::ChooseRefreshRate(int index, int32_t preferred) const
{
    if (index < 0 || index >= int(modes.size()))
        return 0;
    std::map<int32_t, std::set<int32_t>> depthsByRate;
    std::set<int32_t> allDepths;
    for (const DisplayModeFormat& format : modes[index].formats)
    {
        depthsByRate[format.refreshRate].insert(format.bitsPerPixel);
        allDepths.insert(format.bitsPerPixel);
    }
    const int32_t target = preferred == 0 ? desktopRefreshRate : preferred;
    int32_t best = 0;
    int64_t bestDistance = -1;
    for (const auto& [rate, depths] : depthsByRate)
    {
        // Skips rates that lack one of this size's depths. With 60 Hz in 16 and 32 bits but 75 Hz
        // in 32 only, a preferred 75 yields 60. Comparing counts is enough, because each rate's
        // depths are a subset of all depths.
        if (depths.size() != allDepths.size())
            continue;
        const int64_t distance = std::llabs(int64_t(rate) - target);
        // Rates are visited in ascending order, so a tie goes to the lower one: a target of 60
        // between 50 and 70 gives 50. If no rate qualifies, the result stays 0, the default rate.
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = rate;
            bestDistance = distance;
        }
    }
    return best;
}

bool ScreenWindowState::TestDisplayMode(int index, int32_t preferred)
{
    if (index < 0 || index >= int(modes.size()))
        return false;
    const DisplayModeDescription mode{modes[index].width, modes[index].height, ChooseRefreshRate(index, preferred), 32};
    // Uses the monitor the list was built for, not the stored preference, which may have changed
    // since.
    return GetDisplayBackend().TestMode(MonitorDeviceName(modesMonitor), mode);
}

std::vector<std::pair<int32_t, int32_t>> ScreenWindowState::GetModeSizes()
{
    // Refreshing first brings the list up to date. The sizes keep its order, so a position here is
    // also a mode index.
    RefreshModeList();
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const DisplayModeEntry& mode : modes)
        sizes.emplace_back(mode.width, mode.height);
    return sizes;
}

int ScreenWindowState::FindMonitorUnderWindow()
{
    if (window == nullptr)
        return 0;
    const PlatformWindowRect rect = window->GetWindowRect();
    int best = 0;
    int64_t bestScore = -1;
    for (int i = 0; i < GetDisplayCount(); ++i)
    {
        const DisplayInfo& d = *GetDisplayInfo(i);
        const int64_t overlapWidth =
            int64_t(std::min(rect.x + rect.width, d.left + d.systemWidth)) - std::max(rect.x, d.left);
        const int64_t overlapHeight =
            int64_t(std::min(rect.y + rect.height, d.top + d.systemHeight)) - std::max(rect.y, d.top);
        // Only a negative overlap rules a monitor out; a window that just touches its edge still
        // counts.
        if (overlapWidth < 0 || overlapHeight < 0)
            continue;
        // The score is the sum of the overlaps, not their area. A window 400 x 300 with 120
        // columns on one monitor and 280 on the next scores 420 against 580, so the second wins.
        // With no overlap at all, monitor 0 is returned.
        if (overlapWidth + overlapHeight > bestScore)
        {
            best = i;
            bestScore = overlapWidth + overlapHeight;
        }
    }
    return best;
}

PlatformWindowRect ScreenWindowState::GetSelectedMonitorRect() const
{
    // The command line comes before the stored preference, and the main display is used when both
    // are negative.
    int monitor = GetPlayerCommandLineValues().selectedMonitor;
    if (monitor < 0)
        PlayerPrefsGetInt("SorviSelectMonitor", -1, monitor);
    if (monitor < 0)
        monitor = GetMainDisplayIndex();
    // An index past the end becomes the last display: 5 with two displays gives 1. With no
    // displays it becomes -1, which the max below raises to 0.
    if (monitor >= GetDisplayCount())
        monitor = GetDisplayCount() - 1;
    const DisplayInfo* display = GetDisplayInfo(std::max(monitor, 0));
    // Without display info, the rectangle is the last known desktop size placed at the origin.
    if (display == nullptr)
        return PlatformWindowRect{0, 0, desktopWidth, desktopHeight};
    return PlatformWindowRect{display->left, display->top, display->renderingWidth, display->renderingHeight};
}
