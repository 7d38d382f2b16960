// The four-, eight- and sixteen-lane billboard kernels against their scalar twin: the same bytes for
// ordinary quads and for the inputs where a lane form most easily departs
// from the scalar one (signed zeros, NaNs, limits, dead particles, large
// angles, a rotated and scaled basis).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"
#include "Runtime/Particles/Simulation/ParticleRecordReader.h"

namespace
{
struct KernelInput
{
    PlainBillboardConstants constants;
    PlainBillboardLanes lanes;
};

// Four particles in front of an identity camera, each corner's own uv.
KernelInput BaseInput()
{
    KernelInput in;
    PlainBillboardConstants& k = in.constants;
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f, -0.3f, 2.7f, 1};
    std::memcpy(k.simulationToWorld, transform, sizeof(transform));
    const float depthRow[4] = {0, 0, 1, 0};
    std::memcpy(k.viewDepthRow, depthRow, sizeof(depthRow));
    k.perspectiveSizeLimits[0] = 0.0f, k.perspectiveSizeLimits[1] = -0.5f;
    k.orthographicSizeLimits[0] = 0.0f, k.orthographicSizeLimits[1] = 0.0f;
    k.C0 = Vector3f(1, 0, 0), k.C1 = Vector3f(0, 1, 0), k.C2 = Vector3f(0, 0, 1);
    k.normalBendCos = 0.70710677f;
    k.normalBendVector = Vector3f(0, 0, 0);
    PlainBillboardLanes& l = in.lanes;
    for (size_t j = 0; j < 4; ++j)
    {
        l.x[j] = 0.25f * float(j) - 0.3f, l.y[j] = 1.0f - 0.7f * float(j), l.z[j] = -5.0f - float(j);
        l.sizeX[j] = l.sizeY[j] = 0.2f + 0.35f * float(j);
        l.agePercent[j] = 10.0f * float(j);
        l.rotation[j] = 0.4f * float(j);
        l.color[j] = 0x80FF2010u + uint32_t(j);
        for (int c = 0; c < 4; ++c)
            l.u[c][j] = 0.125f * float(c), l.v[c][j] = 1.0f - 0.25f * float(j);
    }
    return in;
}

