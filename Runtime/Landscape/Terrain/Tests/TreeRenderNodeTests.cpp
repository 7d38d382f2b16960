/*
 * Checks the render nodes of terrain trees: their packed culling flags, baked light probe indices,
 * the wind property sheets they share, and the render entry built from a level-of-detail prefab.
 * Wind records own one sheet for a tree's meshes and one for its billboard. The wind is computed
 * at most once between two calls of ClearFrameFlags, and visible nodes are then pointed at the
 * sheet of their kind. The wind tests need the property name registry and the wind module, which
 * their fixture starts before creating the asset.
 */
#include <gtest/gtest.h>

#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderNodes.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterTreeNodeClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"NamedObject", &NamedObject::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"BillboardRenderer", &BillboardRenderer::RegisterClass},
                                          {"BillboardAsset", &BillboardAsset::RegisterClass},
                                          {"LODGroup", &LODGroup::RegisterClass},
                                          {"Tree", &Tree::RegisterClass},
                                          {"SpeedTreeWindAsset", &SpeedTreeWindAsset::RegisterClass}});
}
// Runs the registration hook from a static object, so the test bodies need no registration step of
// their own.
const TypeSystemTestRegistration s_Registration(&RegisterTreeNodeClasses);

TEST(TreeRenderNodes, TheCullingFlagWordPacksGroupManagerDisabledAndShadows)
{
    struct Case
    {
        int32_t group;
        int manager;
        bool disabled;
        int shadows;
        uint32_t expected;
    };
    // The group fills bits 0 to 23, the manager id bits 24 to 27, the disabled flag bit 29 and the
    // shadow mode bits 30 and 31. The third row therefore packs to 0xE1000007.
    const Case cases[] = {
        {0, 0, false, 0, 0u},
        {5, 2, false, 1, 5u | (2u << 24) | (1u << 30)},
        {7, 1, true, 3, 7u | (1u << 24) | (1u << 29) | (3u << 30)},
        // Only the low 24 bits of the group and 4 bits of the manager id.
        {0x1000001, 0x13, false, 0, 1u | (3u << 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeTreeNodeFlags(c.group, c.manager, c.disabled, c.shadows), c.expected) << c.group;
}

TEST(TreeRenderNodes, BakedProbesComeFromTheRangeByTreeIndex)
{
    // A node takes part in probe assignment when this bit is set; the last row leaves it out.
    const uint32_t usesProbes = 1u << 16;
    struct Case
    {
        int tree;
        uint32_t flags;
        int first;
        int count;
        int32_t probe;
        bool bit13;
    };
    // Tree 9 is the last one inside a range of 10 and gets 100 + 9 = 109. Tree 10 is one past it
    // and gets -1. A range with first -1 and count 0 means no baked probes, so a flag left from
    // before must be taken away again.
    const Case cases[] = {
        {9, usesProbes, 100, 10, 109, true},
        {10, usesProbes, 100, 10, -1, false},
        {0, usesProbes | kTreeNodeUsesBakedProbe, -1, 0, -1, false},
        // A node that does not use light probes keeps what it had.
        {3, 0u, 100, 10, 42, false},
    };
    for (const Case& c : cases)
    {
        uint32_t flags = c.flags;
        // Starting from 42 tells an untouched probe apart from one reset to -1.
        int32_t probe = 42;
        ApplyBakedTreeProbe(c.tree, flags, probe, c.first, c.count);
        EXPECT_EQ(probe, c.probe) << c.tree;
        EXPECT_EQ((flags & kTreeNodeUsesBakedProbe) != 0, c.bit13) << c.tree;
        EXPECT_EQ(flags & kTreeNodeLightProbeUsageMask, c.flags & kTreeNodeLightProbeUsageMask);
    }
}

TEST(TreeRenderNodes, TheDrawerKeepsOneBakedRangeAndItsOwnLODManager)
{
    TreeDrawer drawer(nullptr, Vector3f(100, 10, 100), Vector3f(0, 0, 0));
    EXPECT_EQ(drawer.GetBakedProbeFirst(), -1);
    // The result says whether the range changed. Setting the initial empty range or the same range
    // twice therefore gives false.
    EXPECT_FALSE(drawer.SetBakedProbeRange(-1, 0));
    EXPECT_TRUE(drawer.SetBakedProbeRange(100, 10));
    EXPECT_FALSE(drawer.SetBakedProbeRange(100, 10));
    uint32_t flags = 1u << 16;
    int32_t probe = -1;
    // The drawer applies its stored range to the tree index: 100 + 4 = 104.
    drawer.ApplyBakedProbeRange(4, flags, probe);
    EXPECT_EQ(probe, 104);

    // Without the global LOD manager the drawer's keeps its own values.
    ASSERT_EQ(GetLODGroupManager(), nullptr);
    drawer.SetLODBiasMultiplier(2.0f);
    drawer.UpdateLODParameters(3);
    EXPECT_EQ(drawer.GetLODManager().GetLODBias(), 1.0f);
}

// Called from test bodies only, after SetUp has made sure that the name registry exists.
FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// The wind module running and one wind asset.
class LODTreeWindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A registry that already exists is used but not destroyed in TearDown; only the one made
        // here is.
        m_OwnsPropertyNames = !PropertyNameRegistryExists();
        if (m_OwnsPropertyNames)
            CreatePropertyNameRegistry();
        WindModuleInitialize();
        m_Asset = Object::Produce<SpeedTreeWindAsset>();
        m_Asset->OnCreatedOrLoaded(kAwakeModeLoaded);
    }
    void TearDown() override
    {
        // The records go first, while the asset they were given and the wind module still exist.
        // The rest follows in the reverse order of SetUp.
        m_Records.Clear();
        DestroyObjectInstance(m_Asset);
        WindModuleCleanup();
        if (m_OwnsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    // Centre and half size: the box runs from (4, 0, 4) to (6, 4, 6).
    AABB Bounds() const { return AABB(Vector3f(5, 2, 5), Vector3f(1, 2, 1)); }

    SpeedTreeWindAsset* m_Asset = nullptr;
    LODTreeWindRecords m_Records;
    bool m_OwnsPropertyNames = false;
};

TEST_F(LODTreeWindTest, FillDefaultsGivesEmptySheetsTheNoWindForms)
{
    // The last two arguments ask for a mesh sheet and a billboard sheet. The result is the index
    // by which the record is found later.
    const int both = m_Records.Add(0, Bounds(), m_Asset, true, true);
    // A group whose only LOD is the billboard: no mesh sheet.
    const int billboardOnly = m_Records.Add(1, Bounds(), m_Asset, false, true);
    m_Records[size_t(both)].billboardSheet->SetFloat(Named("_Kept"), 1.0f);
    m_Records.FillAllDefaults();

    // The full mesh form has 16 entries and the short billboard form 4. Other tests use these two
    // counts to tell which form was written.
    EXPECT_EQ(m_Records[size_t(both)].meshSheet->GetEntryCount(), 16u);
    // A sheet already holding a property is left alone.
    EXPECT_EQ(m_Records[size_t(both)].billboardSheet->GetEntryCount(), 1u);
    EXPECT_EQ(m_Records[size_t(billboardOnly)].meshSheet, nullptr);
    EXPECT_EQ(m_Records[size_t(billboardOnly)].billboardSheet->GetEntryCount(), 4u);
    const PropertyValueSheet& sheet = *m_Records[size_t(both)].meshSheet;
    // Find gives a negative index for a property that isn't there, so the index is checked before
    // it is used to read.
    const int32_t enabled = sheet.Find(kShaderPropFloat, Named("_WindEnabled"));
    ASSERT_GE(enabled, 0);
    EXPECT_EQ(sheet.GetFloat(enabled), 0.0f);
}

TEST_F(LODTreeWindTest, AMissingRecordOrAssetAnswersNothing)
{
    const int bare = m_Records.Add(0, Bounds(), nullptr, true, false);
    // The three indices cover one below the range, a record that exists but has no asset, and one
    // past the end.
    for (int index : {-1, bare, 7})
    {
        const TreeWindProperties answer = m_Records.GetWindProperties(index, false);
        EXPECT_EQ(answer.sheet, nullptr) << index;
        EXPECT_FALSE(answer.windPresent);
    }
}

TEST_F(LODTreeWindTest, TheWindIsComputedOncePerFrameForBothNodes)
{
    const int record = m_Records.Add(0, Bounds(), m_Asset, true, true);
    m_Records.FillAllDefaults();
    // The first request computes the wind and marks the record with kComputed, which later
    // requests check.
    const TreeWindProperties mesh = m_Records.GetWindProperties(record, false);
    EXPECT_EQ(mesh.sheet, m_Records[size_t(record)].meshSheet);
    EXPECT_NE(mesh.state & LODTreeWindRecord::kComputed, 0);
    // No zone: the wind is at rest, so there is none.
    EXPECT_FALSE(mesh.windPresent);

    // The billboard node of the same tree reuses this frame's result.
    m_Records[size_t(record)].billboardSheet->Clear(true);
    const TreeWindProperties billboard = m_Records.GetWindProperties(record, true);
    EXPECT_EQ(billboard.sheet, m_Records[size_t(record)].billboardSheet);
    // The empty sheet is the proof of reuse: a second computation would have written the 4 short
    // entries again.
    EXPECT_EQ(billboard.sheet->GetEntryCount(), 0u);

    // The next frame computes it again, rewriting both forms.
    m_Records.ClearFrameFlags();
    m_Records.GetWindProperties(record, true);
    EXPECT_EQ(m_Records[size_t(record)].billboardSheet->GetEntryCount(), 4u);
}

TEST_F(LODTreeWindTest, VisibleNodesFetchTheirFormOnce)
{
    TreeDrawer drawer(nullptr, Vector3f(100, 10, 100), Vector3f(0, 0, 0));
    LODTreeWindRecords& records = drawer.GetWindRecords();
    const int record = records.Add(0, Bounds(), m_Asset, true, true);
    // A level mesh, the tree's billboard, a mesh whose material turns wind
    // off and a plain mesh tree, entered in that order.
    TreeRenderNode mesh(drawer, kTreeNodeLODMesh, 0), billboard(drawer, kTreeNodeLODBillboard, 0),
        windless(drawer, kTreeNodeLODMesh, 0), plain(drawer, kTreeNodeMesh, 1);
    // The second argument turns wind off for the node although it names a valid record.
    mesh.SetWind(record, false);
    billboard.SetWind(record, false);
    windless.SetWind(record, true);
    plain.SetWind(record, false);
    std::vector<CullingEntry> entries(4);
    // The entries hold plain pointers to the nodes above, so the nodes must outlive every use of
    // the list.
    entries[0].source = &mesh, entries[1].source = &billboard, entries[2].source = &windless;
    entries[3].source = &plain;
    // Indices into the entries, in no special order. Entry 1 occurs twice and 9 lies past the four
    // entries; the call has to cope with both.
    const int32_t visible[] = {1, 0, 2, 3, 1, 9};
    std::vector<uint8_t> processed(entries.size(), 0);

    UpdateVisibleTreeWind(entries.data(), visible, 6, processed);
    EXPECT_EQ(mesh.GetNodeData().propertyBlock, records[size_t(record)].meshSheet);
    EXPECT_EQ(billboard.GetNodeData().propertyBlock, records[size_t(record)].billboardSheet);
    EXPECT_EQ(windless.GetNodeData().propertyBlock, nullptr);
    // A plain mesh node gets no sheet even with a valid record, because only the two
    // level-of-detail kinds take one here.
    EXPECT_EQ(plain.GetNodeData().propertyBlock, nullptr);
    // The nodes that received nothing are marked as well, so they aren't looked at again either.
    EXPECT_EQ(processed, (std::vector<uint8_t>{1, 1, 1, 1}));

    // A processed entry is not asked again.
    mesh.SetActiveProperties(nullptr);
    UpdateVisibleTreeWind(entries.data(), visible, 1, processed);
    EXPECT_EQ(billboard.GetNodeData().propertyBlock, records[size_t(record)].billboardSheet);
    // One index from position 1 names entry 0, the mesh. Its block was just reset and stays null
    // because its processed mark is already set.
    UpdateVisibleTreeWind(entries.data(), visible + 1, 1, processed);
    EXPECT_EQ(mesh.GetNodeData().propertyBlock, nullptr);
    // The nodes let go of the sheets before the records that own them are cleared, so no node is
    // left with a dangling pointer.
    mesh.SetActiveProperties(nullptr), billboard.SetActiveProperties(nullptr);
    records.Clear();
}
} // namespace

// A level-of-detail prefab: "Trunk" listed in levels 0 and 1, "Crown" in
// level 1, a billboard renderer in level 2; the crown's tree carries wind.
class PrototypeEntryTest : public LODTreeWindTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the crown's tree below needs m_Asset.
        LODTreeWindTest::SetUp();
        m_Prefab = CreateGameObject("Oak", "Transform", "LODGroup", "BillboardRenderer", nullptr);
        // Trunk and crown are separate objects, not children of the prefab. The levels alone tie
        // them together, and TearDown has to destroy each one.
        m_Trunk = CreateGameObject("Trunk", "Transform", "MeshRenderer", nullptr);
        m_Crown = CreateGameObject("Crown", "Transform", "MeshRenderer", "Tree", nullptr);
        m_Crown->GetTransform()->SetLocalPosition(Vector3f(0, 3, 0));
        m_Crown->FindComponent<Tree>()->SetWindAsset(PPtr<SpeedTreeWindAsset>(m_Asset));
        m_Billboard = Object::Produce<BillboardAsset>();
        m_Prefab->FindComponent<BillboardRenderer>()->SetBillboard(PPtr<BillboardAsset>(m_Billboard));
        std::vector<LOD> lods(3);
        Renderer* trunk = m_Trunk->FindComponent<Renderer>();
        lods[0].renderers.push_back(LODRenderer{trunk});
        lods[1].renderers.push_back(LODRenderer{trunk});
        lods[1].renderers.push_back(LODRenderer{m_Crown->FindComponent<Renderer>()});
        lods[2].renderers.push_back(LODRenderer{m_Prefab->FindComponent<BillboardRenderer>()});
        m_Prefab->FindComponent<LODGroup>()->SetLODs(lods);
        // The record is filled by hand instead of through Build. It refers to the components by
        // instance id, so they are looked up again when the entry is built.
        m_Record.kind = TreePrototypeData::kLODTree;
        m_Record.lodGroup = m_Prefab->FindComponent<LODGroup>()->GetInstanceID();
        m_Record.billboardRenderer = m_Prefab->FindComponent<BillboardRenderer>()->GetInstanceID();
    }
    void TearDown() override
    {
        // The objects go before the assets they refer to and before the wind module, since the
        // destructor of the crown's Tree gives its local wind back to the manager.
        for (GameObject* object : {m_Crown, m_Trunk, m_Prefab})
            DestroyGameObjectHierarchy(*object);
        DestroyObjectInstance(m_Billboard);
        LODTreeWindTest::TearDown();
    }

    GameObject* m_Prefab = nullptr;
    GameObject* m_Trunk = nullptr;
    GameObject* m_Crown = nullptr;
    BillboardAsset* m_Billboard = nullptr;
    TreePrototypeData m_Record;
};

