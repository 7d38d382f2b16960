#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"

namespace
{
// The walk over the edges one at a time (j trailing i), the form the lanes
// must answer exactly: the crossing test without a division and the first
// strictly nearest edge.
OutlineNearest WalkOutline(const Vector3f& p, const std::vector<Vector3f>& v)
{
    const int count = int(v.size());
    OutlineNearest result{0, 0.0f, false};
    float best = INFINITY;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f &vi = v[size_t(i)], &vj = v[size_t(j)];
        if ((vi.z > p.z) != (vj.z > p.z))
        {
            const float dz = vj.z - vi.z;
            const float lhs = (p.x - vi.x) * dz, rhs = (vj.x - vi.x) * (p.z - vi.z);
            if (dz > 0.0f ? lhs < rhs : lhs > rhs)
                result.inside = !result.inside;
        }
        float t;
        const float d = SegmentDistanceSqrXZ(p, vj, vi, t);
        if (d < best)
        {
            best = d;
            result.t = t;
            result.edge = j;
        }
    }
    return result;
}

OutlineNearest LaneOutline(const Vector3f& p, const std::vector<Vector3f>& v)
{
    PolygonOutline outline;
    outline.Set(int(v.size()), [&](int k) -> const Vector3f& { return v[size_t(k)]; });
    return NearestOutlineEdgeXZ(p, outline, int(v.size()));
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

TEST(PolygonOutlineTest, TheNearestEdgeOfAUnitSquareWithWorkedValues)
{
    // Clockwise from above: edge k − 1 → k is lane k; edge 2 runs (1,1) → (1,0).
    const std::vector<Vector3f> square = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const struct
    {
        Vector3f p;
        int edge;
        float t;
        bool inside;
    } cases[] = {
        {{2.0f, 0, 0.25f}, 2, 0.75f, false}, // beside the +x side, three quarters along from (1,1)
        {{0.5f, 0, -3.0f}, 3, 0.5f, false},  // below the −z side, its middle
        {{-1.0f, 0, -1.0f}, 3, 1.0f, false}, // off the corner (0,0): the walk's first edge there, at its end
        {{0.25f, 0, 0.5f}, 0, 0.5f, true},   // inside, nearest the −x side
        {{0.5f, 0, 0.5f}, 3, 0.5f, true},    // the centre: four equal sides, the walk's first wins
        {{1.0f, 0, 1.0f}, 1, 1.0f, false},   // on a corner: distance 0 on two edges, the first taken
    };
    for (const auto& c : cases)
    {
        const OutlineNearest n = LaneOutline(c.p, square);
        EXPECT_EQ(n.edge, c.edge) << c.p.x << "," << c.p.z;
        EXPECT_FLOAT_EQ(n.t, c.t) << c.p.x << "," << c.p.z;
        EXPECT_EQ(n.inside, c.inside) << c.p.x << "," << c.p.z;
    }
}

TEST(PolygonOutlineTest, LanesAnswerExactlyAsTheWalkOverEveryShape)
{
    const float tiny = 1e-30f; // an edge whose squared length underflows to 0
    const std::vector<std::vector<Vector3f>> shapes = {
        {{0, 0, 0}, {0, 0, 2}, {3, 0, 0}},                                         // triangle
        {{0, 1, 0}, {0, 2, 1}, {1, 3, 1}, {1, 0, 0}},                              // sloped quad
        {{0, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}},                  // pentagon
        {{0, 0, 0}, {-1, 0, 1}, {0, 0, 2}, {1, 0, 2}, {2, 0, 1}, {1, 0, 0}},       // hexagon
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},                   // a repeated vertex
        {{0, 0, 0}, {0, 0, 1}, {tiny, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 0, -tiny}}, // underflowing edges
        {{tiny, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}},                // ... one the walk's first
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {1, 0, 0}},        // collinear vertices
        {{1e5f, 0, 1e5f}, {1e5f, 0, 1e5f + 0.5f}, {1e5f + 0.5f, 0, 1e5f + 0.5f}},  // far from the origin
    };
    // A grid through and around each shape (vertices, edge points, inside and
    // outside), plus points out of reach of the floats.
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::vector<Vector3f>& shape : shapes)
    {
        const Vector3f origin = shape[0];
        // (1e-14, −1) ties the underflowing first edge with the bottom one: the walk's
        // order and that edge's parameter decide.
        std::vector<Vector3f> points = {
            {big, 0, big}, {-INFINITY, 0, 0}, {nan, 0, 0.5f}, {0.5f, 0, nan}, {1e-14f, 0, -1.0f}};
        for (int gx = -6; gx <= 18; ++gx)
        {
            for (int gz = -6; gz <= 18; ++gz)
                points.push_back(origin + Vector3f(gx * 0.25f, 0.5f, gz * 0.25f));
        }
        for (const Vector3f& p : points)
        {
            const OutlineNearest expected = WalkOutline(p, shape), got = LaneOutline(p, shape);
            ASSERT_EQ(got.edge, expected.edge) << shape.size() << " vertices, p " << p.x << "," << p.z;
            ASSERT_EQ(Bits(got.t), Bits(expected.t)) << shape.size() << " vertices, p " << p.x << "," << p.z;
            ASSERT_EQ(got.inside, expected.inside) << shape.size() << " vertices, p " << p.x << "," << p.z;
        }
    }
}
