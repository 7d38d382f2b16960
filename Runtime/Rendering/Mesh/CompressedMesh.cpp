/*
 * Converts a mesh to quantised arrays and back. Compress packs the channels it finds, reducing
 * normals and tangents to x, y and sign flags and skin weights to whole shares of 31. Decompress
 * checks all of it, sizes the mesh and writes indices, channels and skin. An empty array marks an
 * absent channel, while m_UVInfo records which texture coordinates exist and how wide they are.
 * Compress, SkinIsConsistent and the skin loop in Decompress share one variable-length weight
 * format, so a change to it has to be made in all three.
 */
#include "Runtime/Rendering/Mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
constexpr uint32_t kMaxCompressedIndexCount = 1u << 26;
// Level n uses row n - 1, and no field gets more bits at a higher level.
const MeshCompressionBits kLevelBits[kMaxMeshCompression] = {{20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// Stores count flags per vertex, starting at component first; a value has to be above zero to give
// 1. Tangents pass first 2 and count 2, so the z and w flags of vertex v land at 2v and 2v + 1.
void PackSigns(PackedIntVector& out, const DynamicArray<float>& values, int dimension, int first, int count)
{
    const size_t vertices = values.Size() / dimension;
    DynamicArray<uint32_t> signs(kMemTempAlloc);
    signs.Resize(vertices * count);
    for (size_t v = 0; v < vertices; ++v)
        for (int k = 0; k < count; ++k)
            signs[v * count + k] = values[v * dimension + first + k] > 0.0f ? 1 : 0;
    out.PackInts(signs.Data(), signs.Size());
}

// x, y pairs of a 3- or 4-component array.
void PackXY(PackedFloatVector& out, const DynamicArray<float>& values, int dimension, int bits)
{
    const size_t vertices = values.Size() / dimension;
    out.PackFloats(values.Data(), 2, dimension * 4, static_cast<int>(vertices), bits, false);
}

// Rebuilds a unit vector's z from x and y; a zero sign negates it.
Vector3f DecodeUnit(float x, float y, uint32_t sign)
{
    // For x = 0.6 and y = 0, zz is 0.64 and z becomes 0.8. Rounding in the packed x and y can push
    // zz below zero; the vector is then scaled to unit length in the xy plane with z at 0.
    const float zz = static_cast<float>(1.0 - double(x) * x - double(y) * y);
    Vector3f v(x, y, 0.0f);
    if (zz >= 0.0f)
        v.z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f)
            v = Vector3f(x / length, y / length, 0.0f);
    }
    if (sign == 0)
        v.z = -v.z;
    return v;
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    // Clamping gives level 0 the first row and a level that is too high the last one.
    return kLevelBits[std::clamp(level, 1, kMaxMeshCompression) - 1];
}

// Returns 0 for an absent channel. With m_UVInfo set, each channel has four bits: 4 marks it
// present and the low two hold dimension - 1, so 0x65 means two components in channel 0 and three
// in channel 1. With m_UVInfo zero the item count decides: channel 0 has two components if there
// are items, and channel 1 has two if there are exactly four floats per vertex.
int CompressedMesh::GetUVDimension(int channel, uint32_t vertexCount) const
{
    if (m_UVInfo != 0)
    {
        const uint32_t group = (m_UVInfo >> (4 * channel)) & 0xF;
        return (group & 4) ? static_cast<int>(group & 3) + 1 : 0;
    }
    if (channel == 0)
        return m_UV.m_NumItems != 0 ? 2 : 0;
    if (channel == 1)
        return m_UV.m_NumItems != 0 && uint64_t(m_UV.m_NumItems) == 4ull * vertexCount ? 2 : 0;
    return 0;
}

// Replays the walk over the weights that Decompress makes, counting vertices and bone indices
// without writing anything. Passing it is what keeps that later loop within the skin and bone
// arrays.
bool CompressedMesh::SkinIsConsistent(uint32_t vertexCount) const
{
    if (!m_Weights.IsConsistent() || !m_BoneIndices.IsConsistent())
        return false;
    if (m_Weights.m_NumItems == 0)
        return true;
    // A vertex stores at most three weights and four bone indices.
    if (m_Weights.m_NumItems > 3ull * vertexCount || m_BoneIndices.m_NumItems > 4ull * vertexCount)
        return false;
    DynamicArray<uint32_t> weights(kMemTempAlloc);
    if (!weights.Resize(m_Weights.m_NumItems))
        return false;
    m_Weights.UnpackInts(weights.Data());
    uint64_t bones = 0, vertex = 0;
    uint32_t sum = 0;
    int slot = 0;
    for (uint32_t w : weights)
    {
        if (vertex >= vertexCount)
            return false;
        ++bones;
        ++slot;
        sum += w;
        // A vertex ends when its weights reach 31 or after three of them. If three fall short, a
        // fourth weight is implied and takes one more bone index. Weights 7, 7, 7 therefore use
        // four indices, while 15, 16 use two.
        if (sum >= 31 || slot == 3)
        {
            if (sum < 31)
                ++bones;
            ++vertex;
            sum = 0;
            slot = 0;
        }
    }
    return bones <= m_BoneIndices.m_NumItems;
}