TEST_F(PrototypeEntryTest, ARendererInTwoLevelsIsOneEntryWithBothBits)
{
    const PrototypeRenderEntry entry = BuildPrototypeRenderEntry(m_Record);
    ASSERT_EQ(entry.lodRenderers.size(), 3u);
    EXPECT_EQ(entry.lodRenderers[0].renderer, m_Trunk->FindComponent<Renderer>()->GetInstanceID());
    // Bit n stands for level n, and renderers keep the order in which they first appear. The trunk
    // in levels 0 and 1 gives 1 | 2 = 3, the crown in level 1 gives 2, and the billboard in level
    // 2 gives 4.
    EXPECT_EQ(entry.lodRenderers[0].lodMask, 3u);
    EXPECT_EQ(entry.lodRenderers[1].lodMask, 2u);
    EXPECT_EQ(entry.lodRenderers[2].lodMask, 4u);
    // The crown's own transform is kept as its local matrix.
    EXPECT_EQ(entry.lodRenderers[1].localMatrix.GetPosition(), Vector3f(0, 3, 0));
    EXPECT_EQ(entry.windAsset, m_Asset);
    EXPECT_EQ(entry.billboard, m_Billboard);
    EXPECT_EQ(entry.mesh, nullptr);
}

TEST_F(PrototypeEntryTest, AGroupThatNoLongerResolvesGivesAnEmptyEntry)
{
    // Id 0 resolves to no object, so the builder must cope with a missing group and return an
    // entry without renderers or wind asset.
    m_Record.lodGroup = 0;
    const PrototypeRenderEntry entry = BuildPrototypeRenderEntry(m_Record);
    EXPECT_TRUE(entry.lodRenderers.empty());
    EXPECT_EQ(entry.windAssetReference.GetInstanceID(), 0);
    // Here the group still exists, but none of its trees names an asset any more. The search must
    // then give an empty reference.
    m_Crown->FindComponent<Tree>()->SetWindAsset(PPtr<SpeedTreeWindAsset>());
    EXPECT_EQ(FindPrototypeWindAsset(*m_Prefab->FindComponent<LODGroup>()).GetInstanceID(), 0);
}
