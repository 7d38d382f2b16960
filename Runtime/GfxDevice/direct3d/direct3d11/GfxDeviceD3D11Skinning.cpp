// GPU skinning on the Direct3D 11 device: one point per vertex through a
// skinning vertex program whose outputs a geometry stage made from the same
// bytecode streams into the renderer's output buffer, without rasterization.
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Skinning.h"

#include <cstring>
#include <map>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCSkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"

namespace
{
// A bone is stored as three rows of four floats, 3 * 4 * 4 = 48 bytes; the fourth row of its
// matrix is not uploaded.
constexpr uint32_t kBoneBytes = 48;
constexpr int32_t kLevel10 = 3;
constexpr int32_t kLevel11 = 5;

// Takes the pointer by reference so that it is null afterwards, which makes a second call on the
// same pointer do nothing.
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The program format of a channel mask: position; with a normal; with a
// normal and a tangent; with a tangent. -1 for any other.
int SkinningFormatOf(uint32_t mask)
{
    // Bit 0 is position, bit 1 the normal and bit 7 the tangent, so 0x83 is 1 + 2 + 128, all three
    // channels.
    switch (mask)
    {
    case 0x1:
        return 0;
    case 0x3:
        return 1;
    case 0x83:
        return 2;
    case 0x81:
        return 3;
    default:
        return -1;
    }
}

// The channel mask of an interleaved skinning source by its stride.
uint32_t ChannelMaskOfStride(uint32_t stride)
{
    // Position and normal take 12 bytes each and the tangent 16: 24 is 12 + 12, 40 is 12 + 12 + 16
    // and 28 is 12 + 16. A stride not listed is skinned as position only.
    switch (stride)
    {
    case 24:
        return 0x3;
    case 40:
        return 0x83;
    case 28:
        return 0x81;
    default:
        return 0x1;
    }
}

// Bytes per vertex in the skin stream for 1, 2 or 4 bones. The fallback of 1 does not reach a
// draw, because GetSkinningShaderSet refuses other bone counts before SkinOnGpu asks for the
// stride.
uint32_t SkinStride(int32_t bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : bonesPerVertex == 4 ? 32 : 1;
}
} // namespace

struct D3D11SkinningHelper
{
    // Keyed by channel mask and bone count. Map nodes keep their address when others are inserted,
    // so current and the pointers GetSkinningShaderSet returns stay valid until ReleaseSkinning.
    std::map<uint32_t, D3D11SkinningShaderSet> shaderSets;
    // The set whose shaders the last skinning draw left bound, or null when the next one must bind
    // them itself.
    const D3D11SkinningShaderSet* current = nullptr;
    ID3D11DepthStencilState* noDepthState = nullptr;
};

GpuSkinningInfoD3D11::~GpuSkinningInfoD3D11()
{
    SafeRelease(poseView);
    SafeRelease(poseBuffer);
}

GpuSkinningInfo* GfxDeviceD3D11::CreateGpuSkinningInfo()
{
    // Null here tells the caller that the device's feature level is too low for GPU skinning.
    if (GetGraphicsCaps().d3d11FeatureLevel < kLevel10)
        return nullptr;
    return NewLabelled<GpuSkinningInfoD3D11>(kMemGfxDevice);
}

void GfxDeviceD3D11::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    DeleteLabelled(info, kMemGfxDevice);
}

void GfxDeviceD3D11::UpdateSkinSourceData(GpuSkinningInfo* info, const SkinSourceData* source)
{
    if (source == nullptr)
        return;
    // The matrices may still be being written by jobs, so the wait has to come before anything
    // reads them.
    JobGroupHandle fence = source->matricesFence;
    WaitForJobGroup(fence);
    if (info != nullptr && source->boneMatrices != nullptr && source->boneCount > 0)
        UpdatePoseBuffer(info, source->boneMatrices, source->boneCount);
    // Runs even when nothing was uploaded, so the owner gets its callback for every non-null
    // source. It must stay after the upload, which still reads boneMatrices.
    if (source->release != nullptr)
        source->release(source->owner);
}

