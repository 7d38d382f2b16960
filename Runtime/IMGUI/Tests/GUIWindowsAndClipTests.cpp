/*
 * Checks the window list (modal windows, depth order, dragging, bounds) and the clip stack beneath
 * it (cutting, coordinate conversion, balance, matrix). Window tests work on the real context of
 * display 0, which the module owns, so the fixture sets up the clip stack and clears both it and
 * the windows afterwards. Clip tests use a stack and an event of their own and need no module. In
 * both, BeginOnGUI has to come before anything is pushed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"

namespace
{
// Event types as the records hold them; an event that a control has consumed changes to kUsed.
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kRepaint = 7, kLayout = 8, kUsed = 12;

// Counts the messages that contain the text, so a message with it twice still counts once.
size_t CountMessages(const LogEntryCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& m : log.Messages())
        count += m.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class GUIWindowsTest : public ::testing::Test
{
protected:
    // Declared first: the next member dereferences the context of display 0, which needs the
    // started module.
    GUIModuleScope m_Module;
    GUIContext& m_Context = *GetGUIContext(0);
    InputEventRecord m_Event = MakeGUIEvent(kLayout);

    void SetUp() override
    {
        m_Context.event->Assign(m_Event);
        m_Context.clip.BeginOnGUI(*m_Context.event);
    }
    void TearDown() override
    {
        // The context can outlive the fixture when the module was already running, so a leftover
        // clip or window would reach the next test.
        m_Context.clip.Clear();
        DestroyGUIWindowList(m_Context.windows);
    }
    Rectf Window(int32_t id, const Rectf& rect, bool modal = false)
    {
        GUIWindowCall call;
        call.id = id;
        call.clientRect = rect;
        // Does nothing, as these tests look only at the records and the returned rects.
        call.nativeFunction = [](GUIWindowRecord&) {};
        return DoWindow(m_Context, call, modal);
    }
};

TEST_F(GUIWindowsTest, ASecondModalWindowIsRefusedAndGetsItsClientRect)
{
    LogEntryCapture log;
    Window(1, Rectf(0, 0, 10, 10), true);
    // The refused call hands back the rect it was given and makes no record, so the first modal
    // window stays in charge.
    EXPECT_EQ(Window(2, Rectf(5, 6, 7, 8), true), Rectf(5, 6, 7, 8));
    EXPECT_EQ(CountMessages(log, "You cannot show two modal windows at once"), 1u);
    EXPECT_EQ(m_Context.windows->modalWindow->id, 1);
    EXPECT_EQ(m_Context.windows->Find(2), nullptr);
}

TEST_F(GUIWindowsTest, AWindowUndeclaredInALayoutIsDestroyed)
{
    Window(1, Rectf(0, 0, 10, 10));
    Window(2, Rectf(20, 0, 10, 10));
    // Both windows exist by now, but only window 2 is declared again before EndWindows, which
    // drops those whose used flag is still clear.
    BeginWindows(m_Context, false, true); // a layout: clears the used flags
    Window(2, Rectf(20, 0, 10, 10));
    EndWindows(m_Context, true);
    EXPECT_EQ(m_Context.windows->Find(1), nullptr);
    ASSERT_NE(m_Context.windows->Find(2), nullptr);
    EXPECT_EQ(GetWindowRect(m_Context, 1), Rectf());
}

TEST_F(GUIWindowsTest, BringingAWindowToTheBackWhenEveryDepthIsNegativeGivesDepthOne)
{
    Window(1, Rectf(0, 0, 10, 10));
    Window(2, Rectf(0, 0, 10, 10));
    // With both depths at -3, one more than the largest would be -2. The expected 1 shows that the
    // search for the largest starts at 0.
    for (GUIWindowRecord* w : m_Context.windows->windows)
        w->depth = -3;
    BringWindowToBack(m_Context, 1);
    EXPECT_EQ(m_Context.windows->Find(1)->depth, 1);
    BringWindowToFront(m_Context, 1);
    // Window 2 still has -3, the smallest depth, so the front is one less.
    EXPECT_EQ(m_Context.windows->Find(1)->depth, -4);
}

TEST_F(GUIWindowsTest, TheNewestWindowIsInFrontAndAClickBringsTheBackOneForward)
{
    Window(1, Rectf(0, 0, 100, 100));
    Window(2, Rectf(0, 0, 100, 100));
    Window(3, Rectf(50, 50, 100, 100));
    m_Context.windows->Sort();
    m_Context.windows->windows[0]->depth = -1; // the newest made is brought to the front on its click
    // A smaller depth is nearer the front, so the order is 3, 2, 1. Window 3 starts at 50, 50 and
    // misses the mouse at 10, 10, which leaves window 2 as the first one hit.
    for (GUIWindowRecord* w : m_Context.windows->windows)
        w->depth = w->id == 3 ? 0 : w->id == 2 ? 1 : 2;
    m_Context.windows->Sort();
    m_Context.event->type = kMouseDown;
    m_Context.event->position[0] = m_Context.event->position[1] = 10;
    // Begun again so that the stack works from the changed mouse position.
    m_Context.clip.BeginOnGUI(*m_Context.event);
    BeginWindows(m_Context, false, true);
    EXPECT_EQ(m_Context.windows->focusedWindow, 2); // the front one of those under the mouse
    EXPECT_EQ(m_Context.windows->windows[0]->id, 2);
}

TEST_F(GUIWindowsTest, AfterADragTheNextWindowCallKeepsTheDraggedRectOnce)
{
    Window(1, Rectf(0, 0, 100, 100));
    GUIWindowRecord& window = *m_Context.windows->Find(1);
    // Stands in for a window's own call: DragWindow works only with a current window and an id
    // list. Resetting the list each time gives the drag control the same id in all three events,
    // so it can recognise its own hot control.
    auto drag = [&](int32_t type, float x, float y)
    {
        m_Context.event->type = type;
        m_Context.event->position[0] = x;
        m_Context.event->position[1] = y;
        m_Context.clip.BeginOnGUI(*m_Context.event);
        m_Context.windows->currentWindow = &window;
        m_Context.currentIdList = &window.idList;
        ResetControlIdList(window.idList);
        DragWindow(m_Context, Rectf(0, 0, 100, 20));
        m_Context.currentIdList = nullptr;
        // Must be cleared, or the Window calls below would count as made inside a window and be
        // refused.
        m_Context.windows->currentWindow = nullptr;
    };
    drag(kMouseDown, 10, 10);
    EXPECT_EQ(m_Context.event->type, kUsed);
    // The mouse moves from 10, 10 to 40, 70, so the window moves by 30, 60.
    drag(kMouseDrag, 40, 70);
    drag(kMouseUp, 40, 70);
    EXPECT_EQ(GetGUISharedState().hotControl, 0);
    // The caller still passes the old rect, yet gets the dragged one back, as a script would store
    // it. The following call obeys its argument again.
    EXPECT_EQ(Window(1, Rectf(0, 0, 100, 100)), Rectf(30, 60, 100, 100));
    EXPECT_EQ(Window(1, Rectf(0, 0, 100, 100)), Rectf(0, 0, 100, 100));
}

TEST_F(GUIWindowsTest, WindowCallsInsideAWindowAndDragsOutsideOneAreRefused)
{
    LogEntryCapture log;
    Window(1, Rectf(0, 0, 10, 10));
    m_Context.windows->currentWindow = m_Context.windows->Find(1);
    // Unlike a refused modal window, this call returns an empty rect instead of its client rect.
    EXPECT_EQ(Window(2, Rectf(1, 1, 1, 1)), Rectf());
    m_Context.windows->currentWindow = nullptr;
    DragWindow(m_Context, Rectf(0, 0, 1, 1));
    EXPECT_EQ(CountMessages(log, "You called GUI.Window inside a another window's function"), 1u);
    EXPECT_EQ(CountMessages(log, "Dragwindow can only be called within a window callback"), 1u);
}

TEST_F(GUIWindowsTest, BoundsCoverEveryWindow)
{
    EXPECT_EQ(GetWindowsBounds(m_Context), Rectf());
    Window(1, Rectf(10, 20, 30, 40));
    Window(2, Rectf(50, 5, 10, 10));
    // The edges are the outermost of both: left 10, top 5, right 60, bottom 60, hence 50 by 55.
    EXPECT_EQ(GetWindowsBounds(m_Context), Rectf(10, 5, 50, 55));
}

class GUIClipTest : public ::testing::Test
{
protected:
    GUIClipStack m_Clip;
    InputEventRecord m_Event = MakeGUIEvent(kMouseDown, 5, 5);
    // Gives the stack its root entry, without which a push is refused.
    void SetUp() override { m_Clip.BeginOnGUI(m_Event); }
};

TEST_F(GUIClipTest, AClipPushedLeftOfItsParentIsCutAndItsScrollOffsetShrinks)
{
    m_Clip.Push(m_Event, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.Push(m_Event, Rectf(-20, 0, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry& top = *m_Clip.GetTop();
    // The clip spans -20 to 30 and its parent starts at 0, so 30 units stay. The 20 that were cut
    // go into the scroll offset, which keeps the content where it was.
    EXPECT_EQ(top.physicalRect, Rectf(0, 0, 30, 50));
    EXPECT_EQ(top.scrollOffset.x, -20.0f);
    // Content drawn at local x 20 lands at the parent's left edge.
    EXPECT_EQ(m_Clip.Unclip(Vector2f(20, 0)).x, 0.0f);
}

TEST_F(GUIClipTest, AClipBeyondItsParentIsCutAndOneOutsideItHoldsNoMouse)
{
    m_Clip.Push(m_Event, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.Push(m_Event, Rectf(50, 0, 100, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The clip would reach from 50 to 150; the parent ends at 100, which leaves 50.
    EXPECT_EQ(m_Clip.GetTopmostRect(), Rectf(50, 0, 50, 10));
    m_Clip.Pop(m_Event);
    // Starts at 200, past the parent's right edge, so nothing of it is left and the mouse is off.
    m_Clip.Push(m_Event, Rectf(200, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(m_Clip.GetTopmostRect().width, 0.0f);
    EXPECT_FALSE(m_Clip.GetEnabled());
}

TEST_F(GUIClipTest, UnclipThenClipGivesThePointBack)
{
    m_Clip.Push(m_Event, Rectf(30, 40, 100, 100), Vector2f(3, 4), Vector2f(0, 0), false);
    const Vector2f back = m_Clip.Clip(m_Clip.Unclip(Vector2f(7, 9)));
    EXPECT_FLOAT_EQ(back.x, 7.0f);
    EXPECT_FLOAT_EQ(back.y, 9.0f);
    // The clip's origin is its x of 30 plus a scroll of 3, so the mouse at 5 becomes -28.
    EXPECT_FLOAT_EQ(m_Event.position[0], 5.0f - 33.0f); // the event's mouse in the clip's coordinates
}

TEST_F(GUIClipTest, UnbalancedPushesAreReportedOnceExceptForUsedEvents)
{
    struct Case
    {
        int32_t type;
        size_t messages;
    };
    for (const Case& c : {Case{kRepaint, 1}, Case{kUsed, 0}})
    {
        LogEntryCapture log;
        m_Event.type = c.type;
        m_Clip.BeginOnGUI(m_Event);
        // Two pushes meet one pop, so one clip is left when EndOnGUI checks the balance.
        m_Clip.Push(m_Event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        m_Clip.Push(m_Event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        m_Clip.Pop(m_Event);
        m_Clip.EndOnGUI(m_Event);
        EXPECT_EQ(CountMessages(log, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they "
                                     "are balanced)"),
                  c.messages)
            << c.type;
    }
}

TEST_F(GUIClipTest, PoppingTheRootAndPushingOnAnEmptyStackAreRefused)
{
    LogEntryCapture log;
    // The root is the only entry here. It stays, so the count is still 1.
    m_Clip.Pop(m_Event);
    EXPECT_EQ(m_Clip.GetCount(), 1u);
    // Clear removes the root as well, so the push that follows has no parent to be cut against.
    m_Clip.Clear();
    m_Clip.Push(m_Event, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(m_Clip.IsEmpty());
    EXPECT_EQ(CountMessages(log, "Invalid GUIClip stack popping"), 1u);
    EXPECT_EQ(CountMessages(log, "GUIClip pushing empty stack not allowed."), 1u);
}

TEST_F(GUIClipTest, ASingularGUIMatrixIsRefusedAndTheOldOneKept)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    m_Clip.SetMatrix(m_Event, scale);
    LogEntryCapture log;
    Matrix4x4f flat;
    // A scale of 0 on Z makes the determinant zero, so the matrix has no inverse.
    flat.SetScale(Vector3f(1, 1, 0));
    m_Clip.SetMatrix(m_Event, flat);
    EXPECT_EQ(CountMessages(log, "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                 "invertible. Did you scale by 0 on Z-axis?"),
              1u);
    // Elements 0 and 10 are the X and Z scales: 2 and 1 are from the first matrix, where the
    // refused one has 1 and 0.
    EXPECT_EQ(m_Clip.GetMatrix()[0], 2.0f);
    EXPECT_EQ(m_Clip.GetMatrix()[10], 1.0f);
}

TEST_F(GUIClipTest, ScrollWheelEventsKeepTheirDelta)
{
    m_Event.type = 6;
    // For a scroll event the delta is the amount scrolled, not a mouse movement, so a push must
    // not convert it like a position.
    m_Event.delta[1] = 3.0f;
    m_Clip.BeginOnGUI(m_Event);
    m_Clip.Push(m_Event, Rectf(10, 10, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(m_Event.delta[1], 3.0f);
}

TEST(GUIClipTextureMatrix, MapsTheRectOntoTheInnerTexels)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // The left edge 10 maps to 1/16 and the right edge 110 to 15/16, the inner part of a 16-texel
    // texture whose outermost texels are transparent. The scale is 0.875 / 100 across.
    const Matrix4x4f m = CalculateGUIClipTextureMatrix(Rectf(10, 20, 100, 50), identity);
    EXPECT_FLOAT_EQ(m[0] * 10 + m[12], 0.0625f);
    EXPECT_FLOAT_EQ(m[0] * 110 + m[12], 0.9375f);
    EXPECT_FLOAT_EQ(m[5] * 70 + m[13], 0.9375f);
    // A rect without width makes the scale a division by zero; the result is not finite and the
    // caller gets it as it is.
    EXPECT_FALSE(std::isfinite(CalculateGUIClipTextureMatrix(Rectf(0, 0, 0, 5), identity)[0]));
}
} // namespace
