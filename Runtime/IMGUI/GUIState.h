#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include <string>
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"

struct GUIWindowList;

// The GUI state of the whole process, shared by every display.
struct GUISharedState
{
    int32_t nextControlId = 1;
    int32_t hotControl = 0;   // the control that owns the mouse; 0 none
    bool hoverAllowed = true; // controls outside windows may show their hover state
};

// A control name's entry: the control and the window it lies in (-1 outside windows).
struct GUINamedControl
{
    int32_t controlId;
    int32_t windowId;
};
using GUINamedControls = std::map<std::string, GUINamedControl>;

constexpr int kGUIDisplayCount = 8;

// The GUI state of one display; every GUI binding works on the current one.
struct GUIContext
{
    int32_t keyboardControl = 0;
    GUINamedControls* namedControls = nullptr;
    GUIWindowList* windows = nullptr;
    std::map<int32_t, std::unique_ptr<ControlIdList>> containerIdLists;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    bool enabled = true;
    bool changed = false;
    int32_t depth = 0;
    bool keyboardFocusShown = true;
    // Owned texts; empty means none.
    std::string nextControlName;
    bool hasNextControlName = false;
    std::u16string mouseTooltip;
    bool hasMouseTooltip = false;
    std::u16string keyboardTooltip;
    bool hasKeyboardTooltip = false;
    ControlIdList* currentIdList = nullptr;
    GUIClipStack clip;
    bool mouseUsed = false;
    GUISharedState* shared = nullptr;
    InputEventRecord* event = nullptr;
    bool ownsEvent = false;
    int32_t guiDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;

    // Resets the per-script state before a script's, window's or container's GUI code.
    void ResetForGUICode(ControlIdList* list);
    // Frees the next control name and both tooltips.
    void FreeTexts();
};

// Creates the shared state and the 8 contexts; DestroyGUIContexts frees them.
void CreateGUIContexts();
void DestroyGUIContexts();
bool AreGUIContextsCreated();

// The first of the 8 contexts while they exist, else null: set only by
// CreateGUIContexts and DestroyGUIContexts, read by the lookup below (which
// every read of an event's type makes, so it is not a call of its own).
extern GUIContext* g_GUIDisplayContexts;

// The context of a display index (0 to 7); null outside that range or
// before the contexts exist.
inline GUIContext* GetGUIContext(int32_t displayIndex)
{
    return g_GUIDisplayContexts != nullptr && uint32_t(displayIndex) < uint32_t(kGUIDisplayCount)
               ? g_GUIDisplayContexts + displayIndex
               : nullptr;
}
// The context on top of the display stack (context 0 when it is empty).
GUIContext& GetCurrentGUIContext();
GUISharedState& GetGUISharedState();

// The stack of displays whose dispatch runs; 128 entries at most.
constexpr int kGUIDisplayStackSize = 128;
bool PushGUIDisplay(int32_t displayIndex);
void PopGUIDisplay();
int GetGUIDisplayStackDepth();

// True when the display index names one of the 8 contexts; otherwise one
// warning is logged for the caller's record.
bool IsValidGUIDisplay(int32_t displayIndex);
