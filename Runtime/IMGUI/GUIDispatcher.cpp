/*
 * Feeds queued input events and repaints to the registered GUI behaviours of a display, in depth
 * order and with the windows slotted in between. ProcessGUIEvents and RepaintDisplay both go
 * through DoGUIEvent, which lays the behaviours out to learn their depths, sorts them, and then
 * dispatches front to back for input or back to front for painting. A behaviour's callback comes
 * back through the module interface to RunGUICall, which sets up the clip stack and id list around
 * the script. Keyboard focus, windows and control names live in the dispatcher between events and
 * are moved into the display's context for the length of one. The other functions do nothing, or
 * return a neutral value, while the dispatcher doesn't exist.
 */
#include "Runtime/IMGUI/GUIDispatcher.h"

#include <algorithm>
#include <vector>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManagedCalls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kKeyDown = 4, kRepaint = 7, kLayout = 8, kUsed = 12;

struct DispatchEntry
{
    int32_t depth = 0;
    GUIBehaviour* behaviour = nullptr;
    int32_t instanceID = 0;
};

// What lives between dispatches for a display.
struct PersistedState
{
    int32_t keyboardControl = 0;
    bool keyboardFocusShown = true;
    GUIWindowList* windows = nullptr;
    GUINamedControls* namedControls = nullptr;
};

struct GUIDispatcher
{
    ListNode behaviours;
    bool guiUsedLastEvent = false;
    bool didWindowsEatLastEvent[kGUIDisplayCount] = {};
    std::vector<DispatchEntry> dispatchList;
    float lastInputTime[kGUIDisplayCount] = {};
    InputEventRecord lastEvent[kGUIDisplayCount];
    PersistedState persisted[kGUIDisplayCount];

    GUIDispatcher()
    {
        behaviours.InitSentinel();
        for (int i = 0; i < kGUIDisplayCount; ++i)
            lastEvent[i].Init(i);
    }
    ~GUIDispatcher()
    {
        // The nodes belong to the behaviours, so they are only unlinked; otherwise they would keep
        // pointing at the sentinel that is destroyed here.
        while (behaviours.next != &behaviours)
            behaviours.next->RemoveFromList();
        for (int i = 0; i < kGUIDisplayCount; ++i)
        {
            lastEvent[i].FreeOwnedText();
            delete persisted[i].namedControls;
            DestroyGUIWindowList(persisted[i].windows);
        }
    }
};

GUIDispatcher* s_Dispatcher = nullptr;

constinit ManagedGUIExceptionEnd s_ManagedExceptionEnd;
constinit Seam<GUIExceptionEndInterface> s_ExceptionEndSeam("IMGUI", "GUIExceptionEndInterface", SeamNeed::kOptional,
                                                            s_ManagedExceptionEnd);

class IMGUIModuleInterface final : public IMGUIInterface
{
public:
    bool DoGUI(int32_t displayIndex, ControlIdList& idList, int32_t layoutFlag, int32_t skinMode, MonoMethod* method,
               int32_t instanceID) override
    {
        Object* object = ResolvePPtr(instanceID);
        ScriptingObjectPtr target = object != nullptr ? GetScriptingWrapper(object) : nullptr;
        if (target == nullptr || method == nullptr)
            return false;
        // The lambda captures locals by reference, which holds because RunGUICall runs the body
        // before it returns.
        return RunGUICall(displayIndex, idList, layoutFlag, skinMode, instanceID,
                          [&] { return GUIManagedCalls::InvokeOnGUI(target, method); });
    }
    void RegisterBehaviour(GUIBehaviourNode& node) override { RegisterGUIBehaviour(node); }
    ScriptingClassPtr GetGUIStyleClass() override { return GUIManagedCalls::GetGUIStyleClass(); }
    void ClearDeveloperConsole() override {}
    void SetDeveloperConsoleVisible(bool) override {}
    bool IsDeveloperConsoleVisible() override { return false; }
    int32_t GetTargetDisplays(ScriptingClassPtr scriptClass) override
    {
        return GUIManagedCalls::GetTargetDisplays(scriptClass);
    }
};
IMGUIModuleInterface* s_Interface = nullptr;

