// Our Direct3D 11 layer's texture regions, volumes and the views of
// textures: shader-resource, render-target binding, depth-stencil and
// resolves.
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"

namespace D3D11Layer
{
// Copies caller memory into one subresource by way of an upload page: the box is checked, laid out
// as a small texture of its own, written row by row into the page, then copied on the command
// list. Data points at the box's first texel, not at the texture's origin, and the two pitches
// describe the caller's layout. Invalid boxes are dropped without an error.
void ContextImpl::UpdateTextureRegion(ResourceCore& core, UINT subresource, const D3D11_BOX* box, const uint8_t* data,
                                      UINT rowPitch, UINT depthPitch)
{
    const bool volume = core.desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // Subresources are numbered mip first, then slice, so the remainder is the mip. With 9 mips,
    // subresource 11 is mip 2 of slice 1, and a width of 256 shrinks to 64. The floor of 1 keeps
    // the small end of a non-square chain from reaching zero.
    const UINT mip = subresource % core.desc.MipLevels;
    const UINT width = static_cast<UINT>(std::max<uint64_t>(1, core.desc.Width >> mip));
    const UINT height = std::max(1u, core.desc.Height >> mip);
    // DepthOrArraySize is a depth only for volumes. For a 2D array it counts slices, which do not
    // shrink with the mip, and each slice is a subresource of its own, so the depth here is 1.
    const UINT depth = volume ? std::max(1u, static_cast<UINT>(core.desc.DepthOrArraySize) >> mip) : 1u;
    D3D11_BOX region = {0, 0, 0, width, height, depth};
    if (box != nullptr)
        region = *box;
    // An empty or inverted box copies nothing. A box reaching past the mip is refused whole rather
    // than clipped, since clipping would also have to move the data pointer. These checks also
    // keep the unsigned subtractions below from wrapping.
    if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back ||
        region.right > width || region.bottom > height || region.back > depth)
        return;
    // The footprint of the box alone, at offset 0 of a page.
    D3D12_RESOURCE_DESC boxDesc = core.desc;
    boxDesc.Width = region.right - region.left;
    boxDesc.Height = region.bottom - region.top;
    boxDesc.DepthOrArraySize = static_cast<UINT16>(region.back - region.front);
    // With one mip and one sample the description has a single subresource for the box, which is
    // why the footprint query below asks for subresource 0, count 1.
    boxDesc.MipLevels = 1;
    boxDesc.SampleDesc = {1, 0};
    boxDesc.Flags = D3D12_RESOURCE_FLAG_NONE;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = {};
    UINT rows = 0;
    uint64_t rowSize = 0;
    uint64_t total = 0;
    // RowPitch comes back padded to 256 bytes while rowSize is the bytes really used. A 10 by 10
    // box of 4-byte texels gives rowSize 40, RowPitch 256 and 10 rows. For block-compressed
    // formats, rows counts rows of blocks, not texels.
    m_Device->m_Device->GetCopyableFootprints(&boxDesc, 0, 1, 0, &footprint, &rows, &rowSize, &total);
    UploadPage* page = AcquirePage(total);
    if (page == nullptr)
        return;
    // Slices of a volume lie one after another in the page, each taking rows times the padded
    // pitch. This must match the footprint, because the GPU copy derives its slice step from it.
    const uint64_t slicePitch = static_cast<uint64_t>(footprint.Footprint.RowPitch) * rows;
    // Source and destination step by different pitches, so the rows cannot be copied as one block.
    // Copying rowSize bytes, not RowPitch, avoids reading beyond the end of the caller's last row.
    for (UINT slice = 0; slice < footprint.Footprint.Depth; ++slice)
        for (UINT row = 0; row < rows; ++row)
            memcpy(page->data + slice * slicePitch + static_cast<uint64_t>(row) * footprint.Footprint.RowPitch,
                   data + static_cast<uint64_t>(slice) * depthPitch + static_cast<uint64_t>(row) * rowPitch, rowSize);
    Transition(core, subresource, D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = core.resource;
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    to.SubresourceIndex = subresource;
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = page->buffer;
    from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    from.PlacedFootprint = footprint;
    // The box offset applies to the destination alone. The null source box takes the whole
    // footprint, which already has exactly the size of the region.
    m_List->CopyTextureRegion(&to, region.left, region.top, region.front, &from, nullptr);
}

HRESULT DeviceImpl::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture3D** texture)
{
    // The depth limit matters because Direct3D 12 keeps depth in 16 bits: 65536 would be cut to 0
    // by the cast below.
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->Depth == 0 || desc->Depth > 0xFFFF)
        return E_INVALIDARG;
    D3D12_RESOURCE_DESC made = {};
    made.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    made.Width = desc->Width;
    made.Height = desc->Height;
    made.DepthOrArraySize = static_cast<UINT16>(desc->Depth);
    // The mip count is worked out against the largest of the three sides, as a volume halves in
    // depth too: 16 by 16 by 64 has a full chain of 7 levels, not 5.
    made.MipLevels = MipLevelsOf(desc->MipLevels, std::max({desc->Width, desc->Height, desc->Depth}));
    made.Format = desc->Format;
    made.SampleDesc = {1, 0};
    made.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    return MakeTextureObject<Texture3DImpl>(*this, *desc, made, data, texture);
}

