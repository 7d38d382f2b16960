/*
 * Keeps a fixed table of the attached monitors and lets the rest of the player address them by
 * slot number. EnumerateDisplays fills and orders the table, so it has to run before the lookups
 * by index find anything, and the range check in GetDisplayInfo guards the functions that take an
 * index. Activating a display first brings the screen manager into multi-display mode and then has
 * the screen device open the output. Pointer lookup works on the window positions and rendering
 * sizes held in the same records.
 */
#include "Runtime/Shell/Window/Displays.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/PlatformWindow.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
DisplayInfo s_Displays[kMaxDisplays];
int s_DisplayCount = 0;
int s_MainDisplayIndex = 0;
int s_ActivatedSecondaryDisplays = 0;

// Orders left to right, and top to bottom where the left edges are equal: (0, 0) comes before (0,
// 1080), and both before (1920, 0).
bool ByPosition(const DisplayInfo& a, const DisplayInfo& b)
{
    return a.left != b.left ? a.left < b.left : a.top < b.top;
}
} // namespace

void ClearDisplays()
{
    // The table is zeroed as raw bytes, so each window pointer becomes null without its window
    // being destroyed; whoever owns such a window still has to free it. The empty device names
    // left here also mark unused slots for the matching loop in EnumerateDisplays.
    std::memset(s_Displays, 0, sizeof(s_Displays));
    s_DisplayCount = 0;
    s_MainDisplayIndex = 0;
    s_ActivatedSecondaryDisplays = 0;
}

void EnumerateDisplays(DisplayBackend& backend)
{
    ClearDisplays();
    std::vector<MonitorDescription> monitors;
    backend.ListMonitors(monitors);
    for (const MonitorDescription& monitor : monitors)
    {
        // Once the table is full, further monitors are left out. A detached monitor takes no slot,
        // so it does not use up room.
        if (s_DisplayCount == kMaxDisplays)
            break;
        if (!monitor.attached)
            continue;
        DisplayInfo& record = s_Displays[s_DisplayCount];
        record.index = record.adapterIndex = s_DisplayCount;
        record.primary = s_DisplayCount == 0;
        // At most 31 characters are copied; the last byte stays zero from ClearDisplays and
        // terminates the name.
        std::strncpy(record.deviceName, monitor.deviceName.c_str(), sizeof(record.deviceName) - 1);
        ++s_DisplayCount;
    }
    // The monitors matched to the devices by name give sizes and positions.
    for (const MonitorDescription& monitor : monitors)
        for (DisplayInfo& record : s_Displays)
        {
            // The loop walks the whole array, including unused slots, which the empty name rules
            // out. The break below lets a monitor fill just the first record with its name.
            if (record.deviceName[0] == 0 || monitor.deviceName != record.deviceName || !monitor.attached)
                continue;
            record.window = nullptr;
            record.present = true;
            record.systemWidth = record.renderingWidth = monitor.width;
            record.systemHeight = record.renderingHeight = monitor.height;
            record.left = record.windowX = monitor.left;
            record.top = record.windowY = monitor.top;
            break;
        }
    // The sort is stable, so monitors reporting the same position keep the order in which the
    // backend listed them.
    std::stable_sort(s_Displays, s_Displays + s_DisplayCount, ByPosition);
    // With no monitor at the origin this stays 0, and the leftmost display becomes the main one.
    int main = s_MainDisplayIndex;
    for (int i = 0; i < s_DisplayCount; ++i)
        if (s_Displays[i].left == 0 && s_Displays[i].top == 0)
        {
            main = i;
            break;
        }
    // The swap can leave the others out of order, hence the second sort. With left edges -3840,
    // -1920 and 0, main is 2; the swap gives 0, -1920, -3840 and sorting from slot 1 gives 0,
    // -3840, -1920.
    if (main != 0 && s_DisplayCount >= 2)
    {
        std::swap(s_Displays[0], s_Displays[main]);
        std::stable_sort(s_Displays + 1, s_Displays + s_DisplayCount, ByPosition);
    }
    // Sorting moved whole records, so the numbers given during listing are stale and have to
    // follow the final slots.
    for (int i = 0; i < s_DisplayCount; ++i)
    {
        s_Displays[i].index = s_Displays[i].adapterIndex = i;
        s_Displays[i].primary = false;
    }
    s_MainDisplayIndex = 0;
    // The main display counts as active from the start, without ActivateDisplay;
    // GetRelativeMousePosition skips inactive records and would otherwise miss it.
    if (s_DisplayCount > 0)
        s_Displays[0].present = s_Displays[0].active = s_Displays[0].primary = true;
}

int GetDisplayCount()
{
    return s_DisplayCount;
}

int GetMainDisplayIndex()
{
    return s_MainDisplayIndex;
}

DisplayInfo* GetDisplayInfo(int index)
{
    // The pointer leads into the static table, so a later enumeration or clear changes what it
    // shows.
    return index >= 0 && index < s_DisplayCount ? &s_Displays[index] : nullptr;
}

