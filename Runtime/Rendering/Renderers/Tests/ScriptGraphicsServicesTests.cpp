/*
 * Tests the script-facing graphics services: binding render targets, immediate mesh draws, static
 * batching combines and index adapters. CapturingDevice sits in front of a null device and copies
 * what a service hands over at the moment of the call, so tests can look at matrices that are
 * changed again afterwards. DrawMeshNow also depends on the global last-SetPass record, which
 * tests fill before drawing and the fixtures reset so that no material reference reaches the next
 * test. The batching tests build raw element bytes by hand to pin down the field offsets the
 * combiners read.
 */
#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/MeshCombiner.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"

using namespace MeshTestSupport;

namespace
{
// Keeps what the services hand the device: the last render-target record
// and, per draw, the world matrix in force and the range drawn.
class CapturingDevice : public LoggingGfxDevice
{
public:
    using LoggingGfxDevice::LoggingGfxDevice;
    void SetRenderTargets(const RenderTargetSetup* setup) override
    {
        // Copies the whole record, since the caller's setup need not outlive the call.
        lastSetup = *setup;
        LoggingGfxDevice::SetRenderTargets(setup);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // The matrices are read before forwarding and stored by value, because DrawMeshNow puts
        // the view back after drawing and the device state no longer shows what the draw used.
        drawWorlds.push_back(*GetWorldMatrix());
        drawViews.push_back(*GetViewMatrix());
        // Only the first range of a call is kept, so the number of entries counts draw calls, not
        // ranges.
        drawRanges.push_back(ranges[0]);
        drawChannels.push_back(channelMask);
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    RenderTargetSetup lastSetup{};
    std::vector<Matrix4x4f> drawWorlds;
    std::vector<Matrix4x4f> drawViews;
    std::vector<DrawBuffersRange> drawRanges;
    std::vector<uint32_t> drawChannels;
};

Matrix4x4f Translation(float x, float y = 0.0f)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Elements 12 and 13 are the x and y of the translation column in this column-major layout.
    m[12] = x;
    m[13] = y;
    return m;
}

class ScriptGraphicsServicesTest : public RenderTargetTest
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        RenderTargetTest::SetUp();
        // Bound after the base SetUp so that the capturing device is the one in force when the
        // test body runs.
        SetGfxDeviceForThread(&capture);
        GetLastSetPassRecord() = LastSetPassRecord();
    }
    void TearDown() override
    {
        // Drops the material reference and channel mask a test left in the global record before
        // the base fixture is torn down.
        GetLastSetPassRecord() = LastSetPassRecord();
        RenderTargetTest::TearDown();
    }
    RenderSurface* NewSurface(uint8_t load, uint8_t store)
    {
        // A deque keeps references to existing elements valid when it grows at the end, so the
        // pointers returned earlier stay usable; a vector could move the surfaces.
        surfaces.emplace_back(RenderSurface{});
        surfaces.back().loadAction = load;
        surfaces.back().storeAction = store;
        surfaces.back().colorSurface = 1;
        return &surfaces.back();
    }

    CapturingDevice capture{&nullDevice};
    std::deque<RenderSurface> surfaces;
};

