// A composed data folder's scene, loaded as the player loads it, rendered
// frame by frame through the player's display hook onto a logging device:
// what the device sees of one camera, one cube and one unlit material.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Tests/ComposedSceneLoading.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"

namespace fs = std::filesystem;

namespace
{
// Builds small scenes from text descriptions, renders them through the player's display hook and
// checks the device calls that come out. The fixture puts a recording device on the thread, and
// LoadScene fills the object lists and hangs a marker command buffer on the camera's events.
// RenderFrame empties the log, runs one frame and leaves the calls in `sequence` and `clears` for
// the test to compare. A test therefore calls LoadScene first and reads the log before the next
// RenderFrame. The last test needs no device: it feeds bad descriptions to the composer and
// compares the complaint.
void RegisterComposedSceneClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                          {"MeshFilter", &MeshFilter::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"Light", &Light::RegisterClass}});
}
// A namespace-scope object, so its constructor receives the function at program start-up and no
// test has to call it.
const TypeSystemTestRegistration s_Registration(&RegisterComposedSceneClasses);

// Camera events are marked by a command buffer per event that sets the depth
// bias to 100 + the event's number.
constexpr float kEventMark = 100;

// The calls of a frame the sequence is about, in order: "Clear", "event N"
// and "DrawBuffers <n> indices, <m> vertices, topology <t>".
class FrameSequenceDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;

    // Logs the call twice, as a name in `sequence` for its place among the draws and with its
    // arguments in `clears`, then forwards it to the base device.
    void Clear(uint32_t flags, const ColorRGBA* color, float depth, int32_t stencil) override
    {
        sequence.push_back("Clear");
        // A null colour is stored as -1 in all four channels, which cannot be mistaken for a real
        // colour of 0 to 1.
        clears.push_back({flags, color != nullptr ? *color : ColorRGBA(-1, -1, -1, -1), depth, stencil});
        CameraTestDevice::Clear(flags, color, depth, stencil);
    }
    void SetGlobalDepthBias(float bias, float slopeBias) override
    {
        // Turns a marker buffer's bias back into its event: event 10 sets 110, and 110 - 100 logs
        // "event 10". A bias below 100 is forwarded but not logged, so ordinary depth bias changes
        // stay out of the sequence.
        if (bias >= kEventMark)
            sequence.push_back("event " + std::to_string(int(bias - kEventMark)));
        CameraTestDevice::SetGlobalDepthBias(bias, slopeBias);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // One entry per range, not per call: a call with three ranges logs three entries, and one
        // with no ranges logs none.
        for (int32_t i = 0; i < rangeCount; ++i)
            sequence.push_back("DrawBuffers " + std::to_string(ranges[i].indexCount) + " indices, " +
                               std::to_string(ranges[i].vertexCount) + " vertices, topology " +
                               std::to_string(ranges[i].topology));
        CameraTestDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    // A dynamic batch is one draw of its chunk.
    void DynamicBatchMesh(const Matrix4x4f* matrix, const DynamicBatchVertexSource* vertices, int32_t firstVertex,
                          int32_t vertexCount, const uint16_t* indices, int32_t indexCount, uint32_t transformFlags,
                          int32_t extra) override
    {
        // Logged for each mesh handed to the batch, so the number of batches shows in the
        // EndDynamicBatching entries and not in these.
        sequence.push_back("DynamicBatchMesh " + std::to_string(indexCount) + " indices, " +
                           std::to_string(vertexCount) + " vertices");
        CameraTestDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount,
                                           transformFlags, extra);
    }
    void EndDynamicBatching(uint32_t transformType) override
    {
        sequence.push_back("EndDynamicBatching");
        CameraTestDevice::EndDynamicBatching(transformType);
    }

    // The arguments of one Clear. The colour is held by value because the pointer passed to Clear
    // need not outlive the call.
    struct ClearCall
    {
        uint32_t flags;
        ColorRGBA color;
        float depth;
        int32_t stencil;
    };
    std::vector<std::string> sequence;
    std::vector<ClearCall> clears;
};

