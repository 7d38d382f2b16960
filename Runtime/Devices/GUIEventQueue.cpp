/*
 * Turns the input manager's mouse state into GUI event records and queues them until the GUI takes
 * them. QueueMouseEventsFromInput reads the buttons, QueueMouseMoveEvents compares them with the
 * previous call, and the resulting records go through QueueEvent, which filters by type. The
 * previous button states are shared by all displays. Queued records own their text, so each way
 * out of the queue frees it explicitly.
 */
#include "Runtime/Devices/GUIEventQueue.h"

#include <limits>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TouchTracker.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

SORVI_DEFINE_SEAM(GUIScreenHeightSeam, GUIScreenHeightInterface, NullGUIScreenHeightInterface, Devices, kRequired)

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemInput, "Input", "GUIEventManager");
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecordOnDemand<GUIEventQueue>(s_Record);

// The button states QueueMouseMoveEvents saw last.
bool s_Pressed0 = false;
bool s_Pressed1 = false;

constexpr float kFarPosition = std::numeric_limits<float>::max();
} // namespace

// The record is made in place and then assigned, so the text is copied once, straight into the
// queue's own record.
void GUIEventQueue::Push(const InputEventRecord& record)
{
    m_Events.emplace_back();
    m_Events.back().Assign(record);
}

void GUIEventQueue::QueueEvent(const InputEventRecord& record)
{
    if (record.type != kGUIEventIgnore && record.type != kGUIEventRefused)
        Push(record);
}

bool GUIEventQueue::PopFront(InputEventRecord& out)
{
    if (m_Events.empty())
        return false;
    out.Assign(m_Events.front());
    // The caller has its copy by now; the queue's text must be freed while the front record is
    // still there.
    m_Events.front().FreeOwnedText();
    m_Events.pop_front();
    return true;
}

void GUIEventQueue::EraseAt(size_t index)
{
    if (index >= m_Events.size())
        return;
    m_Events[index].FreeOwnedText();
    m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

// Searches from the newest end. The pointer survives later pushes, since a deque does not move its
// elements then, but EraseAt or Clear can invalidate it.
const InputEventRecord* GUIEventQueue::FindLastEventFor(int display) const
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == display)
            return &*it;
    return nullptr;
}

void GUIEventQueue::Clear()
{
    for (InputEventRecord& record : m_Events)
        record.FreeOwnedText();
    // Swapping with an empty deque also gives back the storage, which a plain clear may keep.
    std::deque<InputEventRecord>().swap(m_Events);
}

GUIEventQueue& GetGUIEventManager()
{
    CreateDeferredStaticRecord<GUIEventQueue>(&s_Record);
    return *GetDeferredStaticInstance<GUIEventQueue>(s_Record);
}

void FillMouseEvent(int display, InputEventRecord& out)
{
    out.Init(display);
    const InputManager* input = GetInputManager();
    if (input != nullptr)
    {
        const float height = static_cast<float>(GUIScreenHeightSeam()->GetScreenHeight());
        out.position[0] = input->mousePosition[0];
        // Flips the origin from bottom to top: with a height of 600, a mouse y of 100 becomes 500.
        out.position[1] = height - input->mousePosition[1];
        out.delta[0] = input->mouseDelta[0];
        out.delta[1] = input->mouseDelta[1];
    }
    out.pressure = 1.0f;
    out.clickCount = 1;
    const ActiveTouchesInterface& touches = ActiveTouchesSeam().Get();
    const int count = touches.CountActiveTouches();
    for (int i = 0; i < count; ++i)
    {
        Touch touch;
        // Starting from 1, the count can only rise: tap counts of 1 and 3 give 3.
        if (touches.GetTouch(i, touch) && touch.tapCount > out.clickCount)
            out.clickCount = touch.tapCount;
    }
}

void QueueMouseButtonEvent(int display, int button, bool down)
{
    GUIEventQueue& queue = GetGUIEventManager();
    InputEventRecord record;
    FillMouseEvent(display, record);
    record.button = button;
    record.type = down ? kGUIEventMouseDown : kGUIEventMouseUp;
    queue.QueueEvent(record);
    if (down)
        return;
    InputEventRecord far;
    far.Init(display);
    far.type = kGUIEventMouseUp;
    far.position[0] = far.position[1] = kFarPosition;
    queue.QueueEvent(far);
}

void QueueMouseMoveEvents(int display, bool pressed0, bool pressed1)
{
    const InputManager* input = GetInputManager();
    if (input != nullptr)
    {
        const float* d = input->mouseDelta;
        // Compares the squared length, so a movement of 0.01 passes (0.0001) and one of 0.0005
        // does not.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3] > 0.000001f)
        {
            InputEventRecord record;
            FillMouseEvent(display, record);
            record.type = kGUIEventMouseMove;
            record.button = 0;
            // A drag needs the button down in this call and the previous one; on the call that
            // first sees the press, the record is still a move. Button 1 is tested last and wins
            // when both are held.
            if (pressed0 && s_Pressed0)
                record.type = kGUIEventMouseDrag;
            if (pressed1 && s_Pressed1)
            {
                record.type = kGUIEventMouseDrag;
                record.button = 1;
            }
            GetGUIEventManager().QueueEvent(record);
        }
    }
    // Button changes are queued after the movement, so a release arrives at the GUI behind the
    // drag that led to it.
    if (pressed0 != s_Pressed0)
    {
        QueueMouseButtonEvent(display, 0, pressed0);
        s_Pressed0 = pressed0;
    }
    if (pressed1 != s_Pressed1)
    {
        QueueMouseButtonEvent(display, 1, pressed1);
        s_Pressed1 = pressed1;
    }
}

void QueueMouseEventsFromInput(int display)
{
    const InputManager* input = GetInputManager();
    // Without an input manager both buttons read as up, so one that was held still gets its
    // release.
    const bool pressed0 = input != nullptr && input->GetKey(kMouseButton0KeyCode);
    const bool pressed1 = input != nullptr && input->GetKey(kMouseButton0KeyCode + 1);
    QueueMouseMoveEvents(display, pressed0, pressed1);
}