bool CompressedMesh::IsConsistent() const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedIntVector* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Triangles};
    for (const PackedFloatVector* v : floats)
        if (!v->IsConsistent())
            return false;
    for (const PackedIntVector* v : ints)
        if (!v->IsConsistent())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t vc = m_Vertices.m_NumItems / 3;
    if (vc > kMaxMeshVertexCount)
        return false;
    // A normal is two floats and one sign flag. A tangent has two flags, one for z and one for w.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * vc || m_NormalSigns.m_NumItems != vc))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * vc || m_TangentSigns.m_NumItems != 2 * vc))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * vc)
        return false;
    uint64_t uvItems = 0;
    for (int k = 0; k < 4; ++k)
        uvItems += uint64_t(GetUVDimension(k, vc)) * vc;
    // Surplus floats are accepted; what matters is that each declared channel can be read in full.
    if (uvItems > m_UV.m_NumItems)
        return false;
    if (!SkinIsConsistent(vc))
        return false;
    // Items of zero bits take no stored bytes: bound the index count by what
    // a mesh can hold rather than by the data.
    if (m_Triangles.m_NumItems > kMaxCompressedIndexCount)
        return false;
    DynamicArray<uint32_t> triangles(kMemTempAlloc);
    if (!triangles.Resize(m_Triangles.m_NumItems))
        return false;
    m_Triangles.UnpackInts(triangles.Data());
    // Compared at full 32-bit width, because Decompress unpacks the same values into 16-bit
    // indices, where 65537 would turn into 1.
    for (uint32_t index : triangles)
        if (index >= vc)
            return false;
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsConsistent())
    {
        ErrorStringObject("Corrupt compressed mesh", &mesh);
        return false;
    }
    const uint32_t vc = m_Vertices.m_NumItems / 3;
    // Comes before the shared state is fetched, because the index buffer and the skin are
    // overwritten through that reference.
    mesh.UnshareData();
    MeshSharedState& shared = mesh.GetSharedState();
    shared.indexBuffer.Resize(size_t(m_Triangles.m_NumItems) * 2);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(shared.indexBuffer.Data()));

    VertexFormatPair formats[kShaderChannelCount];
    // Starts from the default formats, so only texture coordinates and float colours need an entry
    // of their own.
    memcpy(formats, GetDefaultChannelFormats(), sizeof(formats));
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelPosition;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    for (int k = 0; k < 4; ++k)
        if (const int dimension = GetUVDimension(k, vc))
        {
            channels |= 1u << (kShaderChannelTexCoord0 + k);
            formats[kShaderChannelTexCoord0 + k] = {kChannelFormatFloat, static_cast<uint8_t>(dimension)};
        }
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    // Colours whose stored range leaves 0 to 1 would be clamped by the 8-bit form, so they get
    // four floats per vertex instead.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        if (floatColors)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }
    uint32_t streams[kMaxVertexStreams];
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(vc, channels, channels, formats, streams);
    // The colour bytes written below are in plain component order, so a flag left from the mesh's
    // earlier colours must not survive. 8-bit colours are swizzled once they have all been
    // written.
    mesh.SetMeshFlags(mesh.GetMeshFlags() & ~kMeshColorsSwizzled);
    VertexData& data = mesh.GetVertexDataForWriting();
    // Catches a resize that did not take effect before anything is unpacked into vertex memory.
    if (data.GetVertexCount() != vc)
        return false;

    if (uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition))
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions), 3, data.GetChannelStride(kShaderChannelPosition),
                                0, static_cast<int>(vc));
    // Channels lie one after another in m_UV, and the offset counts floats. For 100 vertices with
    // two components in channel 0 and three in channel 1, channel 1 starts at 200.
    uint32_t uvOffset = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int dimension = GetUVDimension(k, vc);
        if (dimension == 0)
            continue;
        const int channel = kShaderChannelTexCoord0 + k;
        if (uint8_t* uv = data.GetChannelPointer(channel))
            m_UV.UnpackFloats(reinterpret_cast<float*>(uv), dimension, data.GetChannelStride(channel),
                              static_cast<int>(uvOffset), static_cast<int>(vc));
        uvOffset += static_cast<uint32_t>(dimension) * vc;
    }

    DynamicArray<float> pairs(kMemTempAlloc);
    DynamicArray<uint32_t> signs(kMemTempAlloc);
    // Writes x, y and z for each vertex and, for tangents, w as 1 or -1 at byte 12. The stride is
    // in bytes and covers the other channels in the same stream.
    auto decodeUnits = [&](const PackedFloatVector& xy, const PackedIntVector& packedSigns, int channel, bool tangent)
    {
        uint8_t* out = data.GetChannelPointer(channel);
        if (xy.m_NumItems == 0 || out == nullptr || !pairs.Resize(xy.m_NumItems) ||
            !signs.Resize(packedSigns.m_NumItems))
            return;
        xy.UnpackFloats(pairs.Data(), 2, 8, 0, static_cast<int>(vc));
        packedSigns.UnpackInts(signs.Data());
        const uint32_t stride = data.GetChannelStride(channel);
        for (uint32_t v = 0; v < vc; ++v)
        {
            const uint32_t zSign = tangent ? signs[2 * v] : signs[v];
            const Vector3f unit = DecodeUnit(pairs[2 * v], pairs[2 * v + 1], zSign);
            memcpy(out + size_t(v) * stride, &unit, sizeof(unit));
            if (tangent)
            {
                const float w = signs[2 * v + 1] != 0 ? 1.0f : -1.0f;
                memcpy(out + size_t(v) * stride + 12, &w, 4);
            }
        }
    };
    decodeUnits(m_Normals, m_NormalSigns, kShaderChannelNormal, false);
    decodeUnits(m_Tangents, m_TangentSigns, kShaderChannelTangent, true);

    if (uint8_t* colors = data.GetChannelPointer(kShaderChannelColor))
    {
        DynamicArray<float> values(kMemTempAlloc);
        if (values.Resize(size_t(vc) * 4))
        {
            m_FloatColors.UnpackFloats(values.Data(), 4, 16, 0, static_cast<int>(vc));
            const uint32_t stride = data.GetChannelStride(kShaderChannelColor);
            for (uint32_t v = 0; v < vc; ++v)
            {
                uint8_t* out = colors + size_t(v) * stride;
                if (floatColors)
                {
                    memcpy(out, &values[size_t(v) * 4], 16);
                    continue;
                }
                for (int k = 0; k < 4; ++k)
                {
                    const float c = values[size_t(v) * 4 + k];
                    // NaN and negative values become 0 and values above 1 become 255. Adding 0.5
                    // before the cast rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128.
                    out[k] = static_cast<uint8_t>((c >= 0.0f ? (c <= 1.0f ? c : 1.0f) : 0.0f) * 255.0f + 0.5f);
                }
            }
            if (!floatColors)
                mesh.SwizzleColorsForDevice(true);
        }
    }

    if (m_Weights.m_NumItems != 0)
    {
        DynamicArray<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        if (weights.Resize(m_Weights.m_NumItems) && bones.Resize(m_BoneIndices.m_NumItems) && shared.skin.Resize(vc))
        {
            m_Weights.UnpackInts(weights.Data());
            m_BoneIndices.UnpackInts(bones.Data());
            size_t cursor = 0, vertex = 0;
            uint32_t sum = 0;
            int slot = 0;
            for (uint32_t w : weights)
            {
                // One packed weight fills one slot of the current vertex. When the sum reaches 31
                // the unused slots are zeroed, and slot 4 signals that the vertex is complete.
                BoneInfluence& influence = shared.skin[vertex];
                influence.weight[slot] = static_cast<float>(double(w) / 31.0);
                influence.boneIndex[slot] = static_cast<int32_t>(bones[cursor++]);
                ++slot;
                sum += w;
                if (sum >= 31)
                {
                    for (; slot < 4; ++slot)
                    {
                        influence.weight[slot] = 0.0f;
                        influence.boneIndex[slot] = 0;
                    }
                }
                else if (slot == 3)
                {
                    // Three stored weights of 7 leave 31 - 21 = 10, so the fourth comes back as 10
                    // / 31.
                    influence.weight[3] = static_cast<float>(double(31 - sum) / 31.0);
                    influence.boneIndex[3] = static_cast<int32_t>(bones[cursor++]);
                    slot = 4;
                }
                if (slot == 4)
                {
                    ++vertex;
                    sum = 0;
                    slot = 0;
                }
            }
        }
    }
    return true;
}

