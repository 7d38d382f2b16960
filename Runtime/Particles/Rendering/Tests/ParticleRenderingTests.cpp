// The particle renderer's settings, vertex layouts, per-camera geometry
// jobs, drawing order and the vertices its generators write.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Rendering/ParticleTrailGeometry.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// A namespace-scope constant is constructed before main, so the Mesh class is handed over for
// registration before a test body can run MakeMesh, which produces Mesh objects through the type
// system.
const TypeSystemTestRegistration s_MeshClass(
    [](TypeRegistry& registry) {
        RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass}});
    });

class ParticleRenderingTest : public ParticleSystemTest
{
protected:
    // The meshes are destroyed last, because a renderer may still point to them through
    // resolvedMeshes while the base class tears down.
    void TearDown() override
    {
        ParticleSystemTest::TearDown();
        for (Object* object : m_Assets)
            DestroyObjectInstance(object);
    }
    // The component is dereferenced without a check, so the system's game object must carry a
    // ParticleSystemRenderer.
    ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *system.GetGameObject()->FindComponent<ParticleSystemRenderer>();
    }
    // A mesh of the positions (and optional channels) with one triangle list.
    Mesh& MakeMesh(std::vector<Vector3f> positions, std::vector<uint32_t> indices)
    {
        Mesh& mesh = *Object::Produce<Mesh>();
        // The fixture owns the mesh from here on: TearDown destroys it, so a test must not destroy
        // it as well.
        m_Assets.push_back(&mesh);
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetTrianglesImpl(indices.data(), indices.size(), -1, true);
        return mesh;
    }
    Mesh& Triangle() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); }

    std::vector<Object*> m_Assets;
};

// Copies entries up to the end marker. The count bound comes first in the condition, so a list
// that uses every slot and has no marker is not read past its end.
std::vector<int> StreamList(const uint8_t* streams)
{
    std::vector<int> list;
    for (int i = 0; i < kMaxVertexStreamKinds && streams[i] != kVertexStreamEnd; ++i)
        list.push_back(streams[i]);
    return list;
}

// ---- the component ----

TEST_F(ParticleRenderingTest, AFreshRendererHasItsDefaultsAndTwoMaterialSlots)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    EXPECT_EQ(renderer.m_RenderMode, kParticleRenderBillboard);
    EXPECT_EQ(renderer.m_SortMode, kParticleSortNone);
    EXPECT_EQ(renderer.m_MinParticleSize, 0.0f);
    EXPECT_EQ(renderer.m_MaxParticleSize, 0.5f);
    EXPECT_EQ(renderer.m_LengthScale, 2.0f);
    EXPECT_EQ(renderer.m_NormalDirection, 1.0f);
    EXPECT_EQ(renderer.m_UseCustomVertexStreams, 0);
    EXPECT_EQ(StreamList(renderer.m_VertexStreams),
              (std::vector<int>{kVertexStreamPosition, kVertexStreamNormal, kVertexStreamColor, kVertexStreamUV0}));
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
}

TEST_F(ParticleRenderingTest, ConsistencyKeepsTheSizeLimitsOrderedAndTheNormalBendInRange)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    struct Case
    {
        float min, max, normal, wantMin, wantMax, wantNormal;
    };
    // Traced by row: a minimum of -1 rises to 0 and a bend of 1.5 drops to 1; a maximum of 0.2
    // below a minimum of 0.3 is lifted to 0.3, so the minimum wins; a NaN minimum becomes 0, which
    // a clamp built on plain comparisons can miss, since every ordered comparison with NaN is
    // false.
    for (const Case& c : {Case{-1.0f, 0.2f, 1.5f, 0.0f, 0.2f, 1.0f}, Case{0.3f, 0.2f, -0.5f, 0.3f, 0.3f, 0.0f},
                          Case{NAN, 0.1f, 0.5f, 0.0f, 0.1f, 0.5f}})
    {
        renderer.m_MinParticleSize = c.min;
        renderer.m_MaxParticleSize = c.max;
        renderer.m_NormalDirection = c.normal;
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.m_MinParticleSize, c.wantMin);
        EXPECT_EQ(renderer.m_MaxParticleSize, c.wantMax);
        EXPECT_EQ(renderer.m_NormalDirection, c.wantNormal);
    }
}

TEST(ParticleVertexStreamMaskTest, OldMasksBecomeStreamLists)
{
    uint8_t streams[kVertexStreamListBytes];
    // 27 is 1 + 2 + 8 + 16: four bits that give five streams, so bits and streams are not one to
    // one. 31 adds the bit of value 4, and the tangent it brings lands between normal and colour,
    // not at the end of the list.
    VertexStreamsFromMask(27, streams);
    EXPECT_EQ(StreamList(streams), (std::vector<int>{kVertexStreamPosition, kVertexStreamNormal, kVertexStreamColor,
                                                     kVertexStreamUV0, kVertexStreamUV1}));
    VertexStreamsFromMask(31, streams);
    EXPECT_EQ(StreamList(streams), (std::vector<int>{kVertexStreamPosition, kVertexStreamNormal, kVertexStreamTangent,
                                                     kVertexStreamColor, kVertexStreamUV0, kVertexStreamUV1}));
}