class ComposedSceneFrameTest : public CameraTest
{
protected:
    // The base fixture goes first, then frameDevice becomes the thread's device so that the shader
    // global state is created with it current. The process id in the folder name keeps test
    // processes running side by side apart, and remove_all drops what an earlier process with the
    // same id left. The serialized file registry is made anew so that the test starts without
    // files registered before it.
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDeviceForThread(&frameDevice);
        CreateShaderGlobalState(false);
        m_Folder = fs::temp_directory_path() / ("sorvi-frames-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
    }
    void TearDown() override
    {
        // `camera` is still null when LoadScene stopped early. The marker buffers are removed
        // while the camera exists, since the next step destroys it with its game object.
        if (camera != nullptr)
            camera->GetRenderEvents().RemoveAll();
        // The scene's game objects with their components, then its assets.
        DestroyTestObjects(m_GameObjects);
        // Assets go in reverse order of loading. The list may already be empty, as the occlusion
        // test destroys its assets itself.
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DestroyObjectInstance(*it);
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        fs::remove_all(m_Folder);
        DestroyShaderGlobalState();
        CameraTest::TearDown();
    }

    // Composes the folder and loads its first scene file completely.
    void LoadScene(const std::string& description)
    {
        const std::string complaint =
            LoadComposedScene(description, (m_Folder / "Frames_Data").string(), m_GameObjects, m_Assets);
        // A failed ASSERT returns from LoadScene only, not from the test, so the tests check
        // `camera` for null before they use it.
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::vector<Camera*> cameras = GetCameraRegistry()->GetAllCameras();
        ASSERT_EQ(cameras.size(), 1u);
        camera = cameras[0];
        for (int event = 0; event < RenderEventCommandBuffers::kCameraEventCount; ++event)
        {
            // One buffer per event number, holding a single depth bias command. Release comes
            // after Add, because the creating reference must last until the camera's events have
            // the buffer.
            RenderingCommandBuffer* buffer = new RenderingCommandBuffer(kMemRenderer);
            buffer->SetGlobalDepthBias(kEventMark + float(event), 0);
            camera->GetRenderEvents().Add(event, buffer, ~0u);
            buffer->Release();
        }
    }

    // One frame of the player's display 0.
    void RenderFrame()
    {
        // The log covers one frame: whatever a test wants from the previous frame it must have
        // read by now.
        frameDevice.sequence.clear();
        frameDevice.clears.clear();
        // Checked before BeginFrame, so a failure here leaves no frame open on the device.
        ASSERT_TRUE(PlayerFrameRenderingSeam().IsInstalled()) << "the player's frame renders no cameras";
        frameDevice.BeginFrame();
        PlayerFrameRenderingSeam()->RenderDisplayCameras(0);
        frameDevice.EndFrame();
    }

    // Wraps the nullDevice that the base fixture provides; the base is constructed before this
    // member, so the address is valid here.
    FrameSequenceDevice frameDevice{&nullDevice};
    // Not owned: the camera belongs to a game object in m_GameObjects. Null until LoadScene has
    // found exactly one camera.
    Camera* camera = nullptr;
    fs::path m_Folder;
    // Filled by LoadComposedScene and owned by the fixture from then on, as is m_Assets; TearDown
    // destroys both.
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Assets;
};

TEST_F(ComposedSceneFrameTest, OneUnlitCubeGivesTheSameSequenceEveryFrame)
{
    LoadScene("shader Unlit unlit\n"
              "material Plain Unlit color 1 0 0 1\n"
              "scene Assets/Scenes/Frames.sorvi\n"
              "object Camera position 0 0 -5 clear 2 components Camera\n"
              "object Cube mesh Cube material Plain components MeshFilter MeshRenderer\n");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClearFlags(), 2u);
    // The cube is 6 faces of 4 vertices and 2 triangles, hence 24 vertices and 36 indices. Its
    // draw has to fall between events 10 and 11. LoadScene marks the other event numbers too, so a
    // gap such as 14 and 15 means that those events do not run in this scene.
    const std::vector<std::string> expected = {
        "Clear",    "event 10", "DrawBuffers 36 indices, 24 vertices, topology 0",
        "event 11", "event 12", "event 13",
        "event 16", "event 17", "event 18",
        "event 19", "event 20"};
    // The second frame starts from the state the first one left, so anything that is done just
    // once, or piles up, breaks the comparison.
    for (int frame = 0; frame < 2; ++frame)
    {
        RenderFrame();
        EXPECT_EQ(frameDevice.sequence, expected) << "frame " << frame;
        ASSERT_EQ(frameDevice.clears.size(), 1u);
        const FrameSequenceDevice::ClearCall& clear = frameDevice.clears[0];
        EXPECT_EQ(clear.flags, 7u) << "colour, depth and stencil";
        // The description names no background colour, so this is the one the camera gets without
        // it: 49, 77 and 121 out of 255, with alpha 0.
        EXPECT_EQ(clear.color.r, 0.19215687f);
        EXPECT_EQ(clear.color.g, 0.3019608f);
        EXPECT_EQ(clear.color.b, 0.4745098f);
        EXPECT_EQ(clear.color.a, 0.0f);
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(clear.stencil, 0);
    }
}

