/*
 * Hands out control ids, filters the current event for one control, tracks keyboard focus, and
 * runs the button, toggle and label on top of that. A control first gets its id from the current
 * id list, which also records the neighbours of the focused control during a key event and
 * attaches a pending name. It then asks GetEventTypeForControl what it may see of the event, and
 * draws on a repaint or passes the rest to HandleClick. The hot control in the shared state ties a
 * press to its release across events, and a handled event is marked as used so that later controls
 * leave it alone.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kKeyDown = 4, kRepaint = 7, kLayout = 8, kIgnore = 11,
                  kUsed = 12;

bool IsFocusable(int32_t focusType)
{
    return focusType != 0 && focusType != 2;
}

// Finds the neighbours of the focused control while the controls ask for their ids in order. State
// 1 is before the focused control, 2 just after it, 3 once the next one is known. For ids 5, 6, 7
// with 6 focused, previousFocusable ends as 5 and nextFocusable as 7. ResetControlIdList sets
// state 1 again for another pass.
void TrackTab(GUIContext& context, ControlIdList& list, int32_t id, bool focusable)
{
    if (context.event->type != kKeyDown || !context.enabled || !focusable)
        return;
    if (list.tabState == 1)
    {
        // Comes before the test for the focused control, so that one counts as the first too when
        // nothing focusable precedes it.
        if (list.firstFocusable == -1)
            list.firstFocusable = id;
        if (id == context.keyboardControl)
        {
            list.tabState = 2;
            list.foundKeyboardControl = true;
        }
        else
            list.previousFocusable = id;
    }
    else if (list.tabState == 2)
    {
        list.nextFocusable = id;
        list.tabState = 3;
    }
    else
        return;
    list.lastFocusable = id;
}

void RegisterControlName(GUIContext& context, int32_t id)
{
    if (!context.hasNextControlName)
        return;
    if (context.namedControls == nullptr)
        context.namedControls = new GUINamedControls;
    // An id keeps one name, so its earlier entry goes first. The loop must stop after the erase,
    // which invalidates the iterator.
    for (auto it = context.namedControls->begin(); it != context.namedControls->end(); ++it)
        if (it->second.controlId == id)
        {
            context.namedControls->erase(it);
            break;
        }
    // -1 stands for a control outside a window; FocusControl later uses this id to move the window
    // focus along with the keyboard.
    const GUIWindowRecord* window = context.windows != nullptr ? context.windows->currentWindow : nullptr;
    (*context.namedControls)[context.nextControlName] = GUINamedControl{id, window != nullptr ? window->id : -1};
    context.nextControlName.clear();
    context.hasNextControlName = false;
}

GUIContext& ContextOfEvent(const InputEventRecord& event)
{
    GUIContext* context = GetGUIContext(event.displayIndex);
    return context != nullptr ? *context : GetCurrentGUIContext();
}

// The button's id: its list's, with tab tracking and the pending name.
int32_t ButtonControlId(GUIContext& context)
{
    // Without a list there is nothing to match against, so the id is new on each call and doesn't
    // carry over to the next event.
    if (context.currentIdList == nullptr)
        return context.shared->nextControlId++;
    const int32_t id = GetIdForHint(*context.currentIdList, kGUIButtonHint, false);
    // Passed as not focusable, so TrackTab returns at once and buttons stay out of the tab order.
    TrackTab(context, *context.currentIdList, id, false);
    RegisterControlName(context, id);
    return id;
}

// What a press, release, drag or space does to a clickable control: true
// when it was clicked.
bool HandleClick(GUIContext& context, const Rectf& rect, int32_t id)
{
    InputEventRecord& event = *context.event;
    GUISharedState& shared = *context.shared;
    const bool inside = GUIRectContains(rect, event.position[0], event.position[1]);
    switch (GetEventTypeForControl(event, id))
    {
    case kMouseDown:
        if (inside)
        {
            // A press only makes the control hot; the click is reported on release. Until then
            // GetEventTypeForControl lets the hot control see the mouse even outside the clip.
            shared.hotControl = id;
            event.type = kUsed;
        }
        return false;
    case kMouseUp:
        if (shared.hotControl != id)
            return false;
        // Cleared before the inside test: a release elsewhere cancels the click, but must still
        // free the hot control, or it would go on filtering events for the others.
        shared.hotControl = 0;
        event.type = kUsed;
        if (!inside)
            return false;
        context.changed = true;
        return true;
    case kMouseDrag:
        if (shared.hotControl == id)
            event.type = kUsed;
        return false;
    case kKeyDown:
        // 32 is the space character; it clicks only the control that has the keyboard.
        if (event.character != 32 || id != context.keyboardControl)
            return false;
        event.type = kUsed;
        context.changed = true;
        return true;
    default:
        return false;
    }
}
} // namespace

bool GUIRectContains(const Rectf& r, float x, float y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void ResetControlIdList(ControlIdList& list)
{
    list.cursor = 0;
    list.firstFocusable = list.lastFocusable = list.previousFocusable = list.nextFocusable = -1;
    list.foundKeyboardControl = false;
    list.tabState = 1;
}

int32_t GetIdForHint(ControlIdList& list, int32_t hint, bool focusable)
{
    // Searches from the cursor on and never goes back, so records skipped here aren't found again
    // in this pass. With hints A, B, C and the cursor at 0, asking for C moves the cursor to 3;
    // asking for B afterwards appends a new record. Controls therefore keep their ids as long as
    // they ask in the same order, from a reset cursor.
    for (size_t i = size_t(list.cursor); i < list.records.size(); ++i)
        if (list.records[i].hint == hint && list.records[i].id != 0)
        {
            list.cursor = int32_t(i + 1);
            return list.records[i].id;
        }
    ControlIdRecord record;
    record.hint = hint;
    record.id = GetGUISharedState().nextControlId++;
    record.focusable = focusable;
    list.records.push_back(record);
    // After either way out, the returned record is at cursor - 1, which GetControlID relies on to
    // store the rect.
    list.cursor = int32_t(list.records.size());
    return record.id;
}

int32_t GetControlID(GUIContext& context, int32_t hint, int32_t focusType, const Rectf* rect)
{
    if (context.currentIdList == nullptr)
        return context.shared->nextControlId++;
    ControlIdList& list = *context.currentIdList;
    const bool focusable = IsFocusable(focusType);
    int32_t id = -1;
    // A used event neither searches the list nor moves its cursor.
    if (context.event->type != kUsed)
    {
        id = GetIdForHint(list, hint, focusable);
        TrackTab(context, list, id, focusable);
        // Layout is left out because the final rects aren't known until it has finished.
        if (rect != nullptr && context.event->type != kLayout && focusable && list.cursor > 0)
            list.records[size_t(list.cursor - 1)].rect = *rect;
    }
    // For focus type 2 the pending name isn't consumed and waits for the next control.
    if (focusType != 2)
        RegisterControlName(context, id);
    return id;
}

void SetNextControlName(GUIContext& context, const char* name)
{
    context.nextControlName = name != nullptr ? name : "";
    // A flag of its own, so that an empty name still counts as pending.
    context.hasNextControlName = true;
}

void FocusControl(GUIContext& context, const char* name)
{
    GUIWindowList* windows = context.windows;
    const auto found = context.namedControls != nullptr ? context.namedControls->find(name != nullptr ? name : "")
                                                        : GUINamedControls::iterator();
    // The null test must come first: without a map, found is a default iterator that can't be
    // compared.
    if (context.namedControls != nullptr && found != context.namedControls->end())
    {
        // The keyboard moves in any case, but the window focus follows only when no other window
        // is modal.
        context.keyboardControl = found->second.controlId;
        if (windows != nullptr &&
            (windows->modalWindow == nullptr || windows->modalWindow->id == found->second.windowId))
            windows->focusedWindow = found->second.windowId;
        return;
    }
    context.keyboardControl = 0;
    if (windows != nullptr && (windows->modalWindow == nullptr || windows->modalWindow->id == -1))
        windows->focusedWindow = -1;
}

const char* GetNameOfFocusedControl(GUIContext& context)
{
    if (context.namedControls != nullptr)
        for (const auto& [name, entry] : *context.namedControls)
            if (entry.controlId == context.keyboardControl)
                return name.c_str();
    return "";
}

int32_t NextKeyboardControl(ControlIdList* const* lists, int count, bool forward)
{
    if (count <= 0)
        return 0;
    int q = -1;
    for (int i = 0; i < count && q < 0; ++i)
        if (lists[i]->foundKeyboardControl)
            q = i;
    if (forward)
    {
        if (q >= 0 && lists[q]->nextFocusable != -1)
            return lists[q]->nextFocusable;
        // Starts after the focused list and comes to that list last, so focus wraps round. With 3
        // lists and q = 1 the order is 2, 0, 1; without a focused control it is 0, 1, 2.
        const int b = q >= 0 ? (q + 1) % count : 0;
        for (int k = 0; k < count; ++k)
            if (lists[(b + k) % count]->firstFocusable != -1)
                return lists[(b + k) % count]->firstFocusable;
        return 0;
    }
    if (q >= 0 && lists[q]->previousFocusable != -1)
        return lists[q]->previousFocusable;
    // The mirror of the forward search: q = 1 of 3 gives 0, 2, 1. Without a focused control, start
    // = count makes the first step land on the last list, giving 2, 1, 0. The stop test follows
    // the look at the list, so the stop list is searched too.
    const int start = q >= 0 ? q : count;
    const int stop = q >= 0 ? q : 0;
    for (int i = start;;)
    {
        i = (i - 1 + count) % count;
        if (lists[i]->lastFocusable != -1)
            return lists[i]->lastFocusable;
        if (i == stop)
            return 0;
    }
}

int32_t GetEventTypeForGUI(const InputEventRecord& event)
{
    const GUIContext& context = ContextOfEvent(event);
    const int32_t type = event.type;
    if (context.enabled)
    {
        // Only these types are dropped outside the clip; a drag or a mouse move still gets
        // through.
        const bool press = type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
        return press && !context.clip.GetEnabled() ? kIgnore : type;
    }
    // A disabled GUI must still lay out and draw, so these types pass.
    return type == kRepaint || type == kLayout || type == kUsed ? type : kIgnore;
}

int32_t GetEventTypeForControl(const InputEventRecord& event, int32_t controlId)
{
    const GUIContext& context = ContextOfEvent(event);
    const int32_t hot = context.shared->hotControl;
    // With no hot control nothing has captured the mouse, and the general filter decides.
    if (hot == 0)
        return GetEventTypeForGUI(event);
    const int32_t type = event.type;
    const bool inside = context.clip.GetEnabled();
    if ((type >= 0 && type <= 3) || type == 20 || type == 21)
        return context.enabled && (inside || hot == controlId) ? type : kIgnore;
    // Like the mouse types above, but the control with the keyboard also gets the event while the
    // mouse is outside the clip.
    if (type >= 4 && type <= 6)
        return context.enabled && (inside || hot == controlId || controlId == context.keyboardControl) ? type : kIgnore;
    return type;
}

bool DoButton(GUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyleData* style)
{
    // Taken before the event type is looked at, so the list's cursor advances the same way in
    // layout, repaint and input.
    const int32_t id = ButtonControlId(context);
    if (GetEventTypeForControl(*context.event, id) == kRepaint)
    {
        if (style != nullptr)
            DrawGUIStyleControl(context, *style, rect, content, id, false);
        return false;
    }
    return HandleClick(context, rect, id);
}

bool DoToggle(GUIContext& context, const Rectf& rect, int32_t controlId, bool value, const GUIContentData& content,
              const GUIStyleData* style)
{
    if (GetEventTypeForControl(*context.event, controlId) == kRepaint)
    {
        if (style != nullptr)
            DrawGUIStyleControl(context, *style, rect, content, controlId, value);
        return value;
    }
    // The toggle keeps no state; the caller has to store the returned value and pass it in next
    // time.
    return HandleClick(context, rect, controlId) ? !value : value;
}

void DoLabel(GUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyleData* style)
{
    if (context.event->type != kRepaint)
        return;
    if (style != nullptr)
        DrawGUIStyle(context, *style, rect, content, false, false, false, false);
    const Vector2f mouse(context.event->position[0], context.event->position[1]);
    // The visible rect is tested too, so a part scrolled out of the clip shows no tooltip. A later
    // label under the mouse replaces an earlier one's text.
    if (!content.tooltip.empty() && GUIRectContains(rect, mouse.x, mouse.y) &&
        GUIRectContains(context.clip.GetVisibleRect(), mouse.x, mouse.y))
    {
        context.mouseTooltip = content.tooltip;
        context.hasMouseTooltip = true;
    }
}