TEST_F(ParticleRenderingTest, UsableMeshesMoveToTheFrontSlots)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    Mesh& a = Triangle();
    Mesh& b = Triangle();
    // Slot 0 is left empty on purpose: the resolved list is packed, so the meshes of slots 1 and 2
    // appear at 0 and 1, and code that walks the first GetMeshCount() entries meets no gap.
    renderer.SetMesh(1, PPtr<Mesh>(&a));
    renderer.SetMesh(2, PPtr<Mesh>(&b));
    EXPECT_EQ(renderer.resolvedMeshes[0], &a);
    EXPECT_EQ(renderer.resolvedMeshes[1], &b);
    EXPECT_EQ(renderer.resolvedMeshes[2], nullptr);
    EXPECT_EQ(renderer.GetMeshCount(), 2);
    // A mesh that goes away leaves its slot.
    renderer.OnMeshChanged(&a);
    // Slot 0 is now null and not b, which stood in slot 1: the change notice clears an entry in
    // place and does not pack the list again, so readers must cope with a null entry.
    EXPECT_EQ(renderer.resolvedMeshes[0], nullptr);
}

TEST_F(ParticleRenderingTest, AMeshWithTwoSubmeshesIsNoParticleMesh)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    Mesh& mesh = Triangle();
    const uint32_t tri[3] = {0, 1, 2};
    // The count is raised first so that submesh 1 exists when its indices are set. Both submeshes
    // then hold a real triangle, which makes their number, and not an empty submesh, the reason
    // for the rejection.
    mesh.SetSubMeshCount(2, false);
    mesh.SetIndices32(tri, 3, 1, kPrimitiveTriangles, false);
    renderer.SetMesh(0, PPtr<Mesh>(&mesh));
    EXPECT_EQ(renderer.resolvedMeshes[0], nullptr);
}

// ---- vertex layouts ----

TEST_F(ParticleRenderingTest, StreamListsGiveTheirStridesAndChannels)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    // The default list packs position 12, normal 12, colour 4 and one uv pair 8 into 36 bytes. The
    // custom block counts only what travels in texture coordinates, here the 8 bytes of the uv. A
    // stream hash of 0 stands for this default layout.
    renderer.UpdateVertexFormat();
    EXPECT_EQ(renderer.vertexStride, 36);
    EXPECT_EQ(renderer.customBlockStride, 8);
    EXPECT_EQ(renderer.uvStreamCount, 1);
    EXPECT_EQ(renderer.GetVertexLayout().layout.channels[kShaderChannelTexCoord0][3], 2);
    EXPECT_EQ(renderer.streamListHash, 0u);

    struct Case
    {
        std::vector<int32_t> list;
        int stride, custom;
        std::vector<int> texCoordDims;
    };
    // Streams fill texture coordinates in list order, four floats to each. In the first case
    // centre (3) and size (1) share coordinate 0 and velocity (3) takes coordinate 1: 16 + 12 = 28
    // custom bytes, plus position 12 and colour 4 makes 44. In the second, four full vectors would
    // need 64 bytes and the velocity 12 more, 76 in all; with the position that is 88.
    const Case cases[] = {
        {{kVertexStreamPosition, kVertexStreamColor, kVertexStreamCenter, kVertexStreamSize1, kVertexStreamVelocity},
         44,
         28,
         {4, 3, 0, 0}},
        {{kVertexStreamPosition, kVertexStreamCustomA4, kVertexStreamCustomB4, kVertexStreamFixedRandom4,
          kVertexStreamChangingRandom4, kVertexStreamVelocity},
         88,
         76,
         {4, 4, 4, 3}},
        {{}, 12, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Setting the list does not stand in for the layout: UpdateVertexFormat has to run
        // afterwards, before stride, channels and hash are read.
        renderer.SetActiveVertexStreams(c.list.data(), int(c.list.size()));
        renderer.UpdateVertexFormat();
        EXPECT_EQ(renderer.vertexStride, c.stride);
        EXPECT_EQ(renderer.customBlockStride, c.custom);
        // Element 3 of a channel entry is compared as its number of floats; 0 means the channel is
        // absent.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(renderer.GetVertexLayout().layout.channels[kShaderChannelTexCoord0 + t][3],
                      c.texCoordDims[size_t(t)])
                << "texture coordinate " << t << " of stride " << c.stride;
        EXPECT_NE(renderer.streamListHash, 0u);
    }
    // The last case set an empty list, yet one stream is reported: a position is supplied when the
    // caller names none, which is also why that case has a stride of 12 and not 0.
    EXPECT_EQ(renderer.GetActiveVertexStreamsCount(), 1);
    int32_t got[4] = {};
    EXPECT_EQ(renderer.GetActiveVertexStreams(got, 4), 1);
    EXPECT_EQ(got[0], kVertexStreamPosition);
}

TEST_F(ParticleRenderingTest, MeshModeLaysOutTheChannelsOfMeshZero)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    Mesh& mesh = Triangle();
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector4f tangents[3] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    mesh.SetNormals(normals, 3);
    mesh.SetTangents(tangents, 3);
    mesh.SetUV(0, uv, 2, 3);
    mesh.SetUV(1, uv, 2, 3);
    // Mesh, channels and render mode must all be in place before UpdateVertexFormat, which derives
    // the layout from them.
    renderer.SetMesh(0, PPtr<Mesh>(&mesh));
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.UpdateVertexFormat();
    // 68 is the sum of position 12, normal 12, tangent 16, colour 4, a two-float first texture
    // coordinate 8 and a four-float second one 16.
    EXPECT_EQ(renderer.vertexStride, 68);
    EXPECT_EQ(renderer.uvStreamCount, 2);
    EXPECT_EQ(renderer.GetVertexLayout().layout.channels[kShaderChannelTexCoord1][3], 4);
}