// Three cubes of one material: batched dynamically they take one draw; with
// the build settings' dynamic batching off, one draw each.
TEST_F(ComposedSceneFrameTest, CubesOfOneMaterialAreBatchedIntoOneDraw)
{
    LoadScene("shader Unlit unlit\n"
              "material Plain Unlit color 1 0 0 1\n"
              "scene Assets/Scenes/Frames.sorvi\n"
              "object Camera position 0 0 -8 clear 2 components Camera\n"
              "object Left position -2 0 0 mesh Cube material Plain components MeshFilter MeshRenderer\n"
              "object Middle mesh Cube material Plain components MeshFilter MeshRenderer\n"
              "object Right position 2 0 0 mesh Cube material Plain components MeshFilter MeshRenderer\n");
    ASSERT_NE(camera, nullptr);
    // Drops the event marks and the clear; rfind with position 0 is a "starts with" test.
    // EndDynamicBatching passes the filter, so batch ends are compared along with the draws.
    const auto drawsOf = [](const std::vector<std::string>& sequence)
    {
        std::vector<std::string> draws;
        for (const std::string& call : sequence)
            if (call.rfind("event", 0) != 0 && call != "Clear")
                draws.push_back(call);
        return draws;
    };
    RenderFrame();
    const std::string mesh = "DynamicBatchMesh 36 indices, 24 vertices";
    // Three meshes followed by a single end: all three cubes went into the same batch.
    EXPECT_EQ(drawsOf(frameDevice.sequence), (std::vector<std::string>{mesh, mesh, mesh, "EndDynamicBatching"}));

    BuildSettings* build = Object::Produce<BuildSettings>();
    // Reset comes before the flag is set, as it would otherwise overwrite it.
    build->Reset();
    build->enableDynamicBatching = false;
    Object* previous = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, build);
    RenderFrame();
    // The old manager returns to the slot before `build` is destroyed, so the slot does not point
    // at a dead object. A failed ASSERT inside RenderFrame returns from RenderFrame only, so this
    // line still runs.
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, previous);
    DestroyObjectInstance(build);
    const std::string draw = "DrawBuffers 36 indices, 24 vertices, topology 0";
    EXPECT_EQ(drawsOf(frameDevice.sequence), (std::vector<std::string>{draw, draw, draw}));
}