void MoveIn(GUIContext& context, PersistedState& state)
{
    context.keyboardControl = state.keyboardControl;
    context.keyboardFocusShown = state.keyboardFocusShown;
    context.windows = state.windows;
    context.namedControls = state.namedControls;
    // Drops the pointers here, so the context is their only holder until MoveOut.
    state = PersistedState();
}

void MoveOut(GUIContext& context, PersistedState& state)
{
    state.keyboardControl = context.keyboardControl;
    state.keyboardFocusShown = context.keyboardFocusShown;
    state.windows = context.windows;
    state.namedControls = context.namedControls;
    // The state has the pointers again; clearing them leaves a single owner to delete them.
    context.windows = nullptr;
    context.namedControls = nullptr;
}

bool IsAlive(const DispatchEntry& entry)
{
    // An entry without an instance id can't be looked up and counts as alive. For the others the
    // id is resolved before the raw behaviour pointer is used, because a script may have destroyed
    // the object since it was collected.
    return entry.instanceID == 0 || ResolvePPtr(entry.instanceID) != nullptr;
}

// The guarded call: nothing for a behaviour that went away.
bool CallEntry(const DispatchEntry& entry, int32_t displayIndex)
{
    return IsAlive(entry) && entry.behaviour->CallGUI(1, 0, displayIndex);
}

void DrawWindowsBetweenDepths(GUIContext& context)
{
    // The behaviours' own clip stacks are closed between their calls, so the windows need a root
    // of their own.
    context.clip.BeginOnGUI(*context.event);
    EndWindows(context, false);
    context.clip.EndOnGUI(*context.event);
}

void DispatchBackToFront(GUIContext& context, int32_t displayIndex, bool hasModal)
{
    GUIDispatcher& d = *s_Dispatcher;
    context.mouseUsed = false;
    d.guiUsedLastEvent = false;
    BeginWindows(context, true, !hasModal);
    bool windowsDrawn = false;
    // A copy, because a DoGUIEvent entered from a callback clears and refills d.dispatchList. The
    // same goes for the front-to-back loop.
    const std::vector<DispatchEntry> entries = d.dispatchList;
    // The list is sorted by rising depth, so going from the end paints the greatest depth first
    // and the smallest on top.
    for (size_t i = entries.size(); i-- > 0;)
    {
        CallEntry(entries[i], displayIndex);
        // Windows go in before the first entry with a depth below 1, though never before the first
        // call. Sorted depths -1, 0, 2, 5 paint as 5, 2, windows, 0, -1.
        if (!windowsDrawn && (i == 0 || entries[i - 1].depth < 1))
        {
            DrawWindowsBetweenDepths(context);
            windowsDrawn = true;
        }
    }
    if (!hasModal)
        return;
    // The modal window is painted after the behaviours and so lies on top of them.
    context.clip.BeginOnGUI(*context.event);
    if (context.windows != nullptr)
    {
        if (context.event->type == kRepaint)
        {
            context.shared->hoverAllowed = true;
            if (context.windows->modalWindow != nullptr)
                DrawWindow(context, *context.windows->modalWindow);
        }
        if (context.event->type != kLayout)
            ReleaseWindowReferences(context);
    }
    context.clip.EndOnGUI(*context.event);
}

bool DispatchFrontToBack(GUIContext& context, int32_t displayIndex, bool hasModal, bool eaten)
{
    GUIDispatcher& d = *s_Dispatcher;
    // Starts from the stored flag, so an event that doesn't touch the mouse, such as a key, leaves
    // it as it was; a repaint resets it.
    context.mouseUsed = d.guiUsedLastEvent;
    bool windowsDone = false;
    const std::vector<DispatchEntry> entries = d.dispatchList;
    for (size_t i = 0; i < entries.size() && !eaten; ++i)
    {
        // The windows get their turn with the first entry behind them. For depths -1, 0, 2, 5 that
        // is the entry at 2; with no depth above 0 it is the last entry, and with a modal window
        // the first, so the modal one comes ahead of the behaviours.
        const bool windowsNow = !windowsDone && (hasModal || i + 1 == entries.size() || entries[i].depth > 0);
        if (windowsNow)
            BeginWindows(context, true, !hasModal);
        // BeginWindows may already have used the event; then the entry isn't called, but
        // EndWindows below still runs to match it.
        eaten = context.event->type == kUsed || CallEntry(entries[i], displayIndex);
        if (windowsNow)
        {
            EndWindows(context, !hasModal);
            windowsDone = true;
        }
    }
    return eaten;
}