TEST_F(ParticleRenderingTest, AnUnknownStreamIsReportedAndSkipped)
{
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    const int32_t list[3] = {kVertexStreamPosition, 57, kVertexStreamSize1};
    renderer.SetActiveVertexStreams(list, 3);
    // The capture begins after the list is set, so the one message counted comes from
    // UpdateVertexFormat. The unknown entry takes no bytes: position 12 and size 4 leave a stride
    // of 16.
    LogCapture log;
    renderer.UpdateVertexFormat();
    EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (57)"), 1u);
    EXPECT_EQ(renderer.vertexStride, 16);
}

// ---- geometry jobs ----

class ParticleJobTest : public ParticleRenderingTest
{
protected:
    void SetUp() override
    {
        ParticleRenderingTest::SetUp();
        // The thread's device is remembered before it is replaced, so that TearDown can put it
        // back for the tests that follow.
        m_Previous = GetGfxDevice();
        SetGfxDeviceForThread(&m_Device);
        m_View.SetIdentity();
        m_CameraView.worldToClip.SetIdentity();
        m_CameraView.farPlaneWidth = 100.0f;
    }
    void TearDown() override
    {
        // Order matters here: pending geometry work is finished while the recording device is
        // still current and the particle buffers still exist. Only then is the former device
        // restored and the base class allowed to tear down.
        m_Device.FinishPendingJobChunk();
        FinishParticleRenderJobs();
        SetGfxDeviceForThread(m_Previous);
        ParticleRenderingTest::TearDown();
    }
    // A system of n motionless particles of size 1, 5 units ahead.
    ParticleSystem& Particles(size_t n)
    {
        ParticleSystem& system = MakeSystem();
        system.GetSettings().simulationSpace = kSimulationSpaceWorld;
        ParticleBuffer& buffer = system.GetParticles();
        buffer.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                // The view is the identity and looks along negative z, so "ahead" means -5.
                buffer.position[a][i] = a == 2 ? -5.0f : 0.0f;
                buffer.velocity[a][i] = buffer.animatedVelocity[a][i] = 0.0f;
            }
            buffer.rotation[2][i] = 0.0f;
            buffer.size[0][i] = 1.0f;
            buffer.color[i] = ColorRGBA32(255, 128, 0, 255);
            buffer.agePercent[i] = 10.0f;
            // The seeds differ from particle to particle and are not zero; for the counts used
            // here, up to 30001, the product stays well inside 32 bits.
            buffer.randomSeed[i] = uint32_t(i * 7919 + 1);
            buffer.invStartLifetime[i] = 1.0f;
        }
        return system;
    }
    // The camera and view members are read at the time of the call, so a test that wants another
    // view changes them first.
    void Prepare(std::vector<ParticleSystemRenderer*> renderers)
    {
        PrepareGeometryJobs(renderers.data(), int(renderers.size()), m_CameraView, m_View);
    }

    BufferedLoggingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    Matrix4x4f m_View;
    ParticleCameraView m_CameraView;
};

TEST_F(ParticleJobTest, BillboardsReservePaddedQuadsAndDrawTheirOwn)
{
    ParticleSystemRenderer& renderer = RendererOf(Particles(5));
    Prepare({&renderer});
    ASSERT_EQ(m_Device.Buffer().requests.size(), 1u);
    const ParticleRendererDrawData& data = renderer.GetDrawData();
    // 8 quads of 36 bytes, then the quad block of 8 quads.
    EXPECT_EQ(m_Device.Buffer().requests[0].maxVertices * m_Device.Buffer().requests[0].stride, 32 * 36);
    // Five particles are padded to a multiple of four, 8 quads: 8 x 4 = 32 vertices and 8 x 6 = 48
    // indices. The vertex side is compared as a product with the stride, so the test checks bytes
    // and does not depend on the unit of the request.
    EXPECT_EQ(m_Device.Buffer().requests[0].maxIndices, 48);
    std::vector<DynamicGeometryDrawRange> ranges;
    BuildParticleDrawRanges(data, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    // The padding is reserved but not drawn: 5 quads give 20 vertices and 30 indices.
    EXPECT_EQ(ranges[0].vertexCount, 20);
    EXPECT_EQ(ranges[0].indexCount, 30);
    EXPECT_EQ(ranges[0].firstIndex, 0);
    // The index block may still be unwritten until the pending jobs are done, so this must come
    // before indexData is read.
    m_Device.FinishPendingJobChunk();
    // Quad 1's indices follow the quad pattern.
    const uint16_t* indices = static_cast<const uint16_t*>(data.geometryChunk.indexData);
    // The pattern 0 1 2, 0 2 3 moved on by one quad's 4 vertices. It starts at index 6 because
    // each quad has six indices.
    const uint16_t quad1[6] = {4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(indices + 6, quad1, sizeof(quad1)), 0);
}

TEST_F(ParticleJobTest, RenderersShareOneQuadBlockOfAtMost16384Quads)
{
    ParticleSystemRenderer& small = RendererOf(Particles(10));
    ParticleSystemRenderer& large = RendererOf(Particles(30000));
    // Both renderers go into one call, which is what lets them share a single request and the same
    // index offset.
    Prepare({&small, &large});
    ASSERT_EQ(m_Device.Buffer().requests.size(), 1u);
    // 16384 quads have 65536 vertices, the most a 16-bit index can address, and 16384 x 6 = 98304
    // indices. A larger renderer reuses the same block with a later range of vertices: 30000 quads
    // split into 16384 and 13616.
    EXPECT_EQ(m_Device.Buffer().requests[0].maxIndices, 98304);
    EXPECT_EQ(small.GetDrawData().indexByteOffset, large.GetDrawData().indexByteOffset);
    std::vector<DynamicGeometryDrawRange> ranges;
    BuildParticleDrawRanges(large.GetDrawData(), ranges);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].vertexCount, 4 * (30000 - 16384));
}

