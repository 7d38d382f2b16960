/*
 * Checks how tree instances are validated, added and removed in a terrain's tree database, and how
 * a prototype record is sized from mesh bounds or built from a prefab. The database tests work on
 * a TerrainData from the base fixture and compare captured log lines and a shared list of user
 * notifications with exact strings. That list is cleared after set-up, so it holds just what the
 * calls under test sent.
 */
#include <gtest/gtest.h>

#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"

namespace
{
void RegisterTreeClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"BillboardRenderer", &BillboardRenderer::RegisterClass},
                                          {"LODGroup", &LODGroup::RegisterClass}});
}
// The constructor hands the function over during static initialisation, ahead of the test bodies.
const TypeSystemTestRegistration s_Registration(&RegisterTreeClasses);

class TreeDatabaseTest : public TerrainDataTest
{
protected:
    // Positions are fractions of the terrain size, so 0.5 is the middle. The height starts at 0
    // and the database may change it.
    static TreeInstance Tree(float x, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0, z);
        tree.index = index;
        return tree;
    }
};

TEST_F(TreeDatabaseTest, InstancesOfUnknownPrototypesAreDroppedAndReportedOncePerIndex)
{
    TerrainData& data = NewTerrainData(0);
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().resize(2);
    trees.GetInstances() = {};
    // Two prototypes allow the indices 0 and 1, so of these five trees only the second stays.
    // Index 5 occurs three times but must be reported once.
    for (TreeInstance tree :
         {Tree(0.1f, 0.1f, 5), Tree(1.2f, 0.5f, 1), Tree(0.2f, 0.2f, 5), Tree(0.3f, 0.3f, 5), Tree(0.4f, 0.4f, 7)})
        trees.GetInstances().push_back(tree);
    // The surviving tree now lies outside the range in x and y: 1.2 must come back as 1 and -0.1
    // as 0.
    trees.GetInstances()[1].position.y = -0.1f;
    LogCapture log;
    trees.ValidateTrees();
    const std::vector<std::string> expected = {"Tree removed: invalid prototype 5",
                                               "Tree removed: invalid prototype 7"};
    EXPECT_EQ(log.Messages(), expected);
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(1, 0, 0.5f));
}

TEST_F(TreeDatabaseTest, AddTreeRefusesAnIndexPastThePrototypesAndSeatsTheOthers)
{
    TerrainData& data = NewTerrainData(33);
    Heightmap& heights = data.GetHeightmap();
    heights.SetSize(Vector3f(32, 10, 32));
    // All 33 x 33 samples are at half height, so a tree added with y = 0 must be seated at 0.5, a
    // fraction of the height and not 5 units of 10.
    std::vector<float> half(33 * 33, 0.5f);
    ASSERT_TRUE(heights.SetHeights(0, 0, 33, 33, half.data(), false));
    data.GetTreePrototypes().resize(2);
    data.AddUser(&User("Ground"));
    TerrainNotifications().clear();
    LogCapture log;
    // Index 2 equals the prototype count, which makes it the first invalid one.
    EXPECT_FALSE(data.AddTree(Tree(0.5f, 0.5f, 2)));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Cannot add tree instance: invalid prototype index 2"});
    EXPECT_TRUE(data.GetTreeInstances().empty());
    EXPECT_TRUE(TerrainNotifications().empty());
    EXPECT_TRUE(data.AddTree(Tree(0.5f, 0.5f, 1)));
    ASSERT_EQ(data.GetTreeInstances().size(), 1u);
    EXPECT_NEAR(data.GetTreeInstances()[0].position.y, 0.5f, 1e-4f);
    EXPECT_EQ(TerrainNotifications(), std::vector<std::string>{"Ground:2"});
}

