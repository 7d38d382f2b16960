/*
 * Writes meshes to byte buffers and reads them back, raw and compressed, and tests the packed
 * number vectors underneath. WriteMesh and ReadMesh make the round trip, while Leaves walks the
 * written bytes with the type tree to show what was stored and not just what reading restored.
 * Several compressed tests fill a CompressedMesh by hand and decode it, which fixes the stored
 * form independently of the encoder. One test pairs a version 5 type tree with matching bytes to
 * exercise the conversion of old arrays, and another covers colours kept in device order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Rendering/Mesh/CompressedMesh.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

using namespace MeshTestSupport;

namespace
{
DynamicArray<uint8_t> WriteMesh(Mesh& mesh, uint32_t flags = 0)
{
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToBuffer(buffer, mesh, flags);
    return buffer;
}

// A failed read is reported but the mesh is still returned, so the caller's own checks run as
// well.
MeshPtr ReadMesh(const DynamicArray<uint8_t>& buffer, uint32_t flags = 0)
{
    MeshPtr mesh = NewMesh();
    EXPECT_TRUE(ReadObjectFromBuffer(*mesh, buffer, flags));
    return mesh;
}

// The 32-bit value of each leaf "<field>/<child>" (the count of arrays as "<field>/size").
std::map<std::string, int32_t> Leaves(Mesh& mesh, const DynamicArray<uint8_t>& buffer)
{
    TypeTree tree;
    GenerateTypeTree(mesh, tree, 0);
    std::vector<uint8_t> data(buffer.begin(), buffer.end());
    std::map<std::string, int32_t> values;
    TypeTreeDataWalker walker(data, tree);
    walker.SetLeafVisitor(
        [&](const TypeTreeCursor& node, size_t position)
        {
            // The size and elements of an array hang below a node called Array. Skipping that node
            // names them after the field itself, as in m_IndexBuffer/size.
            TypeTreeCursor owner = node.Parent();
            if (std::string(owner.FieldName()) == "Array")
                owner = owner.Parent();
            // Four bytes are read whatever the leaf's real size, so a smaller leaf's value
            // includes the bytes after it. A leaf less than four bytes from the end of the data
            // keeps 0.
            int32_t value = 0;
            if (position + 4 <= data.size())
                memcpy(&value, data.data() + position, 4);
            // emplace keeps the first value for a key, so for array elements and repeated field
            // names the map holds the first occurrence.
            values.emplace(std::string(owner.FieldName()) + "/" + node.FieldName(), value);
        });
    EXPECT_TRUE(walker.Walk());
    return values;
}

// Adds tangents, byte colours and a second submesh with the triangle 3 2 1, so that a round trip
// covers more channels and more than one submesh.
MeshPtr NewDetailedQuad()
{
    MeshPtr mesh = NewQuad();
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    mesh->SetTangents(tangents, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 40}};
    mesh->SetColors32(colors, 4);
    mesh->SetSubMeshCount(2, false);
    const uint32_t second[3] = {3, 2, 1};
    mesh->SetIndices32(second, 3, 1, kPrimitiveTriangles, true);
    return mesh;
}

TEST(MeshSerializationTest, RawMeshRoundTrips)
{
    MeshPtr mesh = NewDetailedQuad();
    mesh->SetName("quad");
    std::vector<Vector3f> deltas(4, Vector3f(0, 1, 0));
    String error;
    AddBlendShape(*mesh, "up", 100, deltas.data(), 4, nullptr, 0, nullptr, 0, error);
    mesh->SetMeshUsageFlags(6);
    MeshPtr read = ReadMesh(WriteMesh(*mesh));
    EXPECT_STREQ(read->GetName(), "quad");
    EXPECT_EQ(read->GetVertexCount(), 4u);
    EXPECT_EQ(read->GetChannelMask(), mesh->GetChannelMask());
    // The size is the source's for both sides, so this comparison relies on the equal vertex count
    // and channel mask checked above.
    EXPECT_EQ(memcmp(read->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                     mesh->GetVertexData().GetDataSize()),
              0);
    EXPECT_EQ(Triangles(*read, 1), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(read->GetBlendShapeChannelCount(), 1);
    EXPECT_EQ(read->GetMeshUsageFlags(), 6);
    EXPECT_EQ(read->GetBounds(), mesh->GetBounds());
}

// At compression level 2 the raw index and vertex fields are written empty and the packed vectors
// carry the mesh. Reading rebuilds the raw data, so positions are compared with a tolerance, while
// indices and the channel mask must match exactly.
TEST(MeshSerializationTest, CompressedMeshWritesEmptyRawFieldsAndExpandsOnRead)
{
    MeshPtr mesh = NewDetailedQuad();
    mesh->SetMeshCompression(2);
    const DynamicArray<uint8_t> buffer = WriteMesh(*mesh);
    const std::map<std::string, int32_t> leaves = Leaves(*mesh, buffer);
    EXPECT_EQ(leaves.at("m_IndexBuffer/size"), 0);
    EXPECT_EQ(leaves.at("m_VertexData/m_VertexCount"), 0);
    EXPECT_EQ(leaves.at("m_VertexData/m_CurrentChannels"), 0);
    // Four vertices of three floats each.
    EXPECT_EQ(leaves.at("m_Vertices/m_NumItems"), 12);

    MeshPtr read = ReadMesh(buffer);
    ASSERT_EQ(read->GetVertexCount(), 4u);
    ASSERT_EQ(read->GetSubMeshCount(), 2u);
    EXPECT_EQ(Triangles(*read, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Triangles(*read, 1), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(read->GetChannelMask(), mesh->GetChannelMask());
    EXPECT_NEAR(Position(*read, 2).x, 1.0f, 1e-4f);
    EXPECT_NEAR(Position(*read, 2).y, 1.0f, 1e-4f);
    DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
    read->GetColors32(colors);
    EXPECT_EQ(colors[0].r, 255);
    EXPECT_EQ(colors[2].b, 255);

    // A copy keeps its raw data whatever the level.
    MeshPtr copy =
        ReadMesh(WriteMesh(*mesh, kTransferOptionSkipHierarchyReferences), kTransferOptionSkipHierarchyReferences);
    EXPECT_EQ(memcmp(copy->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                     mesh->GetVertexData().GetDataSize()),
              0);

    // Levels above 3 are read as 3.
    mesh->SetMeshCompression(9);
    EXPECT_EQ(ReadMesh(WriteMesh(*mesh))->GetMeshCompression(), 3);
}

// A submesh that fails the check on reading keeps its place but has its index count set to 0, so
// the other submeshes keep their numbers.
TEST(MeshSerializationTest, BadSubmeshesAreEmptied)
{
    MeshPtr mesh = NewQuad();
    mesh->SetSubMeshCount(3, false);
    // The quad has six 2-byte indices, 12 bytes in all. One index at offset 3 would end at byte 5,
    // inside the buffer, but 3 is not on an index boundary.
    mesh->GetSubMeshForWriting(1).firstByte = 3;
    mesh->GetSubMeshForWriting(1).indexCount = 1;
    SubMesh& beyond = mesh->GetSubMeshForWriting(2);
    beyond.firstByte = 0;
    // 100 indices need 200 bytes, far beyond the 12 present.
    beyond.indexCount = 100;
    LogCapture log;
    MeshPtr read = ReadMesh(WriteMesh(*mesh));
    EXPECT_EQ(read->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(read->GetSubMesh(1).indexCount, 0u);
    EXPECT_EQ(read->GetSubMesh(2).indexCount, 0u);
    EXPECT_EQ(log.Count("Mesh submesh refers to indices or vertices it does not have and was emptied"), 2u);

    // An index at or above the vertex count empties its submesh too.
    MeshPtr few = NewQuad();
    // indexBuffer is addressed in bytes: this turns the first index from 0 into 9 through its low
    // byte, while the mesh has four vertices.
    few->GetSharedState().indexBuffer[0] = 9;
    MeshPtr checked = ReadMesh(WriteMesh(*few));
    EXPECT_EQ(checked->GetSubMesh(0).indexCount, 0u);
}

// With the last argument of PackFloats true, the 8 bits asked for are adapted to the range of the
// values: 7 bits for a range of 0.5, 10 for 3, and 0 for 0.001, where nothing but the start value
// remains.
TEST(PackedBitVectorTest, AdjustedBitSizesFollowTheRange)
{
    const struct
    {
        float range;
        int bits;
    } cases[] = {{0.5f, 7}, {3.0f, 10}, {0.001f, 0}};
    for (const auto& c : cases)
    {
        // The first two values span the range and the third lies in the middle, so with 0 bits the
        // middle one must decode to m_Start.
        const float values[3] = {1.0f, 1.0f + c.range, 1.0f + c.range / 2};
        PackedFloatVector packed;
        packed.PackFloats(values, 1, 4, 3, 8, true);
        EXPECT_EQ(packed.m_BitSize, c.bits) << c.range;
        float out[3];
        packed.UnpackFloats(out, 1, 4, 0, -1);
        if (c.bits == 0)
            EXPECT_EQ(out[2], packed.m_Start);
        else
            EXPECT_NEAR(out[1], values[1], c.range / 100);
    }
    // Wide enough that the step count rounds up in single precision: the
    // top of the range still unpacks to the top, not to the bottom.
    for (int bits : {24, 25, 31, 32})
    {
        // A float has 24 significant bits. 2^24 - 1 is still exact, but 2^25 - 1 = 33554431 rounds
        // to 33554432, whose low 25 bits are all zero. Stored unclamped, the top value 5 would
        // therefore come back as -3.
        const float ends[2] = {-3.0f, 5.0f};
        PackedFloatVector wide;
        wide.PackFloats(ends, 1, 4, 2, bits, false);
        ASSERT_EQ(wide.m_BitSize, bits);
        float out[2];
        wide.UnpackFloats(out, 1, 4, 0, -1);
        EXPECT_EQ(out[0], -3.0f) << bits;
        EXPECT_NEAR(out[1], 5.0f, 1e-5f) << bits;
    }

    const float same[4] = {2, 2, 2, 2};
    PackedFloatVector flat;
    // One group of four equal values has a range of 0, so no bits and no data are needed, whatever
    // size is asked for.
    flat.PackFloats(same, 4, 16, 1, 8, false);
    EXPECT_EQ(flat.m_BitSize, 0);
    EXPECT_TRUE(flat.m_Data.Empty());

    const uint32_t ints[3] = {5, 0, 7};
    PackedIntVector packedInts;
    packedInts.PackInts(ints, 3);
    // The largest value, 7, is 111 in binary and needs three bits.
    EXPECT_EQ(packedInts.m_BitSize, 3);
    uint16_t back[3];
    packedInts.UnpackInts(back);
    EXPECT_EQ(back[2], 7);
}

// Holds the position of a single vertex and nothing else. The vertex count follows from these
// three floats, and the tests add or spoil the other parts.
CompressedMesh OneVertexCompressedMesh()
{
    CompressedMesh compressed;
    const float position[3] = {1, 2, 3};
    compressed.m_Vertices.PackFloats(position, 3, 12, 1, 16, false);
    return compressed;
}

// Weights are stored as integers that sum to 31 for a vertex. 10 10 10 leaves 1 for the fourth
// weight, which is not stored, and 31 then fills the second vertex by itself. The implied
// influence still has a stored bone index, so four weights go with five bones.
TEST(CompressedMeshTest, SkinDecodingIn31ths)
{
    CompressedMesh compressed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    const uint32_t weights[4] = {10, 10, 10, 31};
    const uint32_t bones[5] = {1, 2, 3, 4, 5};
    compressed.m_Weights.PackInts(weights, 4);
    compressed.m_BoneIndices.PackInts(bones, 5);
    MeshPtr mesh = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*mesh));
    ASSERT_EQ(mesh->GetSkin().Size(), 2u);
    const BoneInfluence& first = mesh->GetSkin()[0];
    EXPECT_FLOAT_EQ(first.weight[0], 10.0f / 31);
    EXPECT_FLOAT_EQ(first.weight[3], 1.0f / 31);
    EXPECT_EQ(first.boneIndex[3], 4);
    const BoneInfluence& second = mesh->GetSkin()[1];
    EXPECT_EQ(second.weight[0], 1.0f);
    EXPECT_EQ(second.boneIndex[0], 5);
    // Influences after the one that completes the sum stay zero.
    EXPECT_EQ(second.weight[1], 0.0f);

    // Compressing the decoded skin gives the same stored weights back.
    CompressedMesh again;
    // The decoded floats times 31 must round back to the same integers, and the implied 1 must
    // stay out of the list.
    again.Compress(*mesh, GetMeshCompressionBits(1));
    DynamicArray<uint32_t> stored(kMemTempAlloc);
    stored.Resize(again.m_Weights.m_NumItems);
    again.m_Weights.UnpackInts(stored.Data());
    EXPECT_EQ(std::vector<uint32_t>(stored.begin(), stored.end()), (std::vector<uint32_t>{10, 10, 10, 31}));
}

TEST(CompressedMeshTest, NormalsTexCoordLayoutsAndColours)
{
    CompressedMesh compressed = OneVertexCompressedMesh();
    // 0.8 squared twice gives 1.28, more than 1, so no real z exists. Decoding takes z as 0 and
    // scales x and y by 1 / sqrt(1.28), which gives 0.7071.
    const float normal[2] = {0.8f, 0.8f};
    compressed.m_Normals.PackFloats(normal, 2, 8, 1, 8, false);
    // Sign 0 makes z negative. With z at 0 the result is -0, which compares equal to 0, hence the
    // separate signbit check.
    const uint32_t sign[1] = {0};
    compressed.m_NormalSigns.PackInts(sign, 1);
    const float uv[3] = {0.25f, 0.5f, 0.75f};
    compressed.m_UV.PackFloats(uv, 3, 12, 1, 16, false);
    // Four bits describe one texture coordinate set, the first set in the lowest four. 4 gives a
    // set of one float and 5 a set of two, which together use the three floats in m_UV.
    compressed.m_UVInfo = 0x54;
    // 2.0 lies outside what a byte colour can hold, so the decoded channel has to be in float
    // format.
    const float colors[4] = {0.5f, 2.0f, 0.0f, 1.0f};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 1, 8, false);
    MeshPtr mesh = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*mesh));
    const Vector3f n = ChannelVector3(*mesh, kShaderChannelNormal, 0);
    EXPECT_NEAR(n.x, 0.7071f, 1e-3f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_TRUE(std::signbit(n.z));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, 1);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 2);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
}

TEST(CompressedMeshTest, InconsistentCountsAreRefused)
{
    struct Case
    {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*spoil)(CompressedMesh&);
    };
    // Three floats at 16 bits take 6 bytes, so a seventh is too many, and 40 bits are more than a
    // 32-bit value has. Two normal items suit one vertex but come without a sign; their bit size
    // of 0 means that no data bytes are expected for them. 0x7 announces texture coordinates
    // although m_UV is empty.
    const Case cases[] = {
        {"data length", [](CompressedMesh& c) { c.m_Vertices.m_Data.PushBack(0); }},
        {"bit size", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 40; }},
        {"normal count", [](CompressedMesh& c) { c.m_Normals.m_NumItems = 2, c.m_Normals.m_BitSize = 0; }},
        {"uv items", [](CompressedMesh& c) { c.m_UVInfo = 0x7; }},
        {"bone indices",
         [](CompressedMesh& c)
         {
             // A weight with no bone index to go with it.
             const uint32_t w[1] = {10};
             c.m_Weights.PackInts(w, 1);
         }},
        {"triangles",
         [](CompressedMesh& c)
         {
             // The one vertex has index 0, so index 1 is out of range.
             const uint32_t t[3] = {0, 1, 0};
             c.m_Triangles.PackInts(t, 3);
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh compressed = OneVertexCompressedMesh();
        c.spoil(compressed);
        MeshPtr mesh = NewQuad();
        LogCapture log;
        EXPECT_FALSE(compressed.Decompress(*mesh)) << c.what;
        EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u) << c.what;
        // Decompress must refuse before it changes the target: the compressed mesh has one vertex,
        // and the quad keeps its four.
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << c.what;
    }
}
} // namespace

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Builds serialized data by hand. Put appends a value's bytes in the machine's own order and Align
// pads with zeros to a multiple of four. Both return the object, so calls can be chained in field
// order.
struct Bytes
{
    std::vector<uint8_t> data;
    // The type of the argument sets the width: Put('o') appends one byte, Put<int32_t>(3) four.
    template <class T> Bytes& Put(T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
};

void Vector(TypeTreeBuilder& b, const char* name, const char* type, std::initializer_list<const char*> fields)
{
    b.BeginArray(name).Begin("data", type);
    for (const char* field : fields)
        b.Field(field, "float", 4);
    // The first End closes the element, the second the array.
    b.End().End();
}

// The bytes carry no names, so they must follow the fields of the tree in the same order and with
// the same widths. Reading turns the separate old arrays into one vertex layout and the isTriStrip
// value into a topology.
TEST(MeshSerializationTest, VersionFiveMeshesReadTheirOldArrays)
{
    TypeTreeBuilder b("Mesh");
    b.Version(5);
    b.String("m_Name");
    b.BeginArray("m_SubMeshes").Begin("data", "SubMesh").Version(1);
    for (const char* field : {"firstByte", "indexCount", "firstVertex", "vertexCount", "isTriStrip"})
        b.Field(field, "unsigned int", 4);
    b.End().End();
    b.Array("m_IndexBuffer", "UInt8", 1).Align();
    Vector(b, "m_Vertices", "Vector3f", {"x", "y", "z"});
    Vector(b, "m_UV", "Vector2f", {"x", "y"});
    b.BeginArray("m_Colors").Begin("data", "ColorRGBA").Version(2).Field("rgba", "unsigned int", 4).End().End();
    const TypeTree& tree = b.Finish();

    Bytes d;
    // A string is its length, its characters and padding: here 4 + 3 bytes and one zero.
    d.Put<int32_t>(3).Put('o').Put('l').Put('d').Align();
    // One submesh: firstByte 0, indexCount 4, firstVertex 0, vertexCount 4, isTriStrip 1.
    d.Put<int32_t>(1).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(1);
    // The count is in bytes, for four 2-byte indices. 8 is a multiple of four, so the alignment
    // after this array needs no padding.
    d.Put<int32_t>(8);
    for (uint16_t index : {0, 1, 2, 3})
        d.Put(index);
    d.Put<int32_t>(4);
    for (int v = 0; v < 4; ++v)
        d.Put(float(v)).Put(0.0f).Put(1.0f);
    d.Put<int32_t>(4);
    for (int v = 0; v < 4; ++v)
        d.Put(0.25f * v).Put(0.5f);
    d.Put<int32_t>(4);
    // The low byte is red and the high byte alpha, so vertex 2 reads back as (2, 0, 0, 255).
    for (uint32_t v = 0; v < 4; ++v)
        d.Put(0xFF000000u | v);

    MeshPtr mesh = NewMesh();
    BlockArrayCacheReader cache(d.data.data(), d.data.size());
    TypeTreeReadTransfer transfer;
    transfer.SetupReadTypeTree(tree.Root(), 0, d.data.size(), 0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(cache, 0, d.data.size());
    mesh->TransferTypeTreeRead(transfer);

    EXPECT_STREQ(mesh->GetName(), "old");
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    const VertexData& data = mesh->GetVertexData();
    // 0xD has bits 0, 2 and 3 set: positions, colours and the first texture coordinates. The old
    // data holds no normals, so bit 1 is clear.
    EXPECT_EQ(data.GetChannelMask(), 0xDu);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).dimension, 4);
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).dimension, 2);
    EXPECT_EQ(data.GetStream(1).channelMask, 0u) << "one stream";
    EXPECT_EQ(Position(*mesh, 3), Vector3f(3, 0, 1));
    DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
    mesh->GetColors32(colors);
    EXPECT_EQ(colors[2], ColorRGBA32(2, 0, 0, 255));
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kPrimitiveTriangleStrip);
    // The strip 0 1 2 3 as a list, with the second triangle turned to keep its winding.
    EXPECT_EQ(Triangles(*mesh, 0), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}
} // namespace

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// With the capability set, colours are held with red and blue exchanged and a mesh flag records
// this. SetColors32 and GetColors32 convert, so callers still see red first. Writing and reading
// must keep the bytes and the flag in step.
TEST(MeshSerializationTest, DeviceOrderColoursStayInDeviceOrder)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities object is shared by the whole program, so the last line puts the old value
    // back for tests that run later.
    const bool saved = caps.needsToSwizzleVertexColors;
    caps.needsToSwizzleVertexColors = true;
    MeshPtr mesh = NewQuad();
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    mesh->SetColors32(colors, 4);
    EXPECT_TRUE(mesh->GetMeshFlags() & kMeshColorsSwizzled);
    const VertexData& data = mesh->GetVertexData();
    EXPECT_EQ(data.GetChannelPointer(kShaderChannelColor)[0], 3) << "stored with red and blue exchanged";
    DynamicArray<ColorRGBA32> read(kMemTempAlloc);
    mesh->GetColors32(read);
    EXPECT_EQ(read[0], ColorRGBA32(1, 2, 3, 4));

    const DynamicArray<uint8_t> buffer = WriteMesh(*mesh);
    EXPECT_EQ(data.GetChannelPointer(kShaderChannelColor)[0], 3) << "writing leaves the mesh as it was";
    MeshPtr loaded = NewMesh();
    // The flag is set on the empty mesh before the read, so the loaded colours must again start
    // with 3, the device order, and not with 1.
    loaded->SetMeshFlags(loaded->GetMeshFlags() | kMeshColorsSwizzled);
    ASSERT_TRUE(ReadObjectFromBuffer(*loaded, buffer, 0));
    EXPECT_TRUE(loaded->GetMeshFlags() & kMeshColorsSwizzled);
    EXPECT_EQ(loaded->GetVertexData().GetChannelPointer(kShaderChannelColor)[0], 3);
    caps.needsToSwizzleVertexColors = saved;
}
} // namespace
