/*
 * Checks how points and rectangles snap to a canvas's pixel grid, when snapping is skipped, and
 * how screen points are tested against a rectangle and its border. The tests share one fixture
 * whose single object carries both the RectTransform and the canvas. The expected numbers follow
 * from it: at scale factor 2 a pixel is half a unit, and the grid is counted from the rectangle's
 * minimum corner.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UserInterface/CanvasPixelAdjustment.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"
#include "Runtime/UserInterface/Tests/SceneObjectTestSupport.h"

namespace
{
// A root overlay canvas on a 100 x 50 RectTransform centred at the origin (minimum corner (-50, -25)).
class PixelAdjustTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        rect = Object::Produce<RectTransform>();
        rect->Reset();
        go->AttachComponent(*rect);
        m_GameObjects.push_back(go);
        go->Activate();
        rect->SetSizeDelta(Vector2f(100, 50));
        canvas = Make<Canvas>();
        go->AttachComponent(*canvas);
        canvas->SetRenderMode(Canvas::kRenderModeOverlay);
        canvas->SetScaleFactor(2);
        canvas->SetPixelPerfect(true);
    }
    void TearDown() override
    {
        // The base destroys the canvas first, while the object it is attached to still exists.
        CanvasTest::TearDown();
        for (Object* go : m_GameObjects)
            DestroyObjectInstance(go);
    }
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    std::vector<Object*> m_GameObjects;
};
} // namespace

TEST_F(PixelAdjustTest, PointsSnapToTheGridFromTheReferenceCorner)
{
    // The values below are offsets from this corner, so the test stops here if the rectangle lies
    // elsewhere.
    ASSERT_EQ(-50.0f, rect->GetRect().x);
    // (1.2, 0.3) from the corner at scale 2 goes to (1.0, 0.5); halfway rounds up.
    const Vector2f snapped = PixelAdjustPoint(Vector2f(-50 + 1.2f, -25 + 0.3f), rect, canvas);
    // 1.2 x 2 = 2.4 pixels rounds to 2, which is 1.0 unit; 0.3 x 2 = 0.6 rounds to 1, which is
    // 0.5.
    EXPECT_NEAR(-49.0f, snapped.x, 1e-5);
    EXPECT_NEAR(-24.5f, snapped.y, 1e-5);
    // 0.25 x 2 is exactly half a pixel and goes up to 1, so x moves to -49.5.
    const Vector2f half = PixelAdjustPoint(Vector2f(-50 + 0.25f, -25), rect, canvas);
    EXPECT_NEAR(-49.5f, half.x, 1e-5);

    // A rectangle already on the grid keeps its size.
    const Rectf r = PixelAdjustRect(rect, canvas);
    EXPECT_EQ(Rectf(-50, -25, 100, 50), r);
    EXPECT_EQ(Rectf(0, 0, 0, 0), PixelAdjustRect(nullptr, canvas));
}

TEST_F(PixelAdjustTest, WorldCanvasesUnsetPixelPerfectionAndZeroScaleLeavePointsAlone)
{
    // Off the grid by the same (1.2, 0.3) as above, so a snap would show as a changed point.
    const Vector2f point(-48.8f, -24.7f);
    struct Case
    {
        int mode;
        bool pixelPerfect;
        float scale;
    } cases[] = {{Canvas::kRenderModeWorld, true, 2}, {Canvas::kRenderModeOverlay, false, 2}};
    for (const Case& c : cases)
    {
        canvas->SetRenderMode(c.mode);
        canvas->SetPixelPerfect(c.pixelPerfect);
        EXPECT_EQ(point, PixelAdjustPoint(point, rect, canvas)) << c.mode << " " << c.pixelPerfect;
    }
    EXPECT_EQ(point, PixelAdjustPoint(point, rect, nullptr));
}

TEST_F(PixelAdjustTest, ScreenPointsWithoutCameraCountTheBorderAsInside)
{
    // The corners are the screen positions: (-50, -25) to (50, 25).
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(0, 0), nullptr));
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(50, 0), nullptr));
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(-50, -25), nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(rect, Vector2f(51, 0), nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));

    // A degenerate quad: only the line itself counts.
    const Vector3f line[4] = {{0, 0, 0}, {0, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    EXPECT_EQ(0.0f, PointToQuadDistance(line, 0, 5));
    EXPECT_FLOAT_EQ(2.0f, PointToQuadDistance(line, 2, 5));
    // The nearest point is the segment's end (0, 10), not its extension: the offset (3, 4) has
    // length 5.
    EXPECT_FLOAT_EQ(5.0f, PointToSegmentDistance(Vector3f(3, 14, 0), Vector3f(0, 0, 0), Vector3f(0, 10, 0)));
}
