// A mesh read from its stored form (raw or compressed, with blend shapes and
// skin), then used the way loading and rendering use it, its stored skin
// included: skinned on the CPU with each influence count where the skinned
// renderer would skin it. The first byte chooses the byte order of the rest.

#include <vector>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Skinning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    Mesh mesh(kMemBaseObject, kCreateObjectDefault);
    if (swapped)
    {
        SwappedBinaryReadTransfer transfer(data + 1, size - 1, 0, kMemBaseObject);
        mesh.TransferBinaryReadSwapped(transfer);
    }
    else
    {
        BinaryReadTransfer transfer(data + 1, size - 1, 0, kMemBaseObject);
        mesh.TransferBinaryRead(transfer);
    }
    DynamicArray<uint32_t> triangles(kMemTempAlloc);
    mesh.GetAllTriangles(triangles);
    mesh.RecalculateBounds();
    mesh.GetBonesBounds();
    mesh.ValidateBoneIndices(static_cast<int>(mesh.GetBindPoses().Size()));
    mesh.FormatVerticesForDevice();

    // Every channel at full weight, applied to a copy of the positions.
    const VertexData& vertices = mesh.GetVertexData();
    const uint8_t* positions = vertices.GetChannelPointer(kShaderChannelPosition);
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    if (positions != nullptr && vertices.GetChannel(kShaderChannelPosition).format == kChannelFormatFloat &&
        vertices.GetChannel(kShaderChannelPosition).dimension == 3 && !shapes.channels.empty())
    {
        const uint32_t stride = vertices.GetChannelStride(kShaderChannelPosition);
        std::vector<uint8_t> out(size_t(stride) * vertices.GetVertexCount() + 16);
        std::vector<float> weights(shapes.channels.size(), 100.0f);
        BlendShapeVertexLayout layout{out.data(), vertices.GetVertexCount(), stride, -1, -1};
        ApplyBlendShapes(shapes, positions, layout, weights.data(), weights.size());
    }
    // The skinned renderer's checks, then every kernel over the stored skin.
    const int boneCount = static_cast<int>(mesh.GetBindPoses().Size());
    if (CanSkinVertices(mesh) && SkinInfluencesFit(mesh, boneCount) && !mesh.GetSkin().Empty() && boneCount > 0)
        for (int bonesPerVertex : {1, 2, 4})
        {
            SkinningRequest* job = AllocateSkinningJob(boneCount, static_cast<uint32_t>(shapes.channels.size()), false);
            if (job == nullptr)
                break;
            SetSkinningSource(mesh, *job);
            for (int b = 0; b < boneCount; ++b)
                job->boneMatrices[b].SetIdentity();
            for (uint32_t c = 0; c < job->blendWeightCount; ++c)
                job->blendWeights[c] = 50.0f;
            job->blendShapes = job->blendWeightCount != 0 ? &shapes : nullptr;
            job->bonesPerVertex = bonesPerVertex;
            job->skinData = mesh.GetSharedState().GetSkinWeights(bonesPerVertex);
            job->influencesChecked = true;
            std::vector<uint8_t> out(size_t(job->destStride) * job->vertexCount);
            job->destVertices = out.data();
            SkinCPU(job);
            ReleaseSkinningJob(job);
        }
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(written, 0);
        mesh.TransferBinaryWrite(transfer);
    }
    mesh.BeforeDestroy();
    return 0;
}
