/*
 * Builds real terrain colliders in a running physics scene on top of an in-memory terrain service,
 * then checks them with rays, a sphere query, a falling ball and direct looks at their shapes.
 * Setup starts the physics module, installs the fake service and makes two objects that serve as
 * terrain keys. A test registers a terrain under a key, fills in its samples, scale and trees, and
 * then hands the key's instance ID to a collider. That order matters: an unregistered key has no
 * heightmap, and the height field is built from the samples once, when first asked for.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"

// The terrain collider against a terrain service of the test's own: terrain
// data objects (any object will do as the key) with a field of samples,
// tree prototypes and trees.
namespace
{
// One terrain's whole state. The service also hands its address out as the opaque Heightmap, so
// this object plays both the terrain data's content and the heightmap.
struct FakeTerrain
{
    uint32_t rows = 3, columns = 3;
    std::vector<PxHeightFieldSample> samples;
    // x is the spacing between rows, z the spacing between columns and y the height of a full
    // sample. Three samples span two cells, so the default terrain measures 4 x 100 x 6.
    Vector3f scale{2.0f, 100.0f, 3.0f};
    PxHeightField* field = nullptr;
    // Head of the list GetHeightmapColliders hands out. It needs InitSentinel before anything
    // links into it, which Add does.
    ListNode colliders;
    std::vector<GameObject*> prefabs;
    // Positions are fractions of the terrain's size, not world units, and prototypeIndex picks an
    // entry of prefabs.
    std::vector<TerrainTreeView> trees;
};

class FakeTerrains final : public TerrainInterface
{
public:
    ~FakeTerrains() override
    {
        for (auto& entry : m_Terrains)
            if (entry.second->field != nullptr)
                entry.second->field->release();
    }
    FakeTerrain& Add(Object& key)
    {
        auto terrain = std::make_unique<FakeTerrain>();
        terrain->colliders.InitSentinel();
        // Flat at height 32766 (the scale's full height).
        terrain->samples.resize(terrain->rows * terrain->columns);
        for (PxHeightFieldSample& s : terrain->samples)
            s.height = 32766;
        // The reference is taken before the move and stays good after it, because moving the
        // unique_ptr leaves the FakeTerrain where it is. Tests use it to change the terrain after
        // registering it.
        FakeTerrain& out = *terrain;
        m_Terrains[&key] = std::move(terrain);
        return out;
    }
    bool SampleNavMeshHeight(Object*, const NavMeshTerrainSource&, const Vector3f&, float&) const override
    {
        return false;
    }
    Heightmap* GetHeightmap(Object* terrainData) const override
    {
        // An unknown key gives null, the answer for an object without a terrain. Find, by
        // contrast, throws for one.
        auto it = m_Terrains.find(terrainData);
        // The pointer is only a disguised FakeTerrain and must not be read as a Heightmap; Of
        // turns it back.
        return it != m_Terrains.end() ? reinterpret_cast<Heightmap*>(it->second.get()) : nullptr;
    }
    PxHeightField* GetHeightField(Heightmap& heightmap) override
    {
        // The field is made on the first request and shared by later ones. PhysX copies the
        // samples at creation, so editing the vector afterwards does not change the field; that
        // takes modifySamples. The physics module must be running by the first call.
        FakeTerrain& t = Of(heightmap);
        if (t.field == nullptr)
        {
            PxHeightFieldDesc desc;
            desc.nbRows = t.rows;
            desc.nbColumns = t.columns;
            desc.samples.data = t.samples.data();
            desc.samples.stride = sizeof(PxHeightFieldSample);
            desc.samples.count = uint32_t(t.samples.size());
            t.field = GetPhysicsObject()->createHeightField(desc);
        }
        return t.field;
    }
    Vector3f GetTerrainSize(const Heightmap& heightmap) const override
    {
        const FakeTerrain& t = Of(heightmap);
        // n samples enclose n - 1 cells, hence the minus one: 3 rows at spacing 2 give 4, not 6.
        return Vector3f(float(t.rows - 1) * t.scale.x, t.scale.y, float(t.columns - 1) * t.scale.z);
    }
    Vector3f GetHeightmapScale(const Heightmap& heightmap) const override { return Of(heightmap).scale; }
    ListNode* GetHeightmapColliders(Heightmap& heightmap) override { return &Of(heightmap).colliders; }
    size_t GetTreePrototypeCount(Object& data) const override { return Find(data).prefabs.size(); }
    // The index is not checked here, so a caller has to compare it with GetTreePrototypeCount
    // first. The trees that name prototype 7 depend on that.
    GameObject* GetTreePrototypePrefab(Object& data, size_t index) const override { return Find(data).prefabs[index]; }
    size_t GetTreeInstanceCount(Object& data) const override { return Find(data).trees.size(); }
    TerrainTreeView GetTreeInstance(Object& data, size_t index) const override { return Find(data).trees[index]; }
    void AppendLODManagers(std::vector<LODGroupManager*>&) override {}
    void CullAndDrawTerrains(Camera&, uint32_t) override {}
    void CollectTreeCullingInput(Camera&, std::vector<SceneNode>&, std::vector<AABB>&) override {}
    void UpdateVisibleTreeWind(const SceneNode*, const int32_t*, int32_t) override {}
    GameObject* CreateTerrainGameObject(Object*) override { return nullptr; }
    void CollectTerrainSources(std::vector<TerrainSourceView>&) const override {}
    bool CollectTerrainPatchMeshesInBox(Object*, const Vector3f&, const AABB&,
                                        std::vector<MeshSharedState*>&) const override
    {
        return false;
    }

private:
    static FakeTerrain& Of(const Heightmap& heightmap)
    {
        return *reinterpret_cast<FakeTerrain*>(const_cast<Heightmap*>(&heightmap));
    }
    const FakeTerrain& Find(Object& data) const { return *m_Terrains.at(&data); }

    // Holding each terrain by pointer keeps its address fixed while the map grows, which the
    // Heightmap pointers given out rely on.
    std::map<Object*, std::unique_ptr<FakeTerrain>> m_Terrains;
};

class TerrainColliderTest : public FallingBodyTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it starts the physics module and installs the manager before any
        // object is made.
        FallingBodyTest::SetUp();
        m_Previous = GetTerrainInterface();
        SetTerrainInterface(&m_Terrains);
        // The terrain data objects: any two objects serve the fake.
        m_Data[0] = &Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        m_Data[1] = &Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    }
    void TearDown() override
    {
        // The objects go while the fake service is still installed, so colliders can reach their
        // heightmap as they leave. Reverse order destroys the colliders before the terrain keys,
        // which were made first.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyTestObject(*it);
        // The base TearDown walks the same list; without the clear it would destroy each object a
        // second time.
        m_Objects.clear();
        SetTerrainInterface(m_Previous);
        FallingBodyTest::TearDown();
    }
    TerrainCollider& MakeTerrain(Object& data, const Vector3f& position)
    {
        GameObject& ground = Make(position, Vector3f(1, 1, 1));
        TerrainCollider& terrain = Add<TerrainCollider>(ground);
        // Register the data with m_Terrains and fill it in beforehand, since the shape and the
        // tree colliders are built from what the service answers now.
        terrain.SetTerrainData(data.GetInstanceID());
        return terrain;
    }
    // A prefab far from the terrain whose colliders the trees take.
    GameObject& Prefab() { return Make(Vector3f(0, 1000, 0), Vector3f(1, 1, 1)); }
    static bool HitY(const Vector3f& from, float& y)
    {
        // The ray points straight down for 500 units, so one from y = 200 ends at y = -300 and
        // never meets the prefabs parked at y = 1000. On a miss y is left unchanged.
        PhysicsRaycastHit hit;
        if (!GetPhysicsManager()->GetPhysicsQuery().Raycast(from, Vector3f(0, -1, 0), 500, hit, ~0u, 0))
            return false;
        y = hit.point.y;
        return true;
    }

    FakeTerrains m_Terrains;
    // Hides the base fixture's member of the same name, which keeps the previous manager; each
    // TearDown puts back its own.
    TerrainInterface* m_Previous = nullptr;
    GameObject* m_Data[2] = {};
};

// The field lies with its first sample at the transform's position, its
// top at scale.y; moving the transform moves it, turning or scaling it does not.
TEST_F(TerrainColliderTest, HeightFieldFromTheTerrainsSamplesAndScale)
{
    m_Terrains.Add(*m_Data[0]);
    TerrainCollider& terrain = MakeTerrain(*m_Data[0], Vector3f(10, 1, 20));
    ASSERT_NE(terrain.GetShape(), nullptr);
    PxHeightFieldGeometry geometry;
    ASSERT_TRUE(terrain.GetShape()->getHeightFieldGeometry(geometry));
    EXPECT_FLOAT_EQ(geometry.heightScale, 100.0f / 32766.0f);
    EXPECT_EQ(geometry.rowScale, 2.0f);
    EXPECT_EQ(geometry.columnScale, 3.0f);
    EXPECT_FLOAT_EQ(terrain.GetInvTerrainSize().x, 0.25f);
    EXPECT_FLOAT_EQ(terrain.GetInvTerrainSize().y, 0.01f);
    EXPECT_FLOAT_EQ(terrain.GetInvTerrainSize().z, 1.0f / 6.0f);
    EXPECT_TRUE(terrain.IsLinkedToHeightmap());
    float y = 0;
    // The field covers x from 10 to 14 and z from 20 to 26. The point (13, 25) lies inside, with
    // the surface at 1 + 100 = 101, while x = 9 lies just outside.
    ASSERT_TRUE(HitY(Vector3f(13, 200, 25), y));
    EXPECT_NEAR(y, 101.0f, 1e-3f);
    EXPECT_FALSE(HitY(Vector3f(9, 200, 25), y));
    // A hit's texture coordinate is its place across the terrain.
    const Vector2f uv = PhysicsQuery::CalculateRaycastTexCoord(&terrain, Vector2f(0, 0), Vector3f(13, 101, 25), 0, 0);
    // (13 - 10) / 4 = 0.75 across x and (25 - 20) / 6 across z.
    EXPECT_FLOAT_EQ(uv.x, 0.75f);
    EXPECT_FLOAT_EQ(uv.y, 5.0f / 6.0f);

    Transform* transform = terrain.GetTransform();
    transform->SetPosition(Vector3f(0, 0, 0));
    transform->SetRotation(Quaternionf(0, 0.38268343f, 0, 0.92387953f)); // 45 degrees about y
    transform->SetLocalScale(Vector3f(5, 5, 5));
    ASSERT_TRUE(HitY(Vector3f(1, 200, 1), y));
    EXPECT_NEAR(y, 100.0f, 1e-3f);
    // The miss rules out both changes. Scaled by 5, the field would reach x = 20; turned by 45
    // degrees, it would hold this point at about (2.83, 4.24) of its own 4 x 6 area.
    EXPECT_FALSE(HitY(Vector3f(5, 200, 1), y));
}

// Samples edited above the range the shape was built for widen its bounds
// once the collider hears of them: a ray meets the raised ground.
TEST_F(TerrainColliderTest, HeightsRaisedAboveTheBuiltRangeAreMet)
{
    FakeTerrain& flat = m_Terrains.Add(*m_Data[0]);
    // This must come before MakeTerrain, which has the field built. Half of 32766 puts the ground
    // at 100 / 2 = 50.
    for (PxHeightFieldSample& sample : flat.samples)
        sample.height = 16383;
    TerrainCollider& terrain = MakeTerrain(*m_Data[0], Vector3f(0, 0, 0));
    float y = 0;
    ASSERT_TRUE(HitY(Vector3f(2, 200, 3), y));
    EXPECT_NEAR(y, 50.0f, 1e-3f);
    for (PxHeightFieldSample& sample : flat.samples)
        sample.height = 32766;
    PxHeightFieldDesc block;
    block.nbRows = flat.rows;
    block.nbColumns = flat.columns;
    block.samples.data = flat.samples.data();
    block.samples.stride = sizeof(PxHeightFieldSample);
    // The field keeps its own copy of the samples, so the edit has to be written into it. The
    // block starts at 0, 0 and has the field's full size, replacing all nine samples.
    ASSERT_TRUE(flat.field->modifySamples(0, 0, block, false));
    // Changing the field does not by itself refresh the shape's bounds in the scene; this call
    // tells the collider to do so.
    terrain.OnHeightsChanged();
    ASSERT_TRUE(HitY(Vector3f(2, 200, 3), y));
    EXPECT_NEAR(y, 100.0f, 1e-3f);
    // The sphere reaches from 99.3 to 100.3 and so straddles the raised surface at 100.
    EXPECT_TRUE(GetPhysicsManager()->GetPhysicsQuery().CheckSphere(Vector3f(2, 99.8f, 3), 0.5f, ~0u, 0));
    // A ball dropped onto the raised ground comes to rest on it.
    GameObject& ball = Make(Vector3f(2, 102, 3), Vector3f(1, 1, 1));
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    Step(100);
    // The resting centre is the surface at 100 plus the ball's radius of 0.5. Step runs the scene
    // without the manager's fixed update, so the pose is read from the actor and not from the
    // transform.
    EXPECT_NEAR(body.GetActor()->getGlobalPose().p.y, 100.5f, 0.05f);
}

// The terrain data: the same one changes nothing, another one (or none)
// makes the shape again; trigger requests and a removed terrain.
TEST_F(TerrainColliderTest, TerrainDataTriggerAndRemovalRules)
{
    // The two terrains differ in row spacing, 1 against 4, so the geometry shows which one a shape
    // was built from. Comparing pointers would not prove a rebuild, as a new shape may reuse the
    // old address.
    m_Terrains.Add(*m_Data[0]).scale = Vector3f(1, 1, 1);
    m_Terrains.Add(*m_Data[1]).scale = Vector3f(4, 1, 4);
    TerrainCollider& terrain = MakeTerrain(*m_Data[0], Vector3f(0, 0, 0));
    PxShape* first = terrain.GetShape();
    ASSERT_NE(first, nullptr);
    terrain.SetTerrainData(m_Data[0]->GetInstanceID());
    EXPECT_EQ(terrain.GetShape(), first);
    terrain.SetTerrainData(m_Data[1]->GetInstanceID());
    PxHeightFieldGeometry geometry;
    ASSERT_NE(terrain.GetShape(), nullptr);
    ASSERT_TRUE(terrain.GetShape()->getHeightFieldGeometry(geometry));
    EXPECT_EQ(geometry.rowScale, 4.0f);

    LogCapture log;
    terrain.SetIsTrigger(true);
    EXPECT_EQ(log.Count("TerrainColliders can no longer act as triggers since Sorvi 5.0"), 1u);
    EXPECT_FALSE(terrain.GetIsTrigger());
    // The refused request must also leave the shape solid, not just the flag unset.
    EXPECT_TRUE((terrain.GetShape()->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) != 0);

    // The payload decides: 1 leaves the shape in place, while 256 drops it and unlinks the
    // collider from the heightmap.
    terrain.SendMessage(kOnTerrainChanged, MessagePayload::WithInt(1));
    EXPECT_NE(terrain.GetShape(), nullptr);
    terrain.SendMessage(kOnTerrainChanged, MessagePayload::WithInt(256));
    EXPECT_EQ(terrain.GetShape(), nullptr);
    EXPECT_FALSE(terrain.IsLinkedToHeightmap());

    // Clearing the data once the shape is already gone has to work too.
    terrain.SetTerrainData(0);
    EXPECT_EQ(terrain.GetShape(), nullptr);
}

// The side is the square root of trees / 64, rounded up: 65 trees need 2 x 2 cells and 257 need 3
// x 3, while no trees need no grid.
TEST(TerrainTreeGridTest, AboutSixtyFourTreesPerCellAndClampedCells)
{
    const struct
    {
        size_t trees;
        int side;
    } sides[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}, {256, 2}, {257, 3}};
    for (const auto& c : sides)
        EXPECT_EQ(TerrainCollider::TreeGridSide(c.trees), c.side) << c.trees;
    // Cells count along x first, then z, and the finished index is held within 0 to 3 for side 2.
    // A tree on the far corner would come to 2 + 2 * 2 = 6 and lands in cell 3.
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(1, 0.5f, 1), 2), 3);
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(0.75f, 0, 0.25f), 2), 1);
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(0.25f, 0, 0.75f), 2), 2);
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(-1, 0, -1), 2), 0);
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(NAN, 0, 0), 2), 0);
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(1.5f, 0, 0), 2), 3); // x alone runs past its row
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(3e38f, 0, 3e38f), 2), 3);
    // Huge opposite coordinates must give a valid cell as well; they end in cell 0, as NaN does.
    EXPECT_EQ(TerrainCollider::TreeCell(Vector3f(-3e38f, 0, 3e38f), 2), 0);
}

// Trees take the enabled primitive colliders of their prefab, scaled by the
// tree (width on x and z, height on y), one static actor per grid cell; other
// collider kinds and trees without a prototype are skipped with a warning.
TEST_F(TerrainColliderTest, TreesTakeTheirPrefabsPrimitiveColliders)
{
    FakeTerrain& data = m_Terrains.Add(*m_Data[0]);
    data.scale = Vector3f(10, 10, 10); // 20 x 20
    GameObject& boxPrefab = Prefab();
    Add<BoxCollider>(boxPrefab).SetSize(Vector3f(1, 2, 1));
    GameObject& mixedPrefab = Prefab();
    // The disabled box must add nothing, or the cell would hold three shapes instead of two.
    Add<BoxCollider>(mixedPrefab).SetEnabled(false);
    Add<SphereCollider>(mixedPrefab).SetRadius(0.5f);
    // Has to exist before the mesh collider gets its mesh, because it installs the interface that
    // cooks collision meshes.
    TestMeshes meshes;
    Add<MeshCollider>(mixedPrefab).SetSharedMesh(meshes.Cube().GetInstanceID());
    data.prefabs = {&boxPrefab, &mixedPrefab};
    TerrainTreeView tree;
    tree.position = Vector3f(0.25f, 1, 0.25f);
    tree.widthScale = 2;
    tree.heightScale = 3;
    // The list stores a copy, so the same variable can be changed for the next trees.
    data.trees = {tree};
    tree.position = Vector3f(0.5f, 0, 0.5f);
    tree.widthScale = tree.heightScale = 1;
    tree.prototypeIndex = 1;
    data.trees.push_back(tree);
    tree.prototypeIndex = 7;
    data.trees.push_back(tree);
    data.trees.push_back(tree);

    // Capture starts before MakeTerrain because the warnings come while the tree colliders are
    // built.
    LogCapture log;
    TerrainCollider& terrain = MakeTerrain(*m_Data[0], Vector3f(100, 0, 0));
    EXPECT_EQ(log.Count("TerrainCollider: MeshCollider is not supported on terrain at the moment."), 1u);
    // Two trees name prototype 7, yet the warning appears once.
    EXPECT_EQ(log.Count("TerrainCollider: tree instance names missing prototype 7."), 1u);
    // Four trees fit a grid of side 1, so there is a single cell actor.
    ASSERT_EQ(terrain.GetTreeActors().size(), 1u);
    PxRigidStatic* cell = terrain.GetTreeActors()[0];
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->getNbShapes(), 2u);
    PxShape* shapes[2] = {};
    cell->getShapes(shapes, 2);
    PxBoxGeometry box;
    ASSERT_TRUE(shapes[0]->getBoxGeometry(box));
    // Half of the size (1, 2, 1) times the tree's width 2 and height 3 gives (1, 3, 1).
    EXPECT_FLOAT_EQ(box.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.y, 3.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.z, 1.0f);
    // The tree's fractions times the terrain's size, 0.25 * 20 = 5 and 1 * 10 = 10, relative to
    // the terrain and not the world.
    EXPECT_EQ(shapes[0]->getLocalPose().p.x, 5.0f);
    EXPECT_EQ(shapes[0]->getLocalPose().p.y, 10.0f);
    EXPECT_EQ(shapes[0]->getLocalPose().p.z, 5.0f);
    EXPECT_EQ(shapes[1]->getGeometryType(), PxGeometryType::eSPHERE);
    // The shape names the terrain collider as its owner, not the prefab's box collider it was
    // copied from.
    EXPECT_EQ(shapes[0]->userData, &terrain);

    // A ray meets the first tree's box (on the ground at height 10) where the
    // terrain's position puts it, also after the terrain moved.
    float y = 0;
    ASSERT_TRUE(HitY(Vector3f(105, 50, 5), y));
    // The box is centred at height 10 with half height 3, so its top at 13 lies above the ground,
    // which the ray would otherwise meet at 10.
    EXPECT_NEAR(y, 13.0f, 1e-3f);
    terrain.GetTransform()->SetPosition(Vector3f(200, 0, 0));
    ASSERT_TRUE(HitY(Vector3f(205, 50, 5), y));
    EXPECT_NEAR(y, 13.0f, 1e-3f);

    // Tree colliders off: none are made.
    terrain.SetEnableTreeColliders(false);
    // Create builds the collider again, this time with the switch off.
    terrain.Create(nullptr);
    EXPECT_TRUE(terrain.GetTreeActors().empty());
    // Puts the previous physics interface back as well; the destructor's later call then finds no
    // meshes left.
    meshes.Destroy();
}

// Older data named the tree switch "m_CreateTreeColliders".
TEST_F(TerrainColliderTest, OldTreeSwitchNameLoadsIntoTheTreeColliderSwitch)
{
    TerrainCollider& terrain = Add<TerrainCollider>(Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // The switch starts out on, so finding it off at the end can only come from the stored data.
    ASSERT_TRUE(terrain.GetEnableTreeColliders());
    TypeTreeBuilder tree("TerrainCollider");
    tree.Field("m_CreateTreeColliders", "bool", 1);
    ByteWriter data;
    // One zero byte matches the tree's single one-byte bool.
    data.WriteU8(0);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    // The same steps as the fixture's Read, which cannot serve here because it loads into the
    // manager.
    terrain.TransferTypeTreeRead(reader);
    ASSERT_FALSE(reader.IsCorrupt());
    EXPECT_FALSE(terrain.GetEnableTreeColliders());
}
} // namespace
