#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shell/Window/PlatformWindow.h"

// Window classes of the player: a name with its window procedure and class
// style, registered once per process and instance handle.
using PlatformWindowProcedure = int (*)(PlatformWindow* window, const PlatformWindowMessage& message);

// The class atom (counting from 1), or 0 after printing "Failed to register
// window class %s: %s\n" when the name is already registered or empty.
uint16_t RegisterWindowClass(const char* className, PlatformWindowProcedure procedure, uint32_t style);
void UnregisterWindowClass(const char* className);
bool IsWindowClassRegistered(const char* className);
PlatformWindowProcedure GetWindowClassProcedure(const char* className);

// Places the window at the centre of the parent rectangle (the desktop's
// when the window has none) without changing its size.
void CentreWindow(PlatformWindow& window, const PlatformWindowRect& parent);

// The hidden OpenGL window's procedure: there is no background to erase
// here, every message gets the default handling (0).
int BackgroundlessWindowProc(PlatformWindow* window, const PlatformWindowMessage& message);

// The tab pages of a dialog as a model: one page per title, one shown.
constexpr int kTabSelectionChange = -551;
constexpr uint32_t kTabStyleBottom = 0x2;
constexpr uint32_t kTabStyleVertical = 0x80;
constexpr uint32_t kTabStyleRight = 0x2;
struct TabPageState
{
    std::vector<std::string> titles;
    std::vector<bool> shown;
    int current = -1;
};
void InitTabPages(TabPageState& state, const std::vector<std::string>& titles, int initial);
// A selection change hides the current page and shows the new one: 1;
// other notifications: 0.
int OnTabNotify(TabPageState& state, int code, int selection);
void DestroyTabPages(TabPageState& state);
// Where a page of the given size stands inside a tab control (in its
// parent's coordinates) whose first tab item has the item rectangle's size.
PlatformWindowRect PositionTabPage(const PlatformWindowRect& tab, int32_t itemWidth, int32_t itemHeight,
                                   uint32_t tabStyle, int32_t pageWidth, int32_t pageHeight);
