/*
 * Places the main window on its monitor and switches the screen to its start-up size and mode.
 * PrepareMainWindowForPlay moves the window, writes the command line's values into the
 * preferences, then lets ApplyStartupResolution read those preferences back. The preferences are
 * the only path between the last two steps, so the writing must come first or the command line's
 * size would be missed by this switch. ApplyWindowModeOption stands apart and changes only the
 * player settings in memory.
 */
#include "Runtime/Shell/Startup/PlayerWindowStartup.h"

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
String LowerAscii(const String& text)
{
    String lowered;
    for (size_t i = 0; i < text.Length(); ++i)
        lowered += ToLowerAscii(text[i]);
    return lowered;
}

// The stored monitor preference wins over the command line's adapter index, which serves as the
// default. The window keeps its size and takes the display's top left corner; with no window or no
// such display it stays where it is.
void MoveToSelectedMonitor()
{
    PlatformWindow* window = GetMainWindow();
    int monitor = GetPlayerCommandLineValues().adapterIndex[0];
    PlayerPrefsGetInt("SorviSelectMonitor", monitor, monitor);
    const DisplayInfo* display = GetDisplayInfo(monitor);
    if (window == nullptr || display == nullptr)
        return;
    const PlatformWindowRect rect = window->GetWindowRect();
    const bool shown =
        !HasCommandLineArgument(CommandLineOption::NScreenId) && !HasCommandLineArgument(CommandLineOption::HideWindow);
    window->SetPlacement(PlatformWindowRect{display->left, display->top, rect.width, rect.height},
                         kWindowZOrderNotTopmost, shown);
}

// A width or height of 0 or less counts as not given and leaves the stored preference alone.
// Quality and full screen accept 0 as a real value, so a full-screen value of 0 stores windowed
// mode, while a negative one stores nothing.
void WriteCommandLineScreenValues()
{
    const PlayerCommandLineValues& values = GetPlayerCommandLineValues();
    if (values.width > 0)
        PlayerPrefsSetInt("Screenmanager Resolution Width", values.width);
    if (values.height > 0)
        PlayerPrefsSetInt("Screenmanager Resolution Height", values.height);
    if (values.quality >= 0)
        PlayerPrefsSetInt("SorviGraphicsQuality", values.quality);
    if (values.fullscreen >= 0)
        PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", values.fullscreen);
}
} // namespace

bool ApplyStartupResolution()
{
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return false;
    const PlayerSettings* settings = GetPlayerSettings();
    int width = settings != nullptr ? settings->defaultScreenWidth : screen->GetWidth();
    int height = settings != nullptr ? settings->defaultScreenHeight : screen->GetHeight();
    int fullscreen = settings != nullptr && settings->defaultIsFullScreen ? 1 : 0;
    const bool hasWidth = PlayerPrefsGetInt("Screenmanager Resolution Width", width, width);
    const bool hasHeight = PlayerPrefsGetInt("Screenmanager Resolution Height", height, height);
    PlayerPrefsGetInt("Screenmanager Is Fullscreen mode", fullscreen, fullscreen);
    // Both sizes must be stored to count. With only a width of 1280 stored, full screen at native
    // resolution still takes width and height from the current resolution, so a stored half is
    // never paired with a default.
    if (fullscreen != 0 && !(hasWidth && hasHeight) && settings != nullptr && settings->defaultIsNativeResolution)
    {
        const Resolution current = screen->GetCurrentResolution();
        width = current.width;
        height = current.height;
    }
    const bool switched = screen->SetResolutionImmediate(width, height, fullscreen != 0, 0);
    screen->SetCursorVisible(true);
    return switched;
}

bool PrepareMainWindowForPlay()
{
    MoveToSelectedMonitor();
    WriteCommandLineScreenValues();
    if (!ApplyStartupResolution())
    {
        FatalError("Failed to switch resolution");
        return false;
    }
    return true;
}

void ApplyWindowModeOption()
{
    if (!HasCommandLineArgument(CommandLineOption::WindowMode))
        return;
    // Lowering the text first lets "Borderless" match the lower-case names below.
    const String mode = LowerAscii(GetCommandLineArgumentValue(CommandLineOption::WindowMode));
    PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    if (mode == "exclusive")
        settings->d3d9FullscreenMode = settings->d3d11FullscreenMode = 0;
    else if (mode == "borderless")
        settings->d3d9FullscreenMode = settings->d3d11FullscreenMode = 1;
}