// A wall between the camera and a sphere, baked as occlusion data of two
// cells joined only beside the wall: the camera's culling drops the sphere
// (its draws never reach the device) until the camera stands where it sees
// the sphere through the opening; without the data the frustum alone culls
// and the sphere is drawn behind the wall.
TEST_F(ComposedSceneFrameTest, AWallInTheOcclusionDataHidesTheSphereBehindIt)
{
    const std::string scene = "shader Unlit unlit\n"
                              "material Plain Unlit color 1 0 0 1\n"
                              "scene Assets/Scenes/Frames.sorvi\n"
                              "object Camera position 0 0 -5 clear 2 components Camera\n"
                              "object Wall position 0 0 -0.1 scale 8 8 0.2 mesh Cube material Plain components "
                              "MeshFilter MeshRenderer\n"
                              "object Hidden position 4.5 0 3 mesh Sphere material Plain components MeshFilter "
                              "MeshRenderer\n";
    // Counts draws that are not of 36 indices. The wall is the only cube here, so what remains is
    // the sphere, and its index count need not be known.
    const auto sphereDraws = [](const std::vector<std::string>& sequence)
    {
        int draws = 0;
        for (const std::string& call : sequence)
            draws += (call.rfind("DrawBuffers", 0) == 0 || call.rfind("DynamicBatchMesh", 0) == 0) &&
                     call.find(" 36 indices") == std::string::npos;
        return draws;
    };
    // The space before 36 keeps a count that merely ends in 36, such as 136, from matching.
    const auto cubeDraws = [](const std::vector<std::string>& sequence)
    {
        int draws = 0;
        for (const std::string& call : sequence)
            draws += call.find(" 36 indices") != std::string::npos;
        return draws;
    };
    // The occlusion module over the runtime, as the player's start-up builds
    // it, for as long as the scene's data lives.
    CreateOcclusionCullingModule(OcclusionRuntimeSeam().Get());
    // Cleans up on every way out of the test, a failed ASSERT included. The assets have to die
    // while the module still exists, which is too early for TearDown to do it.
    struct ModuleScope
    {
        // A reference to the fixture's list, so it also covers the assets that LoadScene adds
        // after this object is made.
        std::vector<Object*>& assets;
        ~ModuleScope()
        {
            for (auto it = assets.rbegin(); it != assets.rend(); ++it)
                DestroyObjectInstance(*it);
            // Emptied so that TearDown does not destroy the same assets a second time.
            assets.clear();
            DestroyOcclusionCullingModule();
        }
    } module{m_Assets};
    LoadScene(scene + "occlusion-data wall z 0 opening 4 -200 200 200 static Wall Hidden\n");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->GetOcclusionCulling());
    // The scene's occlusion settings take their manager slot, as a scene load
    // installs them; the renderer set binds their data at the next cull.
    OcclusionCullingSettings* settings = nullptr;
    for (Object* asset : m_Assets)
        if (OcclusionCullingSettings* found = ObjectCast<OcclusionCullingSettings>(asset))
            settings = found;
    ASSERT_NE(settings, nullptr);
    Object* previous = GlobalManagerSlots::GetManager(kOcclusionCullingSettingsSlot);
    GlobalManagerSlots::SetManager(kOcclusionCullingSettingsSlot, settings);
    // Declared after `module` and so destroyed before it: the slot gets its old manager back and
    // the renderer set drops its binding before the settings and their data are destroyed.
    struct RestoreSlot
    {
        Object* previous;
        ~RestoreSlot()
        {
            GlobalManagerSlots::SetManager(kOcclusionCullingSettingsSlot, previous);
            if (RendererSet* set = GetRendererSet())
                set->InvalidateOcclusionData();
        }
    } restore{previous};
    GetRendererSet()->InvalidateOcclusionData();
    // From (0, 0, -5) the line to the sphere's centre at (4.5, 0, 3) crosses z = 0 after 5/8 of
    // the way, at x = 2.8. The wall, 8 wide, reaches to x = 4, so the sphere is hidden.
    RenderFrame();
    EXPECT_EQ(cubeDraws(frameDevice.sequence), 1);
    EXPECT_EQ(sphereDraws(frameDevice.sequence), 0) << "the sphere behind the wall was drawn";
    // Beside the wall the sphere shows through the opening.
    camera->GetTransform()->SetPosition(Vector3f(7, 0, -5));
    // From x = 7 the same line crosses z = 0 at 7 - 2.5 * 5/8 = 5.4, past the wall's edge at 4 and
    // within the opening.
    RenderFrame();
    EXPECT_EQ(sphereDraws(frameDevice.sequence), 1);
    // Back at the start the sphere must vanish again, so the result follows the camera and does
    // not stick once the sphere has been seen.
    camera->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    RenderFrame();
    EXPECT_EQ(sphereDraws(frameDevice.sequence), 0);
    // With occlusion culling off on the camera, the frustum alone culls.
    camera->SetOcclusionCulling(false);
    // Camera and scene are as in the previous frame; the switch alone makes the sphere appear.
    RenderFrame();
    EXPECT_EQ(cubeDraws(frameDevice.sequence), 1);
    EXPECT_EQ(sphereDraws(frameDevice.sequence), 1);
}

// Runs the composer alone, without the fixture, a device or a load.
TEST(ComposedSceneAssetsTest, TheComposerRefusesUnknownAssetNames)
{
    const struct
    {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"scene S\nobject Box mesh Torus components MeshFilter\n",
         "line 2: 'Box': unknown mesh 'Torus' (Cube, Sphere or Capsule)"},
        {"scene S\nobject Box material Missing components MeshRenderer\n", "line 2: 'Box': unknown material 'Missing'"},
        {"material M Nowhere\nscene S\nobject Box material M components MeshRenderer\n",
         "line 3: 'Box': material 'M': unknown shader 'Nowhere'"},
    };
    const fs::path folder = fs::temp_directory_path() / ("sorvi-refused-" + std::to_string(getpid()));
    for (const auto& c : cases)
    {
        // Made again for each case, as the end of the loop removes it; no case sees files of the
        // one before.
        fs::create_directories(folder);
        const std::string complaint = ComposeFolderFromDescription(c.text, (folder / "Refused_Data").string());
        // A substring search, so the composer may put other text around the expected words.
        EXPECT_NE(complaint.find(c.complaint), std::string::npos) << c.text << complaint;
        fs::remove_all(folder);
    }
}
} // namespace
