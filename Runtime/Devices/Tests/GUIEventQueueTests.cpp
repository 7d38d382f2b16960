/*
 * Checks how input records are copied, queued and built from mouse state and touches. The fixture
 * puts a fresh input manager in its global slot and fixes the screen height at 600; its tests then
 * set mouse fields, call a queueing function and inspect the global queue. The queue and the
 * remembered button state outlive a single test, so the fixture brings both back to a known state
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/TouchTracker.h"

namespace
{
TEST(InputEventRecordTest, CopiesOwnTheirTextAndAFreshRecordIsIgnored)
{
    InputEventRecord source;
    source.Init(3);
    EXPECT_EQ(source.type, InputEventRecord::kIgnore);
    EXPECT_EQ(source.displayIndex, 3);
    EXPECT_EQ(source.ownedText, nullptr);
    InputEventRecord copy;
    copy.Assign(source);
    EXPECT_EQ(copy.ownedText, nullptr);

    source.SetOwnedText("composition");
    source.keyCode = 97;
    copy.CopyFrom(source);
    copy.CopyFrom(source); // the first copy's text is freed
    ASSERT_NE(copy.ownedText, nullptr);
    EXPECT_NE(copy.ownedText, source.ownedText);
    EXPECT_STREQ(copy.ownedText, "composition");
    EXPECT_EQ(copy.keyCode, 97);
    copy.FreeOwnedText();
    source.FreeOwnedText();
    EXPECT_EQ(source.ownedText, nullptr);
}

class GUIEventQueueTest : public ::testing::Test
{
protected:
    GUIEventQueueTest()
    {
        // Reporting both buttons as up wipes the held state an earlier test may have left;
        // whatever this queues is cleared on the next line. Members are built before this body
        // runs, so the input manager is already in its slot.
        QueueMouseMoveEvents(0, false, false);
        Queue().Clear();
    }
    ~GUIEventQueueTest() override { Queue().Clear(); }

    static GUIEventQueue& Queue() { return GetGUIEventManager(); }

    class FixedScreenHeight final : public GUIScreenHeightInterface
    {
    public:
        int GetScreenHeight() override { return 600; }
    };
    FixedScreenHeight m_Height;
    // Must stay declared after m_Height, whose address it takes: members are destroyed in reverse
    // order, so the install ends while the object still exists.
    ScopedSeamInstall<GUIScreenHeightInterface> m_HeightInstall{GUIScreenHeightSeam(), &m_Height};
    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
};

TEST_F(GUIEventQueueTest, RecordsQueueInArrivalOrderWithTheirOwnText)
{
    InputEventRecord record;
    for (int type : {4, int(kGUIEventIgnore), 5, int(kGUIEventRefused), 6})
    {
        record.Init(type == 5 ? 1 : 0);
        record.type = type;
        record.SetOwnedText("text");
        Queue().QueueEvent(record);
        // The text is still expected in the queue after this free, so QueueEvent has to take a
        // copy of its own.
        record.FreeOwnedText();
    }
    // Of the five records the ignored and the refused one are dropped, which leaves types 4, 5 and
    // 6. Type 5 went to display 1, the others to display 0.
    ASSERT_EQ(Queue().Size(), 3u);
    EXPECT_EQ(Queue().At(1).type, 5);
    EXPECT_STREQ(Queue().At(2).ownedText, "text");
    EXPECT_EQ(Queue().FindLastEventFor(0)->type, 6);
    EXPECT_EQ(Queue().FindLastEventFor(1)->type, 5);
    EXPECT_EQ(Queue().FindLastEventFor(2), nullptr);

    Queue().EraseAt(1);
    // Two records are left by now, so index 7 is out of range and must change nothing.
    Queue().EraseAt(7);
    InputEventRecord out;
    out.Init(0);
    ASSERT_TRUE(Queue().PopFront(out));
    EXPECT_EQ(out.type, 4);
    EXPECT_STREQ(out.ownedText, "text");
    out.FreeOwnedText();
    ASSERT_TRUE(Queue().PopFront(out));
    EXPECT_EQ(out.type, 6);
    out.FreeOwnedText();
    EXPECT_FALSE(Queue().PopFront(out));
    // Types 11 and 16 are refused by QueueEvent only.
    record.Init(0);
    Queue().Push(record);
    EXPECT_EQ(Queue().Size(), 1u);
    Queue().Clear();
    EXPECT_EQ(Queue().Size(), 0u);
}

TEST_F(GUIEventQueueTest, AReleaseGivesTwoUpRecordsTheSecondFarAway)
{
    m_Input->mousePosition[0] = 40.0f;
    m_Input->mousePosition[1] = 100.0f;
    m_Input->mouseDelta[1] = 2.0f;
    QueueMouseButtonEvent(0, 1, false);
    ASSERT_EQ(Queue().Size(), 2u);
    const InputEventRecord& up = Queue().At(0);
    EXPECT_EQ(up.type, kGUIEventMouseUp);
    EXPECT_EQ(up.button, 1);
    EXPECT_EQ(up.position[0], 40.0f);
    // With the fixed height of 600, a mouse y of 100 becomes 600 - 100 = 500.
    EXPECT_EQ(up.position[1], 500.0f); // top-left origin
    EXPECT_EQ(up.delta[1], 2.0f);      // not flipped
    EXPECT_EQ(up.pressure, 1.0f);
    EXPECT_EQ(up.clickCount, 1);
    const InputEventRecord& far = Queue().At(1);
    EXPECT_EQ(far.type, kGUIEventMouseUp);
    EXPECT_EQ(far.button, 0);
    EXPECT_EQ(far.position[0], 3.4028235e38f);
    EXPECT_EQ(far.position[1], std::numeric_limits<float>::max());
    EXPECT_EQ(far.delta[0], 0.0f);
    EXPECT_EQ(far.pressure, 0.0f);

    Queue().Clear();
    QueueMouseButtonEvent(2, 0, true);
    ASSERT_EQ(Queue().Size(), 1u);
    EXPECT_EQ(Queue().At(0).type, kGUIEventMouseDown);
    EXPECT_EQ(Queue().At(0).displayIndex, 2);
}

TEST_F(GUIEventQueueTest, TinyMovesQueueNothingAndHeldButtonsDrag)
{
    // The movement threshold lies between this 0.0005, which queues nothing, and the 0.002 used
    // for scrolling below.
    m_Input->mouseDelta[0] = 0.0005f;
    QueueMouseMoveEvents(0, false, false);
    EXPECT_EQ(Queue().Size(), 0u);
    m_Input->mouseDelta[0] = 0.0f;
    m_Input->mouseDelta[3] = 0.002f; // scrolling counts as movement
    QueueMouseMoveEvents(0, false, false);
    ASSERT_EQ(Queue().Size(), 1u);
    EXPECT_EQ(Queue().At(0).type, kGUIEventMouseMove);
    Queue().Clear();

    // Both buttons go down: a move, then the two presses.
    m_Input->mouseDelta[0] = 3.0f;
    // The call before this one saw both buttons up, so the movement still counts as a plain move
    // and each button adds its own press.
    QueueMouseMoveEvents(0, true, true);
    ASSERT_EQ(Queue().Size(), 3u);
    EXPECT_EQ(Queue().At(0).type, kGUIEventMouseMove);
    EXPECT_EQ(Queue().At(1).type, kGUIEventMouseDown);
    EXPECT_EQ(Queue().At(2).button, 1);
    Queue().Clear();
    // Held in the previous call as well: a drag with button 1.
    QueueMouseMoveEvents(0, true, true);
    ASSERT_EQ(Queue().Size(), 1u);
    EXPECT_EQ(Queue().At(0).type, kGUIEventMouseDrag);
    // With both buttons held, the drag carries the higher button number.
    EXPECT_EQ(Queue().At(0).button, 1);
    Queue().Clear();

    // From the input manager: button 1 released, button 0 still held.
    m_Input->SetKeyState(kMouseButton0KeyCode, true);
    // Key state now has button 0 held and button 1 up, while the call before saw both held. The
    // delta of 3 is still set, so a drag comes first, then the release of button 1 and its
    // far-away partner.
    QueueMouseEventsFromInput(0);
    ASSERT_EQ(Queue().Size(), 3u);
    EXPECT_EQ(Queue().At(0).type, kGUIEventMouseDrag);
    EXPECT_EQ(Queue().At(0).button, 0);
    EXPECT_EQ(Queue().At(1).type, kGUIEventMouseUp);
    EXPECT_EQ(Queue().At(1).button, 1);
    EXPECT_EQ(Queue().At(2).position[0], std::numeric_limits<float>::max());
}

// The tracker's touches, as the device layer would hand them to the GUI.
class TrackerTouches final : public ActiveTouchesInterface
{
public:
    // Keeps a reference, so the tracker must outlive this adapter; the test below declares
    // tracker, adapter and install in that order.
    explicit TrackerTouches(const TouchTracker& tracker) : m_Tracker(tracker) {}
    int CountActiveTouches() const override { return m_Tracker.CountActiveTouches(); }
    bool GetTouch(int index, Touch& out) const override { return m_Tracker.GetTouch(index, out); }

private:
    const TouchTracker& m_Tracker;
};

TEST_F(GUIEventQueueTest, TheClickCountIsTheHighestTapCountOfTheActiveTouches)
{
    TouchTracker tracker(96.0f, false);
    TrackerTouches touches(tracker);
    ScopedSeamInstall<ActiveTouchesInterface> installTouches(ActiveTouchesSeam(), &touches);
    const uint64_t t = 5000000;
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, t);
    tracker.AddTouchEvent(2, 500.0f, 10.0f, kTouchBegan, t);
    for (int tap = 0; tap < 2; ++tap)
    {
        tracker.NextFrame();
        // Touch 2 starts at t, ends at t + 10000, starts at t + 20000, ends at t + 50000 and
        // starts at t + 60000: three quick starts at one spot, while touch 1 stays down.
        tracker.AddTouchEvent(2, 500.0f, 10.0f, kTouchEnded, t + 10000 + tap * 40000);
        tracker.NextFrame();
        tracker.AddTouchEvent(2, 500.0f, 10.0f, kTouchBegan, t + 20000 + tap * 40000);
    }
    InputEventRecord record;
    FillMouseEvent(0, record);
    EXPECT_EQ(record.clickCount, 3);
    // The record was not initialised here: FillMouseEvent has to do that and leaves the type for
    // its caller to choose.
    EXPECT_EQ(record.type, kGUIEventIgnore);
}
} // namespace
