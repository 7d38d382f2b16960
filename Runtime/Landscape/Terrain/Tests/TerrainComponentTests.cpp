/*
 * Drives terrain components through a test-owned manager and a null graphics device, and checks
 * what reaches the renderers kept for each camera. The fixture builds terrains, cameras and tree
 * prefabs; a test then changes a setting or the terrain data, usually lets the manager cull and
 * draw, and reads the result back from the camera's record of patches, trees and details. Some
 * tree tests build a tree drawer of their own on the same database, so that they control each
 * traversal. Others cover lightmap indices, shared property blocks, loading of stored terrains and
 * the release of buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Landscape/Details/DetailRenderer.h"
#include "Runtime/Landscape/Terrain/DetailDatabase.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeImposterRenderer.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// Adds the component classes to those the terrain data tests register. The base set goes first, so
// that the second call can tell which of the listed classes are still missing.
void RegisterTerrainComponentClasses(TypeRegistry& registry)
{
    RegisterTerrainTestClasses(registry);
    RegisterMissingTestClasses(registry, {{"Camera", &Camera::RegisterClass},
                                          {"Terrain", &Terrain::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"MeshFilter", &MeshFilter::RegisterClass},
                                          {"LODGroup", &LODGroup::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass}});
}
// A namespace-scope object, so its constructor hands the function over during static
// initialization, before a test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterTerrainComponentClasses);

// Terrains on game objects, registered with a manager of the test's own
// (installed for the test), drawn on the null device for one camera.
class TerrainComponentTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the globals this fixture borrows. The property
        // name registry is made only if there is none, and the flag records that, so TearDown
        // destroys just a registry made here and leaves a shared one alone.
        TerrainDataTest::SetUp();
        m_OwnsPropertyNames = !PropertyNameRegistryExists();
        if (m_OwnsPropertyNames)
            CreatePropertyNameRegistry();
        m_PreviousDevice = GetGfxDevice();
        SetGfxDeviceForThread(&m_Device);
        // Terrain data reaches its terrains through this hook, which passes the change flags on to
        // the component. The downcast holds because the hook is installed together with the
        // Terrain type.
        SetTerrainHooks(TypeOf<Terrain>(), [](Component& terrain, int flags)
                        { static_cast<Terrain&>(terrain).HandleTerrainChanged(flags); });
    }
    void TearDown() override
    {
        // Terrains leave the manager newest first, while their game objects still exist. Other
        // objects in the list, such as cameras and prefabs, have no terrain and are passed over.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Terrain* terrain = (*it)->FindComponent<Terrain>())
                terrain->RemoveFromManager();
        // The base teardown runs while the null device and the property names are still in place.
        // The device is a member of the fixture, so the thread must get its former device back
        // before the fixture is destroyed.
        TerrainDataTest::TearDown();
        SetGfxDeviceForThread(m_PreviousDevice);
        if (m_OwnsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    Terrain& MakeTerrain(int resolution, const Vector3f& position = Vector3f(0, 0, 0), const char* name = "Terrain")
    {
        TerrainData& data = NewTerrainData(resolution);
        // A heightmap of n samples has n - 1 intervals, so this size puts the samples one unit
        // apart: resolution 33 gives a terrain 32 x 32 and 10 high. The world positions expected
        // in the tests rest on this.
        data.GetHeightmap().SetSize(Vector3f(float(resolution - 1), 10.0f, float(resolution - 1)));
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(go);
        go->GetTransform()->SetPosition(position);
        Terrain* terrain = static_cast<Terrain*>(AddComponent(*go, TypeOf<Terrain>(), nullptr, nullptr));
        terrain->SetTerrainData(PPtr<TerrainData>(&data));
        // Adding the component or giving it data may already have registered the terrain, so it is
        // added by hand only if it is not yet in the manager.
        if (!terrain->IsRegistered())
            terrain->AddToManager();
        return *terrain;
    }
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        m_GameObjects.push_back(go);
        go->GetTransform()->SetPosition(position);
        return *static_cast<Camera*>(AddComponent(*go, TypeOf<Camera>(), nullptr, nullptr));
    }

    // A prefab of a unit box mesh standing on its pivot with one material
    // (extra: one more component class, or null); both made once per test.
    GameObject* MakeMeshPrefab(const char* name, const char* extra = nullptr)
    {
        // Every prefab of one test shares this mesh and material, which lets a test compare a
        // node's mesh with m_TreeMesh. The box runs from y 0 to 1, so scaling a tree's height also
        // lifts the center of its bounds.
        if (m_TreeMesh == nullptr)
        {
            m_TreeMesh = Object::Produce<Mesh>();
            m_TreeMesh->SetBounds(AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)));
            m_TreeMaterial = Material::CreateMaterial(nullptr, 0);
            m_Objects.push_back(m_TreeMaterial);
            m_Objects.push_back(m_TreeMesh);
        }
        // The class names form a list ended by null. When extra is null the list simply ends one
        // place earlier, so no separate call is needed for the plain prefab.
        GameObject* prefab = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", extra, nullptr);
        m_GameObjects.push_back(prefab);
        prefab->FindComponent<MeshFilter>()->SetSharedMesh(m_TreeMesh);
        MeshRenderer& renderer = *prefab->FindComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAtIndex(m_TreeMaterial->GetInstanceID(), 0);
        return prefab;
    }

    Mesh* m_TreeMesh = nullptr;
    Material* m_TreeMaterial = nullptr;
    TerrainManager m_Manager;
    // Declared after m_Manager because it holds its address: members are destroyed in reverse
    // order, so the manager is uninstalled before it dies.
    ScopedSeamInstall<TerrainInterface, ModuleInterfaceSeam> m_Install{TerrainSeam(), &m_Manager};
    NullGfxDevice m_Device{kMemGfxDevice};
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_OwnsPropertyNames = false;
};

TEST_F(TerrainComponentTest, RecordsExpireAfterOneHundredUnusedFramesAndNeverForACameraThatCannotSeeTheLayer)
{
    Terrain& terrain = MakeTerrain(65);
    Camera& camera = MakeCamera(Vector3f(10, 50, 10));
    TerrainCameraRenderers* record = terrain.GetRenderers(camera, true);
    ASSERT_NE(record, nullptr);
    // The limit is counted from the last use. A record unused for exactly 100 frames stays, and at
    // 101 it goes.
    const uint32_t used = record->lastUsedFrame;
    EXPECT_EQ(terrain.GetRenderers(camera, true), record);
    terrain.ExpireRenderers(used + 100);
    EXPECT_EQ(terrain.GetCameraRenderers().Size(), 1u);
    terrain.ExpireRenderers(used + 101);
    EXPECT_EQ(terrain.GetCameraRenderers().Size(), 0u);

    // Clearing bit 0 hides the terrain's layer from the camera. GetRenderers then returns null
    // even with true as its second argument, which otherwise makes a missing record, and it leaves
    // no empty record behind.
    camera.SetCullingMask(~1u); // the terrain is on layer 0
    EXPECT_EQ(terrain.GetRenderers(camera, true), nullptr);
    EXPECT_EQ(terrain.GetCameraRenderers().Size(), 0u);
}

TEST_F(TerrainComponentTest, DensityIsClampedAndOnlyAChangeReloadsTheDetails)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    DetailRenderer* details = terrain.GetRenderers(camera, true)->details;
    // The value is clamped before it is compared with the stored one: 1.5 becomes 1, which is
    // already there, so nothing reloads. Below, -0.2 becomes 0, which differs, and the details
    // reload once.
    terrain.SetDetailObjectDensity(1.5f);
    EXPECT_EQ(terrain.GetDetailObjectDensity(), 1.0f);
    EXPECT_EQ(details->GetReloadCount(), 0); // 1 was already stored
    terrain.SetDetailObjectDensity(-0.2f);
    EXPECT_EQ(terrain.GetDetailObjectDensity(), 0.0f);
    EXPECT_EQ(details->GetReloadCount(), 1);
}

TEST_F(TerrainComponentTest, EverythingFlushesAtOnceOtherChangesWaitForThePass)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    TerrainData& data = *terrain.GetTerrainData();
    for (int flags : {kTerrainChangedHeightmap, kTerrainChangedTreeInstances, kTerrainChangedDelayedHeightmapUpdate})
    {
        SCOPED_TRACE(flags);
        // Fetched again in each round, so that the size check below has a record to count whatever
        // the previous ApplyPendingChanges did with it.
        ASSERT_NE(terrain.GetRenderers(camera, true), nullptr);
        // The flags are only collected here: the record survives and the pending set equals what
        // was sent. ApplyPendingChanges then handles and clears them, so the next round starts
        // from 0.
        data.NotifyUsers(flags);
        EXPECT_EQ(terrain.GetCameraRenderers().Size(), 1u);
        EXPECT_EQ(terrain.GetPendingChangeFlags(), flags);
        terrain.ApplyPendingChanges();
        EXPECT_EQ(terrain.GetPendingChangeFlags(), 0);
    }
    // This change does not wait for ApplyPendingChanges; the camera records are gone as soon as
    // the call returns.
    data.NotifyUsers(kTerrainChangedEverything);
    EXPECT_EQ(terrain.GetCameraRenderers().Size(), 0u);
}

TEST_F(TerrainComponentTest, TheRealtimeScaleOffsetReachesTheRenderersInsideTheDynamicUVs)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    TerrainCameraRenderers& record = *terrain.GetRenderers(camera, true);
    terrain.SetDynamicUVScaleOffset(Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    terrain.SetRealtimeLightmapScaleOffset(Vector4f(2, 2, 0.5f, 0.5f));
    // The two transforms are chained, dynamic first. The scale is 2 * 0.5 = 1 and 2 * 0.25 = 0.5;
    // the dynamic offset is scaled too, giving 0.1 * 2 + 0.5 = 0.7 and 0.2 * 2 + 0.5 = 0.9. Adding
    // the offsets alone would give 0.6 and 0.7.
    const Vector4f pushed = record.patches->m_RealtimeLightmapScaleOffset;
    EXPECT_FLOAT_EQ(pushed.x, 1.0f);
    EXPECT_FLOAT_EQ(pushed.y, 0.5f);
    EXPECT_FLOAT_EQ(pushed.z, 0.7f);
    EXPECT_FLOAT_EQ(pushed.w, 0.9f);
    // Slot 1 of the detail renderer holds the realtime transform, and it gets the same chained
    // value as the patches.
    EXPECT_FLOAT_EQ(record.details->GetLightmapScaleOffset(1).z, 0.7f);
    // The index pair: baked in the low half, realtime in the high half.
    terrain.SetLightmapIndex(3);
    terrain.SetRealtimeLightmapIndex(5);
    EXPECT_EQ(record.patches->m_LightmapIndex, 3);
    EXPECT_EQ(record.patches->m_RealtimeLightmapIndex, 5);
    EXPECT_EQ(record.details->GetLightmapIndices(), 0x00050003u);
}

TEST_F(TerrainComponentTest, TheHeightFieldAloneUsesItsSplatsAtAnyDistance)
{
    Terrain& terrain = MakeTerrain(65);
    Camera& camera = MakeCamera(Vector3f(10, 50, 10));
    terrain.m_RenderFlags = Terrain::kRenderHeightmap;
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    TerrainRenderer& patches = *terrain.GetRenderers(camera, false)->patches;
    // Nothing but the height field is drawn here, so the distance at which the splats give way is
    // infinite.
    EXPECT_EQ(patches.GetSplatDistanceSquared(), std::numeric_limits<float>::infinity());
    terrain.m_RenderFlags = Terrain::kRenderAll;
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    // The distance is kept squared, 1000 * 1000 for the default setting. The reference taken after
    // the first draw is still good, as a change of render flags keeps the camera's record.
    EXPECT_FLOAT_EQ(patches.GetSplatDistanceSquared(), 1000.0f * 1000.0f);
}

TEST_F(TerrainComponentTest, TreesAreDrawnOnlyBeyondATreeDistanceOfOneThousandth)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    // The comparison is strict: 0.001 itself draws no trees, while 0.0011 does. The tree renderer
    // exists in both cases, and the render count tells whether it was used.
    terrain.m_TreeDistance = 0.001f;
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    TreeDrawer& trees = *terrain.GetRenderers(camera, false)->trees;
    EXPECT_EQ(trees.GetRenderCount(), 0);
    terrain.m_TreeDistance = 0.0011f;
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    EXPECT_EQ(trees.GetRenderCount(), 1);
}

TEST_F(TerrainComponentTest, ACameraPassingFromOneSideOfACellToTheOtherRewritesItsIndicesOnce)
{
    // One mesh tree prototype (a prefab of a mesh with a material) and three
    // trees in one leaf at the middle of a terrain 32 x 32.
    Terrain& terrain = MakeTerrain(33);
    GameObject* prefab = MakeMeshPrefab("Pine");
    TreeDatabase& database = terrain.GetTerrainData()->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab);
    database.SetTreePrototypes({prototype});
    std::vector<TreeInstance> trees(3);
    // Positions are fractions of the terrain size, so on 32 units the trees stand at x 15.36, 16
    // and 16.64, close enough together to share one leaf.
    for (size_t i = 0; i < trees.size(); ++i)
        trees[i].position = Vector3f(0.48f + 0.02f * float(i), 0, 0.5f);
    database.SetTreeInstances(trees);

    // This drawer belongs to the test and not to a camera record, so no pass of the manager can
    // add to the index writes counted below.
    TreeDrawer drawer(&database, Vector3f(32, 10, 32), Vector3f(0, 0, 0));
    ASSERT_FALSE(drawer.IsInert());
    ASSERT_NE(drawer.GetCells(), nullptr);
    TreeCell& leaf = *drawer.GetCells();
    ASSERT_TRUE(leaf.IsLeaf());
    // Planes that keep everything; every tree far beyond the cross-fade.
    const Plane planes[6] = {Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                             Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1)};
    const TreeDrawDistances distances = ComputeTreeDrawDistances(1000, 10, 5);
    // Building the drawer may have written indices already, so the checks count from here.
    const int before = leaf.indexWrites;
    // The leaf sorts its trees by the region the camera is in. From x -100 the nearest tree is
    // about 115 away, well past the cross-fade that ends at 10 + 5 = 15. Low x is region 3 and
    // high x is region 5. Moving to -90 stays in region 3, so the order still holds and nothing is
    // written.
    drawer.CullCells(leaf, planes, Vector3f(-100, 0, 16), distances);
    EXPECT_EQ(leaf.currentRegion, 3);
    EXPECT_EQ(leaf.indexWrites, before + 1);
    drawer.CullCells(leaf, planes, Vector3f(-90, 0, 16), distances);
    EXPECT_EQ(leaf.indexWrites, before + 1) << "the same region writes nothing";
    drawer.CullCells(leaf, planes, Vector3f(130, 0, 16), distances);
    EXPECT_EQ(leaf.currentRegion, 5);
    EXPECT_EQ(leaf.indexWrites, before + 2);
    drawer.CullCells(leaf, planes, Vector3f(140, 0, 16), distances);
    EXPECT_EQ(leaf.indexWrites, before + 2);
}

// The imposter atlas follows the view on every render but is drawn only for
// a render that draws billboards, at the angles it became due at.
TEST_F(TerrainComponentTest, TheImposterAtlasIsDrawnOnlyBeforeBillboardsAtTheAnglesItBecameDueAt)
{
    // One mesh tree at (16, 0, 16), 16 ahead of the camera.
    Terrain& terrain = MakeTerrain(33);
    TreeDatabase& database = terrain.GetTerrainData()->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(MakeMeshPrefab("Pine"));
    database.SetTreePrototypes({prototype});
    std::vector<TreeInstance> trees(1);
    trees[0].position = Vector3f(0.5f, 0, 0.5f);
    database.SetTreeInstances(trees);
    TreeDrawer drawer(&database, Vector3f(32, 10, 32), Vector3f(0, 0, 0));
    const TreeImposterRenderer* imposter = drawer.GetImposter();
    ASSERT_NE(imposter, nullptr);
    Camera& camera = MakeCamera(Vector3f(16, 1, 0));
    Transform& view = *camera.GetTransform();
    // The atlas can be made, and the passes have a global state to set up.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    // The capabilities are global and shared with other tests, hence the copy taken above. Without
    // a texture size and a supported format the null device could not provide the atlas.
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    const bool ownsState = GetShaderGlobalState() == nullptr;
    if (ownsState)
        CreateShaderGlobalState(false);
    // Puts the globals back in its destructor, so they are restored however the test body is left.
    // The global state is destroyed only if this test created it.
    struct Restore
    {
        GraphicsCaps caps;
        bool ownsState;
        ~Restore()
        {
            GetGraphicsCaps() = caps;
            if (ownsState)
                DestroyShaderGlobalState();
        }
    } restore{savedCaps, ownsState};

    // Billboards from 100 on: the tree is a mesh and nothing samples the atlas.
    drawer.Render(camera, {}, 1000, 100, 5, 0, 0);
    EXPECT_EQ(imposter->GetDrawCount(), 0);
    EXPECT_TRUE(imposter->IsDrawDue());
    // A turn of 0.05 degree keeps the angles the atlas became due at.
    view.SetRotation(EulerToQuaternion(Vector3f(0, Deg2Rad(0.05f), 0), kOrderZXY));
    drawer.Render(camera, {}, 1000, 100, 5, 0, 0);
    EXPECT_EQ(imposter->GetDrawCount(), 0);
    // Element (0, 2) is the x part of the view's depth axis: exactly 0 for the unturned view and
    // about 0.0009 in size after a yaw of 0.05 degree. An exact 0 therefore shows that the small
    // turn was not taken over.
    EXPECT_EQ(imposter->GetCameraToWorld().Get(0, 2), 0.0f) << "the billboards read the unturned view";

    // Billboards from 10 on (faded out at 15): the tree is one, and the atlas
    // is drawn once, still for the unturned view.
    drawer.Render(camera, {}, 1000, 10, 5, 0, 0);
    EXPECT_EQ(imposter->GetDrawCount(), 1);
    EXPECT_FALSE(imposter->IsDrawDue());
    EXPECT_EQ(imposter->GetCameraToWorld().Get(0, 2), 0.0f);
    drawer.Render(camera, {}, 1000, 10, 5, 0, 0);
    EXPECT_EQ(imposter->GetDrawCount(), 1) << "a still view draws nothing";
    // A turn of 0.2 degree with billboards in view draws at once.
    view.SetRotation(EulerToQuaternion(Vector3f(0, Deg2Rad(0.2f), 0), kOrderZXY));
    // The turn is now large enough to replace the stored angles, so the atlas becomes due and is
    // drawn within the same render. The matrix element is no longer 0, which shows that the new
    // view was taken.
    drawer.Render(camera, {}, 1000, 10, 5, 0, 0);
    EXPECT_EQ(imposter->GetDrawCount(), 2);
    EXPECT_NE(imposter->GetCameraToWorld().Get(0, 2), 0.0f);
    // Drawing the atlas works with the global active render texture, so that is cleared before the
    // drawer goes out of scope.
    RenderTexture::SetActive(nullptr);
}

TEST_F(TerrainComponentTest, LODTreesGetOneNodePerRendererTurnedAboutUpAndScaled)
{
    // A prefab whose one mesh renderer is listed in both levels of its group.
    Terrain& terrain = MakeTerrain(33);
    GameObject* prefab = MakeMeshPrefab("Oak", "LODGroup");
    MeshRenderer& renderer = *prefab->FindComponent<MeshRenderer>();
    std::vector<LOD> lods(2);
    // Both levels name the same renderer, so there is one node for it and not two, and its level
    // mask is 1 | 2 = 3.
    lods[0].renderers.push_back(LODRenderer{&renderer});
    lods[1].renderers.push_back(LODRenderer{&renderer});
    prefab->FindComponent<LODGroup>()->SetLODs(lods);
    TreeDatabase& database = terrain.GetTerrainData()->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab);
    database.SetTreePrototypes({prototype});
    ASSERT_EQ(database.GetPrototypeData()[0].kind, TreePrototypeData::kLODTree);
    std::vector<TreeInstance> trees(2);
    trees[0].position = Vector3f(0.5f, 0, 0.5f);
    // A quarter turn in radians. The second tree keeps its default rotation and has width 0, which
    // covers the disabled case.
    trees[0].rotation = 1.57079633f;
    trees[0].widthScale = 2.0f;
    trees[0].heightScale = 3.0f;
    trees[1].position = Vector3f(0.25f, 0, 0.25f);
    trees[1].widthScale = 0.0f;
    database.SetTreeInstances(trees);

    TreeDrawer drawer(&database, Vector3f(32, 10, 32), Vector3f(0, 0, 0));
    const std::vector<TreeLODNode>& nodes = drawer.GetLODNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // For an LOD tree the slot is the index of its first node. With one renderer per tree, tree 0
    // has node 0 and tree 1 has node 1.
    EXPECT_EQ(drawer.GetTreeSlots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(nodes[0].lodMask, 3u);
    // Group 1 of the drawer's manager (entry 0 is reserved), enabled.
    EXPECT_EQ(nodes[0].cullingFlags & kTreeNodeGroupMask, 1u);
    EXPECT_EQ(nodes[0].cullingFlags & kTreeNodeDisabled, 0u);
    // The reserved entry plus one group for each of the two trees. Tree i therefore has entry i +
    // 1, which is why tree 1 is looked up as entry 2 below.
    EXPECT_EQ(drawer.GetLODManager().GetEntryCount(), 3u);
    // A quarter turn about up, scaled (2, 3, 2), at the tree's place.
    const Vector3f x = nodes[0].matrix.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(x.x, 0.0f, 1e-5f);
    // The size is compared without its sign, so the check does not fix which way a positive
    // rotation turns.
    EXPECT_NEAR(std::fabs(x.z), 2.0f, 1e-5f);
    EXPECT_NEAR(nodes[0].matrix.MultiplyVector3(Vector3f(0, 1, 0)).y, 3.0f, 1e-5f);
    EXPECT_EQ(nodes[0].matrix.GetPosition(), Vector3f(16, 0, 16));
    // A tree of width 0 keeps its node, flagged disabled, until it grows.
    EXPECT_NE(nodes[1].cullingFlags & kTreeNodeDisabled, 0u);
    // Writing to the instance does not reach the drawer by itself; UpdateTree copies the change
    // into the node. The nodes are held by reference, so the new flags show without fetching them
    // again.
    database.GetInstances()[1].widthScale = 1.0f;
    drawer.UpdateTree(1);
    EXPECT_EQ(nodes[1].cullingFlags & kTreeNodeDisabled, 0u);
    EXPECT_EQ(drawer.GetLODManager().GetEntry(2).worldReferencePoint, Vector3f(8, 0, 8));
    // A new baked probe range reaches the nodes that use light probes.
    ASSERT_NE(nodes[1].rendererFlags & kTreeNodeLightProbeUsageMask, 0u);
    // The range starts at 100 and tree 1 takes the probe at its own index, 100 + 1 = 101. The flag
    // is checked as well, since the index alone does not say that the node uses it.
    EXPECT_TRUE(drawer.SetBakedProbeRange(100, 10));
    EXPECT_EQ(nodes[1].bakedProbe, 101);
    EXPECT_NE(nodes[1].rendererFlags & kTreeNodeUsesBakedProbe, 0u);

    // The terrain's own drawer for a camera joins the camera's LOD managers
    // after the global one, its nodes taking that place as manager id.
    Camera& camera = MakeCamera(Vector3f(16, 20, 0));
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    TreeDrawer* cameraTrees = terrain.GetRenderers(camera, false)->trees;
    ASSERT_NE(cameraTrees, nullptr);
    // The null stands for the global manager in place 0. The camera's drawer is appended after it
    // and gets place 1, which must equal the manager id stored in its nodes.
    std::vector<LODGroupManager*> managers{nullptr};
    m_Manager.AppendLODManagers(managers);
    EXPECT_EQ(managers, (std::vector<LODGroupManager*>{nullptr, &cameraTrees->GetLODManager()}));
    ASSERT_EQ(cameraTrees->GetLODNodes().size(), 2u);
    // The shift binds tighter than the mask, so this reads the four bits above
    // kTreeNodeManagerShift.
    EXPECT_EQ(cameraTrees->GetLODNodes()[0].cullingFlags >> kTreeNodeManagerShift & 0xFu, 1u);
}

TEST_F(TerrainComponentTest, TheTreeCullingInputIsTheNearMeshTreesThenEveryLODNode)
{
    // Pine: a mesh tree. Oak: a LOD group of the same mesh (level 0) and a
    // billboard whose asset has no material (level 1).
    Terrain& terrain = MakeTerrain(33);
    BillboardAsset* asset = Object::Produce<BillboardAsset>();
    m_Objects.push_back(asset);
    GameObject* pine = MakeMeshPrefab("Pine");
    GameObject* oak = MakeMeshPrefab("Oak", "LODGroup");
    GameObject* far = CreateGameObject("OakFar", "Transform", "BillboardRenderer", nullptr);
    m_GameObjects.push_back(far);
    far->FindComponent<BillboardRenderer>()->SetBillboard(PPtr<BillboardAsset>(asset));
    std::vector<LOD> lods(2);
    // Each level has a renderer of its own, so the oak gives two nodes, with level masks 1 and 2,
    // where a renderer shared by both levels would give one with mask 3.
    lods[0].renderers.push_back(LODRenderer{oak->FindComponent<MeshRenderer>()});
    lods[1].renderers.push_back(LODRenderer{far->FindComponent<BillboardRenderer>()});
    oak->FindComponent<LODGroup>()->SetLODs(lods);
    TreeDatabase& database = terrain.GetTerrainData()->GetTreeDatabase();
    TreePrototype prototypes[2];
    prototypes[0].prefab = PPtr<GameObject>(pine);
    prototypes[1].prefab = PPtr<GameObject>(oak);
    database.SetTreePrototypes({prototypes[0], prototypes[1]});
    ASSERT_EQ(database.GetPrototypeData()[1].kind, TreePrototypeData::kLODTree);
    // Tree 0 near, scaled (2, 3) and turned; tree 1 near with width 0; tree
    // 2 the LOD tree; tree 3 a pine beyond the cross-fade (a billboard).
    std::vector<TreeInstance> trees(4);
    // Seen from (16, 2, 0), trees 0 and 1 are about 16 away, nearer than the billboards' 20. Tree
    // 3 at z 32 is about 32 away, past 20 + 5 = 25, so it gives no mesh entry.
    trees[0].position = Vector3f(0.5f, 0, 0.5f);
    trees[0].widthScale = 2.0f;
    trees[0].heightScale = 3.0f;
    trees[0].rotation = 1.57079633f;
    trees[1].position = Vector3f(0.55f, 0, 0.5f);
    trees[1].widthScale = 0.0f;
    trees[2].position = Vector3f(0.25f, 0, 0.75f);
    // Selects the oak; the other trees keep prototype 0, the pine.
    trees[2].index = 1;
    trees[3].position = Vector3f(0.5f, 0, 1.0f);
    database.SetTreeInstances(trees);

    // The traversal of a camera at (16, 2, 0) that sees everything, tree
    // distance 100, billboards from 20, fading over 5.
    TreeDrawer drawer(&database, Vector3f(32, 10, 32), Vector3f(0, 0, 0));
    // The LOD parameters are brought up to date before the traversal, and the traversal comes
    // before the entries are read, since it decides which mesh trees are near.
    drawer.UpdateLODParameters(0);
    ASSERT_NE(drawer.GetCells(), nullptr);
    const Plane planes[6] = {Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                             Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1)};
    drawer.CullCells(*drawer.GetCells(), planes, Vector3f(16, 2, 0), ComputeTreeDrawDistances(100, 20, 5));
    std::vector<CullingEntry> entries;
    std::vector<AABB> bounds;
    drawer.AppendCullingEntries(entries, bounds);
    // A slot counts within the list of the tree's own kind: the pines have mesh nodes 0, 1 and 2,
    // and the oak starts at LOD node 0. Tree 3 keeps its slot although it is a billboard at this
    // distance.
    EXPECT_EQ(drawer.GetTreeSlots(), (std::vector<int>{0, 1, 0, 2}));
    // Two near pines and the two nodes of the oak. Entries and bounds run in parallel, so entry i
    // is described by bounds i.
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(bounds.size(), 4u);
    const std::vector<TreeLODNode>& meshNodes = drawer.GetMeshNodes();
    const std::vector<TreeLODNode>& lodNodes = drawer.GetLODNodes();
    // The near mesh trees first: no LOD group, a full tree casts shadows.
    EXPECT_EQ(entries[0].source, meshNodes[0].source.get());
    EXPECT_EQ(entries[0].layer, 0);
    EXPECT_EQ(entries[0].staticIndex, -1);
    EXPECT_EQ(entries[0].lodMask, 0u);
    // Comparing the whole word also shows that no group, manager or disabled bit is set for a mesh
    // tree.
    EXPECT_EQ(entries[0].flags, 1u << kTreeNodeShadowShift);
    // The box center at 0.5 is scaled by height 3 to 1.5, and the half sizes of 0.5 become 0.5 * 2
    // = 1 across and 0.5 * 3 = 1.5 up.
    EXPECT_EQ(bounds[0].m_Center, Vector3f(16, 1.5f, 16));
    EXPECT_EQ(bounds[0].m_Extent, Vector3f(1, 1.5f, 1));
    // A mesh tree is not turned: its x axis stays along x, scaled 2.
    const Matrix4x4f& matrix = meshNodes[0].source->GetNodeData().worldMatrix;
    EXPECT_NEAR(matrix.MultiplyVector3(Vector3f(1, 0, 0)).x, 2.0f, 1e-5f);
    EXPECT_EQ(meshNodes[0].source->GetMesh(), m_TreeMesh);
    EXPECT_EQ(entries[1].source, meshNodes[1].source.get());
    // The tree keeps its entry and is only flagged, so the order of the entries matches the order
    // of the nodes.
    EXPECT_NE(entries[1].flags & kTreeNodeDisabled, 0u) << "a tree of width 0";
    // Then every LOD node in its levels, with the group of the drawer's manager.
    EXPECT_EQ(entries[2].source, lodNodes[0].source.get());
    EXPECT_EQ(entries[2].lodMask, 1u);
    EXPECT_EQ(entries[2].flags & kTreeNodeGroupMask, 1u);
    EXPECT_EQ(entries[3].source, lodNodes[1].source.get());
    EXPECT_EQ(entries[3].lodMask, 2u);
    EXPECT_EQ(lodNodes[1].kind, kTreeNodeLODBillboard);
    EXPECT_EQ(entries[3].flags & kTreeNodeDisabled, 0u);
    EXPECT_EQ(bounds[3].m_Center, lodNodes[1].worldBounds.m_Center);

    // Changed trees: the grown one is enabled, the billboard without a
    // material is left out from now on.
    database.GetInstances()[1].widthScale = 1.0f;
    drawer.UpdateTree(1);
    drawer.UpdateTree(2);
    // The entries are appended, so both lists are emptied together to keep them parallel. There is
    // no new traversal: the near trees found earlier are used again, and their flags are read
    // anew.
    entries.clear(), bounds.clear();
    drawer.AppendCullingEntries(entries, bounds);
    // Leaving the billboard out means setting its disabled flag. Its entry remains, so the count
    // is still 4.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].flags & kTreeNodeDisabled, 0u);
    EXPECT_NE(entries[3].flags & kTreeNodeDisabled, 0u);
}

TEST_F(TerrainComponentTest, AMovedTerrainGetsNewRenderersAtItsNewPosition)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    ASSERT_EQ(terrain.GetCameraRenderers().Size(), 1u);
    // Nobody tells the terrain that it moved; the next pass notices it. The size of 1 shows that
    // the old record is replaced and not joined by a second one, and the record is read afresh as
    // the old one may be gone.
    terrain.GetGameObject()->GetTransform()->SetPosition(Vector3f(100, 0, 0));
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    ASSERT_EQ(terrain.GetCameraRenderers().Size(), 1u);
    EXPECT_EQ(terrain.GetCameraRenderers()[0].patches->GetTerrainPosition().x, 100.0f);
}

TEST_F(TerrainComponentTest, NeighboursOfDifferentResolutionsAreWarnedOfOnceAndNotLinked)
{
    Terrain& small = MakeTerrain(513, Vector3f(0, 0, 0), "Small");
    // The large terrain is 1024 wide and starts at x -1024, so its edge meets the small one's left
    // edge at 0. The two touch, and only the 513 and 1025 samples keep them apart.
    Terrain& large = MakeTerrain(1025, Vector3f(-1024, 0, 0), "Large");
    // The first argument is the left neighbour, given by instance id; 0 means none on that side.
    small.SetNeighbors(large.GetInstanceID(), 0, 0, 0);
    Camera& camera = MakeCamera(Vector3f(10, 50, 10));
    LogCapture log;
    // Several frames are drawn because the mismatch lasts: a warning on each pass would be counted
    // three times.
    for (int frame = 0; frame < 3; ++frame)
        m_Manager.CullAndDrawTerrains(camera, ~0u);
    EXPECT_EQ(log.Count("Left neighbor of the terrain has a different heightmap resolution. Stop neighboring."), 1u);
    EXPECT_EQ(small.GetRenderers(camera, false)->patches->GetNeighbor(TerrainRenderer::kDirLeft), nullptr);
}

// The splat block is the terrain's own copy: kept in place while only the
// terrain holds it, replaced while a draw still holds the old one.
TEST_F(TerrainComponentTest, TheSplatPropertyBlockIsACopyReplacedOnlyWhileShared)
{
    Terrain& terrain = MakeTerrain(33);
    FastPropertyName tint;
    tint.Init("_SplatTint");
    // The test holds the first reference to this sheet and gives it back at the end. The terrain
    // copies the values, so changing the sheet later does not alter the block until it is set
    // again.
    PropertyValueSheet* sheet = new PropertyValueSheet(kMemShader);
    sheet->SetFloat(tint, 0.25f);
    terrain.SetSplatMaterialPropertyBlock(sheet);
    PropertyValueSheet* block = terrain.GetSplatPropertyBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, sheet);
    sheet->SetFloat(tint, 0.5f);
    terrain.SetSplatMaterialPropertyBlock(sheet);
    EXPECT_EQ(terrain.GetSplatPropertyBlock(), block) << "held by the terrain alone";

    // A second reference means that an update in place would change values a draw still has to
    // read, so the next set must leave this block alone and make a new one.
    block->AddRef(); // a recorded draw
    sheet->SetFloat(tint, 0.75f);
    terrain.SetSplatMaterialPropertyBlock(sheet);
    EXPECT_NE(terrain.GetSplatPropertyBlock(), block);
    // 0.5 is the value of the second set: that one wrote into the old block, while the third,
    // 0.75, went to the new one.
    EXPECT_EQ(block->GetFloat(block->Find(0, tint)), 0.5f);
    // The terrain has already let go of this block, so the test must not touch it after giving up
    // its own reference.
    block->Release();

    PropertyValueSheet* out = new PropertyValueSheet(kMemShader);
    terrain.GetSplatMaterialPropertyBlock(*out);
    EXPECT_EQ(out->GetFloat(out->Find(0, tint)), 0.75f);
    terrain.SetSplatMaterialPropertyBlock(nullptr);
    EXPECT_EQ(terrain.GetSplatPropertyBlock(), nullptr);
    // The sheet still holds 0.75 from the first read. Reading a terrain without a block has to
    // empty it, and Find then returns -1 for the missing name.
    terrain.GetSplatMaterialPropertyBlock(*out);
    EXPECT_EQ(out->Find(0, tint), -1);
    out->Release();
    sheet->Release();
}

// A tree added to data that held trees goes into each camera's tree
// renderer; the first tree makes the renderer anew, with the LOD bias.
TEST_F(TerrainComponentTest, AddedTreesReachTheTreeRenderersAndRemovedOnesReloadThem)
{
    Terrain& terrain = MakeTerrain(33);
    Camera& camera = MakeCamera(Vector3f(0, 20, 0));
    terrain.SetTreeLODBiasMultiplier(2.0f);
    TerrainData& data = *terrain.GetTerrainData();
    // One prototype makes 0 the only valid index. The tree with index 1 is refused, and the
    // renderer stays the same object.
    data.GetTreePrototypes().resize(1);
    const TreeDrawer* first = terrain.GetRenderers(camera, true)->trees;
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.index = 1;
    LogCapture log;
    EXPECT_FALSE(terrain.AddTreeInstance(tree));
    EXPECT_EQ(terrain.GetRenderers(camera, false)->trees, first);
    tree.index = 0;
    ASSERT_TRUE(terrain.AddTreeInstance(tree));
    // The new renderer may take the old one's freed address, so only its
    // settings tell it apart.
    const TreeDrawer* second = terrain.GetRenderers(camera, false)->trees;
    ASSERT_NE(second, nullptr);
    // The bias was set on the terrain before this renderer existed, so finding it here shows that
    // the terrain's settings are applied when a renderer is made.
    EXPECT_EQ(second->GetLODBiasMultiplier(), 2.0f);
    tree.position = Vector3f(0.25f, 0, 0.25f);
    // The data now holds a tree, so this one is inserted into the existing renderer, whose address
    // can be compared as nothing was freed in between.
    ASSERT_TRUE(terrain.AddTreeInstance(tree));
    EXPECT_EQ(terrain.GetRenderers(camera, false)->trees, second);
    EXPECT_EQ(data.GetTreeInstances().size(), 2u);

    // Position and radius are in the same 0 to 1 units as the trees, and the result is the number
    // removed. No tree is within 0.01 of (0.9, 0.9); the second call hits the tree at 0.25 and
    // leaves the one at 0.5.
    EXPECT_EQ(terrain.RemoveTrees(Vector2f(0.9f, 0.9f), 0.01f, -1), 0);
    EXPECT_EQ(terrain.RemoveTrees(Vector2f(0.25f, 0.25f), 0.01f, -1), 1);
    EXPECT_EQ(data.GetTreeInstances().size(), 1u);
}

// Only the table's terrains move, and indices 65534 and 65535 stay.
TEST_F(TerrainComponentTest, LightmapOffsetsMoveTheTablesTerrainsOnly)
{
    Terrain& listed = MakeTerrain(33, Vector3f(0, 0, 0), "Listed");
    Terrain& other = MakeTerrain(33, Vector3f(64, 0, 0), "Other");
    Terrain& unlit = MakeTerrain(33, Vector3f(128, 0, 0), "Unlit");
    listed.SetLightmapIndex(2);
    listed.SetRealtimeLightmapIndex(5);
    other.SetLightmapIndex(2);
    unlit.SetLightmapIndex(65534);
    unlit.SetRealtimeLightmapIndex(65535);
    // The table mixes ids: the game object's id and 0 name no terrain and must do no harm. The
    // terrain called Other has the same baked index as the listed one but is absent, so it shows
    // that the table decides and not the index.
    const int32_t table[] = {listed.GetInstanceID(), listed.GetGameObject()->GetInstanceID(), unlit.GetInstanceID(), 0};
    // Baked indices move by 3 and realtime ones by 10: 2 + 3 = 5 and 5 + 10 = 15.
    m_Manager.ApplyTerrainLightmapOffsets(table, std::size(table), 3, 10);
    EXPECT_EQ(listed.GetLightmapIndex(), 5);
    EXPECT_EQ(listed.GetRealtimeLightmapIndex(), 15);
    EXPECT_EQ(other.GetLightmapIndex(), 2);
    EXPECT_EQ(unlit.GetLightmapIndex(), 65534);
    EXPECT_EQ(unlit.GetRealtimeLightmapIndex(), 65535);
}

// Each active terrain's indices at or above the thresholds move; 65534 and
// 65535 stay.
TEST_F(TerrainComponentTest, LightmapShiftsMoveIndicesFromTheirThresholds)
{
    struct Case
    {
        int baked, realtime, shiftedBaked, shiftedRealtime;
    };
    // With thresholds 2 and 6 and shifts 3 and 10, baked 1 is below 2 and stays while realtime 6
    // becomes 16; baked 2 becomes 5 while realtime 5 stays. The last row is above both thresholds
    // and must still not move.
    const Case cases[] = {{1, 6, 1, 16}, {2, 5, 5, 5}, {65534, 65535, 65534, 65535}};
    std::vector<Terrain*> terrains;
    for (const Case& c : cases)
    {
        // The count so far spaces the terrains 64 apart. Each is 32 wide, so they do not overlap.
        Terrain& terrain = MakeTerrain(33, Vector3f(64.0f * float(terrains.size()), 0, 0));
        terrain.SetLightmapIndex(c.baked);
        terrain.SetRealtimeLightmapIndex(c.realtime);
        terrains.push_back(&terrain);
    }
    m_Manager.ShiftTerrainLightmapIndices(2, 3, 6, 10);
    for (size_t i = 0; i < terrains.size(); ++i)
    {
        EXPECT_EQ(terrains[i]->GetLightmapIndex(), cases[i].shiftedBaked) << i;
        EXPECT_EQ(terrains[i]->GetRealtimeLightmapIndex(), cases[i].shiftedRealtime) << i;
    }
}

TEST_F(TerrainComponentTest, ResettingLightmapsClearsIndicesAndScaleOffsets)
{
    Terrain& terrain = MakeTerrain(33);
    terrain.SetLightmapIndex(3);
    terrain.SetRealtimeLightmapIndex(4);
    terrain.SetLightmapScaleOffset(Vector4f(0.5f, 0.5f, 0.25f, 0.0f));
    terrain.SetRealtimeLightmapScaleOffset(Vector4f(0.25f, 0.25f, 0.0f, 0.5f));
    m_Manager.ResetTerrainLightmaps();
    // 65535 is the index of a terrain without a lightmap, and (1, 1, 0, 0) is the transform that
    // changes nothing: scale 1, offset 0.
    EXPECT_EQ(terrain.GetLightmapIndex(), 65535);
    EXPECT_EQ(terrain.GetRealtimeLightmapIndex(), 65535);
    EXPECT_EQ(terrain.GetLightmapScaleOffset(), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(terrain.GetRealtimeLightmapScaleOffset(), Vector4f(1, 1, 0, 0));
}

TEST_F(TerrainComponentTest, ReleasingPatchBuffersEmptiesEveryCamerasPatches)
{
    Terrain& terrain = MakeTerrain(65);
    Camera& camera = MakeCamera(Vector3f(10, 50, 10));
    TerrainRenderer* patches = terrain.GetRenderers(camera, true)->patches;
    ASSERT_NE(patches, nullptr);
    // Set by hand so that the split into patches does not depend on the heights of the test data.
    for (QuadTreeNode& node : patches->GetNodes())
        node.error = std::numeric_limits<float>::infinity();
    patches->SetupForView(Vector3f(100, 50, 100), 0.3f, 60.0f, 600.0f, 2, 5.0f, 1000.0f);
    patches->EnforceNeighborConstraint(patches->GetRoot());
    // The patches get their vertex buffers on the way to being drawn, so the callback can be
    // empty. Neighbour levels are settled first, as they belong to the shape that is built.
    patches->RenderPatches([](QuadTreeNode&) {});
    // Without a buffer to begin with, the null checks after the release would prove nothing.
    ASSERT_NE(patches->GetRoot().vertexBuffer, nullptr);
    m_Manager.ReleaseTerrainPatchBuffers();
    for (const QuadTreeNode& node : patches->GetNodes())
    {
        EXPECT_EQ(node.vertexBuffer, nullptr);
        // The flag makes the next draw build the vertices again; a node with no buffer and no flag
        // would have nothing to draw.
        EXPECT_TRUE((node.flags & QuadTreeNode::kRebuildVertices) != 0);
    }
    // The buffers must not just move to the pool for reuse, or their memory would still be held.
    EXPECT_TRUE(patches->GetFreeVertexBuffers().Empty());
}

TEST_F(TerrainComponentTest, ATerrainGameObjectHasNoColliderWithoutTheTerrainPhysicsModule)
{
    // Installs null in place of the physics module for this scope only; the destructor brings back
    // what was there.
    ScopedSeamInstall<TerrainPhysicsInterface, ModuleInterfaceSeam> noPhysics(TerrainPhysicsSeam(), nullptr);
    TerrainData& data = NewTerrainData(33);
    GameObject* go = m_Manager.CreateTerrainGameObject(&data);
    ASSERT_NE(go, nullptr);
    // Listed with the fixture's objects so that TearDown takes its terrain out of the manager.
    m_GameObjects.push_back(go);
    EXPECT_STREQ(go->GetName(), "Terrain");
    // The two components are the transform and the terrain; a collider would be a third.
    ASSERT_EQ(go->GetComponentCount(), 2u);
    Terrain* terrain = go->FindComponent<Terrain>();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->GetTerrainData(), &data);
}
} // namespace

namespace
{
// Stored terrains of the second layout chose custom or legacy diffuse by
// their template; the third layout keeps its stored material type.
TEST_F(TerrainComponentTest, SecondLayoutTerrainsTakeTheirMaterialTypeFromTheTemplate)
{
    Material* custom = Object::Produce<Material>();
    m_Objects.push_back(custom);
    // The bytes store type 2 in each case. In layout 2 that value is overridden, by 3 if there is
    // a template and by 1 if not; in layout 3 the stored 2 comes through.
    const struct
    {
        int16_t version;
        int32_t templateID;
        int expected;
    } cases[] = {{2, custom->GetInstanceID(), 3}, {2, 0, 1}, {3, 0, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version * 100 + c.expected);
        // The fields must be declared in the order the bytes are written below: a 4-byte int, a
        // 4-byte float, then the reference as a 4-byte file id and an 8-byte id.
        TypeTreeBuilder tree("Terrain");
        tree.Version(c.version);
        tree.Field("m_MaterialType", "int", 4);
        tree.Field("m_LegacyShininess", "float", 4);
        tree.PPtr("m_MaterialTemplate", "Material");
        ByteWriter data;
        data.WriteI32(2);
        data.WriteFloat(0.5f);
        // In memory the file id field carries the instance id.
        data.WriteI32(c.templateID);
        data.WriteI64(0);
        // A new object for each case, so that neither the type nor the defaults checked at the end
        // can come from the round before.
        Terrain* loaded = Object::Produce<Terrain>();
        m_Objects.push_back(loaded);
        EXPECT_TRUE(ReadStoredObject(*loaded, tree, data));
        EXPECT_EQ(loaded->GetMaterialType(), c.expected);
        EXPECT_EQ(loaded->GetLegacyShininess(), 0.5f);
        EXPECT_EQ(loaded->GetMaterialTemplate(), c.templateID != 0 ? custom : nullptr);
        // Unstored settings keep their defaults.
        EXPECT_EQ(loaded->m_TreeDistance, 5000.0f);
    }
}
} // namespace

namespace
{
TEST_F(TerrainComponentTest, TheDetailCachesEmptyOnlyWhenTheDensityChanges)
{
    Terrain& terrain = MakeTerrain(65);
    TerrainData& data = *terrain.GetTerrainData();
    DetailDatabase& details = data.GetDetailDatabase();
    // 4 x 4 patches of 8 x 8 cells make a map of 32 x 32, the size of the layer filled below, and
    // give the 16 patches counted later.
    details.SetDetailResolution(4, 8);
    DetailPrototype grass;
    grass.prototypeTexture = &SolidTexture(4, ColorRGBA32(0, 200, 0, 255));
    // The render mode picks the cache: mode 1 puts the grass patches into cache 1.
    grass.renderMode = 1;
    details.SetDetailPrototypes({grass});
    const std::vector<int> map(32 * 32, 2);
    details.SetDetailLayer(0, 0, 32, 32, 0, map.data());
    Camera& camera = MakeCamera(Vector3f(32, 5, 32));
    // Set before the first draw, so the patches are built at 0.5 and setting 0.5 again below is no
    // change.
    terrain.SetDetailObjectDensity(0.5f);
    m_Manager.CullAndDrawTerrains(camera, ~0u);
    DetailRenderer& renderer = *terrain.GetRenderers(camera, false)->details;
    // The camera is above the middle of a terrain 64 wide, so the farthest corner is about 46
    // away.
    ASSERT_EQ(renderer.GetCache(1).size(), 16u); // every patch is within 80 units
    EXPECT_NE(renderer.GetCache(1).begin()->second.mesh, nullptr);
    terrain.SetDetailObjectDensity(0.5f);
    EXPECT_EQ(renderer.GetCache(1).size(), 16u);
    // A real change empties the caches of all modes at once, since the patches in them were built
    // for the old density. The renderer itself stays, so the reference is still valid.
    terrain.SetDetailObjectDensity(0.6f);
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
        EXPECT_TRUE(renderer.GetCache(mode).empty()) << mode;
}
} // namespace
