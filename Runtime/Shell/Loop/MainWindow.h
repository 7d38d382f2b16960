#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

// The player's main window: its creation from the command line and the
// player settings, and the window procedure for its messages.

constexpr const char kMainWindowClassName[] = "SorviWndClass";
// Vertical and horizontal redraw, double clicks, own device context.
constexpr uint32_t kMainWindowClassStyle = 43;

// Creates the window, hands it to the screen manager and titles it; ends
// start-up through FatalError "Failed to create window" on failure.
bool CreateMainWindow();
// Null before creation and after the window was closed.
PlatformWindow* GetMainWindow();
bool IsWindowMinimised();
// Handles one message; the result of the message.
int PlayerWindowProc(PlatformWindow* window, const PlatformWindowMessage& message);
// Reads the window's messages and runs the procedure for each (the pump
// calls it before each idle step; nothing without a window).
void PumpMainWindowMessages();
// Waits until the main window has a message or the seconds have passed; at
// once without a main window.
void WaitForMainWindowMessages(double seconds);
// The player loop's step outside batch mode: whether the pointer is over the
// game area (the image rectangle in full screen), handed to the screen manager.
void UpdateCursorInsideWindow();
// Destroys what is left of the window at shut-down.
void DestroyMainWindow();

// Batch mode shows no window: the screen manager gets a hidden one without a
// window system, of the size a window would start at, and the cameras render
// at that size into the graphics device's own drawable. False when it cannot
// be made.
bool CreateBatchModeScreen();
void DestroyBatchModeScreen();
