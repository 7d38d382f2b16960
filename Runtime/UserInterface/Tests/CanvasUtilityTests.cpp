#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasUtility.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"

namespace
{
void RegisterCanvasClasses(TypeRegistry& registry)
{
    Behaviour::RegisterType(registry);
    Canvas::RegisterClass(registry);
    CanvasGroup::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterCanvasClasses);

} // namespace

TEST_F(CanvasTest, OverlayCanvasOrderAndInheritedSettings)
{
    Canvas* low = MakeCanvas(nullptr, -1);
    Canvas* high = MakeCanvas(nullptr, 2);
    EXPECT_TRUE(CompareCanvasOrder(*low, *high));
    EXPECT_FALSE(CompareCanvasOrder(*high, *low));
    Canvas* twin = MakeCanvas(nullptr, 2);
    EXPECT_EQ(high->GetInstanceID() < twin->GetInstanceID(), CompareCanvasOrder(*high, *twin));
    EXPECT_FALSE(CompareCanvasOrder(*high, *high));
    Canvas* world = MakeCanvas(nullptr, -100);
    world->SetRenderMode(Canvas::kRenderModeWorld);
    EXPECT_TRUE(CompareCanvasOrder(*high, *world));

    Canvas* nested = MakeCanvas(low, 9);
    EXPECT_EQ(-1, nested->GetSortingOrder());
    Canvas* overriding = MakeCanvas(low, -3, true);
    Canvas* inside = MakeCanvas(overriding, 7);
    EXPECT_EQ(-3, overriding->GetSortingOrder());
    EXPECT_EQ(-3, inside->GetSortingOrder());
    low->SetScaleFactor(2.0f);
    nested->SetScaleFactor(4.0f);
    EXPECT_EQ(2.0f, nested->GetScaleFactor());
    // Without cameras, a camera canvas counts as an overlay one.
    low->SetRenderMode(Canvas::kRenderModeCamera);
    EXPECT_EQ(Canvas::kRenderModeOverlay, inside->GetEffectiveRenderMode());
}

TEST_F(CanvasTest, GroupAlphaIsClampedAfterLoading)
{
    CanvasGroup* group = Make<CanvasGroup>();
    EXPECT_EQ(1.0f, group->GetAlpha());
    struct Case
    {
        float in, out;
    };
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.3f, 0.3f}})
    {
        group->SetAlpha(c.in);
        group->CheckConsistency();
        EXPECT_EQ(c.out, group->GetAlpha());
    }
    group->SetAlpha(std::numeric_limits<float>::quiet_NaN());
    group->CheckConsistency();
    EXPECT_TRUE(std::isnan(group->GetAlpha()));
}

TEST(CanvasUtilityTest, TargetDisplaySizes)
{
    ASSERT_EQ(nullptr, GetScreenManager());
    EXPECT_EQ(Vector2f(0, 0), GetTargetDisplaySize(1)); // no displays or screen yet
    HeadlessDisplayBackend backend;
    for (int i = 0; i < 2; ++i)
    {
        HeadlessDisplayBackend::Monitor monitor;
        monitor.description = MonitorDescription{"display" + std::to_string(i), 1000 * i, 0, 1000 + i, 500 + i};
        monitor.current = DisplayModeDescription{1000 + i, 500 + i};
        monitor.modes.push_back(monitor.current);
        backend.monitors.push_back(monitor);
    }
    EnumerateDisplays(backend);
    EXPECT_EQ(Vector2f(1001, 501), GetTargetDisplaySize(1));
    EXPECT_EQ(Vector2f(0, 0), GetTargetDisplaySize(0)); // the screen, not made yet
    CreateScreenManager();
    const Vector2f screen(float(GetScreenManager()->GetWidth()), float(GetScreenManager()->GetHeight()));
    EXPECT_EQ(screen, GetTargetDisplaySize(0));
    EXPECT_EQ(screen, GetTargetDisplaySize(7));
    EXPECT_EQ(screen, GetTargetDisplaySize(-1));
    DestroyScreenManager();
    ClearDisplays();
}

TEST(CanvasUtilityTest, ClipRectsMatchWithinAMillionth)
{
    const Rectf a(10, 20, 30, 40);
    EXPECT_TRUE(ClipRectsMatch(a, Rectf(10.0000005f, 20, 30, 40)));
    EXPECT_FALSE(ClipRectsMatch(a, Rectf(10.00001f, 20, 30, 40)));
    EXPECT_FALSE(ClipRectsMatch(a, Rectf(10, 20, 30, 40.001f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ClipRectsMatch(Rectf(nan, 20, 30, 40), Rectf(nan, 20, 30, 40)));
}

TEST(CanvasUtilityTest, BatchColorInGammaAndLinearSpace)
{
    CanvasDrawInstruction instruction;
    instruction.color = ColorRGBA(1, 1, 1, 0.5f);
    instruction.alphaFactor = 0.5f;
    const ColorRGBA gamma = ComputeBatchColor(ColorRGBA32(255, 128, 0, 255), instruction, false);
    EXPECT_EQ(ColorRGBA(1, float(128 / 255.0), 0, 0.25f), gamma);

    instruction.color = ColorRGBA(0.5f, 1, 0.25f, 1);
    instruction.alphaFactor = 1.0f;
    const ColorRGBA linear = ComputeBatchColor(ColorRGBA32(255, 128, 64, 51), instruction, true);
    EXPECT_EQ(GammaToLinearSpace(0.5f), linear.r);
    EXPECT_EQ(GammaToLinearSpace(float(128 / 255.0)), linear.g);
    EXPECT_EQ(GammaToLinearSpace(float(64 / 255.0)) * GammaToLinearSpace(0.25f), linear.b);
    EXPECT_EQ(float(51 / 255.0), linear.a); // alpha stays in gamma space

    EXPECT_EQ(0.04045f / 12.92f, GammaToLinearSpace(0.04045f));
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.2f), GammaToLinearSpace(2.0f));
    EXPECT_LT(GammaToLinearSpace(-0.5f), 0.0f);
    EXPECT_NEAR(0.214041f, GammaToLinearSpace(0.5f), 1e-6f);
}
