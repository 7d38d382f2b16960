/*
 * Feeds hand-made contact events to a TouchTracker and checks the touches it reports frame by
 * frame. The tests pass event times in as numbers, so limits such as the retap time can be checked
 * to the microsecond. AddTouchEvent and ProcessTouchEvent change the current frame, NextFrame
 * closes it, and the Touches helper reads back what a script would get. The fixture at the end
 * adds an input manager and the shared GUI event queue, because SimulateMouseFromTouches writes
 * its results there.
 */
#include <gtest/gtest.h>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/TouchTracker.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"

namespace
{
// Event times given to AddTouchEvent count microseconds.
constexpr uint64_t kSecond = 1000000;

// The touches scripts see this frame.
std::vector<Touch> Touches(const TouchTracker& tracker)
{
    // GetTouch is asked for index 0, 1, 2 and so on until it returns false, so the list keeps the
    // tracker's own order. Several tests rely on that order when they index the result.
    std::vector<Touch> touches;
    Touch touch;
    for (int i = 0; tracker.GetTouch(i, touch); ++i)
        touches.push_back(touch);
    return touches;
}

TEST(TouchTrackerTest, TheTapRadiusIsFourMillimetres)
{
    // Four millimetres at 96 dots per inch is 4 / 25.4 * 96 = 15.118 pixels; at 200 it is 31.496.
    // The retap test below picks its distances around the first number.
    TouchTracker tracker(96.0f, false);
    EXPECT_NEAR(tracker.GetTapRadius(), 15.118f, 0.001f);
    EXPECT_NEAR(TouchTracker(200.0f, false).GetTapRadius(), 31.496f, 0.001f);
}

TEST(TouchTrackerTest, QuickRetapsNearbyCountUpAndKeepTheTouchId)
{
    // The rows sit on both sides of each limit. 399999 us still counts as a retap and 400000 does
    // not; 15.1 px lies inside the radius of 15.118 and 15.2 outside.
    const struct
    {
        // Microseconds from the end of the first tap, not from its start. In the first row the
        // presses are 449900 us apart, yet the second still counts as tap 2.
        uint64_t later;
        float distance;
        int tapCount;
    } cases[] = {{399900, 0.0f, 2},  {500000, 0.0f, 1}, {200000, 15.1f, 2},
                 {200000, 15.2f, 1}, {399999, 3.0f, 2}, {400000, 3.0f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.later << " us, " << c.distance << " px");
        // A new tracker for each row keeps an earlier row's taps out of the count.
        TouchTracker tracker(96.0f, false);
        const uint64_t start = 10 * kSecond;
        tracker.AddTouchEvent(7, 100.0f, 100.0f, kTouchBegan, start);
        tracker.NextFrame();
        tracker.AddTouchEvent(7, 100.0f, 100.0f, kTouchEnded, start + 50000);
        tracker.NextFrame();
        tracker.AddTouchEvent(7, 100.0f + c.distance, 100.0f, kTouchBegan, start + 50000 + c.later);
        const std::vector<Touch> touches = Touches(tracker);
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].tapCount, c.tapCount);
        // The id stays 0 in all the rows, even where the count starts again at 1. The 7 passed in
        // is the platform's contact id and is not what scripts see.
        EXPECT_EQ(touches[0].touchId, 0);
        EXPECT_EQ(touches[0].phase, kTouchBegan);
    }
    // Without a screen density every tap counts once.
    TouchTracker flat(0.0f, false);
    // Same spot and only 1 ms between release and press, so nothing but the missing density keeps
    // the count at 1.
    flat.AddTouchEvent(1, 5.0f, 5.0f, kTouchBegan, kSecond);
    flat.NextFrame();
    flat.AddTouchEvent(1, 5.0f, 5.0f, kTouchEnded, kSecond + 1000);
    flat.NextFrame();
    flat.AddTouchEvent(1, 5.0f, 5.0f, kTouchBegan, kSecond + 2000);
    EXPECT_EQ(Touches(flat).at(0).tapCount, 1);
}

