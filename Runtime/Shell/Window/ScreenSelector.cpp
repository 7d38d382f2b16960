/*
 * Decides whether the start-up configuration dialog is wanted and holds the state behind it.
 * Initialize loads the stored preferences, falling back to the player settings, and builds the
 * resolution, quality and monitor lists; OnPlay writes the choices back under the same preference
 * keys. The resolution rows are a filtered view of the screen manager's list, so modeForItem must
 * be rebuilt together with them to map a row back to its mode.
 */
#include "Runtime/Shell/Window/ScreenSelector.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Yields an empty list before the screen manager exists; the model then ends up with selection -1.
std::vector<Resolution> Resolutions()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetResolutions(0) : std::vector<Resolution>();
}

int PrefInt(const char* name, int defaultValue)
{
    int value = defaultValue;
    PlayerPrefsGetInt(name, defaultValue, value);
    return value;
}
} // namespace

// Setting 1 shows the dialog unconditionally, 2 only with the modifier key or the command-line
// argument, and other values suppress it.
bool ShouldShowScreenSelector(int displayResolutionDialog, bool modifierHeld)
{
    if (displayResolutionDialog == 1)
        return true;
    return displayResolutionDialog == 2 &&
           (modifierHeld || HasCommandLineArgument(CommandLineOption::ShowScreenSelector));
}

bool ShowScreenSelector()
{
    return true;
}

void ScreenSelectorModel::Initialize()
{
    const PlayerSettings* settings = GetPlayerSettings();
    caption = String(settings != nullptr ? settings->productName.CStr() : "") + " Configuration";
    const bool fullscreen =
        PrefInt("Screenmanager Is Fullscreen mode", settings != nullptr && settings->defaultIsFullScreen) != 0;
    windowed = !fullscreen;
    FillResolutionList(fullscreen);
    FillQualityList();
    // With no quality levels the upper bound is raised from -1 to 0, because std::clamp needs low
    // <= high. OnPlay then finds row 0 out of range and stores the current quality instead.
    const int levels = int(m_Environment.qualityNames.size());
    qualitySelection =
        std::clamp(PrefInt("SorviGraphicsQuality", m_Environment.currentQuality), 0, std::max(levels - 1, 0));
    FillMonitorList();
    const int stereo = PrefInt("Screenmanager Stereo 3D", 1);
    stereoVisible = m_Environment.stereoPossible;
    stereoChecked = stereoVisible && stereo != 0;
}

void ScreenSelectorModel::FillResolutionList(bool fullscreen)
{
    modeForItem.clear();
    resolutionItems.clear();
    const std::vector<Resolution> list = Resolutions();
    WindowsScreenManager* screen = GetScreenManager();
    const int32_t desktopWidth = screen != nullptr ? screen->screen.desktopWidth : 0;
    const int32_t desktopHeight = screen != nullptr ? screen->screen.desktopHeight : 0;
    std::vector<Resolution> listed;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Resolution& mode = list[i];
        // A windowed mode must be smaller than the desktop in both directions: on 1920 x 1080,
        // 1280 x 720 stays and 1920 x 800 goes. Entry 0 is exempt, so a non-empty mode list never
        // gives an empty choice.
        if (!fullscreen && i != 0 && !(mode.width < desktopWidth && mode.height < desktopHeight))
            continue;
        char text[100];
        std::snprintf(text, sizeof(text), "%i x %i%s", mode.width, mode.height,
                      mode.width < mode.height ? " (rotated)" : "");
        resolutionItems.push_back(text);
        modeForItem.push_back(int(i));
        listed.push_back(mode);
    }
    Size wanted;
    if (m_SelectionsInitialised)
        wanted = fullscreen ? m_FullscreenSelection : m_WindowedSelection;
    else
    {
        const PlayerSettings* settings = GetPlayerSettings();
        wanted.width =
            PrefInt("Screenmanager Resolution Width", settings != nullptr ? settings->defaultScreenWidth : 0);
        wanted.height =
            PrefInt("Screenmanager Resolution Height", settings != nullptr ? settings->defaultScreenHeight : 0);
    }
    Size selected;
    // Searches the filtered rows, so the result is a row index, not a mode index. Wanting 1300 x
    // 700, a 1280 x 720 row has distance 20 + 20 = 40.
    resolutionSelection =
        ScreenManager::FindClosestResolution(listed, wanted.width, wanted.height, selected.width, selected.height);
    // The first fill seeds both remembered sizes; later fills update only the current mode's, so
    // full screen and windowed keep separate sizes.
    if (m_SelectionsInitialised)
        (fullscreen ? m_FullscreenSelection : m_WindowedSelection) = selected;
    else
        m_FullscreenSelection = m_WindowedSelection = selected;
    m_SelectionsInitialised = true;
}

void ScreenSelectorModel::FillQualityList()
{
    qualityItems = m_Environment.qualityNames;
}

void ScreenSelectorModel::FillMonitorList()
{
    monitorItems.clear();
    const int count = GetDisplayCount();
    int32_t minLeft = 0;
    for (int i = 0; i < count; ++i)
        minLeft = std::min(minLeft, GetDisplayInfo(i)->left);
    for (int i = 0; i < count; ++i)
    {
        const char* suffix = "";
        // Only the first and last displays get a side; with three, the middle one stays plain.
        if (count >= 2 && (i == 0 || i == count - 1))
            suffix = GetDisplayInfo(i)->left > minLeft ? " (Right)" : " (Left)";
        char text[64];
        std::snprintf(text, sizeof(text), "Display %i%s", i + 1, suffix);
        monitorItems.push_back(text);
    }
    PlayerCommandLineValues& commandLine = GetPlayerCommandLineValues();
    int monitor = commandLine.selectedMonitor >= 0 ? commandLine.selectedMonitor : PrefInt("SorviSelectMonitor", 0);
    // The upper limit is applied last: with two displays a stored 5 becomes 1, and with none the
    // result is -1, which OnPlay does not save.
    monitor = std::min(std::max(monitor, 0), count - 1);
    monitorSelection = monitor;
    monitorListEnabled = !m_Environment.monitorListDisabled;
    // The command-line choice is used up here, so a later fill reads the preference.
    commandLine.selectedMonitor = -1;
}

void ScreenSelectorModel::OnMonitorSelected(int item)
{
    monitorSelection = item;
    // Saved at once rather than in OnPlay.
    PlayerPrefsSetInt("SorviSelectMonitor", item);
    FillResolutionList(!windowed);
}

bool ScreenSelectorModel::OnPlay()
{
    if (resolutionSelection >= 0 && resolutionSelection < int(modeForItem.size()))
    {
        const std::vector<Resolution> list = Resolutions();
        const int mode = modeForItem[resolutionSelection];
        // The list is fetched anew and may be shorter than when the rows were built.
        if (mode < int(list.size()))
        {
            PlayerPrefsSetInt("Screenmanager Resolution Width", list[mode].width);
            PlayerPrefsSetInt("Screenmanager Resolution Height", list[mode].height);
        }
    }
    const bool validQuality = qualitySelection >= 0 && qualitySelection < int(qualityItems.size());
    PlayerPrefsSetInt("SorviGraphicsQuality", validQuality ? qualitySelection : m_Environment.currentQuality);
    PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", windowed ? 0 : 1);
    if (m_Environment.stereoSupported)
        PlayerPrefsSetInt("Screenmanager Stereo 3D", stereoChecked ? 1 : 0);
    if (monitorSelection >= 0)
        PlayerPrefsSetInt("SorviSelectMonitor", monitorSelection);
    return true;
}