TEST_F(TreeDatabaseTest, RemoveTreesTakesTheCircleAndKindAndOnlyNotifiesWhenItRemoves)
{
    TerrainData& data = NewTerrainData(0);
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().resize(2);
    // Two kinds share one spot, so only the kind can tell them apart. The coordinates are exact in
    // binary, so 0.75 - 0.5 is exactly 0.25 and the on-the-circle case below doesn't hang on
    // rounding.
    for (TreeInstance tree : {Tree(0.5f, 0.5f, 0), Tree(0.5f, 0.5f, 1), Tree(0.75f, 0.5f, 0)})
        trees.GetInstances().push_back(tree);
    data.AddUser(&User("Ground"));
    TerrainNotifications().clear();
    // The nearest tree is about 0.43 from this centre, well past the radius. The -1 asks for no
    // particular prototype.
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.9f, 0.9f), 0.1f, -1), 0);
    EXPECT_TRUE(TerrainNotifications().empty());
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, 1), 1); // radius 0 takes the exact centre
    EXPECT_EQ(TerrainNotifications(), std::vector<std::string>{"Ground:2"});
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.25f, -1), 2); // on the circle counts
    EXPECT_TRUE(trees.GetInstances().empty());
}

TEST(TreePrototypeDataTest, MeshBoundsGiveTheBillboardSize)
{
    TreePrototypeData record;
    // Centre and half size: y runs from 5 - 5 to 5 + 5, so height and top are both 10, and the
    // aspect is width over height, 7.6 / 10.
    record.SetMeshTreeExtents(AABB(Vector3f(0, 5, 1), Vector3f(2, 5, 3)));
    EXPECT_EQ(record.height, 10.0f);
    EXPECT_EQ(record.top, 10.0f);
    EXPECT_FLOAT_EQ(record.billboardWidth, 7.6f);
    EXPECT_FLOAT_EQ(record.billboardAspect, 0.76f);
}

class TreePrefabTest : public TerrainDataTest
{
protected:
    void TearDown() override
    {
        // A test that creates a prefab without Pine must add it to m_Prefabs itself, or it
        // outlives the test.
        for (GameObject* prefab : m_Prefabs)
            DestroyUser(prefab);
        TerrainDataTest::TearDown();
    }
    // "Pine" with a LOD group of three levels; a billboard renderer in the given level.
    GameObject& Pine(size_t billboardLevel)
    {
        GameObject* pine = CreateGameObject("Pine", "Transform", "LODGroup", "BillboardRenderer", nullptr);
        m_Prefabs.push_back(pine);
        std::vector<LOD> lods(3);
        lods[billboardLevel].renderers.push_back(LODRenderer{pine->FindComponent<BillboardRenderer>()});
        pine->FindComponent<LODGroup>()->SetLODs(lods);
        return *pine;
    }
    std::vector<GameObject*> m_Prefabs;
};

TEST_F(TreePrefabTest, ABillboardBeforeTheLastLevelMakesTheTreeUnusable)
{
    TreePrototypeData record;
    LogCapture log;
    // Level 1 of 0 to 2 isn't the last, so the record must end up unusable.
    record.Build(Pine(1), 1.0f, false);
    EXPECT_EQ(record.kind, TreePrototypeData::kUnusable);
    EXPECT_EQ(log.Count("The tree Pine couldn't be instanced because billboard can only appear as the last LOD."), 1u);
}

TEST_F(TreePrefabTest, APrefabWithoutMeshOrLODGroupIsRefusedAndAMissingPrefabIsReported)
{
    GameObject* bare = CreateGameObject("Bush", "Transform", nullptr);
    m_Prefabs.push_back(bare);
    TreePrototypeData record;
    {
        // The inner block ends this capture before the next one starts, so each count covers one
        // case.
        LogCapture log;
        record.Build(*bare, 1.0f, false);
        EXPECT_EQ(log.Count("The tree Bush couldn't be instanced because the prefab contains no valid mesh renderer."),
                  1u);
    }
    EXPECT_EQ(record.kind, TreePrototypeData::kUnusable);
    TerrainData& data = NewTerrainData(0);
    // The new prototype names no prefab. It still gets a record, so the records keep the same
    // indices as the prototypes.
    data.GetTreePrototypes().resize(1);
    LogCapture log;
    data.GetTreeDatabase().RefreshPrototypes();
    EXPECT_EQ(log.Count("A tree couldn't be loaded because the prefab is missing."), 1u);
    ASSERT_EQ(data.GetTreeDatabase().GetPrototypeData().size(), 1u);
    EXPECT_EQ(data.GetTreeDatabase().GetPrototypeData()[0].kind, TreePrototypeData::kUnusable);
}
} // namespace