TEST(TouchTrackerTest, ATouchThatBeginsAndEndsInOneFrameIsReportedAsBeganThenEnded)
{
    TouchTracker tracker(96.0f, false);
    tracker.AddTouchEvent(1, 10.0f, 20.0f, kTouchBegan, kSecond);
    // The end arrives before NextFrame. The tracker has to hold it back, or scripts would never
    // see this touch begin.
    tracker.AddTouchEvent(1, 10.0f, 20.0f, kTouchEnded, kSecond + 8000);
    EXPECT_EQ(Touches(tracker).at(0).phase, kTouchBegan);
    // The touch counts as active as long as its reported phase is Began, although its end has
    // already arrived.
    EXPECT_EQ(tracker.CountActiveTouches(), 1);
    tracker.NextFrame();
    // No new event was added; NextFrame alone brings out the held end.
    EXPECT_EQ(Touches(tracker).at(0).phase, kTouchEnded);
    EXPECT_EQ(tracker.CountActiveTouches(), 0);
    // An ended touch is not reported in later frames.
    tracker.NextFrame();
    EXPECT_EQ(tracker.CountTouchesThisFrame(), 0);
}

TEST(TouchTrackerTest, MovesAccumulatePerFrameAndStationaryTouchesNeedHalfAPixel)
{
    TouchTracker tracker(96.0f, false);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, kSecond);
    tracker.NextFrame();
    // Began lasts one frame. A contact that sends nothing more turns stationary at NextFrame.
    EXPECT_EQ(Touches(tracker).at(0).phase, kTouchStationary);
    // A move of 0.3 px is under the half pixel, so the phase does not change.
    tracker.AddTouchEvent(1, 10.3f, 10.0f, kTouchMoved, kSecond + 10000);
    EXPECT_EQ(Touches(tracker).at(0).phase, kTouchStationary);
    tracker.AddTouchEvent(1, 11.0f, 12.0f, kTouchMoved, kSecond + 30000);
    Touch touch = Touches(tracker).at(0);
    EXPECT_EQ(touch.phase, kTouchMoved);
    // Movement is measured from where the frame started, x 10 to 11, so the earlier 0.3 px step is
    // included and not lost.
    EXPECT_FLOAT_EQ(touch.movement[0], 1.0f);
    EXPECT_FLOAT_EQ(touch.movement[1], 2.0f);
    // Both moves fall in one frame, so the time runs from the begin event: 30000 us is 0.03 s.
    EXPECT_FLOAT_EQ(touch.elapsed, 0.03f);
    EXPECT_EQ(touch.startPosition[0], 10.0f);
    EXPECT_EQ(touch.pressure, 1.0f);
    tracker.NextFrame();
    touch = Touches(tracker).at(0);
    EXPECT_EQ(touch.phase, kTouchStationary);
    // Movement and elapsed time belong to one frame and start again from zero at NextFrame.
    EXPECT_EQ(touch.movement[0], 0.0f);
    EXPECT_EQ(touch.elapsed, 0.0f);
}

TEST(TouchTrackerTest, ACancelledTouchCancelsEveryOtherLiveTouchFromTheNextFrame)
{
    TouchTracker tracker(96.0f, false);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, kSecond);
    tracker.AddTouchEvent(2, 200.0f, 10.0f, kTouchBegan, kSecond);
    tracker.AddTouchEvent(3, 400.0f, 10.0f, kTouchBegan, kSecond);
    tracker.NextFrame();
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchCanceled, kSecond + 20000);
    std::vector<Touch> touches = Touches(tracker);
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].phase, kTouchCanceled);
    // In the frame of the cancel the other touches keep their phase; they change only at the next
    // NextFrame.
    EXPECT_EQ(touches[1].phase, kTouchStationary);
    tracker.NextFrame();
    touches = Touches(tracker);
    // The touch cancelled first has already been reported and drops out, which leaves contacts 2
    // and 3.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchCanceled);
    EXPECT_EQ(touches[1].phase, kTouchCanceled);
    EXPECT_EQ(tracker.CountActiveTouches(), 0);
}

