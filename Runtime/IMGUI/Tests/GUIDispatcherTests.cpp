/*
 * Checks in which order a dispatch visits scripts and windows, and what it leaves behind in the
 * queue, the focus, the clip stack and the log. DoGUIEvent sends one event straight in, while
 * ProcessGUIEvents works through the shared queue. By default a script gets a layout before the
 * event itself, so the tests filter layouts out or count them in. The cursor tests at the end do
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kKeyDown = 4, kRepaint = 7, kLayout = 8, kUsed = 12;

class GUIDispatchTest : public ::testing::Test
{
protected:
    GUIModuleScope m_Module;
    std::vector<std::string> m_Order;

    // Records the behaviour's name for every event but layouts.
    std::function<void(GUIContext&)> Recorder(const char* name)
    {
        // Keeps the bare name pointer, so the name must outlive the script; the callers pass
        // literals.
        return [this, name](GUIContext& context)
        {
            // The layout sent ahead of the event would otherwise enter the name a second time.
            if (context.event->type != kLayout)
                m_Order.push_back(name);
        };
    }
};

// Depths order the scripts, and windows sit between depth 0 and depth 1 on
// both walks: the front (lowest depth) gets input first and draws last.
TEST_F(GUIDispatchTest, DepthsOrderRepaintAndInputWithTheWindowsBetween)
{
    FakeGUIBehaviour front(Recorder("depth -5"));
    front.depth = -5;
    FakeGUIBehaviour back(
        [this](GUIContext& context)
        {
            GUIWindowCall call;
            call.id = 3;
            call.clientRect = Rectf(100, 100, 50, 50);
            // Runs in the window pass and not inside DoWindow: on the repaint "depth 5" is noted
            // before "window", although DoWindow is called first. On the press the window comes
            // before this script, so its function stems from an earlier DoWindow call.
            call.nativeFunction = [this, &context](GUIWindowRecord&)
            {
                if (context.event->type != kLayout)
                    m_Order.push_back("window");
            };
            DoWindow(context, call, false);
            if (context.event->type != kLayout)
                m_Order.push_back("depth 5");
        });
    back.depth = 5;

    InputEventRecord repaint = MakeGUIEvent(kRepaint, 120, 120);
    DoGUIEvent(repaint, false);
    EXPECT_EQ(m_Order, (std::vector<std::string>{"depth 5", "window", "depth -5"}));

    m_Order.clear();
    // The point lies inside the window, which spans 100 to 150 on both axes.
    InputEventRecord press = MakeGUIEvent(kMouseDown, 120, 120);
    DoGUIEvent(press, true);
    EXPECT_EQ(m_Order, (std::vector<std::string>{"depth -5", "window", "depth 5"}));
}

TEST_F(GUIDispatchTest, EqualDepthsKeepTheirRegistrationOrderAndRepaintWalksItBackwards)
{
    FakeGUIBehaviour a(Recorder("a")), b(Recorder("b"));
    InputEventRecord press = MakeGUIEvent(kMouseDown);
    DoGUIEvent(press, true);
    InputEventRecord repaint = MakeGUIEvent(kRepaint);
    DoGUIEvent(repaint, false);
    // The record is not cleared in between: the first two entries come from the press, the last
    // two from the repaint.
    EXPECT_EQ(m_Order, (std::vector<std::string>{"a", "b", "b", "a"}));
}

// The event phase: a used press leaves the queue and goes no further; a
// press nobody uses stays queued; mouse moves never reach OnGUI.
TEST_F(GUIDispatchTest, TheEventPhaseRemovesUsedEventsAndSkipsMouseMoves)
{
    FakeGUIBehaviour first(
        [](GUIContext& context)
        {
            if (context.event->type == kMouseDown && context.event->position[0] < 50)
                context.event->type = kUsed;
        });
    FakeGUIBehaviour second;
    GUIEventQueue& queue = GetGUIEventManager();
    queue.Push(MakeGUIEvent(kMouseDown, 10, 10));
    queue.Push(MakeGUIEvent(kMouseMove, 10, 10));
    queue.Push(MakeGUIEvent(kMouseDown, 100, 10));
    ProcessGUIEvents();

    // Three records went in and the press at x 10 was used, so the others move up: the mouse move
    // to 0, the press at x 100 to 1.
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.At(0).type, kMouseMove);
    EXPECT_EQ(queue.At(1).position[0], 100.0f);
    auto countOf = [](const std::vector<int32_t>& types, int32_t type)
    { return std::count(types.begin(), types.end(), type); };
    EXPECT_EQ(countOf(first.seenTypes, kMouseDown), 2);
    EXPECT_EQ(countOf(second.seenTypes, kMouseDown), 1); // only the unused one
    EXPECT_EQ(countOf(first.seenTypes, kMouseMove), 0);
    EXPECT_EQ(countOf(second.seenTypes, kMouseMove), 0);
}

TEST_F(GUIDispatchTest, AnUnusedPressClearsKeyboardFocusAndAReleaseDoesNot)
{
    int32_t seenFocus = -1;
    FakeGUIBehaviour behaviour([&](GUIContext& context) { seenFocus = context.keyboardControl; });
    struct Case
    {
        int32_t type;
        int32_t focusAfter;
    };
    for (const Case& c : {Case{kMouseUp, 7}, Case{kMouseDown, 0}})
    {
        GetGUIContext(0)->keyboardControl = 0;
        InputEventRecord focus = MakeKeyEvent('a');
        // Stays active during the tested event too, so the focus is 7 while the scripts run; the
        // press clears it after that, once no script has used it.
        FakeGUIBehaviour setter([](GUIContext& context) { context.keyboardControl = 7; });
        DoGUIEvent(focus, true);
        InputEventRecord event = MakeGUIEvent(c.type);
        DoGUIEvent(event, true);
        // The clearing follows the callbacks, so it takes another dispatch to see it. The setter
        // is silenced first, or it would write 7 again.
        InputEventRecord probe = MakeKeyEvent('b');
        FakeGUIBehaviour reader([&](GUIContext& context) { seenFocus = context.keyboardControl; });
        setter.onGUI = nullptr;
        DoGUIEvent(probe, true);
        EXPECT_EQ(seenFocus, c.focusAfter) << "event type " << c.type;
    }
}

TEST_F(GUIDispatchTest, AThrowingOnGUILeavesTheClipStackEmptyAndTheDepthBalanced)
{
    // Pushes a clip without popping it, so the dispatch itself has to empty the stack after the
    // exception.
    FakeGUIBehaviour behaviour(
        [](GUIContext& context)
        { context.clip.Push(*context.event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false); });
    behaviour.throws = true;
    InputEventRecord repaint = MakeGUIEvent(kRepaint);
    DoGUIEvent(repaint, false);
    GUIContext& context = *GetGUIContext(0);
    EXPECT_TRUE(context.clip.IsEmpty());
    EXPECT_EQ(context.guiDepth, 0);
    EXPECT_EQ(context.currentIdList, nullptr);
    EXPECT_EQ(GUIModuleScope::Exceptions(), 2); // layout and repaint
}

TEST_F(GUIDispatchTest, ATargetMaskOfTwoDrawsAndReceivesOnDisplayOneOnly)
{
    FakeGUIBehaviour behaviour;
    // Bit n of the mask stands for display n, so 2 means display 1 alone.
    behaviour.mask = 2;
    for (int32_t display : {0, 1, 2})
    {
        InputEventRecord press = MakeGUIEvent(kMouseDown, 0, 0, display);
        DoGUIEvent(press, true);
        RepaintDisplay(display);
    }
    // Displays 0 and 2 add nothing; display 1 adds a layout and the press, then a layout and the
    // repaint.
    EXPECT_EQ(behaviour.seenTypes, (std::vector<int32_t>{kLayout, kMouseDown, kLayout, kRepaint}));
}

// Records of a display outside 0..7 are dropped with one warning each.
TEST_F(GUIDispatchTest, ARecordOfAnUnknownDisplayIsIgnoredWithAWarning)
{
    FakeGUIBehaviour behaviour;
    LogEntryCapture log;
    for (int32_t display : {-1, 8, 1000})
    {
        InputEventRecord press = MakeGUIEvent(kMouseDown, 0, 0, display);
        DoGUIEvent(press, true);
        EXPECT_EQ(press.type, kMouseDown);
    }
    // The queue leads to the same check: three direct events and this one make the four warnings.
    GetGUIEventManager().Push(MakeGUIEvent(kMouseDown, 0, 0, 9));
    ProcessGUIEvents();
    EXPECT_TRUE(behaviour.seenTypes.empty());
    EXPECT_EQ(log.Count(), 4u);
}

TEST_F(GUIDispatchTest, ANestedDispatchBeyondTheDisplayStackIsRefused)
{
    // Fills the stack, so the dispatch finds no room for its own display. It then logs once, calls
    // no script and leaves the press as it was; the pops below match these pushes.
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        ASSERT_TRUE(PushGUIDisplay(0));
    FakeGUIBehaviour behaviour;
    LogEntryCapture log;
    InputEventRecord press = MakeGUIEvent(kMouseDown);
    DoGUIEvent(press, true);
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        PopGUIDisplay();
    EXPECT_TRUE(behaviour.seenTypes.empty());
    EXPECT_EQ(press.type, kMouseDown);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(GUIDispatchTest, WithoutBehavioursAnEventIsLeftUnchanged)
{
    InputEventRecord press = MakeGUIEvent(kMouseDown, 3, 4);
    DoGUIEvent(press, true);
    EXPECT_EQ(press.type, kMouseDown);
    EXPECT_FALSE(GetGUIUsedLastEvent());
}
} // namespace

namespace
{
TEST(GUICursorFlash, BlinksAtTheSystemCaretRateOf530Milliseconds)
{
    // One flash in 530 ms makes about 1.89 in a second.
    EXPECT_FLOAT_EQ(GetGUICursorFlashSpeed(), 1000.0f / 530.0f);
}
} // namespace

namespace
{
// A locked cursor is nowhere: no control is under it.
TEST(GUIDispatchCursorLock, ARepaintWithTheCursorLockedSeesTheMouseFarAway)
{
    GUIModuleScope module;
    // The screen manager may exist already, so the test destroys it only if it made it.
    const bool made = GetScreenManager() == nullptr;
    if (made)
        CreateScreenManager();
    const int32_t previous = GetScreenManager()->cursorLockState;
    GetScreenManager()->cursorLockState = 1;
    // Starts at neither the event's position nor the expected one, so a callback that did not run
    // would fail the checks.
    Vector2f seen(0, 0);
    FakeGUIBehaviour behaviour([&](GUIContext& c) { seen = Vector2f(c.event->position[0], c.event->position[1]); });
    InputEventRecord repaint = MakeGUIEvent(7, 15, 25);
    DoGUIEvent(repaint, false);
    // Put back before the manager may be destroyed, since the state is reached through it.
    GetScreenManager()->cursorLockState = previous;
    if (made)
        DestroyScreenManager();
    EXPECT_EQ(seen.x, -10000.0f);
    EXPECT_EQ(seen.y, -10000.0f);
}
} // namespace