// The view of a whole resource: every mip of every slice, cubes for cube
// textures.
D3D11_SHADER_RESOURCE_VIEW_DESC WholeResourceView(ID3D11Resource* resource, const ResourceCore& core)
{
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = core.desc.Format;
    if (core.desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
    {
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        desc.Texture3D = {0, core.desc.MipLevels};
        return desc;
    }
    D3D11_TEXTURE2D_DESC texture = {};
    // The cube flag exists in the Direct3D 11 description and has no counterpart in the Direct3D
    // 12 one, so the texture itself is asked.
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&texture);
    const UINT slices = core.desc.DepthOrArraySize;
    if (texture.SampleDesc.Count > 1)
    {
        desc.ViewDimension = slices > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
        desc.Texture2DArray = {0, 1, 0, slices};
    }
    else if ((texture.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0 && slices % 6 == 0)
    {
        desc.ViewDimension = slices == 6 ? D3D11_SRV_DIMENSION_TEXTURECUBE : D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
        // Six slices make a plain cube and 12 a cube array with NumCubes 2. Filling the array
        // member serves both cases, since its first two fields overlay the mip fields of
        // TextureCube in the union.
        desc.TextureCubeArray = {0, core.desc.MipLevels, 0, slices / 6};
    }
    else
    {
        desc.ViewDimension = slices > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
        // The same overlay holds here: Texture2D shares its two mip fields with the start of
        // Texture2DArray, so a single assignment covers one slice or many.
        desc.Texture2DArray = {0, core.desc.MipLevels, 0, slices};
    }
    return desc;
}

// Translates the view description to Direct3D 12, checks it against the resource, then writes a
// descriptor into a heap made for this view. Each case sets fits; a dimension without a case, such
// as 1D, leaves it false and ends in E_INVALIDARG before anything is allocated.
HRESULT DeviceImpl::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view)
{
    ResourceCore* core = CoreOf(resource);
    if (core == nullptr || core->staging || (core->isBuffer && desc == nullptr))
        return E_INVALIDARG;
    D3D11_SHADER_RESOURCE_VIEW_DESC chosen = desc != nullptr ? *desc : WholeResourceView(resource, *core);
    // An unknown format on a texture means the texture's own format. On a buffer it must stay
    // unknown, because that is what marks a structured view further down.
    if (chosen.Format == DXGI_FORMAT_UNKNOWN && !core->isBuffer)
        chosen.Format = core->desc.Format;
    D3D12_SHADER_RESOURCE_VIEW_DESC made = {};
    made.Format = chosen.Format;
    // The cast relies on both APIs numbering their view dimensions alike. BUFFEREX is the
    // exception: its number means something else in Direct3D 12, so its case overwrites this
    // value.
    made.ViewDimension = static_cast<D3D12_SRV_DIMENSION>(chosen.ViewDimension);
    made.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    const bool volume = core->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // A volume counts as one slice, since its DepthOrArraySize holds the depth.
    const UINT slices = volume ? 1u : core->desc.DepthOrArraySize;
    const UINT mips = core->desc.MipLevels;
    // The view's mips and slices must lie inside the resource.
    const auto mipsInside = [mips](UINT first, UINT count)
    { return first < mips && (count == ~0u || (count != 0 && first + count <= mips)); };
    bool fits = false;
    switch (chosen.ViewDimension)
    {
    case D3D11_SRV_DIMENSION_BUFFER:
    {
        D3D11_BUFFER_DESC buffer = {};
        static_cast<ID3D11Buffer*>(resource)->GetDesc(&buffer);
        // A structured view takes its element size from the buffer and needs it to be nonzero. A
        // typed view gets its element size from the format, so Direct3D 12 wants a stride of 0.
        const UINT stride = chosen.Format == DXGI_FORMAT_UNKNOWN ? buffer.StructureByteStride : 0;
        made.Buffer.FirstElement = chosen.Buffer.FirstElement;
        made.Buffer.NumElements = chosen.Buffer.NumElements;
        made.Buffer.StructureByteStride = stride;
        fits =
            core->isBuffer && chosen.Buffer.NumElements != 0 && (chosen.Format != DXGI_FORMAT_UNKNOWN || stride != 0);
        break;
    }
    case D3D11_SRV_DIMENSION_BUFFEREX:
        // Raw views read 32-bit words of a buffer.
        made.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        made.Buffer.FirstElement = chosen.BufferEx.FirstElement;
        made.Buffer.NumElements = chosen.BufferEx.NumElements;
        made.Buffer.Flags = (chosen.BufferEx.Flags & D3D11_BUFFEREX_SRV_FLAG_RAW) != 0 ? D3D12_BUFFER_SRV_FLAG_RAW
                                                                                       : D3D12_BUFFER_SRV_FLAG_NONE;
        // Elements are counted as 4 bytes each: first 16 with 48 elements ends at byte 256, which
        // must not exceed dataWidth. The sum is widened to 64 bits before multiplying so large
        // values cannot wrap. A raw view must also have the R32_TYPELESS format that Direct3D
        // requires.
        fits = core->isBuffer && chosen.BufferEx.NumElements != 0 &&
               (made.Buffer.Flags == D3D12_BUFFER_SRV_FLAG_NONE || chosen.Format == DXGI_FORMAT_R32_TYPELESS) &&
               (uint64_t(chosen.BufferEx.FirstElement) + chosen.BufferEx.NumElements) * 4 <= core->dataWidth;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        made.Texture2D.MostDetailedMip = chosen.Texture2D.MostDetailedMip;
        made.Texture2D.MipLevels = chosen.Texture2D.MipLevels;
        fits = !core->isBuffer && !volume && mipsInside(chosen.Texture2D.MostDetailedMip, chosen.Texture2D.MipLevels);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        made.Texture2DArray.MostDetailedMip = chosen.Texture2DArray.MostDetailedMip;
        made.Texture2DArray.MipLevels = chosen.Texture2DArray.MipLevels;
        made.Texture2DArray.FirstArraySlice = chosen.Texture2DArray.FirstArraySlice;
        made.Texture2DArray.ArraySize = chosen.Texture2DArray.ArraySize;
        fits = !core->isBuffer && !volume &&
               mipsInside(chosen.Texture2DArray.MostDetailedMip, chosen.Texture2DArray.MipLevels) &&
               chosen.Texture2DArray.ArraySize != 0 &&
               chosen.Texture2DArray.FirstArraySlice + chosen.Texture2DArray.ArraySize <= slices;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMS:
        fits = !core->isBuffer && !volume && core->desc.SampleDesc.Count > 1;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY:
        made.Texture2DMSArray.FirstArraySlice = chosen.Texture2DArray.FirstArraySlice;
        made.Texture2DMSArray.ArraySize = chosen.Texture2DArray.ArraySize;
        fits = !core->isBuffer && !volume && core->desc.SampleDesc.Count > 1 &&
               chosen.Texture2DArray.FirstArraySlice + chosen.Texture2DArray.ArraySize <= slices;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE3D:
        made.Texture3D.MostDetailedMip = chosen.Texture3D.MostDetailedMip;
        made.Texture3D.MipLevels = chosen.Texture3D.MipLevels;
        fits = volume && mipsInside(chosen.Texture3D.MostDetailedMip, chosen.Texture3D.MipLevels);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        made.TextureCube.MostDetailedMip = chosen.TextureCube.MostDetailedMip;
        made.TextureCube.MipLevels = chosen.TextureCube.MipLevels;
        fits = !core->isBuffer && !volume && slices >= 6 &&
               mipsInside(chosen.TextureCube.MostDetailedMip, chosen.TextureCube.MipLevels);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        made.TextureCubeArray.MostDetailedMip = chosen.TextureCubeArray.MostDetailedMip;
        made.TextureCubeArray.MipLevels = chosen.TextureCubeArray.MipLevels;
        made.TextureCubeArray.First2DArrayFace = chosen.TextureCubeArray.First2DArrayFace;
        made.TextureCubeArray.NumCubes = chosen.TextureCubeArray.NumCubes;
        // First2DArrayFace counts faces while NumCubes counts cubes, hence the factor 6. In a
        // 12-slice texture, one cube starting at face 6 ends at 12 and fits; two cubes from there
        // would end at 18 and do not.
        fits = !core->isBuffer && !volume && chosen.TextureCubeArray.NumCubes != 0 &&
               chosen.TextureCubeArray.First2DArrayFace + 6 * chosen.TextureCubeArray.NumCubes <= slices &&
               mipsInside(chosen.TextureCubeArray.MostDetailedMip, chosen.TextureCubeArray.MipLevels);
        break;
    default:
        break;
    }
    if (!fits)
        return E_INVALIDARG;
    // The heap holds one descriptor and is not shader-visible, so shaders cannot read it directly:
    // the descriptor has to be copied to a shader-visible heap for a draw.
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                           0};
    ID3D12DescriptorHeap* heap = nullptr;
    const HRESULT result =
        m_Device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result))
        return result;
    // The object comes before the descriptor, because Handle() gives the place the descriptor is
    // written to. It keeps the chosen description, with defaults filled in, rather than the
    // caller's.
    ShaderResourceViewImpl* object = new ShaderResourceViewImpl(this, resource, heap, chosen);
    m_Device->CreateShaderResourceView(core->resource, &made, object->Handle());
    // A null output pointer asks whether the parameters are valid. The finished object is released
    // and S_FALSE returned, so success with no view is told apart from S_OK.
    if (view == nullptr)
    {
        object->Release();
        return S_FALSE;
    }
    *view = object;
    return S_OK;
}

