/*
 * Checks the first half of a navigation build: scene objects are collected into sources, and
 * sources are prepared into the mesh records a build works on. CollectSources is fed small object
 * hierarchies made by a shared fixture, with StubPhysics and FlatTerrains plugged into the physics
 * and terrain module slots as replacements. PrepareSources is then checked through a
 * TileBuildContext that each user creates and destroys itself. The module slots are global state,
 * so whatever a test installs has to be taken out again before the replacement goes away.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Testing/IdlePhysicsInterface.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Builder/Tests/FlatTerrainsTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
void RegisterRendererClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(
        registry, {{"Renderer", &Renderer::RegisterClass}, {"MeshRenderer", &MeshRenderer::RegisterClass}});
}
// Constructed during static initialisation, so the hook is handed over before main runs any test.
const TypeSystemTestRegistration s_Registration(&RegisterRendererClasses);

// A 20 x 20 floor facing up, as a mesh.
MeshTestSupport::MeshPtr FloorMesh()
{
    // The winding decides which way the floor faces. For the triangle 0, 1, 2 the edges (0, 0, 20)
    // and (20, 0, 20) have the cross product (0, 400, 0), which points up. Reversing the indices
    // would turn the floor over.
    MeshTestSupport::MeshPtr mesh = MeshTestSupport::NewMesh();
    const Vector3f positions[4] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetTrianglesImpl(indices, 6, -1, true);
    return mesh;
}

NavMeshBuildSource MeshSource(const Mesh& mesh)
{
    // The source names the mesh by instance ID and holds no pointer or reference, so the mesh has
    // to stay alive until the build has looked it up.
    NavMeshBuildSource s;
    s.transform.SetIdentity();
    s.shape = kShapeMesh;
    s.sourceObjectID = mesh.GetInstanceID();
    return s;
}

// Centre and half size: the box runs from -50 to 50 on each axis, well past the 20 x 20 floor.
const AABB kBounds(Vector3f(0, 0, 0), Vector3f(50, 50, 50));

TEST(BuildSourceTest, MeshSourcesBuildAndAnUnreadableMeshIsLoggedByName)
{
    MeshTestSupport::MeshPtr floor = FloorMesh();
    MeshTestSupport::MeshPtr locked = FloorMesh();
    locked->SetName("Locked");
    locked->SetIsReadable(false);
    // The unreadable mesh comes first, so the floor's tiles also show that skipping one source
    // does not end the pass over the rest.
    const NavMeshBuildSource sources[2] = {MeshSource(*locked), MeshSource(*floor)};
    NavMeshData* data = Object::Produce<NavMeshData>();
    LogCapture log;
    NavMeshBuildSettings settings;
    // A skipped source is not a failed build: the result is still true.
    EXPECT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, settings, sources, 2, kBounds));
    // Counted before PrepareSources goes through the same sources again below, so the count
    // belongs to this one build.
    EXPECT_EQ(log.Count("RuntimeNavMeshBuilder. Source Mesh does not allow read access: Locked"), 1u);
    // The floor straddles the origin: one quarter in each of four tiles.
    ASSERT_EQ(data->GetNavMeshTiles().size(), 4u);
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
        EXPECT_GT(tile.m_MeshData.Size(), 72u);
    // The prepared record holds a reference on the mesh data until released.
    TileBuildContext* context = TileBuildContext::Create();
    RuntimeNavMeshBuilder::PrepareSources(*context, sources, 2, Vector3f(), Quaternionf::Identity(), kBounds);
    // Two sources go in and one record comes out: the locked mesh gets no record, and the floor
    // moves up to index 0.
    ASSERT_EQ(context->sources.Size(), 1u);
    // Compares addresses: the record points at the mesh's own shared state, not at a copy of it.
    EXPECT_EQ(context->sources[0].meshData, &floor->GetSharedState());
    TileBuildContext::Destroy(context);
    DestroyObjectInstance(data);
}

// Fixture that owns every object made through Add. TearDown destroys the objects before the
// fixture's members are destructed, so the renderers are gone by the time the shared mesh pointer
// lets go.
struct SourceCollectionTest : ::testing::Test
{
    std::vector<GameObject*> objects;
    MeshTestSupport::MeshPtr mesh = FloorMesh();

    GameObject* Add(const char* name, GameObject* parent, bool renderer)
    {
        // The list of component names ends with a null pointer, which is why both calls pass one
        // last.
        GameObject* go = renderer ? CreateGameObject(name, "Transform", "MeshRenderer", nullptr)
                                  : CreateGameObject(name, "Transform", nullptr);
        // Recorded before anything else is done with the object, so TearDown finds it whatever
        // happens later in the test.
        objects.push_back(go);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), false);
        if (renderer)
            go->FindComponent<MeshRenderer>()->SetMesh(mesh.get());
        return go;
    }
    void TearDown() override { DestroyTestObjects(objects); }
};

// Five renderers sit below Root, and each of the three that drop out does so for a different
// reason: a markup on an ancestor, the layer mask, or the enabled flag. Marked and Plain remain.
TEST_F(SourceCollectionTest, MarkupsLayersAndEnabledFlagsDecideWhichRenderersAreCollected)
{
    GameObject* root = Add("Root", nullptr, false);
    GameObject* excludedParent = Add("Excluded", root, false);
    GameObject* areaChild = Add("AreaChild", excludedParent, false);
    Add("UnderBoth", areaChild, true);
    GameObject* areaOnly = Add("AreaOnly", root, false);
    GameObject* marked = Add("Marked", areaOnly, true);
    GameObject* plain = Add("Plain", root, true);
    GameObject* otherLayer = Add("OtherLayer", root, true);
    otherLayer->SetLayer(5);
    GameObject* disabled = Add("Disabled", root, true);
    disabled->FindComponent<MeshRenderer>()->SetEnabled(false);

    // The child's markup sets only the area: exclusion still comes from the parent.
    const NavMeshBuildMarkup markups[3] = {
        {0, 0, 1, excludedParent->GetTransform()->GetInstanceID()},
        {1, 4, 0, areaChild->GetTransform()->GetInstanceID()},
        {1, 3, 0, areaOnly->GetTransform()->GetInstanceID()},
    };
    // The mask has each bit set but 5, which drops OtherLayer. The 7 is the default area, given to
    // renderers that no markup assigns an area.
    DynamicArray<NavMeshBuildSource> results(kMemTest);
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(~(1 << 5), kBounds, root->GetTransform(), false,
                                                      kRendererGeometry, 7, markups, 3, results));
    ASSERT_EQ(results.Size(), 2u);
    EXPECT_EQ(results[0].componentID, marked->FindComponent<MeshRenderer>()->GetInstanceID());
    // The markup sits on the parent AreaOnly, so its area 3 reaches Marked by inheritance and
    // replaces the default 7.
    EXPECT_EQ(results[0].area, 3);
    EXPECT_EQ(results[0].shape, kShapeMesh);
    EXPECT_EQ(results[0].sourceObjectID, mesh->GetInstanceID());
    EXPECT_EQ(results[1].componentID, plain->FindComponent<MeshRenderer>()->GetInstanceID());
    EXPECT_EQ(results[1].area, 7);

    // Layer 37 is bit 5 taken modulo 32: collected only with that bit set.
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(1 << 5, kBounds, root->GetTransform(), false, kRendererGeometry,
                                                      0, markups, 3, results));
    // The array held two entries before this call and holds one now, so collecting replaces the
    // contents and does not append.
    ASSERT_EQ(results.Size(), 1u);
    EXPECT_EQ(results[0].componentID, otherLayer->FindComponent<MeshRenderer>()->GetInstanceID());
}

// Describes chosen components as colliders and answers the overlap query with them.
struct StubPhysics : IdlePhysicsInterface
{
    // Kept in insertion order, which is also the order the overlap query reports and the order the
    // test expects in the results.
    std::vector<std::pair<Component*, ColliderShapeDescription>> shapes;
    // Arguments of the latest overlap query, kept so that a test can see which box and mask the
    // builder asked for.
    Vector3f queriedCentre, queriedExtents;
    uint32_t queriedMask = 0;

    // Looks the component up by address. An unknown component gives false and leaves the output as
    // it was.
    bool DescribeColliderShape(Component& collider, ColliderShapeDescription& out) override
    {
        for (const auto& [component, shape] : shapes)
            if (component == &collider)
            {
                out = shape;
                return true;
            }
        return false;
    }
    // Records the box and mask but does not filter by them: every registered component is
    // reported, wherever it is. What a test sees missing from the results was therefore dropped by
    // the builder, not by this query.
    void OverlapBoxColliders(const Vector3f& centre, const Vector3f& extents, const Quaternionf&, uint32_t mask,
                             int32_t, std::vector<Component*>& out) override
    {
        queriedCentre = centre;
        queriedExtents = extents;
        queriedMask = mask;
        out.clear();
        for (const auto& entry : shapes)
            out.push_back(entry.first);
    }
};

TEST_F(SourceCollectionTest, CollidersBecomeShapesThroughThePhysicsInterface)
{
    // Saved because the slot is shared by the whole program; it is put back at the end of the
    // test.
    PhysicsInterface* previous = GetPhysicsInterface();
    DynamicArray<NavMeshBuildSource> results(kMemTest);
    // A leftover entry, so that the empty array checked below proves that the failing call clears
    // its output too.
    results.PushBack(NavMeshBuildSource());
    SetPhysicsInterface(nullptr);
    EXPECT_FALSE(
        RuntimeNavMeshBuilder::CollectSources(-1, kBounds, nullptr, false, kColliderGeometry, 0, nullptr, 0, results));
    EXPECT_TRUE(results.Empty());

    GameObject* root = Add("Root", nullptr, false);
    GameObject* box = Add("Box", root, true);
    GameObject* capsule = Add("Capsule", root, true);
    GameObject* meshed = Add("Mesh", root, true);
    // The stub matches components by address, so plain mesh renderers can play the colliders here.
    StubPhysics physics;
    ColliderShapeDescription d;
    // One description is reused for three shapes, so fields that are not set again carry over: all
    // three share the position (1, 2, 3), and the capsule also keeps the box's size. The results
    // map type 1 to a box, 3 to a capsule and 0 to a mesh.
    d.type = 1;
    d.position = Vector3f(1, 2, 3);
    d.size = Vector3f(2, 1, 2);
    physics.shapes.push_back({box->FindComponent<MeshRenderer>(), d});
    d.type = 3;
    physics.shapes.push_back({capsule->FindComponent<MeshRenderer>(), d});
    d.type = 0;
    d.size = Vector3f(2, 2, 2);
    d.mesh = mesh.get();
    physics.shapes.push_back({meshed->FindComponent<MeshRenderer>(), d});
    SetPhysicsInterface(&physics);

    const AABB bounds(Vector3f(5, 0, 0), Vector3f(10, 20, 30));
    // With no root and the flag before the geometry kind set to true, the given bounds reach the
    // physics query unchanged.
    ASSERT_TRUE(
        RuntimeNavMeshBuilder::CollectSources(0xFF, bounds, nullptr, true, kColliderGeometry, 2, nullptr, 0, results));
    EXPECT_EQ(physics.queriedCentre, bounds.m_Center);
    EXPECT_EQ(physics.queriedExtents, bounds.m_Extent);
    EXPECT_EQ(physics.queriedMask, 0xFFu);
    ASSERT_EQ(results.Size(), 3u);
    EXPECT_EQ(results[0].shape, kShapeBox);
    EXPECT_EQ(results[0].size, Vector3f(2, 1, 2));
    EXPECT_EQ(results[0].transform.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(results[0].area, 2);
    EXPECT_EQ(results[0].componentID, box->FindComponent<MeshRenderer>()->GetInstanceID());
    EXPECT_EQ(results[1].shape, kShapeCapsule);
    EXPECT_EQ(results[2].shape, kShapeMesh);
    EXPECT_EQ(results[2].sourceObjectID, mesh->GetInstanceID());
    // A mesh has no size of its own in the source: the description's (2, 2, 2) moves into the
    // transform as scale, hence the zero here and the 2 on the matrix diagonal below.
    EXPECT_EQ(results[2].size, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(results[2].transform.Get(0, 0), 2.0f);

    // Below a root: only enabled colliders; without bounds the query would span 1e10.
    capsule->FindComponent<MeshRenderer>()->SetEnabled(false);
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(-1, bounds, root->GetTransform(), false, kColliderGeometry, 0,
                                                      nullptr, 0, results));
    // Box and mesh are left. The stub would still report the capsule, so its disabled flag is what
    // removes it, and the mesh moves from index 2 to 1.
    ASSERT_EQ(results.Size(), 2u);
    EXPECT_EQ(results[1].shape, kShapeMesh);
    ASSERT_TRUE(
        RuntimeNavMeshBuilder::CollectSources(-1, bounds, nullptr, false, kColliderGeometry, 0, nullptr, 0, results));
    EXPECT_EQ(physics.queriedExtents, Vector3f(1e10f, 1e10f, 1e10f));
    // Has to happen before the local stub goes out of scope, or the slot would point at a dead
    // object.
    SetPhysicsInterface(previous);
}

// Adds one terrain to the scene. The base fixture is constructed first, which the member
// initialisers need because Add uses its object list. The destructor of terrains puts the earlier
// terrain module back.
struct TerrainSourceTest : SourceCollectionTest
{
    FlatTerrains terrains;
    GameObject* root = Add("Root", nullptr, false);
    GameObject* field = Add("Field", root, false);

    // The Transform of Field plays the terrain component, so Field's parent and layer decide
    // whether the terrain is collected.
    void SetUp() override { terrains.terrain = field->GetTransform(); }
};

TEST_F(TerrainSourceTest, TerrainsAreCollectedAfterTheOtherSourcesBelowTheRootAndOnlyWithTheirCollider)
{
    Add("Plain", root, true);
    DynamicArray<NavMeshBuildSource> results(kMemTest);
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(-1, kBounds, root->GetTransform(), false, kRendererGeometry, 4,
                                                      nullptr, 0, results));
    ASSERT_EQ(results.Size(), 2u);
    EXPECT_EQ(results[0].shape, kShapeMesh);
    EXPECT_EQ(results[1].shape, kShapeTerrain);
    EXPECT_EQ(results[1].transform.GetPosition(), terrains.position);
    EXPECT_EQ(results[1].sourceObjectID, terrains.data->GetInstanceID());
    EXPECT_EQ(results[1].componentID, terrains.terrain->GetInstanceID());
    EXPECT_EQ(results[1].area, 4);

    // Not below the root, outside the bounds, or on a layer left out: not collected.
    GameObject* other = Add("Other", nullptr, false);
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(-1, kBounds, other->GetTransform(), false, kRendererGeometry, 0,
                                                      nullptr, 0, results));
    EXPECT_TRUE(results.Empty());
    // Spans 495 to 505 in x, while the terrain and the floor mesh end at 10. The root is given,
    // and the bounds apply all the same.
    const AABB far(Vector3f(500, 0, 0), Vector3f(5, 5, 5));
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(-1, far, root->GetTransform(), true, kRendererGeometry, 0,
                                                      nullptr, 0, results));
    EXPECT_TRUE(results.Empty());
    field->SetLayer(6);
    ASSERT_TRUE(RuntimeNavMeshBuilder::CollectSources(~(1 << 6), kBounds, root->GetTransform(), false,
                                                      kRendererGeometry, 0, nullptr, 0, results));
    // Plain is still on a collected layer and accounts for the one source; the terrain is gone.
    EXPECT_EQ(results.Size(), 1u);

    // With colliders, a terrain whose terrain collider was not gathered is left out.
    PhysicsInterface* previousPhysics = GetPhysicsInterface();
    // The stub has no shapes, so no collider is gathered. The call still succeeds, unlike the one
    // made without any physics interface.
    StubPhysics physics;
    SetPhysicsInterface(&physics);
    // Takes Field off layer 6 again, so the layer cannot be what keeps the terrain out.
    field->SetLayer(0);
    EXPECT_TRUE(
        RuntimeNavMeshBuilder::CollectSources(-1, kBounds, nullptr, false, kColliderGeometry, 0, nullptr, 0, results));
    EXPECT_TRUE(results.Empty());
    SetPhysicsInterface(previousPhysics);
}

TEST_F(TerrainSourceTest, ATerrainSourceBecomesOneMeshRecordPerPatchInTheBuildBounds)
{
    const NavMeshBuildSource source = terrains.Source();
    // The terrain covers -10 to 10 in four patches. The small box spans -7 to -3 in x and z and
    // meets one patch. With the data at x = 10 it spans 3 to 7 in x and meets the neighbouring
    // patch, and at x = 100 it meets none.
    const struct
    {
        AABB bounds;
        Vector3f dataPosition;
        size_t records;
    } cases[] = {
        {kBounds, Vector3f(), 4},
        {AABB(Vector3f(-5, 2, -5), Vector3f(2, 2, 2)), Vector3f(), 1},
        // The box is the local bounds placed at the data's position.
        {AABB(Vector3f(-5, 2, -5), Vector3f(2, 2, 2)), Vector3f(10, 0, 0), 1},
        {AABB(Vector3f(-5, 2, -5), Vector3f(2, 2, 2)), Vector3f(100, 0, 0), 0},
    };
    for (const auto& c : cases)
    {
        // A fresh context for each case, so records from one case do not count in the next.
        TileBuildContext* context = TileBuildContext::Create();
        RuntimeNavMeshBuilder::PrepareSources(*context, &source, 1, c.dataPosition, Quaternionf::Identity(), c.bounds);
        ASSERT_EQ(context->sources.Size(), c.records);
        for (const BuildSourceRecord& record : context->sources)
        {
            EXPECT_EQ(record.shape, kShapeMesh);
            EXPECT_EQ(record.area, 3);
            EXPECT_NE(record.meshData, nullptr);
            // The patch bounds in the terrain's own space.
            EXPECT_EQ(record.meshBounds.m_Center.y, 2.0f);
            // The first patch is centred at -5 in the world and the terrain stands at -10, so its
            // local centre is -5 - (-10) = 5. Bounds left in world space would fail here.
            EXPECT_GE(record.meshBounds.m_Center.x, 5.0f);
        }
        TileBuildContext::Destroy(context);
    }
    // Without a terrain module a terrain contributes nothing.
    SetTerrainInterface(nullptr);
    TileBuildContext* context = TileBuildContext::Create();
    RuntimeNavMeshBuilder::PrepareSources(*context, &source, 1, Vector3f(), Quaternionf::Identity(), kBounds);
    EXPECT_TRUE(context->sources.Empty());
    TileBuildContext::Destroy(context);
}

} // namespace