TEST_F(ScriptGraphicsServicesTest, SimpleTargetsTakeAndResetThePendingActionsAndBindAtMostEight)
{
    ScriptRenderBuffer colors[9];
    // Colour 0 gets load 2 and store 1, the other eight get load 1 and store 0. The difference
    // shows whose actions end up in the record.
    for (int i = 0; i < 9; ++i)
        colors[i].surface = NewSurface(uint8_t(i == 0 ? 2 : 1), uint8_t(i == 0 ? 1 : 0));
    ScriptRenderBuffer depth;
    depth.surface = NewSurface(2, 1);
    depth.surface->colorSurface = 0;

    ASSERT_TRUE(SetRenderTargetSimple(9, colors, depth, 0, -1, 0));
    EXPECT_EQ(capture.lastSetup.colorCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(capture.lastSetup.color[i], colors[i].surface) << i;
    EXPECT_EQ(capture.lastSetup.depth, depth.surface);
    // Colour 0's and the depth surface's actions, as the record carries them.
    EXPECT_EQ(capture.lastSetup.extra[0], 2);
    // The extra values run colour load, colour store, depth load, depth store, so the pairs set
    // above must read 2, 1, 2, 1.
    EXPECT_EQ(capture.lastSetup.extra[1], 1);
    EXPECT_EQ(capture.lastSetup.extra[2], 2);
    EXPECT_EQ(capture.lastSetup.extra[3], 1);
    // Both actions are unsigned, so their sum is 0 only when load and store have both been reset.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colors[i].surface->loadAction + colors[i].surface->storeAction, 0) << i;
    EXPECT_EQ(depth.surface->loadAction + depth.surface->storeAction, 0);
    EXPECT_EQ(colors[8].surface->loadAction, 1) << "the ninth buffer is ignored, its actions stay pending";
}

TEST_F(ScriptGraphicsServicesTest, FullTargetsUseTheGivenActionsAndActivateTheRenderTextures)
{
    OwnedRenderTexture texture(NewTexture(128, 64));
    ASSERT_TRUE(texture->Create());
    ScriptRenderBuffer color{texture->GetInstanceID(), texture->GetColorSurface().object};
    ScriptRenderBuffer depth{texture->GetInstanceID(), texture->GetDepthSurface().object};
    const int32_t loads[1] = {1};
    const int32_t stores[1] = {1};
    // The colour actions come from the arrays and the depth actions from the last two arguments,
    // load 2 and store 0. They must show up as extra[0] and extra[2] below.
    ASSERT_TRUE(SetRenderTargetFull(1, &color, depth, 0, -1, 0, loads, stores, 2, 0));
    EXPECT_EQ(capture.lastSetup.color[0], color.surface);
    EXPECT_EQ(capture.lastSetup.depth, depth.surface);
    EXPECT_EQ(capture.lastSetup.extra[0], 1);
    EXPECT_EQ(capture.lastSetup.extra[2], 2);
    EXPECT_EQ(RenderTexture::GetActive(), texture.get());
    std::string viewport;
    // Keeps the last log line that starts with SetViewport, as an earlier call may have set
    // another viewport.
    for (const std::string& line : capture.GetLog())
        viewport = line.rfind("SetViewport", 0) == 0 ? line : viewport;
    EXPECT_EQ(viewport, "SetViewport({0, 0, 128, 64})") << "the resolved render texture sets the viewport";

    // Buffers without surfaces bind the back buffer.
    ASSERT_TRUE(SetRenderTargetFull(1, nullptr, ScriptRenderBuffer{}, 0, -1, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(capture.lastSetup.color[0], capture.GetBackBufferColorSurface().object);
    EXPECT_EQ(capture.lastSetup.depth, capture.GetBackBufferDepthSurface().object);
}

TEST_F(ScriptGraphicsServicesTest, DrawMeshNowNeedsALiveSetPassMaterial)
{
    MeshPtr mesh = NewQuad();
    DrawMeshNow(mesh.get(), 0, Translation(1), 0);
    Material* material = Material::CreateMaterial(nullptr, 0);
    GetLastSetPassRecord().material = PPtr<Material>(material);
    // The record still refers to the material after this, so the second draw covers a reference
    // whose object is gone, while the first covers a record with no material.
    DestroyObjectInstance(material);
    DrawMeshNow(mesh.get(), 0, Translation(1), 0);
    EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 2);
    EXPECT_TRUE(capture.drawRanges.empty());
}

TEST_F(ScriptGraphicsServicesTest, DrawMeshNowDrawsAtTheMatrixAndRestoresTheView)
{
    MeshPtr mesh = NewQuad();
    // The second submesh has one triangle against the first one's two, so an index count of 3 or 6
    // tells which of them was drawn.
    const uint32_t second[3] = {0, 2, 3};
    mesh->SetSubMeshCount(2, false);
    mesh->SetTrianglesImpl(second, 3, 1, false);
    Material* material = Material::CreateMaterial(nullptr, 0);
    GetLastSetPassRecord().material = PPtr<Material>(material);
    // An arbitrary mask that must arrive unchanged as the channel mask of the draw.
    GetLastSetPassRecord().channels = 0x9;
    const Matrix4x4f view = Translation(7);
    capture.SetViewMatrix(&view);

    DrawMeshNow(mesh.get(), 1, Translation(1, 2), 1);
    ASSERT_EQ(capture.drawRanges.size(), 1u);
    EXPECT_EQ(capture.drawWorlds[0][12], 1.0f);
    EXPECT_EQ(capture.drawWorlds[0][13], 2.0f);
    EXPECT_EQ(capture.drawRanges[0].indexCount, 3u);
    EXPECT_EQ(capture.drawChannels[0], 0x9u);
    // The view goes back last, which leaves the world matrix at identity.
    EXPECT_EQ((*capture.GetViewMatrix())[12], 7.0f);
    EXPECT_EQ((*capture.GetWorldMatrix())[12], 0.0f);

    // Adds two draws to the one already captured, one per submesh, so entries 1 and 2 hold 6 and 3
    // indices.
    DrawMeshNow(mesh.get(), -1, Translation(1), 0);
    ASSERT_EQ(capture.drawRanges.size(), 3u) << "-1 draws every submesh";
    EXPECT_EQ(capture.drawRanges[1].indexCount, 6u);
    EXPECT_EQ(capture.drawRanges[2].indexCount, 3u);
    DestroyObjectInstance(material);
}

class DrawMeshNowCameraTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        RendererSpineTest::SetUp();
        SetGfxDeviceForThread(&capture);
    }
    void TearDown() override
    {
        GetLastSetPassRecord() = LastSetPassRecord();
        // Unbinds the capturing device before the base fixture is torn down, so the thread keeps
        // no pointer to this fixture's member.
        SetGfxDeviceForThread(nullptr);
        RendererSpineTest::TearDown();
    }
    NullGfxDevice nullDevice{kMemGfxDevice};
    // Holds a pointer to nullDevice, which therefore is declared first and destroyed last.
    CapturingDevice capture{&nullDevice};
};