TEST(TouchTrackerTest, NewTouchesTakeTheLowestFreeIdOnceEndedTouchesExpire)
{
    TouchTracker tracker(96.0f, false);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, kSecond);
    tracker.AddTouchEvent(2, 300.0f, 10.0f, kTouchBegan, kSecond);
    tracker.NextFrame();
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchEnded, kSecond + 10000);
    // The ended touch 0 still holds its id.
    tracker.AddTouchEvent(3, 600.0f, 10.0f, kTouchBegan, kSecond + 20000);
    std::vector<Touch> touches = Touches(tracker);
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[2].touchId, 2);
    tracker.NextFrame();
    // Contact 1 ended only 20 ms before this. Its touch is no longer reported, but its id 0 is
    // still held, so the new contact gets 3.
    tracker.AddTouchEvent(4, 900.0f, 10.0f, kTouchBegan, kSecond + 30000);
    EXPECT_EQ(Touches(tracker).back().touchId, 3);
    tracker.NextFrame();
    // 0.4 s later the ended touch expires and its id is free again.
    tracker.AddTouchEvent(5, 900.0f, 300.0f, kTouchBegan, kSecond + 10000 + 400001);
    // Contact 5 arrives 400001 us after the release, just past the limit, and takes id 0. It comes
    // first in the list although it began last, so the order follows the ids and not the arrival.
    touches = Touches(tracker);
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0].touchId, 0);
    EXPECT_EQ(touches[0].startPosition[1], 300.0f);
}

TEST(TouchTrackerTest, SingleTouchModeIgnoresASecondFinger)
{
    TouchTracker tracker(96.0f, true);
    EXPECT_FALSE(tracker.IsMultiTouchEnabled());
    // A tracker built with true as second argument stays in single touch mode; the setter cannot
    // switch it over.
    tracker.SetMultiTouchEnabled(true);
    EXPECT_FALSE(tracker.IsMultiTouchEnabled());
    // The last two arguments are a tick count and the ticks per second, so this event happens at 1
    // s and the move below at 1.01 s.
    tracker.ProcessTouchEvent(1, 10.0f, 10.0f, kTouchBegan, 10000000, 10000000);
    tracker.ProcessTouchEvent(2, 99.0f, 10.0f, kTouchBegan, 10000000, 10000000);
    tracker.ProcessTouchEvent(1, 12.0f, 10.0f, kTouchMoved, 10100000, 10000000);
    std::vector<Touch> touches = Touches(tracker);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].position[0], 12.0f);
    // Ticks of 10 MHz become microseconds: 0.01 s passed.
    EXPECT_FLOAT_EQ(touches[0].elapsed, 0.01f);

    TouchTracker multi(96.0f, false);
    EXPECT_TRUE(multi.IsMultiTouchEnabled());
    multi.SetMultiTouchEnabled(false);
    multi.ProcessTouchEvent(1, 10.0f, 10.0f, kTouchBegan, 1000, 1000);
    multi.ProcessTouchEvent(2, 99.0f, 10.0f, kTouchBegan, 1000, 1000);
    // Contact 2 was dropped while the mode was off and does not come back when it is turned on.
    // Contacts 1 and 3 make the expected 2.
    multi.SetMultiTouchEnabled(true);
    multi.ProcessTouchEvent(3, 99.0f, 10.0f, kTouchBegan, 1000, 1000);
    EXPECT_EQ(multi.CountTouchesThisFrame(), 2);
}

TEST(TouchTrackerTest, OfASameFrameTapAndItsRetapOnlyTheLaterIsReported)
{
    TouchTracker tracker(96.0f, false);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, kSecond);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchEnded, kSecond + 30000);
    tracker.AddTouchEvent(1, 12.0f, 10.0f, kTouchBegan, kSecond + 60000);
    // Until the taps are resolved, the finished tap and its retap are counted as two touches.
    EXPECT_EQ(tracker.CountTouchesThisFrame(), 2);
    tracker.ResolveSameFrameTaps();
    const std::vector<Touch> touches = Touches(tracker);
    ASSERT_EQ(touches.size(), 1u);
    // The retap came 30 ms after the release and 2 px away, so the touch that remains carries the
    // count 2.
    EXPECT_EQ(touches[0].tapCount, 2);
    EXPECT_EQ(touches[0].touchId, 0);
}

TEST(TouchTrackerTest, ExpiringAFreeSlotIsAnError)
{
    TouchTracker tracker(96.0f, false);
    LogCapture log;
    tracker.ExpireSlot(3);
    EXPECT_EQ(log.Count("Trying to expire empty touch slot!"), 1u);
    tracker.AddTouchEvent(1, 10.0f, 10.0f, kTouchBegan, kSecond);
    // Expiring a touch that is in use removes it at once, without waiting for NextFrame, and logs
    // nothing more.
    tracker.ExpireSlot(0);
    EXPECT_EQ(tracker.CountTouchesThisFrame(), 0);
    EXPECT_EQ(log.Count("Trying to expire empty touch slot!"), 1u);
}

