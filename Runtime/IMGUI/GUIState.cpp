/*
 * Holds the GUI contexts of the displays, the state they share and the stack that picks the
 * current one. CreateGUIContexts allocates contexts and shared state as one block, and
 * DestroyGUIContexts frees it with what the contexts own. Between the two, a push selects a
 * display until the matching pop. Outside that span the reference getters answer detached objects,
 * while the pointer lookup gives null.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
struct GUIContexts
{
    GUISharedState shared;
    GUIContext contexts[kGUIDisplayCount];
};
// Made by the module's initialise step and freed by its clean-up, not at
// exit: the contexts own records that a static destructor would drop
// without freeing.
GUIContexts* s_Contexts = nullptr;
GUIContext s_Detached; // answers the bindings before the module starts

int32_t s_DisplayStack[kGUIDisplayStackSize];
// Index of the top entry, -1 when the stack is empty.
int s_DisplayTop = -1;
} // namespace

GUIContext* g_GUIDisplayContexts = nullptr;

void GUIContext::ResetForGUICode(ControlIdList* list)
{
    currentIdList = list;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    changed = false;
    enabled = true;
    depth = 1;
    if (list != nullptr)
        ResetControlIdList(*list);
    ++guiDepth;
}

void GUIContext::FreeTexts()
{
    nextControlName.clear();
    hasNextControlName = false;
    mouseTooltip.clear();
    hasMouseTooltip = false;
    keyboardTooltip.clear();
    hasKeyboardTooltip = false;
}

void CreateGUIContexts()
{
    // A repeated call keeps the existing contexts, so pointers already taken from them stay good.
    if (s_Contexts)
        return;
    s_Contexts = new GUIContexts;
    g_GUIDisplayContexts = s_Contexts->contexts;
    for (int i = 0; i < kGUIDisplayCount; ++i)
    {
        GUIContext& context = s_Contexts->contexts[i];
        context.displayIndex = i;
        context.shared = &s_Contexts->shared;
        context.event = new InputEventRecord;
        context.event->Init(i);
        // Marks the record as this context's to free; the clean-up skips events without this mark.
        context.ownsEvent = true;
    }
}

void DestroyGUIContexts()
{
    if (!s_Contexts)
        return;
    for (GUIContext& context : s_Contexts->contexts)
    {
        if (context.ownsEvent)
        {
            context.event->FreeOwnedText();
            delete context.event;
        }
        delete context.namedControls;
        DestroyGUIWindowList(context.windows);
    }
    // Cleared before the delete, so that GetGUIContext answers null instead of pointing into freed
    // memory.
    g_GUIDisplayContexts = nullptr;
    delete s_Contexts;
    s_Contexts = nullptr;
    // Drops displays still pushed, so contexts created later start with context 0 as the current
    // one.
    s_DisplayTop = -1;
}

bool AreGUIContextsCreated()
{
    return s_Contexts != nullptr;
}

GUIContext& GetCurrentGUIContext()
{
    if (!s_Contexts)
        return s_Detached;
    return s_Contexts->contexts[s_DisplayTop < 0 ? 0 : s_DisplayStack[s_DisplayTop]];
}

GUISharedState& GetGUISharedState()
{
    if (!s_Contexts)
    {
        static GUISharedState detached;
        return detached;
    }
    return s_Contexts->shared;
}

// The index is stored unchecked and later used to pick a context, so it must be 0 to 7. A full
// stack refuses the push, and a caller that got false must not pop, as that would remove an outer
// dispatch's entry.
bool PushGUIDisplay(int32_t displayIndex)
{
    if (s_DisplayTop + 1 >= kGUIDisplayStackSize)
        return false;
    s_DisplayStack[++s_DisplayTop] = displayIndex;
    return true;
}

void PopGUIDisplay()
{
    if (s_DisplayTop >= 0)
        --s_DisplayTop;
}

int GetGUIDisplayStackDepth()
{
    return s_DisplayTop + 1;
}

bool IsValidGUIDisplay(int32_t displayIndex)
{
    if (displayIndex >= 0 && displayIndex < kGUIDisplayCount)
        return true;
    WarningString(FormatString("GUI event of display %d ignored: displays are numbered 0 to 7", int(displayIndex)));
    return false;
}