void TabToNextControl(GUIContext& context, int tabDirection)
{
    std::vector<ControlIdList*> lists;
    // Tab stays inside a focused window. Otherwise it runs through the behaviours' lists in depth
    // order, using what TrackTab recorded while they handled this key.
    if (GUIWindowRecord* focused = GetFocusedWindow(context))
        lists.push_back(&focused->idList);
    else
        for (const DispatchEntry& entry : s_Dispatcher->dispatchList)
            if (IsAlive(entry))
                lists.push_back(&entry.behaviour->GetGUIIdList());
    context.keyboardControl = NextKeyboardControl(lists.data(), int(lists.size()), tabDirection > 0);
}
} // namespace

void RegisterGUIBehaviour(GUIBehaviourNode& node)
{
    // Inserting before the sentinel appends, so behaviours of equal depth keep the order of
    // registration.
    if (s_Dispatcher != nullptr)
        node.InsertBefore(s_Dispatcher->behaviours);
}

void InstallIMGUIPlayerLoop()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kGUIEventProcessing, &ProcessGUIEvents);
    SetPlayerLoopDisplayHook(PlayerLoopHook::kGUIDisplay, &RepaintDisplay);
}

void IMGUIModuleInitialize()
{
    if (s_Dispatcher != nullptr)
        return;
    s_Interface = new IMGUIModuleInterface;
    SetIMGUIInterface(s_Interface);
    s_Dispatcher = new GUIDispatcher;
    CreateGUIContexts();
}

void IMGUIModuleCleanup()
{
    if (s_Dispatcher == nullptr)
        return;
    // The contexts go before the dispatcher that keeps their lists between events, and the
    // interface is unset before it is deleted, so no one can fetch a dangling pointer.
    DestroyGUIContexts();
    delete s_Dispatcher;
    s_Dispatcher = nullptr;
    SetIMGUIInterface(nullptr);
    delete s_Interface;
    s_Interface = nullptr;
}

void ProcessGUIEvents()
{
    if (s_Dispatcher == nullptr)
        return;
    GUIEventQueue& queue = GetGUIEventManager();
    // Done before the events are handled, because used ones leave the queue while a later repaint
    // still needs the latest mouse position.
    for (int i = 0; i < kGUIDisplayCount; ++i)
        if (const InputEventRecord* last = queue.FindLastEventFor(i))
            s_Dispatcher->lastEvent[i].CopyFrom(*last);
    std::vector<size_t> used;
    for (size_t i = 0; i < queue.Size(); ++i)
    {
        InputEventRecord copy;
        copy.Init(0);
        // Works on a copy, whose type DoGUIEvent changes; the queued event stays as it was. The
        // copy has text of its own, freed at the end of the round.
        copy.Assign(queue.At(i));
        if (copy.type != kMouseMove && IsValidGUIDisplay(copy.displayIndex))
        {
            if (copy.type == kMouseDown || copy.type == kMouseUp || copy.type == kKeyDown)
                if (TimeManager* time = GetTimeManager())
                    s_Dispatcher->lastInputTime[copy.displayIndex] = float(time->GetRealtimeSinceStartup());
            DoGUIEvent(copy, true);
            if (copy.type == kUsed)
                used.push_back(i);
        }
        copy.FreeOwnedText();
    }
    // Erases from the back so that the remaining indices stay right: with 1 and 3 used, erasing 1
    // first would move the event at 3 to 2.
    for (size_t k = used.size(); k-- > 0;)
        queue.EraseAt(used[k]);
}

void RepaintDisplay(int32_t displayIndex)
{
    if (s_Dispatcher == nullptr || !IsValidGUIDisplay(displayIndex))
        return;
    // Cleared ahead of the painting so that a value from an earlier frame doesn't linger.
    if (InputManager* input = GetInputManager())
        input->textFieldInput = false;
    InputEventRecord repaint;
    repaint.Init(displayIndex);
    // The last event supplies the mouse position; the type and the display are then overwritten.
    repaint.Assign(s_Dispatcher->lastEvent[displayIndex]);
    repaint.type = kRepaint;
    repaint.displayIndex = displayIndex;
    DoGUIEvent(repaint, false);
    repaint.FreeOwnedText();
}