TEST_F(DrawMeshNowCameraTest, TheCurrentCameraGivesTheViewOfTheDraw)
{
    GameObject* go = MakeObject(false);
    Camera* camera = Add<Camera>(*go);
    go->Activate();
    go->GetTransform()->SetPosition(Vector3f(0, 0, 5));
    // With a current camera set, DrawMeshNow must take the view from it instead of the device's
    // view, which is set to a translation of 7 below to tell the two apart.
    GetCameraRegistry()->SetCurrentCameraOnly(camera->GetInstanceID());
    MeshPtr mesh = NewQuad();
    Material* material = Material::CreateMaterial(nullptr, 0);
    GetLastSetPassRecord().material = PPtr<Material>(material);
    const Matrix4x4f view = Translation(7);
    capture.SetViewMatrix(&view);

    DrawMeshNow(mesh.get(), 0, Translation(1), 0);
    ASSERT_EQ(capture.drawViews.size(), 1u);
    // The camera looks down +z from z 5: the origin lies 5 in front of it.
    EXPECT_EQ(capture.drawViews[0][14], 5.0f);
    // With -1 here and 5 in element 14, view z is 5 minus world z, so the camera's own position at
    // z 5 maps to 0.
    EXPECT_EQ(capture.drawViews[0][10], -1.0f);
    EXPECT_EQ((*capture.GetViewMatrix())[12], 7.0f);
    // The registry is shared state, so the current camera is cleared before the object behind the
    // ID goes away.
    GetCameraRegistry()->SetCurrentCameraOnly(0);
    DestroyObjectInstance(material);
}

// A quarter turn about z sends the x axis to +y, so the first column starts 0, 1. The position
// must come through unrotated: turning it as well would change (1, 2, 3) into (-2, 1, 3).
TEST(DrawMeshNowMatrixTest, TranslationThenRotation)
{
    const float position[3] = {1, 2, 3};
    const float rotation[4] = {0, 0, 0.70710678f, 0.70710678f}; // 90 degrees about z
    const Matrix4x4f m = DrawMeshNowMatrix(position, rotation);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[14], 3.0f);
}

// Script elements written as the managed arrays store them.
std::vector<uint8_t> VertexElements(const std::vector<std::pair<int32_t, Matrix4x4f>>& items)
{
    // The vector starts zeroed, so bytes not written below are 0. An element holds the mesh's
    // instance ID at 0, a filler at 4, a zero at 8, the 64-byte matrix at 12 and eight floats from
    // 76 to 108. Fields are copied with memcpy because the byte buffer holds no typed objects.
    std::vector<uint8_t> bytes(items.size() * kScriptVertexCombineElementSize);
    for (size_t i = 0; i < items.size(); ++i)
    {
        uint8_t* e = bytes.data() + i * kScriptVertexCombineElementSize;
        // The filler is nonzero so that a reader using offset 4 by mistake would pick up 77
        // instead of a harmless 0.
        const int32_t unread = 77, second = 0;
        memcpy(e, &items[i].first, 4);
        memcpy(e + 4, &unread, 4);
        memcpy(e + 8, &second, 4);
        memcpy(e + 12, items[i].second.m_Data, 64);
        const float scaleOffset[8] = {0.5f, 0.5f, 0.25f, 0, 1, 1, 0, 0};
        memcpy(e + 76, scaleOffset, 32);
    }
    return bytes;
}

struct IndexItem
{
    int32_t mesh;
    int32_t vertexOffset;
    int32_t submesh;
    Matrix4x4f transform;
};