void GfxDeviceD3D11::UpdatePoseBuffer(GpuSkinningInfo* info, const Matrix4x4f* matrices, int32_t count)
{
    auto* skinning = static_cast<GpuSkinningInfoD3D11*>(info);
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (skinning == nullptr || matrices == nullptr || count <= 0 || device == nullptr || context == nullptr)
        return;
    // The buffer fits one exact bone count, so both growing and shrinking recreate it. A buffer
    // that failed to be created stays null and is tried again on the next call.
    if (skinning->poseBuffer == nullptr || skinning->boneCount != count)
    {
        SafeRelease(skinning->poseView);
        SafeRelease(skinning->poseBuffer);
        skinning->boneCount = count;
        const D3D11_BUFFER_DESC desc = {uint32_t(count) * kBoneBytes,
                                        D3D11_USAGE_DYNAMIC,
                                        D3D11_BIND_SHADER_RESOURCE,
                                        D3D11_CPU_ACCESS_WRITE,
                                        0,
                                        0};
        device->CreateBuffer(&desc, nullptr, &skinning->poseBuffer);
        D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
        view.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
        view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        // One element is one float4 row, three to a bone: 10 bones give a 480-byte buffer seen as
        // 30 elements.
        view.Buffer = {0, uint32_t(count) * 3};
        if (skinning->poseBuffer != nullptr)
            device->CreateShaderResourceView(skinning->poseBuffer, &view, &skinning->poseView);
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Discarding gives fresh memory instead of waiting for draws that still read the old pose. The
    // old contents are lost, so the loop below has to write every bone.
    if (skinning->poseBuffer == nullptr ||
        FAILED(context->Map(skinning->poseBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return;
    auto* rows = static_cast<float*>(mapped.pData);
    for (int32_t b = 0; b < count; ++b)
    {
        const float* m = matrices[b].m_Data;
        // Transposes from column-major storage to rows and drops the bottom row. For bone 1, row
        // 2, column 3, the value m[14], the z translation, lands in float 12 + 8 + 3 = 23.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                rows[size_t(b) * 12 + size_t(row) * 4 + size_t(column)] = m[column * 4 + row];
    }
    context->Unmap(skinning->poseBuffer, 0);
}

const D3D11SkinningShaderSet* GfxDeviceD3D11::GetSkinningShaderSet(uint32_t channelMask, int32_t bonesPerVertex)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    if (m_Skinning == nullptr)
        m_Skinning = NewLabelled<D3D11SkinningHelper>(kMemGfxDevice);
    // The mask fills the low 16 bits and the bone count the bits above: mask 0x83 with 4 bones
    // gives 0x40083.
    const uint32_t key = channelMask + uint32_t(bonesPerVertex) * 65536u;
    auto found = m_Skinning->shaderSets.find(key);
    if (found != m_Skinning->shaderSets.end())
        return &found->second;
    const int format = SkinningFormatOf(channelMask);
    // Only 1, 2 and 4 bones have a program. Three bones, for example, yield -1 and a null result,
    // and nothing is cached for that key.
    const int variant = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (format < 0 || variant < 0)
        return nullptr;
    const std::vector<uint8_t> code = WriteStreamOutSkinningProgram(format, variant);
    // Position, then the normal as "TEXCOORD" 0 and the tangent as the next.
    D3D11_SO_DECLARATION_ENTRY declaration[3] = {};
    UINT entries = 0;
    UINT stride = 0;
    const bool normal = (channelMask & 0x2) != 0, tangent = (channelMask & 0x80) != 0;
    declaration[entries++] = {0, "POSITION", 0, 0, 3, 0};
    stride = 12;
    if (normal)
    {
        declaration[entries++] = {0, "TEXCOORD", 0, 0, 3, 0};
        stride += 12;
    }
    if (tangent)
    {
        // The semantic index follows the outputs present: the tangent is TEXCOORD 1 after a normal
        // but TEXCOORD 0 without one.
        declaration[entries++] = {0, "TEXCOORD", normal ? 1u : 0u, 0, 4, 0};
        stride += 16;
    }
    D3D11SkinningShaderSet set;
    set.stride = stride;
    device->CreateVertexShader(code.data(), code.size(), nullptr, &set.vertexShader);
    // Streaming out with no rasterized stream needs feature level 11. Below it stream 0 is named,
    // and rasterization is kept off by the null pixel shader and disabled depth test that
    // SkinOnGpu sets.
    const UINT rasterized = GetGraphicsCaps().d3d11FeatureLevel >= kLevel11 ? D3D11_SO_NO_RASTERIZED_STREAM : 0;
    device->CreateGeometryShaderWithStreamOutput(code.data(), code.size(), declaration, entries, &stride, 1, rasterized,
                                                 nullptr, &set.streamOutput);
    // The source's channels interleaved in stream 0, floats each.
    uint8_t layout[8][4] = {};
    uint8_t offset = 0;
    // Offsets grow only for channels present. Mask 0x83 puts position at 0, normal at 12 and
    // tangent at 24, ending at 40; mask 0x81 puts the tangent at 12 and ends at 28. These totals
    // equal the source strides and the stream output stride.
    for (const auto& [channel, dimension] : {std::pair<int, uint8_t>{0, 3}, {1, 3}, {7, 4}})
        if ((channelMask & (1u << channel)) != 0)
        {
            layout[channel][1] = offset;
            layout[channel][3] = dimension;
            offset = uint8_t(offset + dimension * 4);
        }
    auto* vertexDeclaration = reinterpret_cast<D3D11VertexDeclaration*>(
        GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(layout)));
    set.inputLayout = GetInputSignatures().GetInputLayout(
        vertexDeclaration, GetInputSignatures().Register(code.data(), code.size()), bonesPerVertex);
    return &m_Skinning->shaderSets.emplace(key, set).first->second;
}

void GfxDeviceD3D11::SkinOnGpu(const SkinOnGpuSource* source, GfxBuffer* skinBuffer, GpuSkinningInfo* info,
                               GfxBuffer* destination, int32_t vertexCount, int32_t, int32_t bonesPerVertex,
                               bool lastThisFrame)
{
    auto* skinning = static_cast<GpuSkinningInfoD3D11*>(info);
    auto* vertices = source != nullptr ? static_cast<BufferD3D11*>(source->vertexBuffer) : nullptr;
    auto* skin = static_cast<BufferD3D11*>(skinBuffer);
    auto* output = static_cast<BufferD3D11*>(destination);
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (skinning == nullptr || vertices == nullptr || skin == nullptr || output == nullptr || vertexCount <= 0 ||
        device == nullptr || context == nullptr)
        return;
    // This call also creates m_Skinning, so the helper may be dereferenced only after a non-null
    // result.
    const D3D11SkinningShaderSet* set = GetSkinningShaderSet(ChannelMaskOfStride(source->stride), bonesPerVertex);
    if (set == nullptr)
        return;
    const UINT zero = 0;
    context->SOSetTargets(1, &output->buffer, &zero);
    // Consecutive skinning draws with the same set skip the shader binds. Hull and domain stages
    // are cleared because a point list cannot be drawn with tessellation shaders bound.
    if (set != m_Skinning->current)
    {
        context->VSSetShader(set->vertexShader, nullptr, 0);
        context->GSSetShader(set->streamOutput, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        context->HSSetShader(nullptr, nullptr, 0);
        context->DSSetShader(nullptr, nullptr, 0);
        m_Skinning->current = set;
    }
    context->VSSetShaderResources(0, 1, &skinning->poseView);
    ID3D11Buffer* streams[2] = {vertices->buffer, skin->buffer};
    const UINT strides[2] = {source->stride, SkinStride(bonesPerVertex)};
    const UINT offsets[2] = {0, 0};
    context->IASetVertexBuffers(0, 2, streams, strides, offsets);
    // This record is shared with the device's other draws and is updated along with the bind, so
    // it needs no reset after the last skinning draw.
    if (set->inputLayout != m_CurrentInputLayout)
    {
        context->IASetInputLayout(set->inputLayout);
        m_CurrentInputLayout = set->inputLayout;
    }
    // Created on first use and kept until ReleaseSkinning. Depth and stencil are both off, which
    // together with the null pixel shader disables rasterization.
    if (m_Skinning->noDepthState == nullptr)
    {
        D3D11_DEPTH_STENCIL_DESC desc = {};
        desc.DepthEnable = FALSE;
        desc.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
        desc.DepthFunc = D3D12_COMPARISON_FUNC_LESS;
        desc.StencilEnable = FALSE;
        desc.StencilReadMask = 0xFF;
        desc.StencilWriteMask = 0xFF;
        desc.FrontFace = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                          D3D12_COMPARISON_FUNC_ALWAYS};
        desc.BackFace = desc.FrontFace;
        device->CreateDepthStencilState(&desc, &m_Skinning->noDepthState);
    }
    // Every draw binds its own depth-stencil state again.
    context->OMSetDepthStencilState(m_Skinning->noDepthState, 0);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
    // Each point emits one output vertex, so the results keep the source order: 1000 vertices at
    // stride 40 write 40000 bytes from the start of the destination.
    context->Draw(UINT(vertexCount), 0);
    if (lastThisFrame)
    {
        // The layer keeps no getters: the next draw binds its shaders, its
        // topology and the vertex stage's first view again from records that
        // say the skinning objects are bound.
        m_BoundShaders[kShaderStageVertex] = set->vertexShader;
        m_BoundShaders[kShaderStageGeometry] = set->streamOutput;
        m_BoundShaders[kShaderStageFragment] = nullptr;
        m_BoundShaders[kShaderStageHull] = nullptr;
        m_BoundShaders[kShaderStageDomain] = nullptr;
        m_BoundTextures[kShaderStageVertex][0] = -1;
        // Other draws may replace the shaders from here on, so the next skinning call must bind
        // its set again.
        m_Skinning->current = nullptr;
    }
    // The destination is unbound after every draw, since a buffer still bound as a stream output
    // target cannot be read as a vertex buffer.
    ID3D11Buffer* none = nullptr;
    context->SOSetTargets(1, &none, &zero);
}

// Releases the cached shaders and the depth state before the helper that holds them. With
// m_Skinning null again, a later GetSkinningShaderSet starts with an empty cache.
void GfxDeviceD3D11::ReleaseSkinning()
{
    if (m_Skinning == nullptr)
        return;
    for (auto& entry : m_Skinning->shaderSets)
    {
        SafeRelease(entry.second.streamOutput);
        SafeRelease(entry.second.vertexShader);
    }
    SafeRelease(m_Skinning->noDepthState);
    DeleteLabelled(m_Skinning, kMemGfxDevice);
    m_Skinning = nullptr;
}
