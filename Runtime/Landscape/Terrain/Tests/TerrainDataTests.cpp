/*
 * Checks how a terrain asset loads, saves and informs the game objects that use it. The
 * stored-layout tests describe fields with a TypeTreeBuilder, write matching raw values with a
 * ByteWriter and pass both to ReadStored, so version numbers and absent fields decide the result.
 * The binary test fills one asset, writes it and reads the bytes into a second one. The remaining
 * tests attach game objects as users; those about notifications clear a shared log after setup and
 * compare its entries, order included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Being a namespace-scope object, this hands over the registration function during static
// initialisation, before a test body produces its first object.
const TypeSystemTestRegistration s_Registration(&RegisterTerrainTestClasses);

class TerrainDataStoredTest : public TerrainDataTest
{
protected:
    // Reads type-tree data into a new asset and runs its consistency check.
    TerrainData& ReadStored(TypeTreeBuilder& tree, const ByteWriter& data)
    {
        // The asset joins m_Objects before it is read, so the fixture already holds it if an
        // expectation fails. The read is checked with EXPECT_TRUE because ASSERT_TRUE needs a
        // function returning void, and this one returns a reference.
        TerrainData* loaded = Object::Produce<TerrainData>();
        m_Objects.push_back(loaded);
        EXPECT_TRUE(ReadStoredObject(*loaded, tree, data));
        loaded->CheckConsistency();
        return *loaded;
    }
    // The version is the only thing that differs between the layouts built here, and it decides
    // whether the stored error and min/max tables are kept (2) or recomputed (1). The field order
    // must match HeightmapData, because the raw data carries no names.
    static void HeightmapTree(TypeTreeBuilder& tree, int16_t version)
    {
        tree.Begin("m_Heightmap", "Heightmap").Version(version);
        // Samples take 2 bytes each, so an odd count ends off a 4-byte boundary. The Align here
        // must be paired with the one in HeightmapData, or the later fields would be read 2 bytes
        // out of place.
        tree.Array("m_Heights", "SInt16", 2).Align();
        tree.Array("m_PrecomputedError", "float", 4).Array("m_MinMaxPatchHeights", "float", 4);
        tree.Field("m_Width", "int", 4).Field("m_Height", "int", 4).Field("m_Thickness", "float", 4);
        tree.Field("m_Levels", "int", 4);
        tree.Begin("m_Scale", "Vector3f").Field("x", "float", 4).Field("y", "float", 4).Field("z", "float", 4).End();
        tree.End();
    }
    // A 33 x 33 height field (levels 1) whose stored tables say nothing true.
    static void HeightmapData(ByteWriter& data, int16_t centre)
    {
        // An array is its element count followed by its elements. 33 x 33 is 1089 samples or 2178
        // bytes, which leaves 2 bytes of padding. The centre sample, index 16 * 33 + 16 = 544, is
        // the only one that can differ from 0.
        data.WriteI32(33 * 33);
        for (int i = 0; i < 33 * 33; ++i)
            data.WriteI16(i == 16 * 33 + 16 ? centre : 0);
        data.Align();
        // One error per patch: 2 x 2 patches at level 0 plus one at level 1 makes 5. The value
        // 0.25 fits neither a flat field nor a single spike, so a test can tell a kept table from
        // a computed one.
        data.WriteI32(5);
        for (int i = 0; i < 5; ++i)
            data.WriteFloat(0.25f);
        // Two values per patch, minimum then maximum, so patch p uses entries 2p and 2p + 1 and
        // the five patches need 10.
        data.WriteI32(10);
        for (int i = 0; i < 10; ++i)
            data.WriteFloat(0.25f);
        data.WriteI32(33);
        data.WriteI32(33);
        data.WriteFloat(1.0f);
        data.WriteI32(1);
        data.WriteFloat(1.0f), data.WriteFloat(600.0f), data.WriteFloat(1.0f);
    }
};

// A stored asset that has neither "m_DetailDatabase" nor "m_ColorSpace"
// keeps the constructor's values; a first-layout height field gets its
// tables computed from the samples.
TEST_F(TerrainDataStoredTest, MissingFieldsKeepDefaultsAndOldHeightmapsAreRecomputed)
{
    // The calls below set the order in which the values must be written: name, splat resolutions,
    // height field. A field left out of the tree must have no bytes in the data either.
    TypeTreeBuilder tree("TerrainData");
    tree.String("m_Name");
    tree.Begin("m_SplatDatabase", "SplatDatabase");
    tree.Field("m_AlphamapResolution", "int", 4).Field("m_BaseMapResolution", "int", 4);
    tree.End();
    HeightmapTree(tree, 1);
    ByteWriter data;
    data.WriteAlignedString("Old");
    data.WriteI32(256);
    data.WriteI32(128);
    HeightmapData(data, 32766);
    TerrainData& loaded = ReadStored(tree, data);

    DetailDatabase& details = loaded.GetDetailDatabase();
    EXPECT_EQ(details.GetPatchSamples(), 8);
    EXPECT_EQ(details.GetPatchCount(), 0);
    EXPECT_EQ(details.GetWavingGrassTint(), ColorRGBA(0.7f, 0.6f, 0.5f, 0.0f));
    EXPECT_EQ(details.GetWavingGrassStrength(), 0.5f);
    EXPECT_EQ(details.GetWavingGrassAmount(), 0.5f);
    EXPECT_EQ(details.GetWavingGrassSpeed(), 0.5f);
    // The splat database itself is present in the tree, so this shows that one absent field inside
    // a stored structure keeps its default while its neighbours are read.
    EXPECT_EQ(loaded.GetSplatDatabase().GetColorSpace(), -1);
    EXPECT_EQ(loaded.GetSplatDatabase().GetAlphamapResolution(), 256);

    const Heightmap& heights = loaded.GetHeightmap();
    // ASSERT stops the test on a wrong size, as the lines below index into the table.
    ASSERT_EQ(heights.GetPrecomputedError().Size(), 5u);
    EXPECT_EQ(heights.GetPrecomputedError()[0], 0.0f); // level 0 never errs
    // The spike lies on the coarse grid; the samples beside it are predicted halfway up.
    EXPECT_FLOAT_EQ(heights.GetPrecomputedError()[4], 0.5f);
    // Entry 9 is the maximum of patch 4, the single level-1 patch, which contains the spike.
    // Sample 32766 reads as 1.0, so these heights are normalised and the stored y scale of 600 is
    // not applied.
    EXPECT_FLOAT_EQ(heights.GetMinMaxPatchHeights()[2 * 4 + 1], 1.0f);
    EXPECT_FLOAT_EQ(heights.GetMinMaxPatchHeights()[2 * 1], 0.0f);
}

TEST_F(TerrainDataStoredTest, ASecondLayoutHeightmapKeepsItsStoredTables)
{
    TypeTreeBuilder tree("TerrainData");
    tree.String("m_Name");
    HeightmapTree(tree, 2);
    ByteWriter data;
    data.WriteAlignedString("New");
    HeightmapData(data, 32766);
    TerrainData& loaded = ReadStored(tree, data);
    // The samples are the same as in the first-layout test, where recomputing gave 0 for this
    // entry. Finding 0.25 therefore shows that the stored table was left alone.
    EXPECT_EQ(loaded.GetHeightmap().GetPrecomputedError()[0], 0.25f);
    EXPECT_EQ(loaded.GetHeightmap().GetMinMaxPatchHeights()[3], 0.25f);
}

// The first detail layout had no mesh switch (a set prefab meant a mesh) and
// stored trees before scaled prototypes.
TEST_F(TerrainDataStoredTest, FirstLayoutDetailPrototypesAndTreesAreConverted)
{
    // Both passes write identical values, so any difference in the result comes from the version
    // alone.
    for (int16_t version : {1, 2})
    {
        TypeTreeBuilder tree("TerrainData");
        tree.String("m_Name");
        tree.Begin("m_DetailDatabase", "DetailDatabase").Version(version);
        tree.BeginArray("m_DetailPrototypes").Begin("data", "DetailPrototype").Version(version);
        tree.PPtr("prototype", "GameObject").Field("usePrototypeMesh", "int", 4).End().End();
        tree.End();
        ByteWriter data;
        data.WriteAlignedString("Details");
        data.WriteI32(1);
        // An object reference is stored as a 32-bit and then a 64-bit number; both are 0 for a
        // null reference.
        data.WriteI32(0); // no prototype object
        data.WriteI64(0);
        // The stored switch is 1 in both passes. Version 1 ignores it and goes by the reference,
        // which is null, giving 0; version 2 keeps the 1.
        data.WriteI32(1);
        TerrainData& loaded = ReadStored(tree, data);
        ASSERT_EQ(loaded.GetDetailDatabase().GetDetailPrototypes().size(), 1u);
        EXPECT_EQ(loaded.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh, version == 1 ? 0 : 1);
        EXPECT_EQ(loaded.GetTreeDatabase().GetIgnorePrefabScale(), version == 1);
        EXPECT_FALSE(loaded.NeedUpgradeScaledTreePrototypes()); // no prefab is scaled
    }
}

// Every field survives the binary write and read, the packed tree colour
// sits in the stream as its bytes r, g, b, a, and the splat fields are
// padded to 4 bytes before the detail database.
TEST_F(TerrainDataStoredTest, BinaryWriteAndReadRoundTripEveryField)
{
    TerrainData& source = NewTerrainData(33);
    source.SetName("Round");
    Heightmap& heights = source.GetHeightmap();
    heights.SetSize(Vector3f(64, 30, 96));
    const float value = 0.75f;
    ASSERT_TRUE(heights.SetHeights(3, 5, 1, 1, &value, false));
    source.GetSplatDatabase().SetMaterialRequirements(false, true);
    DetailDatabase& details = source.GetDetailDatabase();
    // Two patches a side with 4 samples each, so the 4 x 4 block of densities written below fills
    // exactly one patch.
    details.SetDetailResolution(2, 4);
    details.GetDetailPrototypes().resize(1);
    details.GetDetailPrototypes()[0].renderMode = 1;
    const std::vector<int> densities(4 * 4, 9);
    details.SetDetailLayer(0, 0, 4, 4, 0, densities.data());
    // Two prototypes are needed because the tree instance below has index 1. Only the second gets
    // a bend factor, so a mixed-up order would show.
    source.GetTreePrototypes().resize(2);
    source.GetTreePrototypes()[1].bendFactor = 0.25f;
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.25f);
    tree.widthScale = 2;
    tree.heightScale = 3;
    tree.rotation = 1.5f;
    tree.color = TerrainPackedColor::FromBytes(255, 0, 0, 128);
    tree.lightmapColor = TerrainPackedColor::FromBytes(1, 2, 3, 4);
    tree.index = 1;
    source.GetTreeInstances().push_back(tree);

    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner block ends the writer's life before the bytes are examined.
        BinaryWriteTransfer writer(bytes, 0);
        source.TransferBinaryWrite(writer);
    }
    EXPECT_EQ(bytes.Size() % 4, 0u);
    // The tree colour's bytes, then the lightmap colour's and the index.
    const uint8_t expected[] = {0xFF, 0x00, 0x00, 0x80, 1, 2, 3, 4, 1, 0, 0, 0};
    // A round trip alone would not notice a byte order that is swapped in both directions, so the
    // raw bytes are searched for too. The index appears as a little-endian 32-bit 1.
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(expected), std::end(expected));
    EXPECT_NE(found, bytes.end());

    TerrainData* loaded = Object::Produce<TerrainData>();
    m_Objects.push_back(loaded);
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
        // Ending exactly at the last byte shows that reading and writing agree on the total size,
        // padding included.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    loaded->CheckConsistency();
    EXPECT_STREQ(loaded->GetName(), "Round");
    const Heightmap& read = loaded->GetHeightmap();
    EXPECT_EQ(read.GetWidth(), 33);
    // Heights are held as 16-bit samples, so the copy is compared with the source's own sample and
    // not with 0.75.
    EXPECT_EQ(read.GetSample(3, 5), heights.GetSample(3, 5));
    EXPECT_EQ(read.GetScale(), heights.GetScale());
    EXPECT_EQ(std::vector<float>(read.GetMinMaxPatchHeights().begin(), read.GetMinMaxPatchHeights().end()),
              std::vector<float>(heights.GetMinMaxPatchHeights().begin(), heights.GetMinMaxPatchHeights().end()));
    EXPECT_EQ(loaded->GetDetailDatabase().GetPatchCount(), 2);
    EXPECT_EQ(loaded->GetDetailDatabase().GetPatchSamples(), 4);
    ASSERT_EQ(loaded->GetDetailDatabase().GetDetailPrototypes().size(), 1u);
    EXPECT_EQ(loaded->GetDetailDatabase().GetDetailPrototypes()[0].renderMode, 1);
    // Starts as zeros, so a call that filled in nothing could not pass for the expected nines.
    std::vector<int> readBack(16, 0);
    loaded->GetDetailDatabase().GetDetailLayer(0, 0, 4, 4, 0, readBack.data());
    EXPECT_EQ(readBack, densities);
    ASSERT_EQ(loaded->GetTreeInstances().size(), 1u);
    const TreeInstance& t = loaded->GetTreeInstances()[0];
    EXPECT_EQ(t.position, tree.position);
    EXPECT_EQ(t.widthScale, 2.0f);
    EXPECT_EQ(t.heightScale, 3.0f);
    EXPECT_EQ(t.rotation, 1.5f);
    EXPECT_EQ(t.color, tree.color);
    EXPECT_EQ(t.lightmapColor, tree.lightmapColor);
    EXPECT_EQ(t.index, 1);
    EXPECT_EQ(loaded->GetTreePrototypes()[1].bendFactor, 0.25f);
}

TEST_F(TerrainDataTest, UsersAreKeptSortedWithoutDuplicates)
{
    TerrainData& data = NewTerrainData(0);
    GameObject& a = User("A");
    GameObject& b = User("B");
    data.AddUser(&b);
    data.AddUser(&a);
    // A repeated add must leave the list unchanged, and the repeated removal below must do no
    // harm.
    data.AddUser(&b);
    ASSERT_EQ(data.GetUsers().Size(), 2u);
    EXPECT_LT(data.GetUsers()[0], data.GetUsers()[1]);
    EXPECT_TRUE(data.HasUser(&a));
    data.RemoveUser(&a);
    data.RemoveUser(&a);
    EXPECT_FALSE(data.HasUser(&a));
    EXPECT_EQ(data.GetUsers().Size(), 1u);
}

// In ascending id order, each user's terrain hears the flags before its game
// object's components do.
TEST_F(TerrainDataTest, UsersAreNotifiedInIdOrderTerrainFirst)
{
    // Transform plays the terrain's part here: its hook logs entries with the prefix "terrain ",
    // which sets them apart from those of the game object's components.
    SetTerrainHooks(TypeOf<Transform>(),
                    [](Component& terrain, int flags)
                    {
                        TerrainNotifications().push_back("terrain " + std::string(terrain.GetGameObject()->GetName()) +
                                                         ":" + std::to_string(flags));
                    });
    TerrainData& data = NewTerrainData(0);
    GameObject& first = User("First");
    GameObject& second = User("Second");
    data.AddUser(&second);
    data.AddUser(&first);
    data.AddUser(nullptr); // id 0: skipped, kept
    TerrainNotifications().clear();
    data.NotifyUsers(kTerrainChangedDetailDensities);
    // Ids need not rise in creation order, so the expected names are swapped when the second
    // object has the lower id.
    std::string low = "First", high = "Second";
    if (second.GetInstanceID() < first.GetInstanceID())
        std::swap(low, high);
    const std::vector<std::string> expected = {"terrain " + low + ":16", low + ":16", "terrain " + high + ":16",
                                               high + ":16"};
    EXPECT_EQ(TerrainNotifications(), expected);
    EXPECT_EQ(data.GetUsers().Size(), 3u);
}

TEST_F(TerrainDataTest, AfterLoadingEveryUserGetsFlagEight)
{
    TerrainData& data = NewTerrainData(0);
    data.AddUser(&User("Ground"));
    TerrainNotifications().clear();
    data.OnCreatedOrLoaded(kAwakeModeLoaded);
    // Once from the tree prototype refresh, once from the after-load step.
    const std::vector<std::string> expected = {"Ground:8", "Ground:8"};
    EXPECT_EQ(TerrainNotifications(), expected);
}

// The users hear 256 once, while the base map still exists.
TEST_F(TerrainDataTest, DestroyingTheAssetNotifiesOnceBeforeTheBaseMapsGo)
{
    TerrainData& data = NewTerrainData(0);
    ASSERT_NE(data.GetSplatDatabase().GetBaseMap(), nullptr);
    // The hook lambda captures nothing, so what it reads and writes must be static.
    static int s_BaseMapID = 0;
    static bool s_BaseMapAlive = false;
    // The id is kept instead of a pointer because it can still be looked up once the object is
    // gone.
    s_BaseMapID = data.GetSplatDatabase().GetBaseMap()->GetInstanceID();
    SetTerrainHooks(TypeOf<Transform>(),
                    [](Component&, int flags)
                    {
                        if (flags == kTerrainChangedWillBeDestroyed)
                            s_BaseMapAlive = Object::FindByInstanceID(s_BaseMapID) != nullptr;
                    });
    data.AddUser(&User("Ground"));
    TerrainNotifications().clear();
    // The asset leaves the fixture's list first, since this test destroys it itself.
    Forget(&data);
    DestroyObjectInstance(&data);
    // The hook stores its finding in a static and logs nothing, so the single entry comes from the
    // game object's component.
    const std::vector<std::string> expected = {"Ground:256"};
    EXPECT_EQ(TerrainNotifications(), expected);
    EXPECT_TRUE(s_BaseMapAlive);
    EXPECT_EQ(Object::FindByInstanceID(s_BaseMapID), nullptr);
}
} // namespace
