/*
 * Gives colour surfaces flagged for random write their bind flag and their unordered-access view.
 * Both functions rest on the same test of flag and feature level, so a view is attempted only for
 * surfaces whose texture should have been created with that flag.
 */
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"

namespace
{
constexpr uint32_t kSurfaceRandomWrite = 0x10;
constexpr int32_t kLevel11 = 5;
constexpr int32_t kDimension3D = 3;
constexpr int32_t kDimensionArray = 5;
constexpr int32_t kDimensionCubeArray = 6;
} // namespace

UINT GetD3D11RandomWriteBindFlag(const RenderSurface& surface)
{
    return (surface.flags & kSurfaceRandomWrite) != 0 && GetGraphicsCaps().d3d11FeatureLevel >= kLevel11
               ? static_cast<UINT>(D3D11_BIND_UNORDERED_ACCESS)
               : 0u;
}

bool MakeD3D11RandomWriteView(ID3D11Device& device, RenderSurfaceD3D11& surface, DXGI_FORMAT linear)
{
    // Needing no view counts as success, as does having no texture yet; unorderedAccessView then
    // stays as it was.
    if (GetD3D11RandomWriteBindFlag(surface) == 0 || surface.texture == nullptr)
        return true;
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = linear;
    if (surface.dim == kDimension3D)
    {
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        // Mip 0, first slice 0, then the slice count: a depth of 16 makes all 16 slices writable.
        desc.Texture3D = {0, 0, static_cast<UINT>(surface.depth)};
    }
    else if (surface.dim == kDimensionArray || surface.dim == kDimensionCubeArray)
    {
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray = {0, 0, static_cast<UINT>(surface.depth)};
    }
    else
    {
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        desc.Texture2D = {0};
    }
    ID3D11UnorderedAccessView* view = nullptr;
    if (FAILED(device.CreateUnorderedAccessView(surface.texture, &desc, &view)))
        return false;
    const String name =
        FormatString("RenderTexture-UAV-%d-color-%dx%d", surface.textureID.m_ID, surface.width, surface.height);
    // The length leaves out the terminating zero, since private data is sized in bytes.
    view->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
    // The surface takes over the reference that creation returned.
    surface.unorderedAccessView = view;
    return true;
}
