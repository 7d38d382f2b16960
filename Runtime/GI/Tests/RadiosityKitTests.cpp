/*
 * Tests the radiosity kit on small scenes built in memory: the solver and its bounces, queued
 * commands, refusal of damaged files, direct lights and packed colours. The solver tests share one
 * route: PatchUnderSquare describes two quads, BuildSystem turns them into file bytes, Load reads
 * these back, and a CpuSystem solves on the loaded data. Where kit memory is counted, the
 * KitAllocatorScope is declared first, so that the old allocator returns only after the objects
 * declared later are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GI/RadiosityKit/CpuSystem.h"
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/GI/RadiosityKit/GeoStream.h"
#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"
#include "Runtime/GI/RadiosityKit/UpdateManager.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Tools/GI/GIDataWriter.h"

namespace
{
using GITestSupport::KitAllocatorScope;

// Copies three floats (12 bytes) per vector. The order of u and v matters: the quad faces along u
// x v.
GIDataWriter::Quad MakeQuad(const float corner[3], const float u[3], const float v[3])
{
    GIDataWriter::Quad quad{};
    std::memcpy(quad.corner, corner, 12);
    std::memcpy(quad.edgeU, u, 12);
    std::memcpy(quad.edgeV, v, 12);
    return quad;
}

// A 0.1 m receiver patch at the origin facing +z, and a 1 m emissive square
// 1 m above it facing down.
std::vector<GIDataWriter::Quad> PatchUnderSquare(float emission)
{
    const float rc[3] = {-0.05f, -0.05f, 0}, ru[3] = {0.1f, 0, 0}, rv[3] = {0, 0.1f, 0};
    const float ec[3] = {-0.5f, -0.5f, 1}, eu[3] = {0, 1, 0}, ev[3] = {1, 0, 0};
    GIDataWriter::Quad receiver = MakeQuad(rc, ru, rv), emitter = MakeQuad(ec, eu, ev);
    receiver.clustersU = receiver.clustersV = 1;
    receiver.outputWidth = receiver.outputHeight = 1;
    // With both albedos zero nothing bounces, and the patch receives the direct light alone.
    receiver.albedo[0] = receiver.albedo[1] = receiver.albedo[2] = 0.0f;
    // 256 small clusters bring the sum over the square close to the integral behind the analytic
    // factor.
    emitter.clustersU = emitter.clustersV = 16;
    emitter.albedo[0] = emitter.albedo[1] = emitter.albedo[2] = 0.0f;
    emitter.emission[0] = emitter.emission[1] = emitter.emission[2] = emission;
    return {receiver, emitter};
}

// Differential area to a parallel rectangle with one corner on its normal.
double CornerRectangleFactor(double a, double b)
{
    const double pi = 3.14159265358979;
    // a and b are the sides divided by the distance. For 0.5 and 0.5, sa = sb = 1.1180, each term
    // is 0.4472 * 0.4205 = 0.1881, and 0.3761 / (2 * pi) = 0.0599.
    double sa = std::sqrt(1 + a * a), sb = std::sqrt(1 + b * b);
    return (a / sa * std::atan(b / sa) + b / sb * std::atan(a / sb)) / (2 * pi);
}

// Owns the three kit objects and frees them on scope exit. A system using them must be declared
// later, so that it is destroyed first.
struct LoadedSystem
{
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    ~LoadedSystem()
    {
        Enlighten::FreeInputWorkspace(workspace);
        Enlighten::FreeRadSystemCore(core);
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materials);
    }
};

void Load(const GIDataWriter::SystemFiles& files, LoadedSystem& out)
{
    // The streams end with this function and the callers pass a temporary for files, so nothing
    // placed in out may point back into either.
    Geo::MemoryInputStream iws(files.inputWorkspace.data(), files.inputWorkspace.size());
    Geo::MemoryInputStream rsc(files.systemCore.data(), files.systemCore.size());
    Geo::MemoryInputStream caw(files.materialData.data(), files.materialData.size());
    out.workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllBlocks);
    // 4 is the mask bit of block 2, the solve block.
    out.core = Enlighten::ReadRadSystemCore(rsc, 4);
    out.materials = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(caw);
}
} // namespace

TEST(RadiosityKit, PatchUnderEmissiveSquareMatchesAnalyticFormFactor)
{
    KitAllocatorScope scope;
    {
        LoadedSystem loaded;
        Load(GIDataWriter::BuildSystem(PatchUnderSquare(1.0f)), loaded);
        ASSERT_NE(loaded.workspace, nullptr);
        ASSERT_NE(loaded.core, nullptr);
        ASSERT_NE(loaded.materials, nullptr);
        Enlighten::CpuSystem system(loaded.workspace, loaded.core, loaded.materials, 0);
        ASSERT_TRUE(system.IsValid());
        Enlighten::SolveSettings settings;
        system.Solve(settings);
        // The square is centred over the patch, so each of its four 0.5 by 0.5 quarters has a
        // corner on the patch's normal.
        double expected = 4 * CornerRectangleFactor(0.5, 0.5); // about 0.2394
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(system.GetIrradiance()[channel], expected, 0.03 * expected);
        float unpacked[3];
        Enlighten::UnpackRGB9E5(system.GetPackedIrradiance()[0], unpacked);
        EXPECT_NEAR(unpacked[0], expected, 0.03 * expected);
        // Straight up: the direction byte of z is near 255.
        EXPECT_GT((system.GetDirectionality()[0] >> 16) & 0xFF, 250u);
        EXPECT_FALSE(system.Solve(settings)); // nothing changes on the next pass
    }
    // The inner block has destroyed the system and its data by now; an earlier reading would still
    // count them.
    EXPECT_EQ(scope.Live(), 0);
}

TEST(RadiosityKit, BouncesConvergeUnderTheThreshold)
{
    KitAllocatorScope scope;
    std::vector<GIDataWriter::Quad> quads = PatchUnderSquare(1.0f);
    for (GIDataWriter::Quad& quad : quads)
        quad.albedo[0] = quad.albedo[1] = quad.albedo[2] = 0.8f;
    quads[0].clustersU = quads[0].clustersV = 2;
    LoadedSystem loaded;
    Load(GIDataWriter::BuildSystem(quads), loaded);
    Enlighten::CpuSystem system(loaded.workspace, loaded.core, loaded.materials, 0);
    Enlighten::SolveSettings settings;
    int passes = 0;
    // passes counts only the solves that ask for another one. At 100 the loop gives up and the
    // upper check below fails.
    while (system.Solve(settings) && passes < 100)
        ++passes;
    EXPECT_GT(passes, 0);
    EXPECT_LT(passes, 100);
    double direct = 4 * CornerRectangleFactor(0.5, 0.5);
    EXPECT_GT(system.GetIrradiance()[0], direct); // the bounce adds light
    settings.bounceScale = 0.0f;
    // The system has settled, so it is marked dirty before the solve without bounces; its albedo
    // is still 0.8.
    system.MarkDirty();
    system.Solve(settings);
    EXPECT_NEAR(system.GetIrradiance()[0], direct, 0.03 * direct);
}

// The queued environment identifier reaches a system at the next flush or
// update and wakes it only when it differs; refreshing everything wakes all.
TEST(RadiosityKit, QueuedEnvironmentIdentifierAndRefreshAll)
{
    KitAllocatorScope scope;
    {
        LoadedSystem loaded;
        Load(GIDataWriter::BuildSystem(PatchUnderSquare(1.0f)), loaded);
        Enlighten::MultithreadCpuUpdateManager manager(Enlighten::UpdateManagerProperties(), nullptr);
        Enlighten::CpuSystem* system = manager.AddSystem(nullptr, 7, loaded.workspace, loaded.core, loaded.materials);
        ASSERT_NE(system, nullptr);
        auto settle = [&]
        {
            for (int pass = 0; pass < 100 && manager.HasWorkLeft(); ++pass)
                manager.Update();
            return !manager.HasWorkLeft();
        };
        // Starting from idle, the work seen below can come only from the queued command.
        ASSERT_TRUE(settle());
        const Enlighten::EnvironmentId environment{0, 8};
        manager.EnqueueSetSystemEnvironment(7, environment);
        manager.EnqueueSetSystemEnvironment(99, environment); // no such system
        EXPECT_EQ(system->GetEnvironmentId(), Enlighten::EnvironmentId()) << "queued, not run";
        EXPECT_TRUE(manager.HasWorkLeft());
        manager.Flush();
        EXPECT_EQ(system->GetEnvironmentId(), environment);
        // Flush runs the commands but does not solve, so the woken system still has its work
        // ahead.
        EXPECT_TRUE(system->HasWorkLeft());
        ASSERT_TRUE(settle());
        manager.EnqueueSetSystemEnvironment(7, environment);
        manager.Flush();
        EXPECT_FALSE(manager.HasWorkLeft()) << "the same identifier changes nothing";
        manager.Refresh(Enlighten::MultithreadCpuUpdateManager::kRefreshAll);
        EXPECT_TRUE(system->HasWorkLeft());
        EXPECT_TRUE(settle());
    }
    EXPECT_EQ(scope.Live(), 0);
}

TEST(RadiosityKit, ReadersRefuseEveryTruncationAndLeakNothing)
{
    KitAllocatorScope scope;
    GIDataWriter::SystemFiles files = GIDataWriter::BuildSystem(PatchUnderSquare(1.0f));
    // Tries 0, 7, 14 and so on, none nearer than two bytes to the full size. A refused read must
    // also give back whatever it had allocated, which the count at the end checks.
    for (size_t length = 0; length + 1 < files.systemCore.size(); length += 7)
    {
        Geo::MemoryInputStream stream(files.systemCore.data(), length);
        EXPECT_EQ(Enlighten::ReadRadSystemCore(stream, 4), nullptr) << length;
    }
    for (size_t length = 0; length < files.materialData.size(); length += 3)
    {
        Geo::MemoryInputStream stream(files.materialData.data(), length);
        EXPECT_EQ(Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream), nullptr) << length;
    }
    EXPECT_EQ(scope.Live(), 0);
}

TEST(RadiosityKit, ReadersRefuseBadFramingCountsAndOffsets)
{
    KitAllocatorScope scope;
    GIDataWriter::SystemFiles files = GIDataWriter::BuildSystem(PatchUnderSquare(1.0f));
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    // Header words sit after magic and version; the solve block's first
    // offset follows the skipped block 0 (8 + 3 bytes) and block 2's head.
    const size_t solve = 8 + Enlighten::kRadSystemCoreHeaderSize + 11 + 8;
    // Each row overwrites one 4-byte word of an otherwise good file. As signed numbers 0xFFFFFFFF
    // is -1 and 0xFFFFFFF0 is -16, below the offset before it; a length of 0x7FFFFFFF runs past
    // the end of the data.
    const Case cases[] = {{"magic", 0, 0x12345678u},
                          {"version", 4, 36u},
                          {"negative width", 8, 0xFFFFFFFFu},
                          {"cluster count", 16, 1000u},
                          {"first offset", solve, 1u},
                          {"falling offset", solve + 4, 0xFFFFFFF0u},
                          {"block length", 8 + Enlighten::kRadSystemCoreHeaderSize + 4, 0x7FFFFFFFu}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = files.systemCore;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Geo::MemoryInputStream stream(bytes.data(), bytes.size());
        EXPECT_EQ(Enlighten::ReadRadSystemCore(stream, 4), nullptr) << c.name;
    }
    // Left out of the mask, the solve block is skipped and the core refused.
    Geo::MemoryInputStream masked(files.systemCore.data(), files.systemCore.size());
    // The bytes are intact here: mask 1 asks for block 0 alone.
    EXPECT_EQ(Enlighten::ReadRadSystemCore(masked, 1), nullptr);
    EXPECT_EQ(scope.Live(), 0);
}

TEST(RadiosityKit, LightsFollowFalloffAndSpotCone)
{
    const float position[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    Enlighten::FalloffTable table;
    Enlighten::FillDefaultFalloffTable(table);
    struct Case
    {
        const char* name;
        Enlighten::InputLight light;
        float expected;
    };
    Enlighten::InputLight sun;
    sun.type = Enlighten::kLightDirectional;
    sun.colour[0] = 2.0f;
    sun.direction[0] = 0.0f;
    sun.direction[2] = -1.0f;
    Enlighten::InputLight point;
    point.colour[0] = 1.0f;
    point.position[2] = 5.0f;
    point.range = 10.0f;
    point.falloff = &table;
    Enlighten::InputLight spot = point;
    spot.type = Enlighten::kLightSpot;
    spot.direction[0] = 0.0f;
    spot.direction[2] = -1.0f;
    spot.spotAngle = 1.0471976f;
    spot.innerSpotAngle = 0.78669f;
    Enlighten::InputLight spotAside = spot;
    spotAside.position[0] = 5.0f; // 45 degrees off axis: outside a 60 degree cone
    // At half range 1 / (1 + 6.25) is about 0.138. The light set aside is 7.07 away, where
    // attenuation alone is 1 / 13.5 = 0.074, more than the 0.02 tolerance, so its 0 has to come
    // from the cone.
    const Case cases[] = {{"directional", sun, 2.0f},
                          {"point at half range", point, 1.0f / (1.0f + 25.0f * 0.25f)},
                          {"spot on axis", spot, 1.0f / (1.0f + 25.0f * 0.25f)},
                          {"spot outside the cone", spotAside, 0.0f}};
    for (const Case& c : cases)
    {
        float irradiance[3] = {0, 0, 0};
        Enlighten::AccumulateLight(c.light, position, up, irradiance);
        EXPECT_NEAR(irradiance[0], c.expected, 0.02f) << c.name;
    }
}

// A light at t = distance / range reads the table at 15 / (1 + 14 t^2),
// between the two neighbouring entries.
TEST(RadiosityKit, LightsReadTheFalloffTableByTheirDistance)
{
    Enlighten::FalloffTable table;
    // A straight ramp makes interpolation between entries exact, so the result times 15 is the
    // index that was read.
    for (int i = 0; i < Enlighten::FalloffTable::kSize; ++i)
        table.values[i] = float(i) / 15.0f;
    Enlighten::InputLight point;
    point.colour[0] = 1.0f;
    point.range = 10.0f;
    point.falloff = &table;
    const float position[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    // 2.5 / 10 gives 15 / 1.875 = 8, right on an entry; 5 / 10 gives 3.33, a third of the way from
    // entry 3 to entry 4; the last distance has t = 1 / 14 and lands on entry 14.
    const struct
    {
        float distance, index;
    } cases[] = {{2.5f, 8.0f}, {5.0f, 15.0f / 4.5f}, {10.0f * 0.0714286f, 15.0f / (1.0f + 14.0f / 196.0f)}};
    for (const auto& c : cases)
    {
        point.position[2] = c.distance;
        float irradiance[3] = {0, 0, 0};
        Enlighten::AccumulateLight(point, position, up, irradiance);
        EXPECT_NEAR(irradiance[0], c.index / 15.0f, 1e-5f) << c.distance;
    }
}

TEST(RadiosityKit, PackedFormsRoundTrip)
{
    const float colours[][3] = {{0.2394f, 0.5f, 1.0f}, {0, 0, 0}, {100.0f, 3.0f, 0.001f}};
    for (const auto& colour : colours)
    {
        float back[3];
        Enlighten::UnpackRGB9E5(Enlighten::PackRGB9E5(colour), back);
        // The three channels share one exponent, so the error follows the largest: for 100 a step
        // is 128 / 512 = 0.25, within the 0.39 allowed, and the 0.001 beside it may come back as
        // 0.
        float largest = std::max({colour[0], colour[1], colour[2]});
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], colour[i], largest / 256.0f + 1e-6f);
    }
    const float half[3] = {4.0f, 0.0f, 0.0f};
    uint32_t rgbm = Enlighten::PackRGBM(half);
    // Red is the low byte and the multiplier the high one, over a range of 8: multiplier 128 with
    // red 255 gives 8 * 128 / 255 = 4.016.
    EXPECT_NEAR(((rgbm >> 24) & 0xFF) / 255.0f * 8.0f * (rgbm & 0xFF) / 255.0f, 4.0f, 0.05f);
}
