#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The skinning object of a renderer: its bones, three float4 rows each, in a
// dynamic buffer read through a float4 view.
struct GpuSkinningInfoD3D11 final : GpuSkinningInfo
{
    ~GpuSkinningInfoD3D11() override;
    int32_t GetBoneCount() const override { return boneCount; }

    int32_t boneCount = 0;
    ID3D11Buffer* poseBuffer = nullptr;
    ID3D11ShaderResourceView* poseView = nullptr;
};

// What one (channel mask, bones per vertex) skins with: the stream-output
// geometry stage and the vertex shader of the same bytecode, its input
// layout, and the bytes of one streamed vertex.
struct D3D11SkinningShaderSet
{
    ID3D11GeometryShader* streamOutput = nullptr;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11InputLayout* inputLayout = nullptr;
    uint32_t stride = 0;
};
