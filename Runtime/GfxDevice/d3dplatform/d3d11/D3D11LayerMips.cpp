/*
 * Fills the lower mips of 2D textures, arrays and cubes by drawing each level from the one above
 * it. GenerateMips turns a shader-resource view into a range of levels and slices and passes it to
 * Generate; volumes take a separate path. Generate records one draw a level and slice through the
 * shared MipDrawer, moving single subresources between reading and writing, and submits at the
 * end.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerMips.h"

#include <algorithm>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"

namespace D3D11Layer
{
// The first level is only read and must already hold its contents. Unsuitable resources and start
// values out of range return false before anything is recorded.
bool MipGenerator::Generate(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip, UINT mipCount,
                            UINT firstSlice, UINT sliceCount)
{
    const D3D12_RESOURCE_DESC& desc = core.desc;
    const UINT levels = desc.MipLevels;
    if (core.isBuffer || core.staging || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        desc.SampleDesc.Count > 1 || (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) == 0 ||
        firstMip >= levels || firstSlice >= desc.DepthOrArraySize)
        return false;
    // Comparing with the levels left avoids overflow in the sum. With 10 levels and firstMip 2, a
    // count of 3 ends at 5, while ~0u ends at 10.
    const UINT lastMip = std::min<UINT>(levels, mipCount > levels - firstMip ? levels : firstMip + mipCount);
    const UINT lastSlice = std::min<UINT>(desc.DepthOrArraySize, firstSlice + sliceCount);
    // A single level has nothing below it to fill, which counts as success.
    if (lastMip <= firstMip + 1)
        return true;
    ID3D12Device* device = context.PipelineDevice();
    if (!m_Planes.Initialize(device, WriteMipPixelProgram(false), 0))
        return false;
    ID3D12PipelineState* pipeline = m_Planes.GetPipeline(device, format);
    D3D12_VERTEX_BUFFER_VIEW strip = {};
    if (pipeline == nullptr || !MipDrawer::WriteStrip(context, strip))
        return false;
    // Levels must go upwards within a slice, since each one reads what the draw before it wrote.
    for (UINT slice = firstSlice; slice < lastSlice; ++slice)
        for (UINT mip = firstMip + 1; mip < lastMip; ++mip)
        {
            // With 10 levels, mip 3 of slice 2 is subresource 23 and its source is 22. Their
            // states are tracked apart, so one texture can be read and drawn into in the same
            // draw.
            const UINT source = (mip - 1) + slice * levels;
            const UINT destination = mip + slice * levels;
            context.Transition(core, source, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
            context.Transition(core, destination, D3D12_RESOURCE_STATE_RENDER_TARGET);

            D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
            view.Format = format;
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            // Exactly one mip and one slice, so the program's coordinates need no level or slice
            // number and the view leaves out the subresource being written.
            view.Texture2DArray = {mip - 1, 1, slice, 1, 0, 0.0f};
            D3D12_CPU_DESCRIPTOR_HANDLE viewHandle = {};
            const UINT slot = m_Planes.NextView(context, viewHandle);
            device->CreateShaderResourceView(core.resource, &view, viewHandle);
            D3D12_RENDER_TARGET_VIEW_DESC targetView = {};
            targetView.Format = format;
            targetView.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            targetView.Texture2DArray = {mip, slice, 1, 0};
            const D3D12_CPU_DESCRIPTOR_HANDLE rtv = m_Planes.NextTarget();
            device->CreateRenderTargetView(core.resource, &targetView, rtv);
            // Sides stop at 1: mip 3 of a 256 x 4 texture is 32 x 1, although 4 >> 3 is 0.
            m_Planes.Draw(context.m_List, pipeline, slot, rtv, std::max<UINT>(1, static_cast<UINT>(desc.Width >> mip)),
                          std::max<UINT>(1, desc.Height >> mip), strip);
        }
    // The context's own draws set their root signature, heaps and targets
    // again on a new list.
    context.Submit();
    return true;
}
} // namespace D3D11Layer

namespace D3D11Layer
{
// The resource's type is asked first because the casts below are unchecked. Views that do not
// qualify are ignored silently, as the call returns nothing.
void ContextImpl::GenerateMips(ID3D11ShaderResourceView* view)
{
    if (view == nullptr)
        return;
    auto* shaderView = static_cast<ShaderResourceViewImpl*>(view);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    shaderView->m_Resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
    {
        GenerateVolumeMips(*shaderView);
        return;
    }
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    auto* texture = static_cast<Texture2DImpl*>(static_cast<ID3D11Texture2D*>(shaderView->m_Resource));
    // Textures made without the generate-mips flag are left untouched.
    if ((texture->m_Desc.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) == 0)
        return;
    // The levels and slices the view covers.
    const D3D11_SHADER_RESOURCE_VIEW_DESC& desc = shaderView->m_Desc;
    // Dimensions without slices of their own keep these defaults and cover slice 0 alone.
    UINT firstMip = 0, mips = 1, firstSlice = 0, slices = 1;
    switch (desc.ViewDimension)
    {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        firstMip = desc.Texture2D.MostDetailedMip;
        mips = desc.Texture2D.MipLevels;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        firstMip = desc.Texture2DArray.MostDetailedMip;
        mips = desc.Texture2DArray.MipLevels;
        firstSlice = desc.Texture2DArray.FirstArraySlice;
        slices = desc.Texture2DArray.ArraySize;
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        firstMip = desc.TextureCube.MostDetailedMip;
        mips = desc.TextureCube.MipLevels;
        // Cube faces are array slices, six to a cube.
        slices = 6;
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        firstMip = desc.TextureCubeArray.MostDetailedMip;
        mips = desc.TextureCubeArray.MipLevels;
        // First2DArrayFace already counts faces, while NumCubes counts cubes: 2 cubes from face 6
        // cover slices 6 to 17.
        firstSlice = desc.TextureCubeArray.First2DArrayFace;
        slices = desc.TextureCubeArray.NumCubes * 6;
        break;
    default:
        return;
    }
    // Uses the view's format, not the texture's, which may be typeless and could not be sampled or
    // drawn into.
    m_Mips.Generate(*this, texture->core, desc.Format, firstMip, mips, firstSlice, slices);
}
} // namespace D3D11Layer