TEST_F(ParticleJobTest, ASecondCameraWithTheSameViewReusesTheGeometry)
{
    ParticleSystemRenderer& renderer = RendererOf(Particles(3));
    Prepare({&renderer});
    // Nothing that the geometry depends on has changed, so no new request is added. The culling
    // mask altered below counts as a different view, although the particles and matrices are the
    // same, and brings the second request.
    Prepare({&renderer});
    EXPECT_EQ(m_Device.Buffer().requests.size(), 1u);
    m_CameraView.cullingMask = 1;
    Prepare({&renderer});
    EXPECT_EQ(m_Device.Buffer().requests.size(), 2u);
}

TEST_F(ParticleJobTest, RenderModeNoneAndUnknownModesGetNoGeometry)
{
    ParticleSystemRenderer& renderer = RendererOf(Particles(3));
    // The second value stands for a mode the renderer does not know; it must end like the mode for
    // nothing, with no request and a sequence of -1. The request list is not cleared between
    // rounds, so it has to stay empty through both.
    for (uint16_t mode : {uint16_t(kParticleRenderNone), uint16_t(9)})
    {
        renderer.m_RenderMode = mode;
        Prepare({&renderer});
        EXPECT_TRUE(m_Device.Buffer().requests.empty()) << mode;
        EXPECT_EQ(renderer.GetDrawData().geometryChunk.sequence, -1);
    }
}

TEST_F(ParticleJobTest, BigMeshesCloseBatchesAndWarnPastEight)
{
    ParticleSystem& system = Particles(1000);
    ParticleSystemRenderer& renderer = RendererOf(system);
    // Only the first three vertices are used by the triangle; the rest merely make the mesh heavy.
    // What counts for batching is the vertex count, not the index count.
    std::vector<Vector3f> positions(1000, Vector3f(0, 0, 0));
    positions[1] = Vector3f(1, 0, 0);
    positions[2] = Vector3f(0, 1, 0);
    renderer.SetMesh(0, PPtr<Mesh>(&MakeMesh(positions, {0, 1, 2})));
    ParticleMeshBatches batches;
    LogCapture log;
    PrepareMeshBatches(renderer, batches, system);
    // 65 particles of 1000 vertices make 65000, and a 66th would pass the 16-bit range, so a batch
    // closes there. Eight batches hold 520 of the 1000 particles. The limit in the message is 8 x
    // 65535 = 524280, and the end positions run on from batch to batch: 65, then 130.
    EXPECT_EQ(batches.batchCount, 8);
    EXPECT_EQ(batches.batchEndParticle[0], 65);
    EXPECT_EQ(batches.batchEndParticle[1], 130);
    EXPECT_EQ(batches.batchEndVertex[0], 65000);
    EXPECT_EQ(log.Count("Mesh particle system has too many vertices - some particles will be ignored (1000000 "
                        "exceeds limit of 524280)"),
              1u);
    // The prepared batches hold a reference on the mesh's shared state, which the caller has to
    // give back.
    batches.meshes[0].shared->Release();
}

// ---- order ----

TEST(ParticleSortTest, SortModesPutTheParticlesInDrawingOrder)
{
    ParticleBuffer& buffer = *ParticleBuffer::Create();
    buffer.Resize(3);
    // Depths are distances along negative z. Together with the ages they make the expected orders
    // differ from the plain 0, 1, 2, so a sort that does nothing fails.
    const float depths[3] = {10, 2, 5};
    const float ages[3] = {10, 90, 50};
    for (size_t i = 0; i < 3; ++i)
    {
        buffer.position[0][i] = buffer.position[1][i] = 0.0f;
        buffer.position[2][i] = -depths[i];
        buffer.agePercent[i] = ages[i];
    }
    Matrix4x4f view;
    view.SetIdentity();
    struct Case
    {
        int mode;
        std::vector<int> order;
    };
    // What is in front is drawn last. By distance the depths run 10, 5, 2, hence 0, 2, 1; with the
    // oldest in front the ages rise 10, 50, 90; with the youngest in front they fall 90, 50, 10.
    // An unknown mode keeps the buffer's order.
    for (const Case& c : {Case{kParticleSortDistance, {0, 2, 1}}, Case{kParticleSortOldestInFront, {0, 2, 1}},
                          Case{kParticleSortYoungestInFront, {1, 2, 0}}, Case{7, {0, 1, 2}}})
    {
        // The last argument is set where sortRecords are read. Each case takes a fresh scratch, so
        // no order is left over from the case before.
        ParticleRenderScratch scratch = ParticleRenderScratch::Allocate(3, false, false, true);
        SortParticlesByDepth(view, view, buffer, c.mode, scratch);
        std::vector<int> order;
        for (int k = 0; k < 3; ++k)
            order.push_back(scratch.sortRecords[k].index);
        EXPECT_EQ(order, c.order) << "sort mode " << c.mode;
        // Three particles are padded to four records, and the fourth repeats the last real one.
        EXPECT_EQ(scratch.sortRecords[3].index, scratch.sortRecords[2].index);
        scratch.Free();
    }
    buffer.Release();
}

