#pragma once

#include <cstdint>

#include "Runtime/Rendering/Mesh/PackedBitVector.h"

class Mesh;

// Bit widths of one compression level.
struct MeshCompressionBits
{
    int positions;
    int normals;
    int texCoords;
    int colors;
};
// Level 1 to 3 (a higher level uses 3's widths); level 0 is not compressed.
MeshCompressionBits GetMeshCompressionBits(int level);
constexpr int kMaxMeshCompression = 3;

// A mesh's vertex attributes, indices and skin quantised into packed bit vectors.
class CompressedMesh
{
public:
    void Compress(Mesh& mesh, const MeshCompressionBits& bits);
    // Rebuilds the mesh; false (after "Corrupt compressed mesh") when the
    // counts disagree, the mesh then keeps the data it had.
    bool Decompress(Mesh& mesh) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    // Texture channel k's dimension (0 absent) from m_UVInfo or the older rule.
    int GetUVDimension(int channel, uint32_t vertexCount) const;
    // Weights and bone indices that the skin decoding consumes for vc vertices.
    bool SkinIsConsistent(uint32_t vertexCount) const;
};
