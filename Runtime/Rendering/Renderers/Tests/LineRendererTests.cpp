/*
 * Checks how a line becomes a ribbon of vertices, and how its parameter record and renderer
 * component behave. The builder tests go through Build, which sizes a buffer with LineVertexCount,
 * runs BuildLine with identity matrices and hands back the vertices for checking. The parameter
 * tests work on LineParameters directly: widths, colours, clamping and sharing by reference count.
 * The renderer tests attach a LineRenderer to an object, or read one from hand-written old data,
 * so the class must be in the type registry before they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/Lines/LineBuilder.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"

namespace
{
// The lookup comes first because the registry may already hold the class, and it must not be
// registered twice.
void RegisterLines(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(120) == nullptr)
        LineRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterLines);

// Builds the ribbon through points (already in the alignment space: identity
// matrices) into a buffer one vertex longer than the count, whose last
// vertex must stay untouched.
std::vector<SpriteVertex> Build(const LineParameters& parameters, const std::vector<Vector3f>& points)
{
    const int32_t count =
        LineVertexCount(int32_t(points.size()), parameters.numCornerVertices, parameters.numCapVertices);
    // Every vertex starts at -999, a value none of the test lines reaches, so a write past the
    // count shows in the extra last vertex. For 3 points, 4 corner vertices and no caps the count
    // is 14 and the buffer holds 15.
    std::vector<SpriteVertex> out(size_t(count) + 1, SpriteVertex{-999.0f, -999.0f, -999.0f, {}, -999.0f, -999.0f});
    LineBuildInput input;
    input.parameters = &parameters;
    input.points = points.data();
    input.pointCount = int32_t(points.size());
    input.pointToAlignment.SetIdentity();
    input.alignmentToWorld.SetIdentity();
    BuildLine(input, out.data());
    EXPECT_EQ(out.back().x, -999.0f) << "wrote past its vertex count";
    // The guard vertex is dropped so that the size the callers see is exactly the vertex count.
    out.pop_back();
    return out;
}

bool Near(float a, float b)
{
    // The tolerance has a fixed part and a part that grows with b, so comparing with 0 still
    // leaves room: 1e-6 at 0 and 4e-6 at 3.
    return std::fabs(a - b) <= 1e-6f + 1e-6f * std::fabs(b);
}

using LineRendererTest = RendererSpineTest;
} // namespace

TEST(LineBuilderTest, VertexCountsFollowPointsCornersAndCaps)
{
    const struct
    {
        // Each point takes two vertices, and each inner point two more per corner vertex: 3 points
        // with 4 corner vertices give 6 + 8 = 14. A negative corner count adds nothing. Caps are
        // not proportional to their setting: 1 cap vertex adds 12 for both ends together, 2 add
        // 16.
        int32_t points, corners, caps, expected;
    } cases[] = {{2, 0, 0, 4}, {3, 4, 0, 14}, {2, 0, 2, 20}, {4, -3, 0, 8}, {5, 1, 1, 10 + 6 + 12}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(LineVertexCount(c.points, c.corners, c.caps), c.expected) << c.points << " " << c.corners;
        LineParameters parameters(kMemDefault);
        parameters.numCornerVertices = c.corners;
        parameters.numCapVertices = c.caps;
        std::vector<Vector3f> points;
        // The y of the points alternates between 0 and 1, so each inner point is a real bend.
        for (int i = 0; i < c.points; ++i)
            points.push_back(Vector3f(float(i), float(i % 2), -4.0f));
        // The returned vertices are not needed; the call is made for the guard check in Build,
        // which shows that the builder and the count agree for each case.
        Build(parameters, points);
    }
}

TEST(LineBuilderTest, TextureCoordinateStretchesOrRepeatsPerUnit)
{
    LineParameters parameters(kMemDefault);
    const std::vector<Vector3f> points = {Vector3f(0, 0, -4), Vector3f(3, 0, -4)};
    // With the default texture mode u runs from 0 to 1 over the whole line, whatever its length.
    std::vector<SpriteVertex> stretched = Build(parameters, points);
    ASSERT_EQ(stretched.size(), 4u);
    EXPECT_EQ(stretched[0].u, 0.0f);
    EXPECT_TRUE(Near(stretched[3].u, 1.0f)) << stretched[3].u;
    // In mode 1 u follows the distance along the line, so the end of this 3 unit segment gets 3
    // instead of 1.
    parameters.textureMode = 1;
    std::vector<SpriteVertex> repeated = Build(parameters, points);
    EXPECT_EQ(repeated[0].u, 0.0f);
    EXPECT_TRUE(Near(repeated[3].u, 3.0f)) << repeated[3].u;
    // The pair of each point spans the width across the segment, v 1 then 0.
    EXPECT_EQ(repeated[0].v, 1.0f);
    EXPECT_EQ(repeated[1].v, 0.0f);
    EXPECT_TRUE(Near(std::fabs(repeated[0].y - repeated[1].y), 1.0f));
    EXPECT_TRUE(Near(repeated[0].x, 0.0f) && Near(repeated[1].x, 0.0f));
}

TEST(LineBuilderTest, CollinearRoundCornerEmitsIdenticalPairs)
{
    LineParameters parameters(kMemDefault);
    parameters.numCornerVertices = 4;
    const std::vector<Vector3f> points = {Vector3f(0, 0, -4), Vector3f(1, 0, -4), Vector3f(2, 0, -4)};
    const std::vector<SpriteVertex> out = Build(parameters, points);
    ASSERT_EQ(out.size(), 14u);
    // The middle point owns 1 + 4 = 5 pairs, vertices 2 to 11, and the last point has 12 and 13.
    // Pairs 1 to 4 are compared with pair 0, so the highest index read is 2 + 8 + 1 = 11. A
    // straight line has no arc to fill, so the pairs must coincide.
    for (int pair = 1; pair < 5; ++pair)
        for (int k = 0; k < 2; ++k)
        {
            const SpriteVertex &a = out[2 + k], &b = out[2 + 2 * pair + k];
            EXPECT_TRUE(Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z)) << pair;
        }
    // The inner corner point and the point across the line, one width apart.
    EXPECT_TRUE(Near(out[2].x, 1.0f) && Near(out[3].x, 1.0f));
    EXPECT_TRUE(Near(std::fabs(out[2].y - out[3].y), 1.0f));
}

TEST(LineBuilderTest, SharpTurnsKeepTheMiterWithinFourHalfWidths)
{
    LineParameters parameters(kMemDefault);
    parameters.widthMultiplier = 0.2f;
    const Vector3f tip(1, 0, -4);
    // The line nearly doubles back on itself at the tip, with about 0.01 radians between the two
    // segments. With a half width of 0.1 an unlimited miter would reach about 0.1 / 0.005 = 20
    // units; the limit holds it to 0.4.
    const std::vector<Vector3f> points = {Vector3f(0, 0, -4), tip, Vector3f(0, 0.01f, -4)};
    const std::vector<SpriteVertex> out = Build(parameters, points);
    // Vertices 2 and 3 are the pair of the middle point, after the two of the first.
    for (int k = 2; k < 4; ++k)
    {
        const float dx = out[size_t(k)].x - tip.x, dy = out[size_t(k)].y - tip.y;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 4.0f * 0.1f + 1e-5f);
    }
    // A right angle gets its full miter: the corner at sqrt(2) half widths.
    const std::vector<Vector3f> square = {Vector3f(0, 0, -4), tip, Vector3f(1, 1, -4)};
    const std::vector<SpriteVertex> corner = Build(parameters, square);
    const float dx = corner[2].x - tip.x, dy = corner[2].y - tip.y;
    // (The slope clamp of the vertical side moves it by about 1e-5 relative.)
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 0.1f * std::sqrt(2.0f), 1e-5f);
}

TEST(LineBuilderTest, CoincidentFirstPointsUseTheXDirection)
{
    LineParameters parameters(kMemDefault);
    // A segment of length zero has no direction to normalise, which could end in NaN coordinates.
    // The builder falls back to the x axis, so the default width of 1 puts the vertices 0.5 to
    // either side in y.
    const std::vector<SpriteVertex> out = Build(parameters, {Vector3f(0, 0, -4), Vector3f(0, 0, -4)});
    // Side of (1, 0, 0) at a point straight ahead: along y.
    EXPECT_TRUE(Near(out[0].x, 0.0f) && Near(std::fabs(out[0].y), 0.5f));
    for (const SpriteVertex& v : out)
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
}

TEST(LineParametersTest, WidthsColoursAndTheFirstLayout)
{
    LineParameters parameters(kMemDefault);
    // The old layout stored absolute widths, while the record keeps a multiplier and a curve
    // relative to it. Widths 0.5 and 2 become the multiplier 2 with the keys 0.5 / 2 = 0.25 and 2
    // / 2 = 1, and the getters multiply them back.
    parameters.ConvertOldLayout(0.5f, 2.0f, ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 128));
    EXPECT_EQ(parameters.widthMultiplier, 2.0f);
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).value, 0.25f);
    EXPECT_EQ(parameters.widthCurve.GetKey(1).value, 1.0f);
    EXPECT_FLOAT_EQ(parameters.colorGradient.GetKey(1).a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(parameters.GetStartWidth(), 0.5f);
    EXPECT_FLOAT_EQ(parameters.GetEndWidth(), 2.0f);

    LineParameters one(kMemDefault);
    one.widthMultiplier = 2.0f;
    // Setters take absolute widths and divide by the multiplier: 3 / 2 is stored as 1.5 in the key
    // at time 1.
    one.SetEndWidth(3.0f);
    ASSERT_EQ(one.widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(one.widthCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(one.widthCurve.GetKey(1).value, 1.5f);

    LineParameters empty(kMemDefault);
    // A curve without keys reads as width 0 at both ends. Setting the start width then has no key
    // to change, so it creates one at time 0 with 2 / 4 = 0.5.
    empty.widthCurve.AssignKeys(nullptr, nullptr);
    EXPECT_EQ(empty.GetStartWidth(), 0.0f);
    EXPECT_EQ(empty.GetEndWidth(), 0.0f);
    empty.widthMultiplier = 4.0f;
    empty.SetStartWidth(2.0f);
    ASSERT_EQ(empty.widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(empty.widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(empty.widthCurve.GetKey(0).value, 0.5f);

    LineParameters colours(kMemDefault);
    // Gradient keys hold 8 bits per channel, so 0.5 comes back as 128 / 255 and not exactly 0.5.
    colours.SetStartColor(ColorRGBA(0.5f, 0, 0, 1));
    EXPECT_EQ(colours.colorGradient.GetKey(0).r, 128.0f / 255.0f);
    EXPECT_EQ(colours.GetStartColor().r, 128.0f / 255.0f);
    // With a single colour key there is no separate end to set, so SetEndColor must add a second
    // key at 65535, the end of the key time range. The red of 2 is clamped to 1.
    colours.colorGradient.m_NumColorKeys = 1;
    colours.SetEndColor(ColorRGBA(2.0f, 0, 0, 1));
    EXPECT_EQ(colours.colorGradient.GetNumColorKeys(), 2);
    EXPECT_EQ(colours.colorGradient.GetColorTime(1), 65535);
    EXPECT_EQ(colours.GetEndColor().r, 1.0f);

    LineParameters clamped(kMemDefault);
    clamped.widthMultiplier = -1.0f;
    clamped.numCornerVertices = 200;
    clamped.numCapVertices = -5;
    // One call brings all three fields into range: the multiplier up to 0, corner vertices down to
    // 90 and cap vertices up to 0.
    clamped.CheckConsistency();
    EXPECT_EQ(clamped.widthMultiplier, 0.0f);
    EXPECT_EQ(clamped.numCornerVertices, 90);
    EXPECT_EQ(clamped.numCapVertices, 0);
}

TEST(LineParametersTest, ChangesCopyARecordAJobStillHolds)
{
    LineParameters* mine = new LineParameters(kMemDefault);
    LineParameters* held = mine;
    // The second reference plays the job's part. From here on the record counts two holders, so a
    // write through one of them must not reach the other.
    held->AddRef();
    // The pointer is passed by reference and moved to a private copy, giving up its share of the
    // old record. That leaves held with a count of 1 and its old multiplier.
    UnshareLineParameters(mine)->widthMultiplier = 7.0f;
    EXPECT_NE(mine, held);
    EXPECT_EQ(held->widthMultiplier, 1.0f);
    EXPECT_EQ(held->refCount.load(), 1);
    LineParameters* same = mine;
    EXPECT_EQ(UnshareLineParameters(mine), same) << "a record no one else holds is changed in place";
    // The two pointers now name different records with one reference each, so both must be
    // released.
    held->Release();
    mine->Release();
}

TEST_F(LineRendererTest, PositionsAndTheirErrors)
{
    LineRenderer* line = Add<LineRenderer>(*MakeObject());
    LogCapture log;
    line->SetVertexCount(-1);
    EXPECT_EQ(log.Count("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1u);
    EXPECT_EQ(line->GetVertexCount(), 0);
    EXPECT_EQ(line->GetGeometryVertexCount(), 0);

    line->SetVertexCount(5);
    for (int i = 0; i < 5; ++i)
        line->SetPosition(i, Vector3f(float(i), 0, 0));
    Vector3f two[2];
    // Only as many points as the array holds are copied, and the return value says how many: 2 of
    // the 5.
    EXPECT_EQ(line->GetPositions(two, 2), 2);
    EXPECT_EQ(log.Count("LineRenderer.GetPositions array is too small!"), 1u);
    EXPECT_EQ(two[1], Vector3f(1, 0, 0));

    // Valid indices run from 0 to 4, so 5 is the first one refused.
    line->SetPosition(5, Vector3f(9, 9, 9));
    EXPECT_EQ(log.Count("LineRenderer.SetPosition index out of bounds!"), 1u);
    EXPECT_EQ(line->GetPosition(-1), Vector3f(0, 0, 0));
    EXPECT_EQ(log.Count("LineRenderer.GetPosition index out of bounds!"), 1u);

    // Only two elements are given; the other five are zero. Position 4 was (4, 0, 0) before, so
    // reading zero there shows that the copy reached the last point, while elements 5 and 6 are
    // ignored.
    const Vector3f fresh[7] = {Vector3f(1, 1, 1), Vector3f(2, 2, 2)};
    line->SetPositions(fresh, 7);
    EXPECT_EQ(line->GetVertexCount(), 5) << "the count does not change";
    EXPECT_EQ(line->GetPosition(4), Vector3f(0, 0, 0));
    EXPECT_EQ(line->GetPosition(1), Vector3f(2, 2, 2));
}

TEST_F(LineRendererTest, BoundsHoldThePointsWidenedByHalfTheWidth)
{
    GameObject* object = MakeObject();
    object->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    LineRenderer* line = Add<LineRenderer>(*object);
    line->SetVertexCount(2);
    line->SetPosition(0, Vector3f(-1, 0, 0));
    line->SetPosition(1, Vector3f(1, 2, 0));
    line->SetWidthMultiplier(0.5f);
    // World points: the world box is theirs, whatever the transform.
    AABB world = line->GetWorldAABB();
    EXPECT_TRUE(Near(world.m_Center.x, 0.0f) && Near(world.m_Center.y, 1.0f));
    // The points span -1 to 1 in x, 0 to 2 in y and nothing in z, giving extents 1, 1 and 0. Half
    // the width of 0.5 adds 0.25 on each axis.
    EXPECT_TRUE(Near(world.m_Extent.x, 1.25f) && Near(world.m_Extent.y, 1.25f) && Near(world.m_Extent.z, 0.25f));
    // The same points now count as local, so the object's position of 10 moves the centre in x.
    line->SetUseWorldSpace(false);
    world = line->GetWorldAABB();
    EXPECT_TRUE(Near(world.m_Center.x, 10.0f) && Near(world.m_Center.y, 1.0f));
}

TEST_F(LineRendererTest, ResetGivesTheDefaultLine)
{
    LineRenderer* line = Add<LineRenderer>(*MakeObject());
    // Settings are moved away from their defaults first, so that the checks after Reset can tell a
    // reset from no change.
    line->SetUseWorldSpace(false);
    line->GetWritableParameters().numCapVertices = 3;
    line->Reset();
    EXPECT_TRUE(line->GetUseWorldSpace());
    ASSERT_EQ(line->GetVertexCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vector3f(0, 0, 1));
    EXPECT_EQ(line->GetParameters().numCapVertices, 0);
    EXPECT_EQ(line->GetMotionVectors(), 0);
    EXPECT_EQ(line->GetLightProbeUsage(), 0);
    EXPECT_EQ(line->GetReflectionProbeUsage(), 0);
}

// Stored lines: the old name of the world-space flag, and the first layout of
// the parameters with its widths and packed colours.
TEST_F(LineRendererTest, OldDataReadsTheRenamedFlagAndTheFirstParameterLayout)
{
    // The type tree describes the bytes written below, so the fields must be declared in the order
    // in which the data is written.
    TypeTreeBuilder tree("LineRenderer");
    tree.BeginArray("m_Positions")
        .Begin("data", "Vector3f")
        .Field("x", "float", 4)
        .Field("y", "float", 4)
        .Field("z", "float", 4)
        .End()
        .End();
    tree.Begin("m_Parameters", "LineParameters")
        .Version(1)
        .Field("startWidth", "float", 4)
        .Field("endWidth", "float", 4)
        .Begin("m_StartColor", "ColorRGBA")
        .Field("rgba", "unsigned int", 4)
        .End()
        .Begin("m_EndColor", "ColorRGBA")
        .Field("rgba", "unsigned int", 4)
        .End()
        .End();
    tree.Field("m_WorldSpace", "bool", 1).Align();
    ByteWriter data;
    data.WriteI32(2);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        data.WriteFloat(v);
    data.WriteFloat(0.5f);
    data.WriteFloat(2.0f);
    // Red is in the lowest byte and alpha in the highest: 0x800000FF is full red with alpha 0x80 =
    // 128, and 0xFFFF0000 is full blue with full alpha.
    data.WriteU32(0x800000FFu);
    data.WriteU32(0xFFFF0000u);
    // The flag is one byte, and the three zeros after it fill the alignment declared in the tree.
    // It is stored as false because Reset gives true, so a renamed field that was skipped would be
    // noticed.
    data.WriteU8(0);
    data.WriteZeros(3);
    LineRenderer& line = *Object::Produce<LineRenderer>();
    ReadWithTypeTree(line, tree, data);
    EXPECT_FALSE(line.GetUseWorldSpace());
    ASSERT_EQ(line.GetVertexCount(), 2);
    EXPECT_EQ(line.GetPosition(1), Vector3f(4, 5, 6));
    const LineParameters& parameters = line.GetParameters();
    EXPECT_EQ(parameters.widthMultiplier, 2.0f);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).value, 0.25f);
    EXPECT_EQ(parameters.widthCurve.GetKey(1).value, 1.0f);
    EXPECT_EQ(parameters.colorGradient.GetKey(0).r, 1.0f);
    EXPECT_FLOAT_EQ(parameters.colorGradient.GetKey(0).a, 128.0f / 255.0f);
    EXPECT_EQ(parameters.colorGradient.GetKey(1).b, 1.0f);
    // The test made this object itself, outside any game object, so it also destroys it.
    DestroyObjectInstance(&line);
}
