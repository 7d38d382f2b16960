#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class DisplayBackend;
class PlatformWindow;

// The player's monitors, enumerated once at engine initialisation: display 0
// is the main one (the monitor at the desktop's origin), the others follow
// by position.
constexpr int kMaxDisplays = 8;

struct DisplayInfo
{
    // The window showing the display: display 0's is the game window.
    PlatformWindow* window;
    int32_t index;
    int32_t adapterIndex;
    int32_t systemWidth, systemHeight;
    int32_t renderingWidth, renderingHeight;
    int32_t left, top;
    int32_t windowX, windowY;
    int32_t refreshRate;
    char deviceName[32];
    bool present;
    bool active;
    bool primary;
};

void EnumerateDisplays(DisplayBackend& backend);
int GetDisplayCount();
int GetMainDisplayIndex();
// Null outside 0 .. count - 1.
DisplayInfo* GetDisplayInfo(int index);
int GetActivatedSecondaryDisplays();
// True for display 0; for another display below the count, whether it has
// been activated; false otherwise.
bool IsDisplayActive(int index);

// The active display under a point of main-display coordinates (y up) and
// the point relative to it; 0 without writing the outs when none.
int GetRelativeMousePosition(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
bool ActivateDisplay(int index, int32_t width, int32_t height, int32_t refreshRate);
// A graphics device's own window for a secondary display: a visible popup of
// the size given, made by the window factory; null when it cannot be made.
// The caller places it and destroys it.
PlatformWindow* CreateDisplayPopupWindow(int32_t width, int32_t height);
bool SetDisplayParams(int index, int32_t width, int32_t height, int32_t x, int32_t y);
// The managed display list: indices 0 .. count - 1, handed to the scripting
// side's display list. The engine assembly's Display.RecreateDisplayList is
// an empty stand-in, so no area installs the receiver and the player does
// not call this.
class DisplayListInterface
{
public:
    virtual void RecreateDisplayList(const int32_t* indices, int count) = 0;

protected:
    ~DisplayListInterface() = default;
};

class NullDisplayListInterface final : public DisplayListInterface
{
public:
    void RecreateDisplayList(const int32_t*, int) override {}
};

Seam<DisplayListInterface>& DisplayListSeam();
void RecreateManagedDisplayList();
// The desktop has no taskbar list to mark full-screen windows in.
void ReleaseTaskbarList();
// Empties the table (tests, shut-down).
void ClearDisplays();