// Moves just the subresources a view covers, so other mips and slices of the same texture are not
// asked to change state.
void ContextImpl::TransitionView(ResourceCore& core, const std::vector<UINT>& subresources, D3D12_RESOURCE_STATES state)
{
    for (UINT subresource : subresources)
        Transition(core, subresource, state);
}

void ContextImpl::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth)
{
    SetTargets(count, views, depth);
    // Binding targets through this call also replaces the output unordered views, here with an
    // empty range. The combined call below is the one that can leave them in place.
    BindOutputUnorderedViews(0, 0, nullptr, nullptr);
}

void ContextImpl::OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                            ID3D11DepthStencilView* depth, UINT firstUav, UINT uavCount,
                                                            ID3D11UnorderedAccessView* const* uavs,
                                                            const UINT* initialCounts)
{
    // The keep value is a marker, not a count. It has to be caught here, because SetTargets would
    // clamp it to 8 and read eight entries from views.
    if (count != D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL)
        SetTargets(count, views, depth);
    if (uavCount != D3D11_KEEP_UNORDERED_ACCESS_VIEWS)
        BindOutputUnorderedViews(firstUav, uavCount, uavs, initialCounts);
}

void ContextImpl::SetTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth)
{
    m_TargetCount = std::min(count, 8u);
    // All eight slots are written, so those past count become null and no view from an earlier,
    // longer binding remains.
    for (UINT i = 0; i < 8; ++i)
        m_Targets[i] = i < m_TargetCount && views != nullptr ? static_cast<RenderTargetViewImpl*>(views[i]) : nullptr;
    m_DepthTarget = static_cast<DepthStencilViewImpl*>(depth);
    // This value stands for "not listed yet" and makes ApplyRenderTargets record the new binding
    // even if the submission number has not changed since the last one.
    m_TargetsListed = ~uint64_t(0);
    ApplyRenderTargets();
}