void DoGUIEvent(InputEventRecord& incoming, bool frontToBack)
{
    if (s_Dispatcher == nullptr || !IsValidGUIDisplay(incoming.displayIndex))
        return;
    GUIDispatcher& d = *s_Dispatcher;
    const int32_t display = incoming.displayIndex;
    GUIContext& context = *GetGUIContext(display);
    const uint32_t displayBit = 1u << display;
    // Checked before the push; from PushGUIDisplay on, each way out has to call MoveOut and
    // PopGUIDisplay.
    if (GetGUIDisplayStackDepth() >= kGUIDisplayStackSize)
    {
        ErrorString("GUI display stack overflow");
        return;
    }
    GUIManagedCalls::MakeMasterEventCurrent(display);
    context.event->CopyFrom(incoming);
    InputEventRecord& event = *context.event;
    PushGUIDisplay(display);
    MoveIn(context, d.persisted[display]);
    context.pixelsPerPoint = 1.0f;
    if (d.behaviours.next == &d.behaviours)
    {
        MoveOut(context, d.persisted[display]);
        ReleaseWindowReferences(context);
        PopGUIDisplay();
        d.guiUsedLastEvent = false;
        return;
    }
    // A locked cursor points at nothing on the screen, so the mouse is moved far away and no
    // ordinary control reacts to it.
    if (WindowsScreenManager* screen = GetScreenManager(); screen != nullptr && screen->GetCursorLockState() == 1)
        event.position[0] = event.position[1] = -10000.0f;
    // Kept because event.type is changed to layout further down and scripts may mark the event as
    // used.
    const int32_t incomingType = event.type;
    int tabDirection = 0;
    if (incomingType == kKeyDown && (event.character == 9 || event.character == 25))
        tabDirection = (event.modifiers & 1) != 0 ? -1 : 1;

    // Collect; a visit survives behaviours leaving the list while it runs.
    std::vector<DispatchEntry> collected;
    bool eaten = false;
    ListNode visited;
    visited.InitSentinel();
    while (d.behaviours.next != &d.behaviours)
    {
        ListNode* node = d.behaviours.next;
        // Moved before its callback runs, so the loop never holds on to a node that the callback
        // may unlink or destroy. A behaviour registered meanwhile lands in d.behaviours and is
        // still visited.
        node->InsertBefore(visited);
        GUIBehaviour* behaviour = static_cast<GUIBehaviourNode*>(node)->GetOwner();
        if ((behaviour->GetGUIDisplayMask() & displayBit) == 0)
            continue;
        if (behaviour->GetGUIUseLayout())
            collected.push_back(DispatchEntry{0, behaviour, behaviour->GetGUIInstanceID()});
        else if (!eaten)
            eaten = behaviour->CallGUI(0, 0, display);
    }
    // Moves the nodes back one by one to the end, which restores their order.
    while (visited.next != &visited)
        visited.next->InsertBefore(d.behaviours);

    const bool hasModal = HasModalWindow(context);
    d.dispatchList.clear();
    if (!collected.empty())
    {
        event.type = kLayout;
        BeginWindows(context, true, !hasModal);
        for (DispatchEntry& entry : collected)
        {
            CallEntry(entry, display);
            // The depth is whatever the script left in the context during its layout call, so it
            // is only known after that call.
            entry.depth = context.depth;
            d.dispatchList.push_back(entry);
        }
        context.clip.BeginOnGUI(event);
        EndWindows(context, !hasModal);
        context.clip.EndOnGUI(event);
        // Stable, so behaviours of equal depth stay in registration order instead of changing
        // places between events.
        std::stable_sort(d.dispatchList.begin(), d.dispatchList.end(),
                         [](const DispatchEntry& a, const DispatchEntry& b) { return a.depth < b.depth; });
        event.type = incomingType;
    }
    if (!frontToBack)
        DispatchBackToFront(context, display, hasModal);
    else
    {
        eaten = DispatchFrontToBack(context, display, hasModal, eaten);
        // A press that nothing took falls on empty space and drops the keyboard focus.
        if (incomingType == kMouseDown && !eaten)
            context.keyboardControl = 0;
        if (incomingType == kMouseDown || incomingType == kMouseUp)
            context.mouseUsed = context.mouseUsed || eaten;
    }
    // Tab moves the focus only if no control used the key itself, for example as typed text.
    if (tabDirection != 0 && !eaten && !d.dispatchList.empty())
        TabToNextControl(context, tabDirection);

    MoveOut(context, d.persisted[display]);
    ReleaseWindowReferences(context);
    d.guiUsedLastEvent = context.mouseUsed;
    if (d.guiUsedLastEvent)
        GUIManagedCalls::SetMouseMoved();
    // Reports back whether the event was used; ProcessGUIEvents removes it from the queue on that
    // basis.
    incoming.type = event.type;
    PopGUIDisplay();
}

