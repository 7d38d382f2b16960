/*
 * Checks how controls get ids, keyboard focus, clicks and names by sending made-up events to
 * scripts whose OnGUI is a lambda. The lambdas call the control functions and store what they get
 * in locals of the test, which are mostly compared once the dispatch has returned. Focus is set
 * and read from inside a callback, so several tests send a plain key merely to get a dispatch for
 * it. The search for the next focusable control and the disabled state are tested by direct calls
 * instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"

namespace
{
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kKeyDown = 4, kRepaint = 7, kLayout = 8, kUsed = 12;
constexpr int32_t kKeyboardFocus = 1;

class GUIControlsTest : public ::testing::Test
{
protected:
    // Built before the test body and destroyed after it, so the scripts, which are locals of the
    // body, are gone before the module scope ends.
    GUIModuleScope m_Module;
};

TEST_F(GUIControlsTest, ButtonsGetTheSameIdsInLayoutAndRepaintAndAnInsertedOneANewId)
{
    // Two ids in each of two passes give four entries: 0 and 1 from the layout, 2 and 3 from the
    // repaint.
    std::vector<int32_t> ids;
    bool third = false;
    FakeGUIBehaviour behaviour(
        [&](GUIContext& context)
        {
            ids.push_back(GetControlID(context, 5, 0));
            if (third)
                ids.push_back(GetControlID(context, 5, 0));
            ids.push_back(GetControlID(context, 5, 0));
        });
    RepaintDisplay(0); // layout, then repaint
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], ids[2]);
    EXPECT_EQ(ids[1], ids[3]);
    EXPECT_NE(ids[0], ids[1]);
    third = true;
    ids.clear();
    RepaintDisplay(0);
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids[0], ids[3]);
    EXPECT_EQ(ids[1], ids[4]); // the inserted one takes the second's place and id
    EXPECT_EQ(ids[2], ids[5]);
    EXPECT_GT(ids[2], ids[1]); // the later one has a new id
}

TEST_F(GUIControlsTest, IdsOfAUsedEventAreMinusOneAndOutsideGUICodeFresh)
{
    // No dispatch is running here, so a repeated request is not matched to an earlier one and
    // simply counts on from a.
    GUIContext& context = *GetGUIContext(0);
    const int32_t a = GetControlID(context, 1, 0);
    EXPECT_EQ(GetControlID(context, 1, 0), a + 1);
    int32_t used = 0;
    FakeGUIBehaviour behaviour(
        [&](GUIContext& c)
        {
            c.event->type = kUsed;
            used = GetControlID(c, 1, 0);
        });
    behaviour.useLayout = false;
    InputEventRecord press = MakeGUIEvent(kMouseDown);
    DoGUIEvent(press, true);
    EXPECT_EQ(used, -1);
}

// Tab moves through the focusable controls of every script in order and
// wraps around; shift+tab goes back.
TEST_F(GUIControlsTest, TabWrapsFromTheLastControlOfTheLastScriptToTheFirstOfTheFirst)
{
    // Assigned afresh in every pass; the cases rely on the ids staying the same from one dispatch
    // to the next.
    std::vector<int32_t> firstIds, secondIds;
    FakeGUIBehaviour first(
        [&](GUIContext& c) {
            firstIds = {GetControlID(c, 1, kKeyboardFocus), GetControlID(c, 1, kKeyboardFocus)};
        });
    FakeGUIBehaviour second([&](GUIContext& c) { secondIds = {GetControlID(c, 1, kKeyboardFocus)}; });
    GUIContext& context = *GetGUIContext(0);
    struct Case
    {
        // List 0 is the first script with two controls, list 1 the second with one. {1, 1, 0, 0,
        // 1} reads: shift held, focus on the second script's control, expected next on the first
        // script's second control.
        int32_t modifiers;
        int focusedList, focusedIndex, expectedList, expectedIndex;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0}, // last of the last script: wraps to the first of the first
        {0, 0, 0, 0, 1}, // inside a script
        {0, 0, 1, 1, 0}, // on to the next script
        {1, 0, 0, 1, 0}, // shift+tab from the first wraps to the last
        {1, 1, 0, 0, 1}, // and back into the previous script
    };
    RepaintDisplay(0);
    for (const Case& c : cases)
    {
        const std::vector<int32_t>* lists[] = {&firstIds, &secondIds};
        context.keyboardControl = (*lists[c.focusedList])[size_t(c.focusedIndex)];
        // Parked between dispatches: write it where the dispatch takes it from.
        InputEventRecord set = MakeGUIEvent(kLayout);
        FakeGUIBehaviour setter([&](GUIContext& g) { g.keyboardControl = (*lists[c.focusedList])[c.focusedIndex]; });
        setter.useLayout = false;
        DoGUIEvent(set, true);
        // Silenced, as it would put the old focus back during the tab and the probe.
        setter.onGUI = nullptr;
        InputEventRecord tab = MakeKeyEvent(9, c.modifiers);
        int32_t after = 0;
        FakeGUIBehaviour reader;
        reader.useLayout = false;
        DoGUIEvent(tab, true);
        // Set once the tab has been dispatched, so the focus is read in the probe's dispatch, when
        // the move is complete.
        reader.onGUI = [&](GUIContext& g) { after = g.keyboardControl; };
        InputEventRecord probe = MakeKeyEvent('x');
        DoGUIEvent(probe, true);
        EXPECT_EQ(after, (*lists[c.expectedList])[size_t(c.expectedIndex)])
            << "from list " << c.focusedList << " control " << c.focusedIndex << " modifiers " << c.modifiers;
    }
}

TEST_F(GUIControlsTest, NextKeyboardControlWithoutFocusTakesTheFirstOrTheLast)
{
    // Neither list has a focused control, so the search starts at an end: forwards gives 3, the
    // first of a, and backwards gives 9, the last of b.
    ControlIdList a, b, none;
    a.firstFocusable = 3;
    a.lastFocusable = 4;
    b.firstFocusable = 8;
    b.lastFocusable = 9;
    ControlIdList* lists[] = {&a, &b};
    EXPECT_EQ(NextKeyboardControl(lists, 2, true), 3);
    EXPECT_EQ(NextKeyboardControl(lists, 2, false), 9);
    ControlIdList* empty[] = {&none};
    EXPECT_EQ(NextKeyboardControl(empty, 1, true), 0);
    EXPECT_EQ(NextKeyboardControl(empty, 1, false), 0);
}

TEST_F(GUIControlsTest, SpaceOnAFocusedButtonReturnsTrueOnceAndUsesTheEvent)
{
    GUIContentData content;
    int clicks = 0;
    int32_t buttonId = 0;
    FakeGUIBehaviour behaviour(
        [&](GUIContext& c)
        {
            if (DoButton(c, Rectf(0, 0, 10, 10), content, nullptr))
                ++clicks;
            // DoButton has just asked for its id, so the newest record of the list is the
            // button's.
            buttonId = c.currentIdList->records.back().id;
        });
    RepaintDisplay(0);
    FakeGUIBehaviour focus([&](GUIContext& c) { c.keyboardControl = buttonId; });
    InputEventRecord set = MakeKeyEvent('a');
    DoGUIEvent(set, true);
    // Nothing sets the focus from here on, so it has to survive between dispatches for the space
    // to reach the button.
    focus.onGUI = nullptr;
    InputEventRecord space = MakeKeyEvent(32);
    DoGUIEvent(space, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(space.type, kUsed);
    InputEventRecord other = MakeKeyEvent('b');
    DoGUIEvent(other, true);
    EXPECT_EQ(clicks, 1);
}

// A press inside makes the button hot; the release inside clicks it, a
// release outside does not.
TEST_F(GUIControlsTest, AButtonClicksOnAReleaseInsideAfterAPressInside)
{
    GUIContentData content;
    int clicks = 0;
    FakeGUIBehaviour behaviour(
        [&](GUIContext& c)
        {
            if (DoButton(c, Rectf(10, 10, 100, 20), content, nullptr))
                ++clicks;
        });
    struct Case
    {
        float pressX, releaseX;
        int clicks;
    };
    // The button covers x 10 to 110 and y 10 to 30, so x 20 is inside and x 200 outside. In the
    // third case the press misses, so the release over the button finds no hot control to click.
    for (const Case& c : {Case{20, 30, 1}, Case{20, 200, 0}, Case{200, 20, 0}})
    {
        clicks = 0;
        InputEventRecord press = MakeGUIEvent(kMouseDown, c.pressX, 15);
        DoGUIEvent(press, true);
        InputEventRecord release = MakeGUIEvent(kMouseUp, c.releaseX, 15);
        DoGUIEvent(release, true);
        EXPECT_EQ(clicks, c.clicks) << c.pressX << " to " << c.releaseX;
        // The release lets go of the button even outside it; a control left hot would carry over
        // into the next case.
        EXPECT_EQ(GetGUISharedState().hotControl, 0);
    }
}

TEST_F(GUIControlsTest, ADisabledGUISeesOnlyRepaintLayoutAndUsedEvents)
{
    InputEventRecord event = MakeGUIEvent(kMouseDown);
    GUIContext& context = *GetGUIContext(0);
    context.enabled = false;
    context.clip.BeginOnGUI(event);
    struct Case
    {
        int32_t type, seen;
    };
    // 11 is the type seen in place of a press or a key while the GUI is disabled.
    for (const Case& c : {Case{kMouseDown, 11}, Case{kKeyDown, 11}, Case{kRepaint, kRepaint}, Case{kLayout, kLayout},
                          Case{kUsed, kUsed}})
    {
        event.type = c.type;
        EXPECT_EQ(GetEventTypeForGUI(event), c.seen) << c.type;
    }
    GetGUISharedState().hotControl = 5;
    event.type = kKeyDown;
    EXPECT_EQ(GetEventTypeForControl(event, 5), 11); // disabled: not even the hot control
    GetGUISharedState().hotControl = 0;
    context.enabled = true;
    context.clip.Clear();
}

TEST_F(GUIControlsTest, ControlNamesKeepTheLastNameAndAPendingNameWaitsPastFocusTypeTwo)
{
    GUIContext& context = *GetGUIContext(0);
    // Read after the dispatch has returned, so the name's characters have to outlive the callback.
    const char* focusedName = nullptr;
    FakeGUIBehaviour behaviour(
        [&](GUIContext& c)
        {
            SetNextControlName(c, "first");
            // The name waits for an id request that can take it: the one with focus type 2 leaves
            // it pending, and the next one gets it.
            const int32_t passive = GetControlID(c, 1, 2);
            const int32_t named = GetControlID(c, 1, kKeyboardFocus);
            SetNextControlName(c, "second");
            GetControlID(c, 2, kKeyboardFocus);
            SetNextControlName(c, "again");
            GetControlID(c, 3, kKeyboardFocus);
            (void)passive;
            FocusControl(c, "first");
            EXPECT_EQ(c.keyboardControl, named);
            focusedName = GetNameOfFocusedControl(c);
        });
    behaviour.useLayout = false;
    InputEventRecord key = MakeKeyEvent('a');
    DoGUIEvent(key, true);
    EXPECT_STREQ(focusedName, "first");
    (void)context;
}
} // namespace