// Brings the bound targets into their write states and records the binding if the current list
// lacks it. SetTargets calls it on a change and PrepareOutputTargets calls it again later, so it
// has to be cheap to repeat.
void ContextImpl::ApplyRenderTargets()
{
    D3D12_CPU_DESCRIPTOR_HANDLE handles[8] = {};
    UINT count = 0;
    for (UINT i = 0; i < m_TargetCount; ++i)
    {
        // A null slot stays empty: Direct3D 12 takes no gaps, so the views
        // after it are not bound either.
        if (m_Targets[i] == nullptr)
            break;
        // The transitions run on every call, ahead of the early return below, because a copy,
        // resolve or shader read since the last call may have moved a target to another state.
        TransitionView(*CoreOf(m_Targets[i]->m_Resource), m_Targets[i]->m_Subresources,
                       D3D12_RESOURCE_STATE_RENDER_TARGET);
        handles[count++] = m_Targets[i]->Handle();
    }
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle = {};
    if (m_DepthTarget != nullptr)
    {
        TransitionView(*CoreOf(m_DepthTarget->m_Resource), m_DepthTarget->m_Subresources,
                       D3D12_RESOURCE_STATE_DEPTH_WRITE);
        depthHandle = m_DepthTarget->Handle();
    }
    // Setting the same targets again would end the render pass the draws
    // share.
    if (m_TargetsListed == m_Submitted)
        return;
    // The binding is remembered per submission number. Once m_Submitted moves on, the comparison
    // above fails and the targets are recorded again, as a freshly reset Direct3D 12 list has none
    // bound.
    m_TargetsListed = m_Submitted;
    m_List->OMSetRenderTargets(count, count != 0 ? handles : nullptr, FALSE,
                               m_DepthTarget != nullptr ? &depthHandle : nullptr);
    m_Recorded = true;
}

