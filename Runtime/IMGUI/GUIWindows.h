#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/IMGUI/GUIStyle.h"

struct GUIContext;

// One window of a display.
struct GUIWindowRecord
{
    int32_t id = 0;
    int32_t ownerValue = 0;
    ControlIdList idList;
    Rectf rect;
    int32_t depth = -1; // smaller is further to the front
    GUIContentData title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // Held during a dispatch only.
    ScriptingObjectPtr windowFunction = nullptr;
    ScriptingObjectPtr skin = nullptr;
    ScriptingObjectPtr style = nullptr;
    // A window function of native code, run instead of the managed delegate.
    std::function<void(GUIWindowRecord&)> nativeFunction;
    const GUIStyleData* nativeStyle = nullptr;
    ColorRGBA color, backgroundColor, contentColor;
    Matrix4x4f matrix;
    bool enabled = true;

    bool HasFunction() const { return windowFunction != nullptr || nativeFunction != nullptr; }
};

// The windows of a display, sorted by depth, front first; the modal window
// is kept apart.
struct GUIWindowList
{
    std::vector<GUIWindowRecord*> windows;
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindowRecord* currentWindow = nullptr;
    GUIWindowRecord* modalWindow = nullptr;

    ~GUIWindowList();
    GUIWindowRecord* Find(int32_t id) const;
    void Sort();
};

void DestroyGUIWindowList(GUIWindowList*& list);

// What a window call gives.
struct GUIWindowCall
{
    int32_t id = 0;
    int32_t ownerValue = 0;
    Rectf clientRect;
    ScriptingObjectPtr windowFunction = nullptr;
    std::function<void(GUIWindowRecord&)> nativeFunction;
    const GUIContentData* title = nullptr;
    ScriptingObjectPtr style = nullptr;
    const GUIStyleData* nativeStyle = nullptr;
    ScriptingObjectPtr skin = nullptr;
    bool forceRect = false;
};

Rectf DoWindow(GUIContext& context, const GUIWindowCall& call, bool modal);
void DragWindow(GUIContext& context, const Rectf& dragRect);
void FocusWindow(GUIContext& context, int32_t id);
void BringWindowToFront(GUIContext& context, int32_t id);
void BringWindowToBack(GUIContext& context, int32_t id);
void MoveWindow(GUIContext& context, int32_t id, const Rectf& rect);
Rectf GetWindowRect(GUIContext& context, int32_t id);
Rectf GetWindowsBounds(GUIContext& context);
bool HasModalWindow(const GUIContext& context);

// The window pass of a dispatch.
void BeginWindows(GUIContext& context, bool beginClip, bool noModal);
void EndWindows(GUIContext& context, bool noModal);
void DrawWindow(GUIContext& context, GUIWindowRecord& window);
// The focused window, or null.
GUIWindowRecord* GetFocusedWindow(GUIContext& context);
void ReleaseWindowReferences(GUIContext& context);
