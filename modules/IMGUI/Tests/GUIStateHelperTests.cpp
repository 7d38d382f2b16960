// The GUI state helpers: displays and nested dispatch, the clip texture's
// pixels and matrix, window order, pixel rounding, tooltips, and the event
// and style bindings run as script cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/IMGUI/GUIStateHelpers.h"
#include "modules/TextRendering/Tests/ScriptCaseRunner.h"

namespace
{
// The GUI contexts exist for a test's span when nobody made them before.
struct GUIContextsScope
{
    // This initialiser runs before the constructor body, so it records whether contexts existed
    // before CreateGUIContexts is called. The destructor reads the same flag, so contexts that
    // were already there survive the test.
    bool made = !AreGUIContextsCreated();
    GUIContextsScope()
    {
        if (made)
            CreateGUIContexts();
    }
    ~GUIContextsScope()
    {
        if (made)
            DestroyGUIContexts();
    }
};

// Display 3 is pushed and then display 1, so the first pop must bring back 3 and not 0. After both
// pops the current display is 0, the same as before a push. The checks compare addresses, so two
// states with equal contents would not pass for one another.
TEST(GUIStateHelpers, NestedDispatchesSeeTheirOwnDisplay)
{
    GUIContextsScope contexts;
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay(0));
    EXPECT_EQ(GUIManager::GetCurrentDisplay(), 0);
    ASSERT_TRUE(PushGUIDisplay(3));
    EXPECT_EQ(GUIManager::GetCurrentDisplay(), 3);
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay(3));
    ASSERT_TRUE(PushGUIDisplay(1));
    EXPECT_EQ(GUIManager::GetCurrentDisplay(), 1);
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay(1));
    PopGUIDisplay();
    EXPECT_EQ(GUIManager::GetCurrentDisplay(), 3);
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay(3));
    PopGUIDisplay();
    EXPECT_EQ(GUIManager::GetCurrentDisplay(), 0);
    // Indices that name no display read display 0's state.
    EXPECT_EQ(&GetGUIStateForDisplay(8), &GetGUIStateForDisplay(0));
    EXPECT_EQ(&GetGUIStateForDisplay(-1), &GetGUIStateForDisplay(0));
}

// In a 16 by 16 texture a border one texel wide leaves 14 * 14 = 196 inner texels, and 256 - 196 =
// 60 on the edge.
TEST(GUIStateHelpers, ClipTextureHasAZeroBorderAroundAFullInside)
{
    int zero = 0, full = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The start value 7 is counted as neither zero nor full, so a pixel the helper leaves
            // unwritten makes the totals fall short.
            uint8_t pixel = 7;
            GetGUIClipTexturePixel(nullptr, &pixel, x, y, 16, 16);
            zero += pixel == 0;
            full += pixel == 255;
        }
    EXPECT_EQ(zero, 60);
    EXPECT_EQ(full, 196);
}

// The rectangle spans x 10 to 110 and y 20 to 70. Its corners land on 1/16 = 0.0625 and 15/16 =
// 0.9375, which are the inner edges of the one-texel border in a 16-texel texture. The inputs have
// z 0 and z 5, yet both expect 1 in the third row, so depth must not affect the result.
TEST(GUIStateHelpers, ClipMatrixMapsTheRectangleToTheInnerTexels)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f m = BuildGUIClipTextureMatrix(Rectf(10, 20, 100, 50), identity);
    struct Case
    {
        float in[4];
        float out[4];
    } cases[] = {{{10, 20, 0, 1}, {0.0625f, 0.0625f, 1, 1}}, {{110, 70, 5, 1}, {0.9375f, 0.9375f, 1, 1}}};
    for (const Case& c : cases)
        for (int row = 0; row < 4; ++row)
        {
            float v = 0;
            // The point is multiplied as a column vector: output row r is the sum of m(r, col) *
            // in[col].
            for (int col = 0; col < 4; ++col)
                v += m.Get(row, col) * c.in[col];
            EXPECT_NEAR(v, c.out[row], 1e-6f) << row;
        }
    // A width of 0 scales x without bound; the matrix keeps what that computes.
    EXPECT_FALSE(std::isfinite(BuildGUIClipTextureMatrix(Rectf(0, 0, 0, 10), identity).Get(0, 0)));
}

TEST(GUIStateHelpers, WindowDepthOrderAndPixelRounding)
{
    GUIWindowRecord a, b;
    a.depth = b.depth = 2;
    EXPECT_FALSE(CompareGUIWindowDepth(a, b));
    EXPECT_FALSE(CompareGUIWindowDepth(b, a));
    b.depth = 3;
    EXPECT_TRUE(CompareGUIWindowDepth(a, b));
    EXPECT_EQ(RoundTextAnchorToPixel(true, 2.5f), 3.0f);
    EXPECT_EQ(RoundTextAnchorToPixel(true, -2.5f), -2.0f);
    EXPECT_EQ(RoundTextAnchorToPixel(true, 1.49f), 1.0f);
    EXPECT_EQ(RoundTextAnchorToPixel(false, 2.5f), 2.5f);
}

// The flag and the text are separate: setting null with length 0 replaces "first" by an empty text
// but still counts as a tooltip being set.
TEST(GUIStateHelpers, AnEmptyTooltipIsSetAndEmpty)
{
    GUIContextsScope contexts;
    GUIContext& state = GetGUIStateForDisplay(2);
    SetGUIMouseTooltip(state, u"first", 5);
    SetGUIMouseTooltip(state, nullptr, 0);
    EXPECT_TRUE(state.hasMouseTooltip);
    EXPECT_TRUE(state.mouseTooltip.empty());
    // The contexts may outlive this test when the scope did not make them, so the texts set here
    // are released by hand.
    state.FreeTexts();
}

std::string RunCase(const char* name)
{
    return RunScriptCase("IMGUIBindingCases", name);
}

TEST(GUIScriptBindings, EventsFilterTypesAndKeepSixteenBitKeys)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    GUIContextsScope contexts;
    LogCapture log;
    EXPECT_EQ(RunCase("EventFields"), "");
    // The script case must log the null-content message exactly twice; LogCapture is made before
    // the case runs so that it sees both.
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 2u);
}

TEST(GUIScriptBindings, TooltipsStyleStatesAndOutOfRangeIndices)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    GUIContextsScope contexts;
    EXPECT_EQ(RunCase("StylesAndTooltips"), "");
    GetGUIState().FreeTexts();
}
} // namespace