// Applies the targets and reports their formats and sample count. The loop stops at the first null
// slot just as ApplyRenderTargets does, so the formats reported match the views really bound. The
// sample count is taken from the last target looked at, with depth last.
void ContextImpl::PrepareOutputTargets(D3D11OutputTargets& targets)
{
    ApplyRenderTargets();
    targets = {};
    for (UINT i = 0; i < m_TargetCount && m_Targets[i] != nullptr; ++i)
    {
        targets.formats[targets.count++] = m_Targets[i]->m_Format;
        targets.samples = CoreOf(m_Targets[i]->m_Resource)->desc.SampleDesc.Count;
    }
    if (m_DepthTarget != nullptr)
    {
        targets.depthFormat = m_DepthTarget->m_Format;
        targets.samples = CoreOf(m_DepthTarget->m_Resource)->desc.SampleDesc.Count;
    }
}

// Compares whole resources, not subresources: a texture counts as bound even if the view to be
// read covers a different mip or slice. Views after a null slot are ignored, as they are not
// bound.
bool ContextImpl::IsBoundTarget(const ResourceCore& core) const
{
    for (UINT i = 0; i < m_TargetCount && m_Targets[i] != nullptr; ++i)
        if (CoreOf(m_Targets[i]->m_Resource) == &core)
            return true;
    return m_DepthTarget != nullptr && CoreOf(m_DepthTarget->m_Resource) == &core;
}

