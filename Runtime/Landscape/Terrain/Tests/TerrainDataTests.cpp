#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterTerrainClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(
        registry, {{"NamedObject", &NamedObject::RegisterClass}, {"TerrainData", &TerrainData::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterTerrainClasses);

// A new terrain data carries the stored defaults; its binary form reads back
// into the same heights, scale and trees, every part aligned to 4 bytes.
TEST(TerrainDataTest, StoredFormRoundTripsHeightsScaleAndTrees)
{
    TerrainData* source = Object::Produce<TerrainData>();
    EXPECT_EQ(source->GetType()->persistentId, 156);
    EXPECT_EQ(source->GetDetailDatabase().m_PatchSamples, 8);
    EXPECT_EQ(source->GetSplatDatabase().m_ColorSpace, -1);
    // Three heights along x, two along z; sample (x, z) at z + x * 2.
    source->GetHeightmap().SetSamples(3, 2, {0, 1, 100, 200, 32766, 7}, Vector3f(2, 50, 4));
    EXPECT_EQ(source->GetHeightmap().GetSample(2, 0), 32766);
    EXPECT_EQ(source->GetHeightmap().GetSample(1, 1), 200);
    EXPECT_EQ(source->GetHeightmap().GetSample(9, 9), 7); // clamped into the map
    const Vector3f size = source->GetHeightmap().GetSize();
    EXPECT_EQ(size.x, 4.0f);
    EXPECT_EQ(size.y, 50.0f);
    EXPECT_EQ(size.z, 4.0f);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.25f);
    tree.widthScale = 2;
    tree.index = 1;
    tree.color.rgba = 0x800000FFu;
    source->GetTreeInstances().push_back(tree);
    source->GetTreePrototypes().resize(2);

    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    EXPECT_EQ(bytes.Size() % 4, 0u);
    TerrainData* loaded = Object::Produce<TerrainData>();
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    loaded->CheckConsistency();
    const Heightmap& heights = loaded->GetHeightmap();
    EXPECT_EQ(heights.GetWidth(), 3);
    EXPECT_EQ(heights.GetHeight(), 2);
    EXPECT_EQ(heights.GetSample(2, 0), 32766);
    EXPECT_EQ(heights.GetScale().y, 50.0f);
    ASSERT_EQ(loaded->GetTreeInstances().size(), 1u);
    EXPECT_EQ(loaded->GetTreeInstances()[0].position.z, 0.25f);
    EXPECT_EQ(loaded->GetTreeInstances()[0].widthScale, 2.0f);
    EXPECT_EQ(loaded->GetTreeInstances()[0].index, 1);
    EXPECT_EQ(loaded->GetTreeInstances()[0].color.rgba, 0x800000FFu);
    EXPECT_EQ(loaded->GetTreePrototypes().size(), 2u);

    // A sample count that does not match the size is replaced by zeros.
    source->GetHeightmap().SetSamples(3, 3, {1, 2, 3}, Vector3f(1, 1, 1));
    EXPECT_EQ(source->GetHeightmap().GetSample(0, 0), 0);
    DestroyObjectInstance(source);
    DestroyObjectInstance(loaded);
}
} // namespace
