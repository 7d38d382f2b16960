/*
 * Keeps the list of GUI windows, routes events to them and runs their functions. DoWindow only
 * records a window together with the colors, matrix and enabled flag of the moment; its function
 * runs later, from BeginWindows for input events and from EndWindows for layout and repaint.
 * Between those two calls DoWindow must be repeated for each window that is to live on, because
 * the layout pass deletes the ones not marked used. The list is ordered front to back by depth,
 * and the modal window is held apart from it. Drags and MoveWindow change the stored rect, which
 * the next DoWindow hands back.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManagedCalls.h"
#include "Runtime/IMGUI/GUIState.h"

namespace
{
// Values of the event's type that are used by name below.
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kScrollWheel = 6, kRepaint = 7, kLayout = 8,
                  kIgnore = 11, kUsed = 12;

// The one window drag under way: the grab offset and the window's size.
struct DragStart
{
    // The grab offset is the mouse position minus the window's corner, both in absolute
    // coordinates. One record is enough because a drag requires hotControl, which holds a single
    // id.
    Vector2f offset;
    Vector2f size;
} s_Drag;

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    InvertMatrix4x4Full(m, out);
    return out;
}

bool Contains(const Rectf& r, const Vector2f& p)
{
    return GUIRectContains(r, p.x, p.y);
}

Vector2f Mouse(const GUIContext& context)
{
    return Vector2f(context.event->position[0], context.event->position[1]);
}

void DestroyWindow(GUIWindowRecord* window)
{
    delete window;
}

// The window whose rect holds the mouse, modal first, then front to back
// under each window's own matrix.
GUIWindowRecord* WindowUnderMouse(GUIContext& context)
{
    // The modal window is tested with the event's present mouse position.
    GUIWindowList& list = *context.windows;
    if (list.modalWindow != nullptr && Contains(list.modalWindow->rect, Mouse(context)))
        return list.modalWindow;
    for (GUIWindowRecord* window : list.windows)
    {
        // Setting a matrix rewrites the mouse position of the event it is given, so each test
        // works on a copy and the real event stays as it is. The clip is left with the matrix of
        // the window tested last; the callers' SavedWindowState puts the right one back.
        InputEventRecord copy;
        copy.Init(context.displayIndex);
        copy.Assign(*context.event);
        context.clip.SetMatrix(copy, window->matrix);
        const bool hit = Contains(window->rect, Vector2f(copy.position[0], copy.position[1]));
        // The copy's text must be freed by hand before either way out of this pass.
        copy.FreeOwnedText();
        if (hit)
            return window;
    }
    return nullptr;
}

// Picks the window that receives the event, or null for none. Along the way it updates focus and
// order on a press, the hover flag on repaint and the used marks on layout. With noModal set the
// modal window does not block the others.
GUIWindowRecord* WindowForEvent(GUIContext& context, bool noModal)
{
    GUIWindowList& list = *context.windows;
    const bool modalBlocks = !noModal && list.modalWindow != nullptr;
    switch (context.event->type)
    {
    case kMouseDown:
    {
        // A press outside all windows takes the focus away, as -1 stands for no window.
        list.focusedWindow = -1;
        GUIWindowRecord* target = modalBlocks ? list.modalWindow : WindowUnderMouse(context);
        if (target == nullptr)
            return nullptr;
        // BeginWindows has sorted a stale list already, so the depths run from 0 and -1 puts this
        // window in front. Sort then renumbers: 0, 1, -1 becomes 1, 2, 0.
        target->depth = -1;
        list.focusedWindow = target->id;
        list.Sort();
        return target;
    }
    case 1:
    case 2:
    case 3:
        if (modalBlocks)
            return list.modalWindow;
        // While a control is hot the events stay with the focused window, which the press
        // selected. A drag thus continues when the mouse leaves the window.
        if (context.shared->hotControl != 0)
            return list.Find(list.focusedWindow);
        return WindowUnderMouse(context);
    case 6:
    case 9:
    case 10:
    case 15:
        if (noModal || list.modalWindow == nullptr)
            return WindowUnderMouse(context);
        return list.modalWindow;
    case kRepaint:
        // Nothing is drawn for windows yet. This keeps the controls outside windows, drawn after
        // BeginWindows, from showing hover when a window covers the mouse or a modal one blocks
        // them.
        context.shared->hoverAllowed = !(modalBlocks || WindowUnderMouse(context) != nullptr);
        return nullptr;
    case kLayout:
        // DoWindow sets the mark again for each window still wanted; EndWindows deletes the rest.
        // With noModal the modal window's mark is left alone, and EndWindows then leaves that
        // window alone too.
        for (GUIWindowRecord* window : list.windows)
            window->used = false;
        if (!noModal && list.modalWindow != nullptr)
            list.modalWindow->used = false;
        return nullptr;
    // Other events follow the focus and not the mouse.
    default:
        if (modalBlocks)
            return list.modalWindow;
        return list.Find(list.focusedWindow);
    }
}

// What a window pass keeps of the context and puts back.
struct SavedWindowState
{
    explicit SavedWindowState(GUIContext& c)
        : context(c), matrix(c.clip.GetMatrix()), color(c.color), backgroundColor(c.backgroundColor),
          contentColor(c.contentColor), enabled(c.enabled)
    {
    }
    ~SavedWindowState()
    {
        // The event is passed along so that its mouse position goes back to the restored matrix as
        // well.
        context.clip.SetMatrix(*context.event, matrix);
        context.color = color;
        context.backgroundColor = backgroundColor;
        context.contentColor = contentColor;
        context.enabled = enabled;
    }
    GUIContext& context;
    Matrix4x4f matrix;
    ColorRGBA color, backgroundColor, contentColor;
    bool enabled;
};
} // namespace

// The list owns its records. The modal window is not in the vector and is deleted separately,
// which does nothing when it is null.
GUIWindowList::~GUIWindowList()
{
    for (GUIWindowRecord* window : windows)
        DestroyWindow(window);
    DestroyWindow(modalWindow);
}

// Searches the modal window too, so the result may be a record that is not in the vector;
// RestackWindow has to tell the two apart.
GUIWindowRecord* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindowRecord* window : windows)
        if (window->id == id)
            return window;
    return modalWindow != nullptr && modalWindow->id == id ? modalWindow : nullptr;
}

void GUIWindowList::Sort()
{
    // Stable, so windows of equal depth keep their order and do not swap places from one pass to
    // the next.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const GUIWindowRecord* a, const GUIWindowRecord* b) { return a->depth < b->depth; });
    // Renumbers from 0 without gaps: depths -1, 0, 2 become 0, 1, 2. That leaves -1 free for the
    // next window to be brought forward.
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int32_t(i);
    needsSort = false;
}

// Takes the pointer by reference to clear it, so a later test for null or a second call works.
void DestroyGUIWindowList(GUIWindowList*& list)
{
    delete list;
    list = nullptr;
}

bool HasModalWindow(const GUIContext& context)
{
    return context.windows != nullptr && context.windows->modalWindow != nullptr;
}

// Registers the window or refreshes its record and returns the rect it now has, which the caller
// should pass in again next time. The window's function is not run here.
Rectf DoWindow(GUIContext& context, const GUIWindowCall& call, bool modal)
{
    // The list is created by the first window; the other functions treat a null list as having no
    // windows.
    if (context.windows == nullptr)
        context.windows = new GUIWindowList;
    GUIWindowList& list = *context.windows;
    // Set while DrawWindow runs a window's function. Refusing the call here also keeps the vector
    // from growing while a pass walks it.
    if (list.currentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.");
        return Rectf();
    }
    GUIWindowRecord* window = nullptr;
    auto inList = std::find_if(list.windows.begin(), list.windows.end(),
                               [&](const GUIWindowRecord* w) { return w->id == call.id; });
    if (inList != list.windows.end())
        window = *inList;
    else if (list.modalWindow != nullptr && list.modalWindow->id == call.id)
        window = list.modalWindow;
    if (window == nullptr)
    {
        // A second modal window is refused before a record is made, so the caller gets its own
        // rect back and nothing has to be undone.
        if (modal && list.modalWindow != nullptr)
        {
            LogMessage("You cannot show two modal windows at once", 0, "Runtime/IMGUI/GUIWindows", 0,
                       kLogModeErrorEntry);
            return call.clientRect;
        }
        window = new GUIWindowRecord;
        window->id = call.id;
        window->ownerValue = call.ownerValue;
        if (modal)
            list.modalWindow = window;
        else
        {
            list.windows.push_back(window);
            list.needsSort = true;
        }
    }
    else if (modal && list.modalWindow != window)
    {
        if (list.modalWindow == nullptr)
        {
            // An ordinary window turns modal: the same record moves from the vector to
            // modalWindow, keeping its rect and control ids. It must leave the vector, or it would
            // be drawn and deleted twice.
            list.modalWindow = window;
            if (inList != list.windows.end())
                list.windows.erase(inList);
            list.needsSort = true;
        }
        else
            LogMessage("Attempting to show modal windows at once; the newer windows will not be modal", 0,
                       "Runtime/IMGUI/GUIWindows", 0, kLogModeErrorEntry);
    }
    // A move made since the last call wins once over the caller's rect. After a drag from (0, 0)
    // to (30, 10) the call still passes (0, 0) but gets (30, 10) back; from the next call on the
    // caller's rect counts again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = call.clientRect;
    // A null title leaves the previous one in place.
    if (call.title != nullptr)
        window->title = *call.title;
    window->style = call.style;
    window->nativeStyle = call.nativeStyle;
    window->windowFunction = call.windowFunction;
    window->nativeFunction = call.nativeFunction;
    window->skin = call.skin;
    // Saves the window from the deletion in the layout pass. The context's look is stored beside
    // it because the function runs later, when the context may hold other values.
    window->used = true;
    window->enabled = context.enabled;
    window->color = context.color;
    window->backgroundColor = context.backgroundColor;
    window->contentColor = context.contentColor;
    window->matrix = context.clip.GetMatrix();
    window->forceRect = call.forceRect;
    return window->rect;
}

void DragWindow(GUIContext& context, const Rectf& dragRect)
{
    GUIWindowRecord* window = context.windows != nullptr ? context.windows->currentWindow : nullptr;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // Taken for every event type, before the switch, so that the id sequence is the same in each
    // pass and the id held in hotControl still matches.
    const int32_t id = GetControlID(context, 0, 0);
    InputEventRecord& event = *context.event;
    GUISharedState& shared = *context.shared;
    const Vector2f absolute = context.clip.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(event, id))
    {
    case kMouseDown:
        if (Contains(dragRect, Mouse(context)))
        {
            // Becoming hot routes the following drag events here even when the mouse is outside
            // dragRect.
            shared.hotControl = id;
            event.type = kUsed;
            // The rect is in the window's matrix space and the mouse in absolute space, so the
            // corner is transformed before subtracting. With the corner at (100, 50) and the mouse
            // at (110, 55) the offset is (10, 5).
            const Vector3f corner = window->matrix.MultiplyPoint3(Vector3f(window->rect.x, window->rect.y, 0.0f));
            s_Drag.offset = absolute - Vector2f(corner.x, corner.y);
            s_Drag.size = Vector2f(window->rect.width, window->rect.height);
        }
        break;
    case kMouseUp:
        if (shared.hotControl == id)
        {
            shared.hotControl = 0;
            event.type = kUsed;
        }
        break;
    case kMouseDrag:
        if (shared.hotControl == id)
        {
            // The offset from the press gives the new corner: the mouse at (140, 65) puts it at
            // (130, 60). The inverse matrix takes it back to the space of the rect. The size is
            // the one from the press, so dragging does not resize.
            const Vector2f target = absolute - s_Drag.offset;
            const Vector3f corner = Inverse(window->matrix).MultiplyPoint3(Vector3f(target.x, target.y, 0.0f));
            window->rect = Rectf(corner.x, corner.y, s_Drag.size.x, s_Drag.size.y);
            // Makes the next DoWindow keep this rect instead of the caller's.
            window->moved = true;
            event.type = kUsed;
        }
        break;
    default:
        break;
    }
}

void FocusWindow(GUIContext& context, int32_t id)
{
    GUIWindowList* list = context.windows;
    // While a modal window exists the focus can go to that window alone.
    if (list != nullptr && (list->modalWindow == nullptr || list->modalWindow->id == id))
        list->focusedWindow = id;
}

namespace
{
// Moves the window (not the modal one) before every other window (front) or
// behind them (back), never at a depth on the other side of 0.
void RestackWindow(GUIContext& context, int32_t id, bool front)
{
    GUIWindowList* list = context.windows;
    GUIWindowRecord* window = list != nullptr ? list->Find(id) : nullptr;
    if (window == nullptr || window == list->modalWindow)
        return;
    // Starting from 0 keeps the edge on its own side. Depths 0, 1, 2 give -1 for the front and 3
    // for the back; a second call before the sort gives -2 or 4, so the latest call wins.
    int32_t edge = 0;
    for (const GUIWindowRecord* w : list->windows)
        edge = front ? std::min(edge, w->depth) : std::max(edge, w->depth);
    window->depth = front ? edge - 1 : edge + 1;
    // The order is not changed here, so a window's function may call this while the list is being
    // walked.
    list->needsSort = true;
}
} // namespace

void BringWindowToFront(GUIContext& context, int32_t id)
{
    RestackWindow(context, id, true);
}

void BringWindowToBack(GUIContext& context, int32_t id)
{
    RestackWindow(context, id, false);
}

void MoveWindow(GUIContext& context, int32_t id, const Rectf& rect)
{
    GUIWindowRecord* window = context.windows != nullptr ? context.windows->Find(id) : nullptr;
    // An unchanged rect is not marked as moved, which would make the next DoWindow ignore its
    // caller's rect.
    if (window != nullptr && window->rect != rect)
    {
        window->rect = rect;
        window->moved = true;
    }
}

Rectf GetWindowRect(GUIContext& context, int32_t id)
{
    GUIWindowRecord* window = context.windows != nullptr ? context.windows->Find(id) : nullptr;
    return window != nullptr ? window->rect : Rectf();
}

Rectf GetWindowsBounds(GUIContext& context)
{
    if (context.windows == nullptr)
        return Rectf();
    // The starting values are chosen so that x + width is 0 and not an overflow. A first rect at
    // 10 with width 20 then gives right = max(0, 30) = 30, x = 10 and width = 20.
    float x = FLT_MAX, y = FLT_MAX, right = 0.0f, bottom = 0.0f;
    float width = -FLT_MAX, height = -FLT_MAX;
    auto add = [&](const Rectf& r)
    {
        right = std::max(x + width, r.x + r.width);
        bottom = std::max(y + height, r.y + r.height);
        x = std::min(x, r.x);
        y = std::min(y, r.y);
        width = right - x;
        height = bottom - y;
    };
    for (const GUIWindowRecord* w : context.windows->windows)
        add(w->rect);
    if (context.windows->modalWindow != nullptr)
        add(context.windows->modalWindow->rect);
    return Rectf(x, y, width, height);
}

GUIWindowRecord* GetFocusedWindow(GUIContext& context)
{
    return context.windows != nullptr ? context.windows->Find(context.windows->focusedWindow) : nullptr;
}

// Clears what the caller lent for one event. The records themselves stay, with their rect, depth
// and title, and have no function to run until DoWindow supplies it again.
void ReleaseWindowReferences(GUIContext& context)
{
    if (context.windows == nullptr)
        return;
    auto release = [](GUIWindowRecord* w)
    {
        w->windowFunction = w->skin = w->style = nullptr;
        w->nativeFunction = nullptr;
        w->nativeStyle = nullptr;
    };
    for (GUIWindowRecord* w : context.windows->windows)
        release(w);
    if (context.windows->modalWindow != nullptr)
        release(context.windows->modalWindow);
}

// Runs one window's function under the state DoWindow recorded. Colors, enabled flag and matrix
// are not put back here; BeginWindows and EndWindows do that through SavedWindowState.
void DrawWindow(GUIContext& context, GUIWindowRecord& window)
{
    GUIWindowList& list = *context.windows;
    context.color = window.color;
    context.backgroundColor = window.backgroundColor;
    context.contentColor = window.contentColor;
    context.enabled = window.enabled;
    // Must come before the mouse test below, which needs the position in the window's own space.
    context.clip.SetMatrix(*context.event, window.matrix);
    list.currentWindow = &window;
    const bool inside = Contains(window.rect, Mouse(context));
    if (context.event->type == kRepaint && inside)
        context.mouseUsed = true;
    const bool focusShown = context.keyboardFocusShown;
    const bool focused = list.focusedWindow == window.id;
    // The frame is drawn before the clip is pushed, since window.rect is in the outer coordinates.
    // The focused window is drawn as on, which selects states 4 to 7 of its style.
    if (window.nativeStyle != nullptr && context.event->type == kRepaint)
        DrawGUIStyle(context, *window.nativeStyle, window.rect, window.title, inside, false, focused, false);
    context.clip.Push(*context.event, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    ControlIdList* savedList = context.currentIdList;
    // The window has its own id list, so the ids of its controls do not depend on how many
    // controls are used outside it.
    context.ResetForGUICode(&window.idList);
    // Only the focused window shows keyboard focus on its controls. It is set after the reset and
    // put back at the end for the code around the window.
    context.keyboardFocusShown = focused;
    if (window.nativeFunction)
        window.nativeFunction(window);
    else
        GUIManagedCalls::CallWindowDelegate(window);
    context.FreeTexts();
    --context.guiDepth;
    context.currentIdList = savedList;
    context.clip.Pop(*context.event);
    // From here on DoWindow is accepted again and DragWindow is refused.
    list.currentWindow = nullptr;
    context.keyboardFocusShown = focusShown;
}

// Opens the window pass, ahead of the controls outside windows, so that a window in front gets an
// input event first.
void BeginWindows(GUIContext& context, bool beginClip, bool noModal)
{
    if (context.windows == nullptr)
        return;
    SavedWindowState saved(context);
    if (beginClip)
        context.clip.BeginOnGUI(*context.event);
    GUIWindowList& list = *context.windows;
    // Hit testing walks the vector and takes the first match, so the order has to be right before
    // a target is chosen.
    if (list.needsSort)
        list.Sort();
    GUIWindowRecord* target = WindowForEvent(context, noModal);
    if (target != nullptr && target->HasFunction())
    {
        DrawWindow(context, *target);
        const bool modalBlocks = !noModal && list.modalWindow != nullptr;
        const int32_t type = context.event->type;
        // What the modal window did not use is turned into an ignored event, so a press or scroll
        // beside it does not reach the controls beneath. Types 1 to 3 are let through while a
        // control is hot, so that control can finish its drag.
        if (modalBlocks && (type == kMouseDown || type == kScrollWheel ||
                            ((type == 1 || type == 2 || type == 3) && context.shared->hotControl == 0)))
            context.event->type = kIgnore;
    }
    if (beginClip)
        context.clip.EndOnGUI(*context.event);
}

// Closes the window pass: draws on repaint; on layout deletes the windows no longer asked for and
// lays out the others.
void EndWindows(GUIContext& context, bool noModal)
{
    if (context.windows == nullptr)
        return;
    GUIWindowList& list = *context.windows;
    {
        SavedWindowState saved(context);
        const bool modalBlocks = !noModal && list.modalWindow != nullptr;
        if (context.event->type == kRepaint)
        {
            GUIWindowRecord* p = list.modalWindow != nullptr ? list.modalWindow : WindowUnderMouse(context);
            // Back to front, so that nearer windows paint over farther ones.
            for (size_t i = list.windows.size(); i-- > 0;)
            {
                GUIWindowRecord* w = list.windows[i];
                // Just the window under the mouse may show hover, and none of the listed ones may
                // while a modal window exists.
                context.shared->hoverAllowed = w == p && list.modalWindow == nullptr;
                if (w->HasFunction())
                    DrawWindow(context, *w);
            }
            context.shared->hoverAllowed = noModal || list.modalWindow == nullptr;
        }
        else if (context.event->type == kLayout)
        {
            // Walking backwards keeps the indices still to be visited valid after an erase.
            for (size_t i = list.windows.size(); i-- > 0;)
                if (!list.windows[i]->used)
                {
                    DestroyWindow(list.windows[i]);
                    list.windows.erase(list.windows.begin() + std::ptrdiff_t(i));
                    list.needsSort = true;
                }
            // The focused window may be among those just deleted; its id must not linger, or a new
            // window with the same id would start out focused.
            if (list.Find(list.focusedWindow) == nullptr)
                list.focusedWindow = -1;
            if (modalBlocks && !list.modalWindow->used)
            {
                DestroyWindow(list.modalWindow);
                list.modalWindow = nullptr;
            }
            if (list.needsSort)
                list.Sort();
            if (modalBlocks && list.modalWindow != nullptr && list.modalWindow->HasFunction())
                DrawWindow(context, *list.modalWindow);
            // The loop runs over a copy of the pointers, so a change to the vector by a window's
            // function cannot invalidate the iteration.
            const std::vector<GUIWindowRecord*> windows = list.windows;
            for (GUIWindowRecord* w : windows)
                if (w->HasFunction())
                    DrawWindow(context, *w);
        }
    }
    // The references are kept through layout, and also while a modal window blocks the others.
    if (context.event->type != kLayout && (noModal || list.modalWindow == nullptr))
        ReleaseWindowReferences(context);
}
