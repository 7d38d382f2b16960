/*
 * Turns one mip level of a texture into decimal text by copying it to a CPU-readable staging
 * texture, mapping that and printing its bytes. The texel helpers then cut single texels out of
 * such text, relying on the same " | " separator. The device, context and texture registry are the
 * D3D11 backend's globals, so a device must exist before a non-null resource is read.
 */
#pragma once

#include <algorithm>
#include <string>

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"

// Every RGBA8 texel of one level of a 2D texture's first slice or of a
// volume (slices, rows, columns) as text, " | " between texels, read
// through a staging copy; "none" without a resource, "unread" when it could
// not be read.
inline std::string D3D11TexelText(ID3D11Resource* resource, UINT mip)
{
    if (resource == nullptr)
        return "none";
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    ID3D11Device* device = GetD3D11Device();
    ID3D11Resource* staging = nullptr;
    UINT width = 0, height = 0, depth = 1;
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
    {
        D3D11_TEXTURE3D_DESC desc = {};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
        // Bind and misc flags become 0 because a staging resource cannot be bound; the mip count
        // stays, so mip means the same level in both textures.
        desc = {desc.Width, desc.Height,           desc.Depth, desc.MipLevels, desc.Format, D3D11_USAGE_STAGING,
                0,          D3D11_CPU_ACCESS_READ, 0};
        width = desc.Width, height = desc.Height, depth = std::max(1u, desc.Depth >> mip);
        device->CreateTexture3D(&desc, nullptr, reinterpret_cast<ID3D11Texture3D**>(&staging));
    }
    else if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        // With one slice, subresource index and mip level coincide; in the source, slice 0 has the
        // same indices.
        desc.ArraySize = 1;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        width = desc.Width, height = desc.Height;
        device->CreateTexture2D(&desc, nullptr, reinterpret_cast<ID3D11Texture2D**>(&staging));
    }
    // Buffers and 1D textures match neither branch and end here too.
    if (staging == nullptr)
        return "unread";
    width = std::max(1u, width >> mip), height = std::max(1u, height >> mip);
    ID3D11DeviceContext* context = GetD3D11Context();
    context->CopySubresourceRegion(staging, mip, 0, 0, 0, resource, mip, nullptr);
    std::string text = "unread";
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, mip, D3D11_MAP_READ, 0, &mapped)))
    {
        text.clear();
        for (UINT z = 0; z < depth; ++z)
            for (UINT y = 0; y < height; ++y)
                for (UINT x = 0; x < width * 4; ++x)
                {
                    // Rows and slices may be padded, so the mapped pitches give the offsets, not
                    // the width.
                    const auto* row =
                        static_cast<const uint8_t*>(mapped.pData) + z * mapped.DepthPitch + y * mapped.RowPitch;
                    // Bytes 1 to 8 become "1 2 3 4 | 5 6 7 8"; a new row also starts with " | ".
                    text += (text.empty() ? "" : x % 4 == 0 ? " | " : " ") + std::to_string(row[x]);
                }
        context->Unmap(staging, mip);
    }
    staging->Release();
    return text;
}

// The first and the last texel of such a text.
inline std::string FirstTexel(const std::string& texels)
{
    // Without a separator, find gives npos and the whole text returns.
    return texels.substr(0, texels.find(" | "));
}

inline std::string LastTexel(const std::string& texels)
{
    const size_t at = texels.rfind(" | ");
    return at == std::string::npos ? texels : texels.substr(at + 3);
}

// The resource registered under a texture id, or null.
inline ID3D11Resource* D3D11ResourceOf(DeviceTextureId id)
{
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(id);
    // No reference is added, so the caller must not release it.
    return entry != nullptr ? entry->resource : nullptr;
}