std::vector<uint8_t> IndexElements(const std::vector<IndexItem>& items)
{
    // The order differs from the vertex elements: mesh ID at 0, vertex offset at 4, filler at 8,
    // submesh at 12 and the matrix at 16, ending at 80.
    std::vector<uint8_t> bytes(items.size() * kScriptIndexCombineElementSize);
    for (size_t i = 0; i < items.size(); ++i)
    {
        uint8_t* e = bytes.data() + i * kScriptIndexCombineElementSize;
        const int32_t unread = -9;
        memcpy(e, &items[i].mesh, 4);
        memcpy(e + 4, &items[i].vertexOffset, 4);
        memcpy(e + 8, &unread, 4);
        memcpy(e + 12, &items[i].submesh, 4);
        memcpy(e + 16, items[i].transform.m_Data, 64);
    }
    return bytes;
}

TEST_F(ScriptGraphicsServicesTest, StaticBatchingCombinesReadTheScriptElements)
{
    MeshPtr quad = NewQuad();
    const int32_t id = quad->GetInstanceID();
    // The temporary vector lives until the end of the full expression, so its data pointer is
    // valid throughout the call.
    Mesh* combined =
        CombineVerticesForStaticBatching(VertexElements({{id, Translation(0)}, {id, Translation(10)}}).data(), 2);
    ASSERT_NE(combined, nullptr);
    MeshPtr owned(combined);
    ASSERT_EQ(combined->GetVertexCount(), 8u);
    // The second quad takes vertices 4 to 7, so vertex 5 is its vertex 1: x is 1 in the quad plus
    // 10 from the transform.
    EXPECT_EQ(Position(*combined, 5).x, 11.0f) << "the second instance's transform";

    Matrix4x4f mirrored = Translation(0);
    // Negating one axis makes the determinant negative, which turns the triangles inside out
    // unless their winding is reversed.
    mirrored[0] = -1.0f;
    // Three elements are passed with a count of 2, so the last one must be ignored and the mesh
    // ends up with two submeshes.
    CombineIndicesForStaticBatching(
        IndexElements({{id, 0, 0, Translation(0)}, {id, 4, 0, mirrored}, {0, 0, 0, Translation(0)}}).data(), 2,
        *combined);
    ASSERT_EQ(combined->GetSubMeshCount(), 2u);
    EXPECT_EQ(Triangles(*combined, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // Adding the vertex offset 4 to 0, 1, 2, 0, 2, 3 gives 4, 5, 6, 4, 6, 7, and reading that
    // backwards gives the expected list.
    EXPECT_EQ(Triangles(*combined, 1), (std::vector<uint32_t>{7, 6, 4, 6, 5, 4})) << "shifted, winding reversed";
    EXPECT_FALSE(combined->IsReadable());
}

TEST_F(ScriptGraphicsServicesTest, IndexAdaptersClearTheOutputFirst)
{
    MeshPtr mesh = NewQuad();
    const uint32_t second[3] = {0, 2, 3};
    mesh->SetSubMeshCount(2, false);
    mesh->SetTrianglesImpl(second, 3, 1, false);
    struct Case
    {
        MeshIndexAdapter adapter;
        int submesh;
        std::vector<uint32_t> expected;
    };
    // The first adapter joins both submeshes, 6 indices and then 3. The last two cases ask for
    // submeshes 5 and -1 of a mesh with two and must yield nothing.
    const Case cases[] = {
        {MeshAllTrianglesAdapter, 0, {0, 1, 2, 0, 2, 3, 0, 2, 3}},
        {MeshSubMeshTrianglesAdapter, 1, {0, 2, 3}},
        {MeshSubMeshIndicesAdapter, 0, {0, 1, 2, 0, 2, 3}},
        {MeshSubMeshIndicesAdapter, 5, {}},
        {MeshSubMeshTrianglesAdapter, -1, {}},
    };
    for (const Case& c : cases)
    {
        DynamicArray<uint32_t> out(kMemTempAlloc);
        // A leftover value that would show up in front of the results, or alone in the
        // out-of-range cases, if an adapter appended without clearing.
        out.PushBack(99);
        c.adapter(*mesh, c.submesh, out);
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), c.expected) << c.submesh;
    }
    size_t reported = 0;
    for (const std::string& message : log.Messages())
        reported += message.find("Submesh index is out of bounds") != std::string::npos ? 1 : 0;
    // One message for each of the two out-of-range cases, and none for the valid ones.
    EXPECT_EQ(reported, 2u);
}
} // namespace
