#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// The start-up screen selector as a model: the lists, texts and choices of
// its "Graphics" page and what "Play!" and "Quit" store. The desktop here has
// no dialog form for it, so ShowScreenSelector runs it only through the
// model's callers (tests) and otherwise answers as when it is not shown.

// What the selector needs from the quality settings and the device.
struct ScreenSelectorEnvironment
{
    std::vector<String> qualityNames;
    int currentQuality = 0;
    // Graphics caps report stereoscopic 3D and a VR device asks for it.
    bool stereoPossible = false;
    bool stereoSupported = false;
    // Direct3D 9 in exclusive full screen: the monitor list is disabled.
    bool monitorListDisabled = false;
};

class ScreenSelectorModel
{
public:
    explicit ScreenSelectorModel(const ScreenSelectorEnvironment& environment) : m_Environment(environment) {}

    // The dialog's initialisation: seeding is separate (SeedScreenSelectorPreferences).
    void Initialize();
    void FillResolutionList(bool fullscreen);
    void FillQualityList();
    void FillMonitorList();

    // The controls' events.
    void OnQualitySelected(int item) { qualitySelection = item; }
    void OnMonitorSelected(int item);
    // "Play!": stores every choice; true (the dialog's IDOK).
    bool OnPlay();

    std::vector<String> resolutionItems;
    std::vector<int> modeForItem;
    int resolutionSelection = -1;
    std::vector<String> qualityItems;
    int qualitySelection = -1;
    std::vector<String> monitorItems;
    int monitorSelection = -1;
    bool monitorListEnabled = true;
    bool windowed = false;
    bool stereoVisible = false;
    bool stereoChecked = false;
    String caption;

private:
    ScreenSelectorEnvironment m_Environment;
    struct Size
    {
        int32_t width = 0, height = 0;
    };
    Size m_WindowedSelection, m_FullscreenSelection;
    bool m_SelectionsInitialised = false;
};

// Whether the dialog shows: setting 1 always; 2 with a modifier key held or
// "show-screen-selector" on the command line.
bool ShouldShowScreenSelector(int displayResolutionDialog, bool modifierHeld);
// False when the user chose to quit. There is no dialog form on this
// desktop: the selector is skipped as when its setting is off.
bool ShowScreenSelector();