TEST(ParticleSortTest, PaddingRecordsRepeatTheLast)
{
    ParticleBuffer& buffer = *ParticleBuffer::Create();
    buffer.Resize(5);
    for (size_t i = 0; i < 5; ++i)
        buffer.agePercent[i] = float(i * 10);
    ParticleRenderScratch scratch = ParticleRenderScratch::Allocate(5, false, false, true);
    Matrix4x4f view;
    view.SetIdentity();
    SortParticlesByDepth(view, view, buffer, kParticleSortYoungestInFront, scratch);
    // Here the greatest age is drawn first, so the order is 4, 3, 2, 1, 0 and records 5 to 7 all
    // name particle 0. The padding copies the last record in sorted order, not the last particle
    // of the buffer, and so holds a valid index.
    for (int k = 5; k < 8; ++k)
        EXPECT_EQ(scratch.sortRecords[k].index, scratch.sortRecords[4].index);
    scratch.Free();
    buffer.Release();
}

// ---- quads ----

struct QuadFixture
{
    QuadFixture()
    {
        buffer.Resize(1);
        for (int a = 0; a < 3; ++a)
            buffer.position[a][0] = buffer.velocity[a][0] = buffer.animatedVelocity[a][0] = 0.0f;
        buffer.rotation[2][0] = 0.0f;
        buffer.size[0][0] = 1.0f;
        // Must follow the loop above, which sets all three position components to zero.
        buffer.position[2][0] = -4.0f;
        buffer.agePercent[0] = 10.0f;
        buffer.color[0] = ColorRGBA32(255, 255, 255, 255);
        buffer.randomSeed[0] = 99;
        record.viewMatrix.SetIdentity();
        record.cameraToWorld.SetIdentity();
        record.simulationToWorld.SetIdentity();
        record.simulationToView.SetIdentity();
        record.localAlignmentMatrix.SetIdentity();
        // Picks z as the view depth, so the particle's depth is -4. Size limits are factors on
        // this negative depth and have to be negative themselves to give a positive size.
        record.viewDepthRow[2] = 1.0f;
        // No limit worth the name: 4 at depth 4.
        record.perspectiveSizeLimits[1] = -1.0f;
        // Must agree with the 36 bytes Vertex steps by: floats 0 to 2 are the position, 3 to 5 the
        // normal, 6 the packed colour, 7 and 8 the uv.
        settings.vertexStride = 36;
        scratch = ParticleRenderScratch::Allocate(1, true, false, false);
        // Reads the particle data, so it comes after the fields above are set and after the arrays
        // are allocated.
        FillParticleRenderScratch(modules, buffer, scratch);
    }
    ~QuadFixture()
    {
        scratch.Free();
        buffer.Release();
    }
    // Vertex k of the quad: position, normal, colour, uv.
    const float* Vertex(int k) const { return reinterpret_cast<const float*>(out + 36 * k); }
    void Write()
    {
        // One tile across and one down, so the uv spans the whole texture. The bits are added and
        // not assigned: after other tile counts they would mix, 4 | 1 giving 5, which is why the
        // sheet test calls the generator directly.
        record.sheetFlags |= 1 | (1 << kSheetTilesYShift);
        GenerateBillboardParticlesB(out, record, settings, &modules, buffer, scratch);
    }

    ParticleBuffer& buffer = *ParticleBuffer::Create();
    ParticleSystemModules modules;
    ParticleGeometryJobData record;
    ParticleRendererSettings settings;
    ParticleRenderScratch scratch;
    // Room for four quads although there is one particle, since quads are handled in padded groups
    // of four.
    alignas(16) uint8_t out[4 * 4 * 36] = {};
};

TEST(ParticleQuadTest, AUnitBillboardFacesTheCameraAndHonoursTheSizeLimit)
{
    QuadFixture f;
    f.Write();
    // Corner 0 is left and up of the centre, corner 2 right and down.
    EXPECT_FLOAT_EQ(f.Vertex(0)[0], -0.5f);
    EXPECT_FLOAT_EQ(f.Vertex(0)[1], 0.5f);
    EXPECT_FLOAT_EQ(f.Vertex(0)[2], -4.0f);
    EXPECT_FLOAT_EQ(f.Vertex(2)[0], 0.5f);
    EXPECT_FLOAT_EQ(f.Vertex(2)[1], -0.5f);
    // A maximum of 0.2 at depth 4 (0.05 a unit of view depth, which is negative).
    f.record.perspectiveSizeLimits[1] = -0.05f;
    f.Write();
    // The limit is -0.05 x -4 = 0.2, so the quad of size 1 shrinks to 0.2 and its corners lie 0.1
    // from the centre.
    EXPECT_NEAR(f.Vertex(0)[0], -0.1f, 1e-6f);
    EXPECT_NEAR(f.Vertex(0)[1], 0.1f, 1e-6f);
    // The colour goes through as it is.
    EXPECT_EQ(std::memcmp(f.out + 24, "\xff\xff\xff\xff", 4), 0);
}