bool RunGUICall(int32_t displayIndex, ControlIdList& idList, int32_t layoutFlag, int32_t skinMode, int32_t instanceID,
                const GUICallBody& body)
{
    GUIContext* found = GetGUIContext(displayIndex);
    if (found == nullptr)
        return false;
    GUIContext& context = *found;
    context.clip.BeginOnGUI(*context.event);
    // Makes the behaviour's list current for GetControlID; both branches below undo it by lowering
    // guiDepth and clearing currentIdList.
    context.ResetForGUICode(&idList);
    GUIManagedCalls::BeginGUI(skinMode, instanceID, layoutFlag);
    ScriptingObjectPtr exception = body();
    if (exception == nullptr)
    {
        GUIManagedCalls::EndGUI(layoutFlag);
        context.FreeTexts();
        --context.guiDepth;
        context.currentIdList = nullptr;
        context.clip.EndOnGUI(*context.event);
    }
    else
    {
        const bool exitSignal = s_ExceptionEndSeam->EndGUIFromException(exception, instanceID);
        // An exception can leave pushed clips behind, so the stack is emptied without the balance
        // check of EndOnGUI.
        context.clip.Clear();
        context.FreeTexts();
        --context.guiDepth;
        context.currentIdList = nullptr;
        // A deliberate exit from the GUI code ends like a normal call and still reports whether
        // the event was used; a real error reports false.
        if (!exitSignal)
            return false;
    }
    return context.event->type == kUsed;
}

bool ManagedGUIExceptionEnd::EndGUIFromException(ScriptingObjectPtr exception, int32_t instanceID)
{
    // True means the exception was only a signal to leave the GUI code, so it isn't logged.
    if (GUIManagedCalls::EndGUIFromException(exception))
        return true;
    LogScriptingException(exception, instanceID, nullptr);
    return false;
}

Seam<GUIExceptionEndInterface>& GUIExceptionEndSeam()
{
    return s_ExceptionEndSeam;
}

void BeginGUIContainer(int32_t key)
{
    GUIContext& context = GetCurrentGUIContext();
    // The list is kept in the context under its key, so the container's controls find their ids
    // again on the next event.
    std::unique_ptr<ControlIdList>& list = context.containerIdLists[key];
    if (!list)
        list = std::make_unique<ControlIdList>();
    context.ResetForGUICode(list.get());
}

void EndGUIContainer()
{
    GUIContext& context = GetCurrentGUIContext();
    // Undoes BeginGUIContainer with the same steps as RunGUICall; the clip stack isn't begun or
    // ended by this pair.
    context.FreeTexts();
    --context.guiDepth;
    context.currentIdList = nullptr;
}

bool GetGUIUsedLastEvent()
{
    return s_Dispatcher != nullptr && s_Dispatcher->guiUsedLastEvent;
}

void SetDidGUIWindowsEatLastEvent(bool value)
{
    // Stored for the display of the current context, so it has to be called while that display's
    // GUI is running.
    if (s_Dispatcher != nullptr)
        s_Dispatcher->didWindowsEatLastEvent[GetCurrentGUIContext().displayIndex] = value;
}

float GetGUILastInputTime(int32_t displayIndex)
{
    if (s_Dispatcher == nullptr || displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return 0.0f;
    return s_Dispatcher->lastInputTime[displayIndex];
}

float GetGUICursorFlashSpeed()
{
    constexpr float kCaretBlinkMilliseconds = 530.0f;
    // Turns the blink time into a rate per second: 1000 / 530 is about 1.89.
    return 1000.0f / kCaretBlinkMilliseconds;
}
