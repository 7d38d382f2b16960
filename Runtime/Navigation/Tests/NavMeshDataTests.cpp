/*
 * Checks how navigation mesh data is stored and read back, in both byte orders and from an older
 * layout, and how its tile list is updated. Values are written to bytes together with a type tree
 * describing them, then read either through that tree or straight in the current binary layout.
 * Tile blobs carry a byte order of their own inside the stored data, so a foreign file is imitated
 * in two steps: the blobs are swapped first, and the stored scalars around them afterwards. The
 * fixture owns the data objects and destroys them after the test.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Tools/Navigation/TileBlobWriter.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

namespace
{
// The navigation classes are registered for this program by NavigationModuleTests.
struct StoredObject
{
    // Describes the layout of the bytes next to it. The two belong together, since both the
    // tree-driven reader and the byte swapper find the fields through it.
    TypeTree tree{kMemTest};
    std::vector<uint8_t> bytes;
};

// The stored form of a value under a root named "Base".
template <class T> StoredObject Store(T& value)
{
    StoredObject stored;
    // The value is walked twice, once to record its layout and once to write its bytes, with the
    // same flags so that tree and bytes agree.
    TypeTreeBuildTransfer build(stored.tree, 0);
    build.Transfer(value, "Base");
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer write(buffer, 0);
    write.Transfer(value, "Base");
    EXPECT_TRUE(write.Complete());
    stored.bytes.assign(buffer.begin(), buffer.end());
    return stored;
}

// Overload resolution prefers this to the template for a NavMeshData, so the object is stored
// through its own transfer methods.
StoredObject Store(NavMeshData& data)
{
    StoredObject stored;
    TypeTreeBuildTransfer build(stored.tree, 0);
    data.TransferTypeTreeBuild(build);
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer write(buffer, 0);
    data.TransferBinaryWrite(write);
    EXPECT_TRUE(write.Complete());
    stored.bytes.assign(buffer.begin(), buffer.end());
    return stored;
}

// Reads by the stored tree, not by the current layout, so it also takes data of older versions.
// The result is false if the reader found the data corrupt.
bool ReadTypeTree(const StoredObject& stored, NavMeshData& data, bool bigEndian)
{
    BlockArrayCacheReader cache(stored.bytes.data(), stored.bytes.size());
    TypeTreeReadTransfer read;
    read.SetupReadTypeTree(stored.tree.Root(), 0, stored.bytes.size(), bigEndian ? kTransferOptionSwapEndian : 0u,
                           kMemTest);
    read.GetCachedReader().InitRead(cache, 0, stored.bytes.size());
    data.TransferTypeTreeRead(read);
    return !read.IsCorrupt();
}

// There is no tree here, so the bytes must have the current layout exactly. Success means that the
// reader ended on the last byte and did not run past it; leftover bytes count as failure.
bool ReadBinary(const std::vector<uint8_t>& bytes, NavMeshData& data, bool bigEndian)
{
    if (bigEndian)
    {
        SwappedBinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
        data.TransferBinaryReadSwapped(read);
        return read.GetPosition() == bytes.size() && !read.GetCachedReader().IsOutOfBounds();
    }
    BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
    data.TransferBinaryRead(read);
    return read.GetPosition() == bytes.size() && !read.GetCachedReader().IsOutOfBounds();
}

NavMeshTileData Tile(const std::vector<uint8_t>& blob, uint8_t hashByte)
{
    NavMeshTileData tile;
    tile.m_MeshData.Assign(blob.data(), blob.size());
    // The first and last bytes differ, as 1 and 2 for a hashByte of 1, so a hash that is reversed
    // or shifted on reading is noticed.
    tile.m_Hash.bytes[0] = hashByte;
    tile.m_Hash.bytes[15] = uint8_t(hashByte + 1);
    return tile;
}

// A blob as a machine of the other byte order wrote it.
std::vector<uint8_t> BigEndianBlob(std::vector<uint8_t> blob)
{
    // The body goes first because its swap takes the element counts from the header, which must
    // still be in native order. A reader of foreign blobs has to go the other way round, header
    // first.
    EXPECT_TRUE(NavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_TRUE(NavMeshHeaderSwapEndian(blob.data()));
    return blob;
}

// A height mesh of one triangle and one automatic link.
void AddHeightMeshAndLink(NavMeshData& data)
{
    HeightMeshData mesh;
    const Vector3f vertices[] = {Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 1)};
    mesh.m_Vertices.Assign(vertices, 3);
    const int32_t indices[] = {0, 1, 2};
    mesh.m_Indices.Assign(indices, 3);
    HeightMeshBVNode node;
    node.max = Vector3f(1, 1, 1);
    node.n = 1;
    mesh.m_Nodes.PushBack(node);
    // Centre and half-extents matching the triangle: 0 to 1 in x and z, flat at y = 1.
    mesh.m_Bounds = AABB(Vector3f(0.5f, 1, 0.5f), Vector3f(0.5f, 0, 0.5f));
    data.GetHeightMeshes().push_back(mesh);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 2, 3);
    link.m_End = Vector3f(4, 5, 6);
    link.m_Radius = 0.5f;
    // Two different bytes, so a missed swap would show as 0x0201.
    link.m_LinkType = 0x0102;
    link.m_Area = 2;
    link.m_LinkDirection = 1;
    data.GetOffMeshLinks().push_back(link);
}

class NavMeshDataTest : public ::testing::Test
{
protected:
    // The fixture keeps the object and destroys it in TearDown, so tests must not destroy it
    // themselves.
    NavMeshData* Make()
    {
        m_Objects.push_back(Object::Produce<NavMeshData>());
        return m_Objects.back();
    }
    void TearDown() override
    {
        for (NavMeshData* data : m_Objects)
            DestroyObjectInstance(data);
    }

    // Data with two tiles, a height mesh and a link; blobs in the other byte
    // order when asked.
    NavMeshData* Filled(bool bigEndianBlobs)
    {
        NavMeshData* data = Make();
        data->SetName("Floor");
        NavMeshBuildSettings settings;
        settings.agentTypeID = 3;
        settings.tileSize = 64;
        data->SetBuildSettings(settings);
        for (int x = 0; x < 2; ++x)
        {
            // Two cells of 5 units make a tile 10 wide, so the second tile, starting at x = 10,
            // adjoins the first.
            std::vector<uint8_t> blob = WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(x * 10.0f, 0, 0), x, 0));
            data->GetNavMeshTiles().push_back(Tile(bigEndianBlobs ? BigEndianBlob(blob) : blob, uint8_t(x + 1)));
        }
        AddHeightMeshAndLink(*data);
        return data;
    }

    std::vector<NavMeshData*> m_Objects;
};
// Expects data made by Filled: the height mesh and link are partly compared with the fixed values
// set in AddHeightMeshAndLink. Blobs are compared byte for byte, so a foreign blob passes only if
// reading has turned it back to native order.
void ExpectSameData(const NavMeshData& a, const NavMeshData& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    // The counts must match before the loop uses one index for both lists.
    ASSERT_EQ(a.GetNavMeshTiles().size(), b.GetNavMeshTiles().size());
    for (size_t i = 0; i < a.GetNavMeshTiles().size(); ++i)
    {
        const NavMeshTileData& x = a.GetNavMeshTiles()[i];
        const NavMeshTileData& y = b.GetNavMeshTiles()[i];
        ASSERT_EQ(x.m_MeshData.Size(), y.m_MeshData.Size());
        EXPECT_EQ(std::memcmp(x.m_MeshData.Data(), y.m_MeshData.Data(), x.m_MeshData.Size()), 0) << "tile " << i;
        EXPECT_EQ(x.m_Hash, y.m_Hash);
    }
    EXPECT_EQ(a.GetBuildSettings().agentTypeID, b.GetBuildSettings().agentTypeID);
    EXPECT_EQ(a.GetBuildSettings().tileSize, b.GetBuildSettings().tileSize);
    ASSERT_EQ(b.GetHeightMeshes().size(), 1u);
    EXPECT_EQ(b.GetHeightMeshes()[0].m_Bounds, a.GetHeightMeshes()[0].m_Bounds);
    EXPECT_EQ(b.GetHeightMeshes()[0].m_Nodes[0].n, 1);
    EXPECT_EQ(b.GetHeightMeshes()[0].m_Vertices[2].z, 1.0f);
    ASSERT_EQ(b.GetOffMeshLinks().size(), 1u);
    EXPECT_EQ(b.GetOffMeshLinks()[0].m_LinkType, 0x0102);
    EXPECT_EQ(b.GetOffMeshLinks()[0].m_End.y, 5.0f);
}

TEST_F(NavMeshDataTest, NewDataIsEmptyAtTheOriginWithoutRotation)
{
    NavMeshData* data = Make();
    EXPECT_TRUE(data->GetNavMeshTiles().empty());
    EXPECT_EQ(data->GetSourceBounds(), AABB());
    // The identity quaternion, with w last.
    EXPECT_EQ(data->GetRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(data->GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(data->GetLinkAgentTypeID(), 0);
    EXPECT_EQ(data->GetBuildSettings().tileSize, 256);
}

TEST_F(NavMeshDataTest, BothByteOrdersReadBackTheSameTiles)
{
    NavMeshData* original = Filled(false);
    const StoredObject little = Store(*original);

    // The other byte order: every stored scalar reversed, the blobs as that
    // machine laid them out.
    NavMeshData* foreign = Filled(true);
    StoredObject big = Store(*foreign);
    // Swaps the scalars that the tree describes. A blob is a run of single bytes to the tree, so
    // its contents are left alone, which is why Filled had to swap them beforehand.
    ASSERT_TRUE(SwapObjectDataToBigEndian(big.bytes, big.tree));

    const struct
    {
        const StoredObject* stored;
        bool bigEndian;
        // The four cases pair both byte orders with both readers.
        bool typeTree;
    } cases[] = {{&little, false, false}, {&little, false, true}, {&big, true, false}, {&big, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "big-endian " << c.bigEndian << ", type tree " << c.typeTree);
        // Created before the read so that it catches what the read logs; a blob that failed to
        // convert would leave a message.
        LogCapture log;
        NavMeshData* read = Make();
        EXPECT_TRUE(c.typeTree ? ReadTypeTree(*c.stored, *read, c.bigEndian)
                               : ReadBinary(c.stored->bytes, *read, c.bigEndian));
        ExpectSameData(*original, *read);
        EXPECT_TRUE(log.Messages().empty());
    }
}

// The first layout, with its build parameters kept apart.
struct VersionOneNavMeshData
{
    String m_Name{"Old", kMemTest};
    NavMeshData::TileArray m_NavMeshTiles;
    // Height, radius, climb and cell size, in the order in which the upgrade test checks them.
    NavMeshParams m_NavMeshParams{1.8f, 0.3f, 0.5f, 0.1f};
    bool upgradeable = true;

    // The same type name as the current class, so the stored tree passes for one of its own.
    static const char* GetTypeString() { return "NavMeshData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 1);
        // The version is all that differs between the two forms; the fields written are the same.
        transfer.SetVersion(upgradeable ? 1 : 2);
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    }
};

TEST_F(NavMeshDataTest, VersionOneParametersReplaceTheAgentSize)
{
    const std::vector<uint8_t> blob = WriteTileBlob(MakeGridTile(1, 1, 10.0f, Vector3f(), 0, 0));
    // Both rounds store the same parameters. With version 1 the height of 1.8 replaces the
    // default, while with version 2 the field is ignored and the default stays, so the upgrade
    // hangs on the version and not on the field's presence.
    for (bool upgradeable : {true, false})
    {
        SCOPED_TRACE(upgradeable ? "version 1" : "version 2 with a stray field");
        VersionOneNavMeshData old;
        old.upgradeable = upgradeable;
        old.m_NavMeshTiles.push_back(Tile(blob, 9));
        NavMeshData* read = Make();
        // Goes through the type tree because the old layout doesn't match what the binary reader
        // expects.
        ASSERT_TRUE(ReadTypeTree(Store(old), *read, false));
        const NavMeshBuildSettings& s = read->GetBuildSettings();
        const NavMeshBuildSettings defaults;
        EXPECT_EQ(s.agentHeight, upgradeable ? 1.8f : defaults.agentHeight);
        EXPECT_EQ(s.agentRadius, upgradeable ? 0.3f : defaults.agentRadius);
        EXPECT_EQ(s.agentClimb, upgradeable ? 0.5f : defaults.agentClimb);
        EXPECT_EQ(s.cellSize, upgradeable ? 0.1f : defaults.cellSize);
        EXPECT_STREQ(read->GetName(), "Old");
        ASSERT_EQ(read->GetNavMeshTiles().size(), 1u);
        EXPECT_EQ(read->GetNavMeshTiles()[0].m_MeshData.Size(), blob.size());
        EXPECT_EQ(read->GetNavMeshTiles()[0].m_Hash.bytes[0], 9);
    }
}

TEST_F(NavMeshDataTest, ForeignBlobsThatDoNotConvertAreReportedAndKept)
{
    std::vector<uint8_t> truncated = BigEndianBlob(WriteTileBlob(MakeGridTile(1, 1, 10.0f, Vector3f(), 0, 0)));
    // Cutting four bytes off the end leaves the header whole, so the header converts and the
    // failure comes from the body.
    truncated.resize(truncated.size() - 4);
    // Equal bytes read the same in either order, so swapping can't turn them into a valid header,
    // and this case fails one step earlier.
    const std::vector<uint8_t> garbage(80, 0x5A);
    const struct
    {
        const std::vector<uint8_t>* blob;
        const char* message;
    } cases[] = {{&truncated, "!NavMeshDataSwapEndian (&data[0], data.size ())"},
                 {&garbage, "!NavMeshHeaderSwapEndian (&data[0])"}};
    for (const auto& c : cases)
    {
        NavMeshData* data = Make();
        data->GetNavMeshTiles().push_back(Tile(*c.blob, 1));
        StoredObject stored = Store(*data);
        ASSERT_TRUE(SwapObjectDataToBigEndian(stored.bytes, stored.tree));
        LogCapture log;
        NavMeshData* read = Make();
        // The result is not checked: the test is about the one logged message and the tile that
        // stays in the list at its full size.
        ReadBinary(stored.bytes, *read, true);
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
        ASSERT_EQ(read->GetNavMeshTiles().size(), 1u);
        EXPECT_EQ(read->GetNavMeshTiles()[0].m_MeshData.Size(), c.blob->size());
    }
}

TEST_F(NavMeshDataTest, UpdateTilesDropsRemovedAndEmptyTilesThenAppends)
{
    NavMeshData* data = Make();
    const std::vector<uint8_t> blob = {1, 2, 3, 4};
    for (uint8_t i = 0; i < 4; ++i)
        data->GetNavMeshTiles().push_back(Tile(blob, i));
    // Tile 3 is not in the removed list; it goes because it has no mesh data.
    data->GetNavMeshTiles()[3].m_MeshData.Clear(); // an empty slot leaves too
    NavMeshData::TileArray added;
    added.push_back(Tile(blob, 10));
    added.push_back(Tile(blob, 11));
    DynamicArray<int32_t> removed(kMemTest), indices(kMemTest);
    removed.PushBack(1);
    // A stale entry, to show that UpdateTiles replaces the contents of the list and doesn't append
    // to them.
    indices.PushBack(99);
    data->UpdateTiles(removed, added, indices);
    std::vector<int> hashes;
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
        hashes.push_back(tile.m_Hash.bytes[0]);
    // Of tiles 0 to 3, tile 1 is removed and tile 3 is empty. The survivors 0 and 2 close up in
    // order, and the added 10 and 11 land at indices 2 and 3.
    EXPECT_EQ(hashes, (std::vector<int>{0, 2, 10, 11}));
    ASSERT_EQ(indices.Size(), 2u);
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 3);
    // The added tiles are taken out of the caller's array, which must not be expected to hold them
    // afterwards.
    EXPECT_TRUE(added.empty());
}

TEST_F(NavMeshDataTest, AutomaticLinkIsThirtyTwoStoredBytes)
{
    AutoOffMeshLinkData link;
    link.m_LinkType = 0xABCD;
    link.m_LinkDirection = 1;
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer write(buffer, 0);
    write.Transfer(link, "Base");
    ASSERT_TRUE(write.Complete());
    // Two vectors of 12 bytes and a radius of 4 make 28; the link type takes two more, and the
    // area and direction one each.
    ASSERT_EQ(buffer.Size(), 32u);
    // The low byte of the link type comes first, and the direction is the last byte of the record.
    EXPECT_EQ(buffer[28], 0xCD);
    EXPECT_EQ(buffer[31], 1);
}
} // namespace