TEST(ParticleQuadTest, SheetTilesAndFlipsPickTheTextureRectangle)
{
    QuadFixture f;
    // Replaces the frame the constructor's fill produced. 0.5 of 8 frames is tile 4, which in a
    // sheet of 4 x 2 is column 0 of the second row. Rows count from the top, so that row spans v
    // from 0 to 0.5, and the column spans u from 0 to 0.25.
    f.scratch.sheetFrames[0] = 0.5f;
    f.record.sheetFlags = 4 | (2u << kSheetTilesYShift) | (1u << kSheetUVMaskShift) | kSheetFramesPresent;
    f.record.sheetFrameCount = 8.0f;
    f.record.sheetTileSize[0] = 0.25f;
    f.record.sheetTileSize[1] = 0.5f;
    GenerateBillboardParticlesB(f.out, f.record, f.settings, &f.modules, f.buffer, f.scratch);
    // Corner 3 takes (u0, v0), corner 1 (u1, v1).
    EXPECT_FLOAT_EQ(f.Vertex(3)[7], 0.0f);
    EXPECT_FLOAT_EQ(f.Vertex(3)[8], 0.0f);
    EXPECT_FLOAT_EQ(f.Vertex(1)[7], 0.25f);
    EXPECT_FLOAT_EQ(f.Vertex(1)[8], 0.5f);
    // Both flips certain: corner 0 takes slot 2 (u1, v0), corner 2 slot 0 (u0, v1).
    f.modules.UVModule_.flipU = f.modules.UVModule_.flipV = 2.0f;
    // The chances of 2 set above take effect only with this flag. The rectangle stays the same;
    // its corners trade places in both directions, so corner 0 moves from (0, 0.5) to (0.25, 0).
    f.record.sheetFlags |= kSheetRandomFlip;
    GenerateBillboardParticlesB(f.out, f.record, f.settings, &f.modules, f.buffer, f.scratch);
    EXPECT_FLOAT_EQ(f.Vertex(0)[7], 0.25f);
    EXPECT_FLOAT_EQ(f.Vertex(0)[8], 0.0f);
    EXPECT_FLOAT_EQ(f.Vertex(2)[7], 0.0f);
    EXPECT_FLOAT_EQ(f.Vertex(2)[8], 0.5f);
}

// ---- meshes ----

TEST_F(ParticleRenderingTest, MeshParticlesTintAndAnimateTheMeshVertices)
{
    Mesh& mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    const ColorRGBA32 colors[3] = {ColorRGBA32(127, 255, 0, 255), ColorRGBA32(127, 255, 0, 255),
                                   ColorRGBA32(127, 255, 0, 255)};
    const float uv[6] = {0, 0, 1, 1, 0, 0};
    mesh.SetColors32(colors, 3);
    mesh.SetUV(0, uv, 2, 3);
    ParticleBuffer& buffer = *ParticleBuffer::Create();
    buffer.Resize(1);
    for (int a = 0; a < 3; ++a)
        buffer.position[a][0] = buffer.velocity[a][0] = buffer.animatedVelocity[a][0] = 0.0f;
    buffer.rotation[2][0] = 0.0f;
    buffer.size[0][0] = 1.0f;
    // Set after the loop that zeroes the position; it moves mesh vertex 1 from x = 1 to 3.
    buffer.position[0][0] = 2.0f;
    buffer.agePercent[0] = 10.0f;
    buffer.color[0] = ColorRGBA32(200, 200, 200, 100);
    ParticleMeshBatches batches;
    batches.meshCount = 1;
    // Takes a reference that is released at the end of the test. The index pointer set below is
    // only borrowed, so the local array must outlive the generator call.
    batches.meshes[0].shared = mesh.AcquireSharedState();
    const uint16_t indices[3] = {0, 1, 2};
    batches.meshes[0].indices = indices;
    batches.meshes[0].indexCount = 3;
    ParticleRendererSettings settings;
    const uint8_t streams[] = {kVertexStreamPosition, kVertexStreamColor, kVertexStreamEnd};
    // The whole list is filled with end markers before the short list is copied over its front, so
    // no stale entry follows.
    std::memset(settings.activeStreams, kVertexStreamEnd, sizeof(settings.activeStreams));
    std::memcpy(settings.activeStreams, streams, sizeof(streams));
    // The stream list names no uv; this count adds the pair of floats that brings the vertex to 24
    // bytes.
    settings.uvStreamCount = 1;
    ParticleGeometryJobData record;
    record.sheetFlags = 4 | (2u << kSheetTilesYShift) | (1u << kSheetUVMaskShift) | kSheetFramesPresent;
    record.sheetFrameCount = 8.0f;
    record.sheetTileSize[0] = 0.25f;
    record.sheetTileSize[1] = 0.5f;
    ParticleSystemModules modules;
    ParticleRenderScratch scratch = ParticleRenderScratch::Allocate(1, true, false, false);
    FillParticleRenderScratch(modules, buffer, scratch);
    // 0.6875 x 8 = 5.5, and the whole part picks tile 5: column 1 of the second row, u 0.25 to 0.5
    // and v 0 to 0.5. The mesh's own uv is scaled into that tile, so (0, 0) becomes (0.25, 0) and
    // (1, 1) becomes (0.5, 0.5).
    scratch.sheetFrames[0] = 0.6875f;
    // Position 12, colour 4, uv 8.
    uint8_t vertices[3 * 24] = {};
    uint16_t written[3] = {};
    GenerateMeshParticles(batches, record, buffer, scratch, settings, vertices, written, true);
    const float* v1 = reinterpret_cast<const float*>(vertices + 24);
    EXPECT_FLOAT_EQ(v1[0], 3.0f);
    // Mesh and particle colour are multiplied per channel as fractions of 255: 200 x 127 / 255 is
    // 99.6, rounded to 100; 255 leaves 200 and the alpha of 100 unchanged, and 0 gives 0.
    EXPECT_EQ(std::memcmp(vertices + 12, "\x64\xc8\x00\x64", 4), 0) << "(100, 200, 0, 100)";
    const float* uv0 = reinterpret_cast<const float*>(vertices + 16);
    const float* uv1 = reinterpret_cast<const float*>(vertices + 24 + 16);
    EXPECT_FLOAT_EQ(uv0[0], 0.25f);
    EXPECT_FLOAT_EQ(uv0[1], 0.0f);
    EXPECT_FLOAT_EQ(uv1[0], 0.5f);
    EXPECT_FLOAT_EQ(uv1[1], 0.5f);
    EXPECT_EQ(written[2], 2);
    scratch.Free();
    batches.meshes[0].shared->Release();
    buffer.Release();
}

