/*
 * Checks canvas settings, ordering, serialisation and the small helpers for display size, clip
 * rectangles and batch colour. Most canvas tests build a small tree with MakeCanvas and compare
 * what a setter was given with what a getter returns, since a nested canvas often answers with the
 * value of its root or of the nearest overriding canvas. The helper tests need no canvas. The
 * display test works on global screen and display state and has to leave none behind.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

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
    // Equal orders are settled by instance ID. Which ID is lower is not fixed, so the expected
    // result is computed.
    EXPECT_EQ(high->GetInstanceID() < twin->GetInstanceID(), CompareCanvasOrder(*high, *twin));
    // A canvas never comes before itself, as a comparison used for sorting requires.
    EXPECT_FALSE(CompareCanvasOrder(*high, *high));
    Canvas* world = MakeCanvas(nullptr, -100);
    world->SetRenderMode(Canvas::kRenderModeWorld);
    // Overlay canvases come before world ones even when the world canvas has the far lower order,
    // here -100 against 2.
    EXPECT_TRUE(CompareCanvasOrder(*high, *world));

    Canvas* nested = MakeCanvas(low, 9);
    // The 9 given to the nested canvas has no effect while it does not override sorting; it reads
    // the root's -1.
    EXPECT_EQ(-1, nested->GetSortingOrder());
    Canvas* overriding = MakeCanvas(low, -3, true);
    Canvas* inside = MakeCanvas(overriding, 7);
    EXPECT_EQ(-3, overriding->GetSortingOrder());
    // The nearest overriding canvas above decides, not the root: -3 rather than -1 or its own 7.
    EXPECT_EQ(-3, inside->GetSortingOrder());
    low->SetScaleFactor(2.0f);
    nested->SetScaleFactor(4.0f);
    EXPECT_EQ(2.0f, nested->GetScaleFactor());
    // Without cameras, a camera canvas counts as an overlay one.
    low->SetRenderMode(Canvas::kRenderModeCamera);
    // The effective mode is the root's, read here from two levels below.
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
        // The range 0..1 is enforced here: -0.5 becomes 0, 1.5 becomes 1, and 0.3 stays.
        group->CheckConsistency();
        EXPECT_EQ(c.out, group->GetAlpha());
    }
    group->SetAlpha(std::numeric_limits<float>::quiet_NaN());
    group->CheckConsistency();
    // NaN passes through. It equals nothing, itself included, so it cannot be one of the cases
    // above.
    EXPECT_TRUE(std::isnan(group->GetAlpha()));
}

TEST(CanvasUtilityTest, TargetDisplaySizes)
{
    // The test needs a process without a screen manager, so tests that make one must also destroy
    // it.
    ASSERT_EQ(nullptr, GetScreenManager());
    EXPECT_EQ(Vector2f(0, 0), GetTargetDisplaySize(1)); // no displays or screen yet
    HeadlessDisplayBackend backend;
    for (int i = 0; i < 2; ++i)
    {
        HeadlessDisplayBackend::Monitor monitor;
        // The sizes differ by one pixel, 1000 x 500 and 1001 x 501, so a mixed-up index shows.
        monitor.description = MonitorDescription{"display" + std::to_string(i), 1000 * i, 0, 1000 + i, 500 + i};
        monitor.current = DisplayModeDescription{1000 + i, 500 + i};
        monitor.modes.push_back(monitor.current);
        backend.monitors.push_back(monitor);
    }
    EnumerateDisplays(backend);
    EXPECT_EQ(Vector2f(1001, 501), GetTargetDisplaySize(1));
    // Display 0 means the screen and not the first monitor, so without a screen it gives zero
    // rather than 1000 x 500.
    EXPECT_EQ(Vector2f(0, 0), GetTargetDisplaySize(0)); // the screen, not made yet
    CreateScreenManager();
    const Vector2f screen(float(GetScreenManager()->GetWidth()), float(GetScreenManager()->GetHeight()));
    EXPECT_EQ(screen, GetTargetDisplaySize(0));
    // An index past the two monitors or below zero falls back to the screen.
    EXPECT_EQ(screen, GetTargetDisplaySize(7));
    EXPECT_EQ(screen, GetTargetDisplaySize(-1));
    // Both the screen manager and the display list would outlive this body and reach the next
    // test.
    DestroyScreenManager();
    ClearDisplays();
}

TEST(CanvasUtilityTest, ClipRectsMatchWithinAMillionth)
{
    const Rectf a(10, 20, 30, 40);
    // Floats near 10 are about 0.00000095 apart, so this literal is stored as the next float above
    // 10, which is still within a millionth.
    EXPECT_TRUE(ClipRectsMatch(a, Rectf(10.0000005f, 20, 30, 40)));
    EXPECT_FALSE(ClipRectsMatch(a, Rectf(10.00001f, 20, 30, 40)));
    EXPECT_FALSE(ClipRectsMatch(a, Rectf(10, 20, 30, 40.001f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN matches nothing, so a clip rectangle holding one differs even from an equal copy.
    EXPECT_FALSE(ClipRectsMatch(Rectf(nan, 20, 30, 40), Rectf(nan, 20, 30, 40)));
}

TEST(CanvasUtilityTest, BatchColorInGammaAndLinearSpace)
{
    CanvasDrawInstruction instruction;
    instruction.color = ColorRGBA(1, 1, 1, 0.5f);
    instruction.alphaFactor = 0.5f;
    const ColorRGBA gamma = ComputeBatchColor(ColorRGBA32(255, 128, 0, 255), instruction, false);
    // Alpha multiplies three values: vertex 255 / 255, instruction 0.5 and factor 0.5 give 0.25.
    EXPECT_EQ(ColorRGBA(1, float(128 / 255.0), 0, 0.25f), gamma);

    instruction.color = ColorRGBA(0.5f, 1, 0.25f, 1);
    instruction.alphaFactor = 1.0f;
    const ColorRGBA linear = ComputeBatchColor(ColorRGBA32(255, 128, 64, 51), instruction, true);
    EXPECT_EQ(GammaToLinearSpace(0.5f), linear.r);
    EXPECT_EQ(GammaToLinearSpace(float(128 / 255.0)), linear.g);
    // Vertex and instruction colour are converted separately and then multiplied; converting the
    // product would give another number.
    EXPECT_EQ(GammaToLinearSpace(float(64 / 255.0)) * GammaToLinearSpace(0.25f), linear.b);
    EXPECT_EQ(float(51 / 255.0), linear.a); // alpha stays in gamma space

    // The end of the curve's straight part, which still belongs to it and is divided by 12.92.
    EXPECT_EQ(0.04045f / 12.92f, GammaToLinearSpace(0.04045f));
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f));
    // Above 1 the curve is a plain power of 2.2, so bright values are not cut to 1.
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.2f), GammaToLinearSpace(2.0f));
    EXPECT_LT(GammaToLinearSpace(-0.5f), 0.0f);
    EXPECT_NEAR(0.214041f, GammaToLinearSpace(0.5f), 1e-6f);
}

TEST_F(CanvasTest, SettingsKeepTheirRangesAndNestedCanvasesReadTheRoots)
{
    Canvas* root = MakeCanvas(nullptr, 0);
    Canvas* nested = MakeCanvas(root, 0);
    root->SetScaleFactor(0.0f);
    // Zero is raised to the smallest allowed scale.
    EXPECT_EQ(0.0001f, root->GetScaleFactor());
    root->SetScaleFactor(3.0f);
    // NaN is ignored and the earlier 3 stays.
    root->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(3.0f, nested->GetScaleFactor());
    // Set through the nested canvas, the value lands on the root, where -5 is raised to 0.0001.
    nested->SetReferencePixelsPerUnit(-5.0f);
    EXPECT_EQ(0.0001f, root->GetReferencePixelsPerUnit());

    // A stored grid size of 0 reads as 0.1; only the root's is set, clamped to 0..1.
    EXPECT_EQ(0.1f, nested->GetSortingGridNormalizedSize());
    nested->SetSortingGridNormalizedSize(0.5f);
    EXPECT_EQ(0.1f, root->GetSortingGridNormalizedSize());
    root->SetSortingGridNormalizedSize(1.5f);
    EXPECT_EQ(1.0f, nested->GetSortingGridNormalizedSize());

    // The display is the root's, and only an overlay root takes one.
    root->SetTargetDisplay(2);
    nested->SetTargetDisplay(5);
    EXPECT_EQ(2, nested->GetTargetDisplay());
    root->SetRenderMode(Canvas::kRenderModeWorld);
    // Refused because the root is now a world canvas; the earlier 2 stays.
    root->SetTargetDisplay(4);
    EXPECT_EQ(2, root->GetTargetDisplay());

    // Pixel perfection comes from the nearest canvas that overrides it, else the root.
    Canvas* inner = MakeCanvas(nested, 0);
    root->SetPixelPerfect(true);
    EXPECT_TRUE(inner->GetPixelPerfect());
    // The nested canvas's own flag was never set, so once it overrides, it hides the root's true
    // from the canvas inside it.
    nested->SetOverridePixelPerfect(true);
    EXPECT_FALSE(inner->GetPixelPerfect());
}

TEST_F(CanvasTest, SettingsSurviveTheBinaryForm)
{
    Canvas* stored = Make<Canvas>();
    EXPECT_EQ(Canvas::kRenderModeWorld, stored->GetRenderMode());
    EXPECT_TRUE(stored->GetReceivesEvents());
    // Mode and events are moved off the defaults just checked, so a value that was not carried
    // over would show.
    stored->SetRenderMode(Canvas::kRenderModeOverlay);
    stored->SetPlaneDistance(7.0f);
    stored->SetPixelPerfect(true);
    stored->SetReceivesEvents(false);
    stored->SetOverridePixelPerfect(true);
    stored->SetSortingGridNormalizedSize(0.25f);
    // Stores the ID as given, whereas SetSortingLayerID replaces an unknown one with 0.
    stored->SetStoredSortingLayerID(12345);
    stored->SetSortingOrder(-300);
    stored->SetTargetDisplay(3);
    DynamicArray<uint8_t> bytes{kMemTest};
    {
        BinaryWriteTransfer writer(bytes, 0);
        stored->TransferBinaryWrite(writer);
        EXPECT_TRUE(writer.Complete());
    }
    Canvas* read = Make<Canvas>();
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTest);
    read->TransferBinaryRead(reader);
    // The reader must end exactly at the last byte, which shows that both directions agree on the
    // layout.
    EXPECT_EQ(bytes.Size(), reader.GetPosition());
    EXPECT_EQ(Canvas::kRenderModeOverlay, read->GetRenderMode());
    EXPECT_EQ(7.0f, read->GetPlaneDistance());
    EXPECT_TRUE(read->GetOwnPixelPerfect());
    EXPECT_FALSE(read->GetReceivesEvents());
    EXPECT_TRUE(read->GetOverridePixelPerfect());
    EXPECT_EQ(0.25f, read->GetSortingGridNormalizedSize());
    EXPECT_EQ(12345, read->GetOwnSortingLayerID());
    EXPECT_EQ(-300, read->GetOwnSortingOrder());
    EXPECT_EQ(3, read->GetTargetDisplay());
}

TEST_F(CanvasTest, SortingSettingsObeyTheSortingCanvas)
{
    Canvas* root = MakeCanvas(nullptr, 4);
    Canvas* nested = MakeCanvas(root, 0);
    Canvas* overriding = MakeCanvas(root, 0, true);
    // An overlay canvas and a nested canvas without override sorting refuse a layer; unknown ids store 0.
    root->SetStoredSortingLayerID(77);
    root->SetSortingLayerID(5);
    EXPECT_EQ(77, nested->GetSortingLayerID());
    root->SetRootRenderMode(Canvas::kRenderModeWorld);
    // Refused again although the root is now a world canvas: the nested canvas does not override
    // sorting.
    nested->SetSortingLayerID(5);
    EXPECT_EQ(77, nested->GetSortingLayerID());
    root->SetSortingLayerID(123456);
    EXPECT_EQ(0, root->GetSortingLayerID());
    // Switching to overlay puts the root back on the default layer.
    root->SetStoredSortingLayerID(77);
    // Called on the nested canvas, but it changes the root's mode.
    nested->SetRootRenderMode(Canvas::kRenderModeOverlay);
    EXPECT_EQ(0, root->GetOwnSortingLayerID());

    nested->SetScriptSortingOrder(9);
    EXPECT_EQ(4, nested->GetSortingOrder());
    overriding->SetScriptSortingOrder(-2);
    EXPECT_EQ(-2, overriding->GetSortingOrder());
    EXPECT_EQ(overriding, &overriding->GetSortingCanvas());
    EXPECT_EQ(root, &nested->GetSortingCanvas());
}

TEST_F(CanvasTest, ChildCanvasesOrderBySortingThenPlace)
{
    Canvas* root = MakeCanvas(nullptr, 0);
    Canvas* early = MakeCanvas(root, 0, true);
    Canvas* late = MakeCanvas(root, 0, true);
    Canvas* unplaced = MakeCanvas(root, 0, true);
    Canvas* otherUnplaced = MakeCanvas(root, 0, true);
    // Its place, 7, is the last of all, yet it must come first: the sorting order outranks the
    // place.
    Canvas* lowOrder = MakeCanvas(root, -5, true);
    early->SetOrderInParent(0.0f);
    late->SetOrderInParent(1.0f);
    lowOrder->SetOrderInParent(7.0f);
    struct Case
    {
        const Canvas* a;
        const Canvas* b;
        bool before;
    };
    // Two canvases without a place are equal, so neither comes before the other; a true in both
    // directions would break a sort.
    EXPECT_FALSE(CanvasChildOrder(*unplaced, *otherUnplaced));
    EXPECT_FALSE(CanvasChildOrder(*otherUnplaced, *unplaced));
    const Case cases[] = {
        {lowOrder, early, true}, {early, lowOrder, false}, {early, late, true},
        {late, early, false},    {late, unplaced, true},   {unplaced, late, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.before, CanvasChildOrder(*c.a, *c.b));
}
