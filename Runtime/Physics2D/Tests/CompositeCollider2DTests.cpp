/*
 * Puts a composite collider on one static body and checks what it builds from box colliders on
 * child objects. Tests add the composite first and the boxes after it, so in synchronous mode each
 * box changes the geometry at once, while manual mode waits for GenerateGeometry. Results are read
 * back as paths or as Box2D fixtures, and the boxes are asked in turn whether they gave up or
 * regained their own shapes.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
class CompositeCollider2DTest : public Physics2DTest
{
protected:
    // A static body with a composite and boxes on child objects.
    void SetUp() override
    {
        Physics2DTest::SetUp();
        m_Body = &MakeBody("Composite", Vector3f(), Rigidbody2D::kStatic);
    }
    CompositeCollider2D& AddComposite(int geometry = CompositeCollider2D::kOutlines,
                                      int generation = CompositeCollider2D::kSynchronous)
    {
        // The composite shares the game object of the static body, while the boxes sit on children
        // of it.
        CompositeCollider2D& composite = Add<CompositeCollider2D>(*m_Body->GetGameObject());
        composite.SetGenerationType(generation);
        composite.SetGeometryType(geometry);
        return composite;
    }
    BoxCollider2D& AddBox(float x, const Vector2f& size = Vector2f(1.0f, 1.0f), bool composited = true)
    {
        // The body stands at the origin without rotation, so x is the box's centre in local and in
        // world space alike.
        BoxCollider2D& box = Add<BoxCollider2D>(Make("Box", Vector3f(x, 0.0f, 0.0f), m_Body->GetTransform()));
        // The size goes in before the flag, so a composite first meets the box at its final size
        // and not at the default one.
        box.SetSize(size);
        if (composited)
            box.SetUsedByComposite(true);
        return box;
    }
    static std::vector<Vector2f> Path(const CompositeCollider2D& composite, int index)
    {
        std::vector<Vector2f> points;
        composite.GetPath(index, points);
        return points;
    }
    Rigidbody2D* m_Body = nullptr;
};

// Whether the loop holds the expected points in the same cyclic order.
::testing::AssertionResult SameLoop(const std::vector<Vector2f>& loop, const std::vector<Vector2f>& expected)
{
    // Equal sizes are a precondition of the search below, which indexes both vectors with the same
    // i. Two empty loops get past this check but still fail, because no start is tried.
    if (loop.size() != expected.size())
        return ::testing::AssertionFailure() << loop.size() << " points";
    // Tries each point as the first one. With loop {B, C, D, A} and expected {A, B, C, D}, start 3
    // reads loop[3], loop[0], loop[1], loop[2] and matches. A loop wound the other way finds no
    // match, so the winding is tested too.
    for (size_t start = 0; start < loop.size(); ++start)
    {
        bool same = true;
        for (size_t i = 0; i < loop.size() && same; ++i)
        {
            const Vector2f& a = loop[(start + i) % loop.size()];
            same = std::fabs(a.x - expected[i].x) < 1e-5f && std::fabs(a.y - expected[i].y) < 1e-5f;
        }
        if (same)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "another order or other points";
}

TEST_F(CompositeCollider2DTest, OverlappingBoxesBecomeOneOutline)
{
    CompositeCollider2D& composite = AddComposite();
    BoxCollider2D& left = AddBox(0.0f);
    BoxCollider2D& right = AddBox(0.5f);
    // A composited box hands its shape over, so its own count drops to 0 as soon as the flag is
    // set.
    EXPECT_EQ(left.GetShapeCount(), 0);
    EXPECT_EQ(right.GetShapeCount(), 0);
    EXPECT_EQ(left.GetComposite(), &composite);
    ASSERT_EQ(composite.GetPathCount(), 1);
    EXPECT_EQ(composite.GetPathPointCount(0), 4);
    // The boxes span x from -0.5 to 0.5 and from 0 to 1, so their union runs from -0.5 to 1. The
    // sides inside the overlap vanish, which leaves four corners in counter-clockwise order.
    EXPECT_TRUE(SameLoop(Path(composite, 0), {{-0.5f, -0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}, {-0.5f, 0.5f}}));
    // One path counts as one shape although it is made of four fixtures.
    EXPECT_EQ(composite.GetShapeCount(), 1);
    EXPECT_EQ(composite.GetFixtures().Size(), 4u) << "one two-sided edge per side";
    EXPECT_TRUE(left.GetFixtures().Empty());
    // A box that is not composited keeps its own fixture.
    BoxCollider2D& own = AddBox(5.0f, Vector2f(1.0f, 1.0f), false);
    EXPECT_EQ(own.GetShapeCount(), 1);
    EXPECT_EQ(composite.GetPathCount(), 1);
}

TEST_F(CompositeCollider2DTest, PolygonGeometryGivesConvexPieces)
{
    CompositeCollider2D& composite = AddComposite(CompositeCollider2D::kPolygons);
    AddBox(0.0f);
    // The taller box makes the union a concave outline, which a single convex polygon cannot
    // cover.
    AddBox(0.5f, Vector2f(1.0f, 3.0f));
    ASSERT_GT(composite.GetShapeCount(), 0);
    float area = 0.0f;
    for (size_t i = 0; i < composite.GetFixtures().Size(); ++i)
    {
        Vector2f points[8];
        const int count = Physics2DBox2D::GetFixtureVertices(composite.GetFixtures()[i], points, 8);
        ASSERT_GE(count, 3);
        for (int k = 0; k < count; ++k)
        {
            const Vector2f& a = points[k];
            const Vector2f& b = points[(k + 1) % count];
            // Shoelace sum over one piece, positive for counter-clockwise points. Pieces that
            // overlapped would make the total too large, and a clockwise piece would make it too
            // small, so the 3.5 expected below checks both.
            area += 0.5f * (a.x * b.y - a.y * b.x);
        }
    }
    // 1 × 1 and 1 × 3 overlapping in 0.5 × 1.
    EXPECT_NEAR(area, 1.0f + 3.0f - 0.5f, 1e-3f);
}

TEST_F(CompositeCollider2DTest, ManualGenerationWaitsForGenerateGeometry)
{
    CompositeCollider2D& composite = AddComposite(CompositeCollider2D::kOutlines, CompositeCollider2D::kManual);
    BoxCollider2D& box = AddBox(0.0f);
    // Builds the first outline by hand, since adding the box in manual mode is not relied on to do
    // it.
    composite.GenerateGeometry();
    ASSERT_EQ(composite.GetPathCount(), 1);
    const std::vector<Vector2f> before = Path(composite, 0);
    box.GetTransform()->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(SameLoop(Path(composite, 0), before)) << "nothing changes in manual mode";
    composite.GenerateGeometry();
    // The box moved by 3, so its sides lie at 3 - 0.5 = 2.5 and 3 + 0.5 = 3.5.
    EXPECT_TRUE(SameLoop(Path(composite, 0), {{2.5f, -0.5f}, {3.5f, -0.5f}, {3.5f, 0.5f}, {2.5f, 0.5f}}));
}

TEST_F(CompositeCollider2DTest, DisablingTheCompositeGivesTheBoxesTheirFixturesBack)
{
    CompositeCollider2D& composite = AddComposite();
    BoxCollider2D& left = AddBox(0.0f);
    BoxCollider2D& right = AddBox(3.0f);
    // The boxes end at 0.5 and begin at 2.5, so they do not touch and each keeps a path of its
    // own.
    ASSERT_EQ(composite.GetPathCount(), 2);
    composite.SetEnabled(false);
    EXPECT_EQ(left.GetShapeCount(), 1);
    EXPECT_EQ(right.GetShapeCount(), 1);
    EXPECT_EQ(left.GetComposite(), nullptr);
    EXPECT_EQ(composite.GetShapeCount(), 0);
    // Enabling collects the boxes again without their flags being set anew.
    composite.SetEnabled(true);
    EXPECT_EQ(left.GetShapeCount(), 0);
    EXPECT_EQ(composite.GetShapeCount(), 2);
    // Clearing the flag takes a box back out.
    right.SetUsedByComposite(false);
    EXPECT_EQ(right.GetShapeCount(), 1);
    EXPECT_EQ(composite.GetPathCount(), 1);
    // A composite destroyed outright lets go of its boxes too.
    GameObject& owner = *composite.GetGameObject();
    for (size_t i = 0; i < owner.GetComponentCount(); ++i)
        if (owner.GetComponentAtIndex(i) == &composite)
        {
            // Detaching first keeps the owner from holding a pointer to the destroyed composite.
            // The list changes here, so the loop has to end at once.
            owner.DetachComponentAt(i);
            break;
        }
    DestroyObjectInstance(&composite);
    EXPECT_EQ(left.GetComposite(), nullptr);
    // Only the left box is checked, as the right one had already been taken out of the composite.
    EXPECT_EQ(left.GetShapeCount(), 1);
}

TEST_F(CompositeCollider2DTest, AHugeBoxLeavesTheCompositeWithoutGeometry)
{
    CompositeCollider2D& composite = AddComposite();
    AddBox(0.0f, Vector2f(1e12f, 1.0f));
    EXPECT_EQ(composite.GetPathCount(), 0);
    EXPECT_EQ(composite.GetShapeCount(), 0);
    // The oversized box yields no geometry, yet the error state stays 0.
    EXPECT_EQ(composite.GetErrorState(), 0);
    // The next box still builds.
    AddBox(5.0f);
    EXPECT_EQ(composite.GetPathCount(), 1);
}
} // namespace