// ---- trails ----

TEST(ParticleTrailGeometryTest, OnePointWritesAStripOfSixVerticesWithDoubledEnds)
{
    ParticleBuffer& buffer = *ParticleBuffer::Create();
    buffer.Resize(1);
    // Trails are switched on and the ring is sized before Head, Count and Point address the store.
    buffer.SetUsesTrails(true);
    buffer.trailStore.SetRingSize(4);
    buffer.trailStore.Head(0) = 0;
    buffer.trailStore.Count(0) = 1;
    buffer.trailStore.Point(0, 0) = TrailPoint{0.0f, 2.0f, -5.0f, 0.0f};
    for (int a = 0; a < 3; ++a)
        buffer.position[a][0] = buffer.velocity[a][0] = buffer.animatedVelocity[a][0] = 0.0f;
    buffer.position[2][0] = -5.0f;
    buffer.size[0][0] = 1.0f;
    buffer.rotation[2][0] = 0.0f;
    buffer.agePercent[0] = 10.0f;
    buffer.color[0] = ColorRGBA32(255, 255, 255, 255);
    // The stored point and the particle's current position make two cross-sections of two vertices
    // each, and the doubled first and last vertex add two more. In a triangle strip such repeats
    // give triangles without area, so strips can follow one another in one buffer.
    EXPECT_EQ(CountParticleTrailVertices(buffer), 6u);
    ParticleSystemModules modules;
    ParticleTrailJobData record;
    record.particleBuffer = &buffer;
    record.modules = &modules;
    record.toView.SetIdentity();
    record.cameraToWorld.SetIdentity();
    record.localToWorld.SetIdentity();
    // One vertex more than the strip needs: the seventh stays zero and shows whether the job
    // writes past the six it was given.
    ParticleTrailVertex vertices[7] = {};
    GeometryJobDescriptor entry{vertices, nullptr, 6, 0, 24};
    ParticleTrailJob(&record, &entry);
    // The current position, then the point 2 above: widened along x.
    EXPECT_EQ(std::memcmp(&vertices[0], &vertices[1], sizeof(ParticleTrailVertex)), 0) << "the first doubled";
    EXPECT_EQ(std::memcmp(&vertices[4], &vertices[5], sizeof(ParticleTrailVertex)), 0) << "the last doubled";
    EXPECT_FLOAT_EQ(vertices[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(vertices[3].position.y, 2.0f);
    // Vertices 0 and 1 are the same corner, so the opposite side of the first cross-section is
    // vertex 2; the distance is the particle size of 1.
    EXPECT_FLOAT_EQ(std::fabs(vertices[0].position.x - vertices[2].position.x), 1.0f);
    EXPECT_FLOAT_EQ(vertices[5].u, 1.0f);
    EXPECT_EQ(vertices[6].u, 0.0f) << "nothing past the strip";
    buffer.Release();
}

// ---- texture-sheet frames ----

TEST(ParticleSheetFramesTest, FramesFollowTheRowAndWrap)
{
    ParticleBuffer& buffer = *ParticleBuffer::Create();
    buffer.Resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        buffer.agePercent[i] = float(20 + 30 * i);
        buffer.randomSeed[i] = uint32_t(11 + i);
    }
    UVModule uv;
    uv.tilesX = 4;
    uv.tilesY = 4;
    // With animation type 1 the curve runs inside one row: (2 + 0.5) / 4 = 0.625 of the sheet. The
    // curve is constant and the row fixed, so the two particles agree although their ages and
    // seeds differ.
    SetCurveConstant(uv.frameOverTime, 0.5f);
    uv.animationType = 1;
    uv.randomRow = false;
    uv.rowIndex = 2;
    // Four entries for two particles leave room for padding to a group of four.
    float frames[4] = {};
    uv.ComputeFrames(buffer, frames);
    EXPECT_FLOAT_EQ(frames[0], 0.625f);
    EXPECT_FLOAT_EQ(frames[1], 0.625f);
    uv.animationType = 0;
    // Type 0 runs over the whole sheet and ignores the row: 0.5 + 0.75 = 1.25, which wraps to
    // 0.25.
    SetCurveConstant(uv.startFrame, 0.75f);
    uv.ComputeFrames(buffer, frames);
    EXPECT_FLOAT_EQ(frames[0], 0.25f);
    buffer.Release();
}
} // namespace

