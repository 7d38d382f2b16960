#pragma once

#include <cstddef>
#include <deque>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"

// Event types the queue synthesises.
enum GUIEventType
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventIgnore = 11,
    kGUIEventRefused = 16,
};

// The queue of input events the immediate-mode GUI consumes, in arrival
// order. Every queued record owns its own copy of its text.
class GUIEventQueue
{
public:
    GUIEventQueue() = default;
    ~GUIEventQueue() { Clear(); }
    GUIEventQueue(const GUIEventQueue&) = delete;
    GUIEventQueue& operator=(const GUIEventQueue&) = delete;

    void Push(const InputEventRecord& record);
    // Push, except for types 11 and 16.
    void QueueEvent(const InputEventRecord& record);
    // False when empty; otherwise the first record moves into out (which
    // must hold no owned text).
    bool PopFront(InputEventRecord& out);
    size_t Size() const { return m_Events.size(); }
    const InputEventRecord& At(size_t index) const { return m_Events[index]; }
    void EraseAt(size_t index);
    // The latest queued record of the display, or null.
    const InputEventRecord* FindLastEventFor(int display) const;
    void Clear();

private:
    std::deque<InputEventRecord> m_Events;
};

// The process-wide queue ("GUIEventManager"), made on first use.
GUIEventQueue& GetGUIEventManager();

// Where the queue learns the window height for its top-left origin; the
// window's input layer installs it. Without it the height reads 0.
class GUIScreenHeightInterface
{
public:
    virtual int GetScreenHeight() = 0;

protected:
    ~GUIScreenHeightInterface() = default;
};

class NullGUIScreenHeightInterface final : public GUIScreenHeightInterface
{
public:
    int GetScreenHeight() override { return 0; }
};

Seam<GUIScreenHeightInterface>& GUIScreenHeightSeam();

// A record of the input manager's mouse: position with a top-left origin,
// delta, pressure 1 and the highest tap count of the active touches as its
// click count.
void FillMouseEvent(int display, InputEventRecord& out);
// A press or a release; a release is followed by an up record of button 0 at
// the far position, which tells the GUI that no button is over anything.
void QueueMouseButtonEvent(int display, int button, bool down);
// A move (a drag when a button stays pressed) when the mouse moved, then the
// presses and releases of buttons 0 and 1 since the previous call.
void QueueMouseMoveEvents(int display, bool pressed0, bool pressed1);
// QueueMouseMoveEvents with the input manager's mouse buttons 0 and 1.
void QueueMouseEventsFromInput(int display);