// Returns false without touching handle when the view must not be read, so the caller has to check
// the result before using it. The view itself must not be null, as it is dereferenced at once.
bool ContextImpl::PrepareShaderResource(ID3D11ShaderResourceView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle)
{
    auto* impl = static_cast<ShaderResourceViewImpl*>(view);
    ResourceCore* core = CoreOf(impl->m_Resource);
    if (core == nullptr || core->staging)
        return false;
    // A resource the draw writes is never read by it as well: the read is a
    // null view (black), as a Direct3D 11 runtime unbinds a shader resource
    // bound as an output. Moving it to its read state would leave the draw
    // writing a target in a shader-read state.
    if (IsBoundTarget(*core))
        return false;
    // Both read states are requested together, so the pixel shader and the other stages can read
    // the resource without a further transition.
    Transition(*core, ~0u, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    *handle = impl->Handle();
    return true;
}

void ContextImpl::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil)
{
    ClearDepthStencilViewRects(view, flags, depth, stencil, 0, nullptr);
}

void ContextImpl::ClearDepthStencilViewRects(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil,
                                             UINT count, const D3D11_RECT* rects)
{
    auto* target = static_cast<DepthStencilViewImpl*>(view);
    if (target == nullptr || (flags & (D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)) == 0)
        return;
    std::vector<D3D12_RECT> clipped;
    // False means that rectangles were given and none touches the view. The clear must then be
    // skipped, since Direct3D 12 takes a count of zero rectangles as the whole view.
    if (!ClipToView(*CoreOf(target->m_Resource), target->m_Subresources, count, rects, clipped))
        return;
    TransitionView(*CoreOf(target->m_Resource), target->m_Subresources, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    // The flags can be cast because depth and stencil have the same bits in both APIs.
    m_List->ClearDepthStencilView(target->Handle(), static_cast<D3D12_CLEAR_FLAGS>(flags), depth, stencil,
                                  static_cast<UINT>(clipped.size()), clipped.empty() ? nullptr : clipped.data());
}

// Fills clipped with the parts of the rectangles inside the view. True with an empty list means no
// rectangles were passed and the whole view is meant; false means nothing is left to clear.
bool ClipToView(const ResourceCore& core, const std::vector<UINT>& subresources, UINT count, const D3D11_RECT* rects,
                std::vector<D3D12_RECT>& clipped)
{
    clipped.clear();
    if (count == 0 || rects == nullptr)
        return true;
    // The level of the view's first subresource bounds the rectangles.
    const UINT levels = core.desc.MipLevels > 0 ? core.desc.MipLevels : 1;
    const UINT level = subresources.empty() ? 0 : subresources[0] % levels;
    const LONG width = static_cast<LONG>(std::max<UINT64>(core.desc.Width >> level, 1));
    const LONG height = static_cast<LONG>(std::max<UINT>(core.desc.Height >> level, 1));
    for (UINT i = 0; i < count; ++i)
    {
        // On mip 1 of a 256 by 256 texture the bounds are 128 by 128, so a rectangle from (-8, 0)
        // to (200, 64) becomes (0, 0) to (128, 64). One lying wholly outside ends up inverted or
        // empty and is dropped by the next test.
        const D3D12_RECT r = {std::max<LONG>(rects[i].left, 0), std::max<LONG>(rects[i].top, 0),
                              std::min(rects[i].right, width), std::min(rects[i].bottom, height)};
        if (r.right > r.left && r.bottom > r.top)
            clipped.push_back(r);
    }
    return !clipped.empty();
}

void ContextImpl::ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource, ID3D11Resource* source,
                                     UINT sourceSubresource, DXGI_FORMAT format)
{
    ResourceCore* to = CoreOf(destination);
    ResourceCore* from = CoreOf(source);
    // The call has no result to return, so an unsuitable pair is ignored. The source must be
    // multisampled, the destination must not be, and their top-level sizes must agree; the index
    // checks come before the transitions that use those indices.
    if (to == nullptr || from == nullptr || to->isBuffer || from->isBuffer || to->staging || from->staging ||
        destinationSubresource >= to->states.size() || sourceSubresource >= from->states.size() ||
        from->desc.SampleDesc.Count <= 1 || to->desc.SampleDesc.Count != 1 || to->desc.Width != from->desc.Width ||
        to->desc.Height != from->desc.Height)
        return;
    Transition(*to, destinationSubresource, D3D12_RESOURCE_STATE_RESOLVE_DEST);
    Transition(*from, sourceSubresource, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
    m_List->ResolveSubresource(to->resource, destinationSubresource, from->resource, sourceSubresource, format);
}

// Creates a depth view of one mip over a run of slices. Without a description it covers mip 0 of
// slice 0 alone, even on an array. The resource must be a 2D texture created with the
// depth-stencil flag.
HRESULT DeviceImpl::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view)
{
    ResourceCore* core = CoreOf(resource);
    if (core == nullptr || core->isBuffer || core->staging ||
        core->desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        (core->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) == 0)
        return E_INVALIDARG;
    const UINT mip = desc != nullptr ? desc->MipSlice : 0;
    const UINT slice = desc != nullptr ? desc->FirstArraySlice : 0;
    // An ArraySize of 0 or 1 both give one slice, so count is at least 1 and the view has at least
    // one subresource.
    const UINT count = desc != nullptr && desc->ArraySize > 1 ? desc->ArraySize : 1;
    if (mip >= core->desc.MipLevels || slice + count > core->desc.DepthOrArraySize)
        return E_INVALIDARG;
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ID3D12DescriptorHeap* heap = nullptr;
    const HRESULT result =
        m_Device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result))
        return result;
    D3D12_DEPTH_STENCIL_VIEW_DESC made = {};
    made.Format = desc != nullptr && desc->Format != DXGI_FORMAT_UNKNOWN ? desc->Format : core->desc.Format;
    const bool multisampled = core->desc.SampleDesc.Count > 1;
    if (core->desc.DepthOrArraySize > 1)
    {
        // The multisampled forms have no mip field, since a multisampled texture has a single
        // level.
        made.ViewDimension = multisampled ? D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY : D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        if (multisampled)
            made.Texture2DMSArray = {slice, count};
        else
            made.Texture2DArray = {mip, slice, count};
    }
    else if (multisampled)
        made.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMS;
    else
    {
        made.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        made.Texture2D.MipSlice = mip;
    }
    // Lists what the view covers, for TransitionView and ClipToView. With 3 mips per slice, mip 1
    // of slices 2 and 3 gives subresources 7 and 10.
    std::vector<UINT> subresources;
    for (UINT i = 0; i < count; ++i)
        subresources.push_back(mip + (slice + i) * core->desc.MipLevels);
    DepthStencilViewImpl* object = new DepthStencilViewImpl(this, resource, heap, std::move(subresources));
    // The resolved format is stored, not the requested one, because PrepareOutputTargets later
    // reports it as the depth format and it must agree with the descriptor.
    object->m_Format = made.Format;
    m_Device->CreateDepthStencilView(core->resource, &made, object->Handle());
    if (view == nullptr)
    {
        object->Release();
        return S_FALSE;
    }
    *view = object;
    return S_OK;
}
} // namespace D3D11Layer