TEST(TouchTrackerTest, AtMostThirtyTwoTouchesAreTracked)
{
    TouchTracker tracker(96.0f, false);
    for (int i = 0; i < 40; ++i)
        tracker.AddTouchEvent(i, 40.0f * i, 0.0f, kTouchBegan, kSecond);
    // Contacts past the 32nd get no slot, so the last eight of the 40 are ignored.
    EXPECT_EQ(tracker.CountTouchesThisFrame(), 32);
    // A report of a contact without a slot is dropped.
    tracker.AddTouchEvent(99, 1.0f, 1.0f, kTouchMoved, kSecond);
    EXPECT_EQ(tracker.CountActiveTouches(), 32);
}

// Puts an input manager in its slot and gives each test an empty GUI queue. The queue is shared
// state, so it is cleared both before and after a test.
class TouchMouseTest : public ::testing::Test
{
protected:
    TouchMouseTest()
    {
        // The clear must follow this call, so that no event from moving the mouse is left for the
        // test to find.
        QueueMouseMoveEvents(0, false, false);
        GetGUIEventManager().Clear();
    }
    ~TouchMouseTest() override { GetGUIEventManager().Clear(); }

    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
    TouchTracker m_Tracker{96.0f, false};
};

TEST_F(TouchMouseTest, TwoFingersHoldMouseButtonsZeroAndOne)
{
    m_Tracker.AddTouchEvent(1, 100.0f, 100.0f, kTouchBegan, kSecond);
    m_Tracker.AddTouchEvent(2, 200.0f, 300.0f, kTouchBegan, kSecond);
    m_Tracker.SimulateMouseFromTouches(0);
    EXPECT_TRUE(m_Input->GetMouseButtonDown(0));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(1));
    EXPECT_FALSE(m_Input->GetMouseButton(2));
    // The mouse sits at the average of the touches: (100 + 200) / 2 = 150 and (100 + 300) / 2 =
    // 200.
    EXPECT_EQ(m_Input->mousePosition[0], 150.0f);
    EXPECT_EQ(m_Input->mousePosition[1], 200.0f);
    EXPECT_EQ(m_Input->mouseDelta[0], 150.0f);
    // Ends the first input frame, so the checks below see only what the second one brings.
    m_Input->ClearFrameInput();

    m_Tracker.NextFrame();
    m_Tracker.AddTouchEvent(2, 210.0f, 300.0f, kTouchEnded, kSecond + 20000);
    m_Tracker.SimulateMouseFromTouches(0);
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_FALSE(m_Input->GetMouseButtonUp(0));
    EXPECT_TRUE(m_Input->GetMouseButtonUp(1));
    EXPECT_FALSE(m_Input->GetMouseButton(1));
    // The finger that ends in this frame still counts in the average: (100 + 210) / 2 = 155, which
    // is 5 more than before.
    EXPECT_EQ(m_Input->mousePosition[0], 155.0f);
    EXPECT_EQ(m_Input->mouseDelta[0], 5.0f);
    EXPECT_EQ(m_Input->mouseDelta[2], 0.0f);
}

TEST_F(TouchMouseTest, WithoutMouseSimulationTouchesMoveTheMouseButPressNothing)
{
    m_Input->simulateMouseWithTouches = false;
    m_Tracker.AddTouchEvent(1, 30.0f, 40.0f, kTouchBegan, kSecond);
    m_Tracker.SimulateMouseFromTouches(0);
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_EQ(m_Input->mousePosition[0], 30.0f);
    // The GUI still sees the touch press button 0.
    GUIEventQueue& queue = GetGUIEventManager();
    bool sawDown = false;
    // The queue may hold other events too, such as moves, so all of it is searched.
    for (size_t i = 0; i < queue.Size(); ++i)
        sawDown |= queue.At(i).type == kGUIEventMouseDown && queue.At(i).button == 0;
    EXPECT_TRUE(sawDown);
}
} // namespace
