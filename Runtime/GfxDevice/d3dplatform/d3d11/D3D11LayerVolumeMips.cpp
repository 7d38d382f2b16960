// GenerateMips of volume textures in our Direct3D 11 layer: each depth
// slice of a level is one draw sampling the level above at the slice's
// depth with linear filtering in all three directions, which averages the
// 2 x 2 x 2 texels the slice's texel covers.
#include <algorithm>
#include <bit>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"

namespace D3D11Layer
{
bool MipGenerator::GenerateVolume(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip,
                                  UINT mipCount)
{
    const D3D12_RESOURCE_DESC& desc = core.desc;
    const UINT levels = desc.MipLevels;
    if (core.staging || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE3D ||
        (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) == 0 || firstMip >= levels)
        return false;
    const UINT lastMip = mipCount > levels - firstMip ? levels : firstMip + mipCount;
    if (lastMip <= firstMip + 1)
        return true;
    ID3D12Device* device = context.PipelineDevice();
    // The depth comes as the first of a whole vector of root constants (the
    // program reads cb0[0], 16 bytes).
    if (!m_Volumes.Initialize(device, WriteMipPixelProgram(true), 4))
        return false;
    ID3D12PipelineState* pipeline = m_Volumes.GetPipeline(device, format);
    D3D12_VERTEX_BUFFER_VIEW strip = {};
    if (pipeline == nullptr || !MipDrawer::WriteStrip(context, strip))
        return false;
    // A volume has one subresource a level, which every slice of it shares.
    for (UINT mip = firstMip + 1; mip < lastMip; ++mip)
    {
        context.Transition(core, mip - 1, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        context.Transition(core, mip, D3D12_RESOURCE_STATE_RENDER_TARGET);
        D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
        view.Format = format;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Texture3D = {mip - 1, 1, 0.0f};
        D3D12_CPU_DESCRIPTOR_HANDLE viewHandle = {};
        const UINT slot = m_Volumes.NextView(context, viewHandle);
        device->CreateShaderResourceView(core.resource, &view, viewHandle);
        const UINT width = std::max<UINT>(1, static_cast<UINT>(desc.Width >> mip));
        const UINT height = std::max<UINT>(1, desc.Height >> mip);
        const UINT depth = std::max<UINT>(1, static_cast<UINT>(desc.DepthOrArraySize) >> mip);
        for (UINT slice = 0; slice < depth; ++slice)
        {
            D3D12_RENDER_TARGET_VIEW_DESC targetView = {};
            targetView.Format = format;
            targetView.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
            targetView.Texture3D = {mip, slice, 1};
            const D3D12_CPU_DESCRIPTOR_HANDLE rtv = m_Volumes.NextTarget();
            device->CreateRenderTargetView(core.resource, &targetView, rtv);
            // The middle of the slice in the level above's depth (0 to 1).
            const UINT constants[4] = {
                std::bit_cast<UINT>((static_cast<float>(slice) + 0.5f) / static_cast<float>(depth)), 0, 0, 0};
            m_Volumes.Draw(context.m_List, pipeline, slot, rtv, width, height, strip, constants);
        }
    }
    // The context's own draws set their root signature, heaps and targets
    // again on a new list.
    context.Submit();
    return true;
}

void ContextImpl::GenerateVolumeMips(ShaderResourceViewImpl& view)
{
    auto* texture = static_cast<Texture3DImpl*>(static_cast<ID3D11Texture3D*>(view.m_Resource));
    const D3D11_SHADER_RESOURCE_VIEW_DESC& desc = view.m_Desc;
    if ((texture->m_Desc.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) == 0 ||
        desc.ViewDimension != D3D11_SRV_DIMENSION_TEXTURE3D)
        return;
    m_Mips.GenerateVolume(*this, texture->core, desc.Format, desc.Texture3D.MostDetailedMip, desc.Texture3D.MipLevels);
}
} // namespace D3D11Layer