// Starts from an empty object, because m_UVInfo is built up with OR and an array that is skipped
// has to stay empty to mean absent. The values buffer is reused for one channel after another, and
// an empty one means there is nothing to pack.
void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh();
    const VertexData& data = mesh.GetVertexData();
    const uint32_t vc = data.GetVertexCount();
    DynamicArray<float> values(kMemTempAlloc);

    ReadChannelAsFloats(mesh.GetVertexData(), kShaderChannelPosition, 3, values);
    if (!values.Empty())
        m_Vertices.PackFloats(values.Data(), 3, 12, static_cast<int>(vc), bits.positions, false);

    const DynamicArray<uint8_t>& indexBytes = mesh.GetSharedState().indexBuffer;
    m_Triangles.PackInts(reinterpret_cast<const uint16_t*>(indexBytes.Data()), indexBytes.Size() / 2);

    DynamicArray<float> uv(kMemTempAlloc);
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        const int dimension = data.GetChannel(channel).dimension;
        // The two bits that hold dimension - 1 cannot express more than four components.
        if (dimension == 0 || dimension > 4)
            continue;
        ReadChannelAsFloats(mesh.GetVertexData(), channel, dimension, values);
        uv.Append(values.Data(), values.Size());
        m_UVInfo |= static_cast<uint32_t>((dimension - 1) | 4) << (4 * k);
    }
    // All channels go in as a single run of floats, which is why Decompress finds each one by its
    // float offset.
    if (!uv.Empty())
        m_UV.PackFloats(uv.Data(), static_cast<int>(uv.Size()), 0, 1, bits.texCoords, true);

    ReadChannelAsFloats(mesh.GetVertexData(), kShaderChannelNormal, 3, values);
    if (!values.Empty())
    {
        PackXY(m_Normals, values, 3, bits.normals);
        PackSigns(m_NormalSigns, values, 3, 2, 1);
    }
    ReadChannelAsFloats(mesh.GetVertexData(), kShaderChannelTangent, 4, values);
    if (!values.Empty())
    {
        PackXY(m_Tangents, values, 4, bits.normals);
        PackSigns(m_TangentSigns, values, 4, 2, 2);
    }
    ReadChannelAsFloats(mesh.GetVertexData(), kShaderChannelColor, 4, values);
    if (!values.Empty())
        m_FloatColors.PackFloats(values.Data(), 4, 16, static_cast<int>(vc), bits.colors, false);

    const DynamicArray<BoneInfluence>& skin = mesh.GetSkin();
    if (skin.Empty())
        return;
    DynamicArray<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
    for (const BoneInfluence& influence : skin)
    {
        // n becomes the last slot with a nonzero weight. Zero weights before it are still stored,
        // since the reader assigns slots by position.
        int n = 0;
        for (int j = 1; j <= 3; ++j)
            if (influence.weight[j] != 0.0f)
                n = j;
        uint32_t sum = 0;
        int stored = 0;
        for (int j = 0; j < 3 && j <= n && sum < 31; ++j)
        {
            // Truncates to shares of 31 and caps the result at what is left, so the sum never
            // passes 31. A weight of 0.5 becomes 15.
            const uint32_t q = static_cast<uint32_t>(std::min(std::max(0.0f, 31.0f * influence.weight[j]), 31.0f));
            weights.PushBack(std::min<uint32_t>(q, 31 - sum));
            bones.PushBack(static_cast<uint32_t>(influence.boneIndex[j]));
            sum += weights.Back();
            ++stored;
        }
        // Completes the vertex so that a reader can tell where it ends. With the fourth slot in
        // use, its bone is stored and its weight is implied. Otherwise the last stored weight
        // takes the remainder: 0.5 and 0.5 give 15 and 15, then 15 and 16. An influence whose
        // weights are all zero ends with 31 on its first bone.
        if (n == 3 && sum < 31)
            bones.PushBack(static_cast<uint32_t>(influence.boneIndex[3]));
        else if (n < 3 && sum < 31 && stored > 0)
            weights.Back() += 31 - sum;
    }
    m_Weights.PackInts(weights.Data(), weights.Size());
    m_BoneIndices.PackInts(bones.Data(), bones.Size());
}