// ---- quads in blocks and jobs ----

TEST(ParticleQuadTest, TheInlineRoundingIsNearbyint)
{
    // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2. The values near 4194304, which
    // is 2 to the 22nd, probe where a float's fraction bits run out, and -3.0e9 does not fit a
    // 32-bit integer, so a plain round trip through int would fail.
    for (float x : {0.0f, 0.3f, 0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.7f, 1234.49f, 4194303.5f, -4194303.5f, 4194304.0f,
                    1.0e7f, -3.0e9f})
        EXPECT_EQ(ParticleRoundToNearest(x), std::nearbyint(x)) << x;
    // Checked apart because NaN does not compare equal to itself.
    EXPECT_TRUE(std::isnan(ParticleRoundToNearest(std::nanf(""))));
}

// One renderer's quads written on the calling thread and split over the job
// system's workers are the same bytes, in the default layout and with custom
// streams, for a count that fills neither the blocks nor the ranges evenly.
TEST_F(ParticleJobTest, QuadsSplitOverJobsAreTheQuadsOfOneThread)
{
    constexpr size_t kCount = 30001;
    ParticleSystem& system = Particles(kCount);
    ParticleBuffer& buffer = system.GetParticles();
    for (size_t i = 0; i < kCount; ++i)
    {
        buffer.position[0][i] = float(i % 97) * 0.1f - 4.0f;
        buffer.position[1][i] = float(i % 89) * 0.05f;
        buffer.velocity[1][i] = float(i % 7);
        buffer.rotation[2][i] = float(i) * 0.37f;
        buffer.size[0][i] = 0.2f + float(i % 5) * 0.3f;
        // Every eleventh particle, the first included, is at the end of its life, so both ways
        // must also agree on expired particles.
        buffer.agePercent[i] = i % 11 == 0 ? 100.0f : 20.0f;
    }
    ParticleSystemRenderer& renderer = RendererOf(system);
    // Remembered because the lambda creates and shuts down the process-wide job system, and later
    // tests rely on its former state.
    const bool created = IsJobSystemCreated();
    const auto quads = [&](bool workers)
    {
        if (workers && !IsJobSystemCreated())
            InitializeJobSystem(5);
        if (!workers && IsJobSystemCreated())
            ShutdownJobSystem();
        // Has to run on each call, before the settings are copied into the record and the stride
        // is read, since the stream list changes between rounds.
        renderer.UpdateVertexFormat();
        ParticleGeometryJobData record;
        record.viewMatrix.SetIdentity();
        record.cameraToWorld.SetIdentity();
        record.simulationToWorld.SetIdentity();
        record.simulationToView.SetIdentity();
        record.localAlignmentMatrix.SetIdentity();
        record.viewDepthRow[2] = 1.0f;
        // At the depth of -5 the limit is 2.5, above the largest size of 0.2 + 4 x 0.3 = 1.4, so
        // no quad is cut.
        record.perspectiveSizeLimits[1] = -0.5f;
        record.sheetFlags = 1 | (1u << kSheetTilesYShift);
        record.settings = renderer;
        record.particleBuffer = &buffer;
        record.modules = &system.GetModules();
        const size_t stride = renderer.vertexStride;
        // 30001 rounds up to 30004 quads, the padding the writer expects. The vector starts
        // zeroed, so bytes that neither run writes compare equal.
        std::vector<uint8_t> vertices(((kCount + 3) & ~size_t(3)) * 4 * stride);
        GeometryJobDescriptor entry{vertices.data(), nullptr, int32_t(vertices.size() / stride), 0, int32_t(stride)};
        ParticleGeometryJob(&record, &entry);
        return vertices;
    };
    const int32_t custom[] = {kVertexStreamPosition, kVertexStreamCenter,      kVertexStreamColor,
                              kVertexStreamUV0,      kVertexStreamCornerIndex, kVertexStreamVelocity};
    for (bool customStreams : {false, true})
    {
        if (customStreams)
            renderer.SetActiveVertexStreams(custom, int(std::size(custom)));
        const std::vector<uint8_t> alone = quads(false), split = quads(true);
        ASSERT_EQ(alone.size(), split.size());
        // Guards the comparison below: two buffers nobody wrote to would be equal as well.
        EXPECT_NE(std::count(split.begin(), split.end(), uint8_t(0)), std::ptrdiff_t(split.size()));
        EXPECT_TRUE(alone == split) << (customStreams ? "custom streams" : "default layout");
    }
    // The job system as the test found it.
    if (created && !IsJobSystemCreated())
        InitializeJobSystem();
    else if (!created && IsJobSystemCreated())
        ShutdownJobSystem();
}