int GetActivatedSecondaryDisplays()
{
    return s_ActivatedSecondaryDisplays;
}

bool IsDisplayActive(int index)
{
    // Display 0 is reported active even while the table is empty.
    if (index == 0)
        return true;
    const DisplayInfo* record = GetDisplayInfo(index);
    return record != nullptr && record->active;
}

int GetRelativeMousePosition(int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    for (int i = 0; i < kMaxDisplays && i < s_DisplayCount; ++i)
    {
        const DisplayInfo& d = s_Displays[i];
        if (!d.active)
            continue;
        // Window positions count downwards and the point counts upwards, so the edges are flipped
        // against the main display's height. With a main height of 1080, a display at windowY 200
        // that renders 720 lines spans 160 up to 880, and y = 200 gives outY = 40. The lower
        // bounds are inclusive and the upper ones exclusive, so a shared edge belongs to one
        // display.
        const int32_t top = s_Displays[0].systemHeight - d.windowY;
        const int32_t bottom = top - d.renderingHeight;
        if (d.windowX <= x && x < d.windowX + d.renderingWidth && bottom <= y && y < top)
        {
            outX = x - d.windowX;
            outY = y - bottom;
            return i;
        }
    }
    return 0;
}

bool ActivateDisplay(int index, int32_t width, int32_t height, int32_t refreshRate)
{
    DisplayInfo* record = GetDisplayInfo(index);
    if (record == nullptr || !record->present)
        return false;
    WindowsScreenManager* screen = GetScreenManager();
    // The mode is entered on the first activation; later calls get the stored result back.
    if (screen == nullptr || !screen->EnterMultiDisplayMode())
        return false;
    // The main display already has the game window, so it just records it; the size and rate
    // passed in are not used.
    if (index == 0)
    {
        record->window = screen->GetWindow();
        return true;
    }
    // Both sizes must be positive, or the rendering size from enumeration stays. A request larger
    // than the monitor is cut down, so 2560 on a 1920 wide display becomes 1920.
    if (width > 0 && height > 0)
    {
        record->renderingWidth = std::min(width, record->systemWidth);
        record->renderingHeight = std::min(height, record->systemHeight);
    }
    record->refreshRate = refreshRate;
    ScreenDeviceInterface& device = ScreenDeviceSeam().Get();
    device.AcquireThreadOwnership();
    record->active = device.ActivateDisplayOutput(record->adapterIndex);
    device.ReleaseThreadOwnership();
    ++s_ActivatedSecondaryDisplays;
    if (PlatformWindow* window = screen->GetWindow())
        window->MoveAndShow(s_Displays[0].left, s_Displays[0].top);
    return true;
}

PlatformWindow* CreateDisplayPopupWindow(int32_t width, int32_t height)
{
    PlatformWindow* window = PlatformWindowFactorySeam().Get().MakeWindow();
    PlatformWindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.style = kWindowStylePopup | kWindowStyleVisible;
    desc.title = "Sorvi Secondary Display";
    std::string error;
    // The error text is dropped, since callers learn of a failure from the null result alone.
    // Deleting here covers both a window that failed to create and a null from the factory.
    if (window == nullptr || !window->Create(desc, error))
    {
        delete window;
        return nullptr;
    }
    return window;
}

bool SetDisplayParams(int index, int32_t width, int32_t height, int32_t x, int32_t y)
{
    DisplayInfo* record = GetDisplayInfo(index);
    if (record == nullptr)
        return false;
    const int32_t newWidth = width < 1 ? record->renderingWidth : std::min(width, record->systemWidth);
    const int32_t newHeight = height < 1 ? record->renderingHeight : std::min(height, record->systemHeight);
    // The position is relative to the display's own corner: x = 100 on a display whose left is
    // 1920 means 2020 on the desktop.
    const int32_t windowX = record->left + x, windowY = record->top + y;
    if (record->window == nullptr)
        return false;
    const PlatformWindowRect rect{windowX, windowY, record->renderingWidth, record->renderingHeight};
    if (record->window->SetPlacement(rect, kWindowZOrderNotTopmost, true))
    {
        record->renderingWidth = newWidth;
        record->renderingHeight = newHeight;
        record->windowX = windowX;
        record->windowY = windowY;
    }
    return false;
}

SORVI_DEFINE_SEAM(DisplayListSeam, DisplayListInterface, NullDisplayListInterface, Shell, NullInPlayer)

void RecreateManagedDisplayList()
{
    // The array lives on the stack, so a receiver may read it only during the call and has to copy
    // what it wants to keep.
    int32_t indices[kMaxDisplays];
    for (int i = 0; i < s_DisplayCount; ++i)
        indices[i] = i;
    DisplayListSeam()->RecreateDisplayList(indices, s_DisplayCount);
}

void ReleaseTaskbarList() {}