struct KernelCase
{
    const char* name;
    void (*edit)(PlainBillboardConstants& k, PlainBillboardLanes& l);
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const KernelCase kCases[] = {
    {"plain quads", [](PlainBillboardConstants&, PlainBillboardLanes&) {}},
    {"rotated, translated transform in double precision",
     [](PlainBillboardConstants& k, PlainBillboardLanes& l)
     {
         const float transform[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 1234.567f, -89.01f, 3e5f, 1};
         std::memcpy(k.simulationToWorld, transform, sizeof(transform));
         l.x[1] = 1e7f, l.y[2] = -3.3333333f;
     }},
    {"identity transform with signed zeros, tiny, huge and non-finite positions",
     [](PlainBillboardConstants& k, PlainBillboardLanes& l)
     {
         const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         std::memcpy(k.simulationToWorld, transform, sizeof(transform));
         l.x[0] = -0.0f, l.y[0] = 0.0f, l.z[0] = -0.0f;
         l.x[1] = 1e-45f, l.y[1] = -3e38f, l.z[1] = kInf;
         l.x[2] = kNaN, l.y[2] = -kInf;
         l.z[3] = 123456.79f;
     }},
    {"rotated and scaled basis, bent normals",
     [](PlainBillboardConstants& k, PlainBillboardLanes&)
     {
         k.C0 = Vector3f(0.8f, 0.0f, -1.2f), k.C1 = Vector3f(0.1f, 2.0f, 0.3f), k.C2 = Vector3f(-0.6f, 0.0f, -0.8f);
         k.normalBendCos = 0.3f;
         k.normalBendVector = Vector3f(0.2f, -0.1f, 0.9f);
     }},
    {"large, negative and non-finite rotations", [](PlainBillboardConstants&, PlainBillboardLanes& l)
     { l.rotation[0] = -3.1415927f, l.rotation[1] = 26353589.0f, l.rotation[2] = -1e9f, l.rotation[3] = kNaN; }},
    {"dead, just dying and overgrown ages", [](PlainBillboardConstants&, PlainBillboardLanes& l)
     { l.agePercent[0] = 100.0f, l.agePercent[1] = 99.99999f, l.agePercent[2] = 1e30f, l.agePercent[3] = kNaN; }},
    {"zero, signed-zero, negative and unequal sizes",
     [](PlainBillboardConstants&, PlainBillboardLanes& l)
     {
         l.sizeX[0] = 0.0f, l.sizeY[0] = 0.0f;
         l.sizeX[1] = -0.0f, l.sizeY[1] = 0.0f;
         l.sizeX[2] = -2.0f, l.sizeY[2] = -0.5f;
         l.sizeX[3] = 3.0f, l.sizeY[3] = 0.25f;
     }},
    {"NaN and infinite sizes", [](PlainBillboardConstants&, PlainBillboardLanes& l)
     { l.sizeX[0] = kNaN, l.sizeY[1] = kNaN, l.sizeX[2] = kInf, l.sizeY[3] = -kInf; }},
    {"minimum and maximum on-screen sizes",
     [](PlainBillboardConstants& k, PlainBillboardLanes& l)
     {
         k.perspectiveSizeLimits[0] = -0.3f, k.perspectiveSizeLimits[1] = -0.05f;
         k.orthographicSizeLimits[0] = 0.1f, k.orthographicSizeLimits[1] = 0.02f;
         l.z[0] = 2.0f; // in front of the camera: both limits negative
     }},
    {"orthographic limits only",
     [](PlainBillboardConstants& k, PlainBillboardLanes&)
     {
         k.perspectiveSizeLimits[0] = 0.0f, k.perspectiveSizeLimits[1] = 0.0f;
         k.orthographicSizeLimits[0] = 0.9f, k.orthographicSizeLimits[1] = 0.3f;
     }},
    {"NaN and infinite positions and basis",
     [](PlainBillboardConstants& k, PlainBillboardLanes& l)
     {
         l.x[0] = kNaN, l.z[1] = kInf, l.y[2] = -kInf;
         k.C2 = Vector3f(kInf, 0.0f, -kInf); // its depth offset is NaN
     }},
    {"tiny corners (normal estimate near zero length)", [](PlainBillboardConstants&, PlainBillboardLanes& l)
     { l.sizeX[0] = l.sizeY[0] = 1e-30f, l.sizeX[1] = l.sizeY[1] = 1e-20f, l.sizeX[2] = l.sizeY[2] = 3e19f; }},
};

// The lanes turned by one, so that each particle also sits in another lane.
PlainBillboardLanes Turned(const PlainBillboardLanes& l)
{
    PlainBillboardLanes t = l;
    const auto turn = [](const auto& from, auto& to)
    {
        for (size_t j = 0; j < PlainBillboardLanes::kLanes; ++j)
            to[j] = from[(j + 1) % PlainBillboardLanes::kLanes];
    };
    turn(l.x, t.x), turn(l.y, t.y), turn(l.z, t.z), turn(l.sizeX, t.sizeX), turn(l.sizeY, t.sizeY);
    turn(l.agePercent, t.agePercent), turn(l.rotation, t.rotation), turn(l.color, t.color);
    for (int c = 0; c < 4; ++c)
        turn(l.u[c], t.u[c]), turn(l.v[c], t.v[c]);
    return t;
}

// Where two NaNs meet, which one an operation passes on is the order the
// compiler gave its operands: a NaN matches any NaN.
void ExpectSameBytes(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, size_t bytes,
                     const char* form, const char* name)
{
    for (size_t at = 0; at < bytes; at += 4)
    {
        uint32_t a, b;
        std::memcpy(&a, &expected[at], 4);
        std::memcpy(&b, &actual[at], 4);
        float fa, fb;
        std::memcpy(&fa, &a, 4);
        std::memcpy(&fb, &b, 4);
        if (std::isnan(fa) && std::isnan(fb))
            continue;
        ASSERT_EQ(a, b) << form << ", " << name << ": vertex " << at / PlainBillboardLanes::kVertexStride << ", byte "
                        << at % PlainBillboardLanes::kVertexStride;
    }
}

// Seven groups: the case, then turned by one, two and three lanes, and so
// on, so that the dispatched form runs sixteen lanes, eight and four over
// them where the processor has the wider ones; each stored directly and
// streamed out past the caches.
TEST(BillboardQuadKernels, LaneKernelsWriteTheScalarTwinsBytes)
{
    constexpr size_t kGroups = 7, kBytes = kGroups * PlainBillboardLanes::kBytes;
    for (const KernelCase& c : kCases)
        for (bool stream : {false, true})
        {
            KernelInput in = BaseInput();
            c.edit(in.constants, in.lanes);
            in.constants.streamOut = stream;
            const std::string name = std::string(c.name) + (stream ? ", streamed" : "");
            const PlainBillboardLanes once = Turned(in.lanes), twice = Turned(once), thrice = Turned(twice);
            const PlainBillboardLanes groups[kGroups] = {in.lanes, once, twice, thrice, in.lanes, twice, once};
            std::vector<uint8_t> scalar(kBytes, 0xAB), lanes(kBytes, 0xCD), widest(kBytes, 0xEF);
            WritePlainBillboardQuadsScalar(in.constants, groups, kGroups, scalar.data());
            WritePlainBillboardQuadsSSE2(in.constants, groups, kGroups, lanes.data());
            ExpectSameBytes(scalar, lanes, kBytes, "four lanes", name.c_str());
            WritePlainBillboardQuads(in.constants, groups, kGroups, widest.data());
            ExpectSameBytes(scalar, widest, kBytes, "widest form", name.c_str());
            if (ParticleKernelsHaveAVX())
            {
                std::vector<uint8_t> eight(kBytes, 0x12);
                WritePlainBillboardQuadPairsAVX(in.constants, groups, 3, eight.data());
                ExpectSameBytes(scalar, eight, 6 * PlainBillboardLanes::kBytes, "eight lanes", name.c_str());
                EXPECT_EQ(eight[6 * PlainBillboardLanes::kBytes], 0x12) << "the pairs wrote past their groups";
            }
            if (BillboardKernelsHaveAVX512())
            {
                std::vector<uint8_t> sixteen(kBytes, 0x34);
                WritePlainBillboardQuadsAVX512(in.constants, groups, 4, sixteen.data());
                ExpectSameBytes(scalar, sixteen, 4 * PlainBillboardLanes::kBytes, "sixteen lanes", name.c_str());
                EXPECT_EQ(sixteen[4 * PlainBillboardLanes::kBytes], 0x34) << "sixteen lanes wrote past their groups";
            }
        }
}

// The scalar twin itself: a unit quad of lane 0 with no rotation at the
// centre (0.1, -0.3, 2.7) + (-0.3, 1, -5), corner 0 up and to the left, the
// normal bent by the billboard's 45 degrees, the colour and uv as given.
TEST(BillboardQuadKernels, ScalarTwinWritesTheCornerLayout)
{
    KernelInput in = BaseInput();
    in.lanes.sizeX[0] = in.lanes.sizeY[0] = 1.0f;
    in.constants.perspectiveSizeLimits[1] = -1.0f; // at depth -5: a maximum of 5
    std::vector<uint8_t> out(PlainBillboardLanes::kBytes);
    WritePlainBillboardQuadsScalar(in.constants, &in.lanes, 1, out.data());
    float v[9];
    std::memcpy(v, out.data(), sizeof(v));
    EXPECT_NEAR(v[0], 0.1f - 0.3f - 0.5f, 1e-5f);
    EXPECT_NEAR(v[1], -0.3f + 1.0f + 0.5f, 1e-5f);
    EXPECT_NEAR(v[2], 2.7f - 5.0f, 1e-5f);
    EXPECT_NEAR(v[3], -0.5f, 1e-5f); // (-1, 1, 0) normalized, times cos 45
    EXPECT_NEAR(v[4], 0.5f, 1e-5f);
    EXPECT_EQ(v[5], 0.0f);
    uint32_t color;
    std::memcpy(&color, &v[6], 4);
    EXPECT_EQ(color, 0x80FF2010u);
    EXPECT_EQ(v[7], 0.0f);
    EXPECT_EQ(v[8], 1.0f);
    // Corner 2 (down and to the right) of the same quad.
    std::memcpy(v, out.data() + 2 * PlainBillboardLanes::kVertexStride, sizeof(v));
    EXPECT_NEAR(v[0], 0.1f - 0.3f + 0.5f, 1e-5f);
    EXPECT_NEAR(v[1], -0.3f + 1.0f - 0.5f, 1e-5f);
    EXPECT_NEAR(v[3], 0.5f, 1e-5f);
    EXPECT_NEAR(v[4], -0.5f, 1e-5f);
    EXPECT_EQ(v[7], 0.25f);
}
} // namespace
