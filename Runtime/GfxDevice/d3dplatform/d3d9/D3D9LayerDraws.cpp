/*
 * Turns Direct3D 9 draw state (streams, indices, declaration, textures, viewport) into Direct3D 11
 * context calls. The setters only record state and hold references. Prepare, run before a draw,
 * compares the record with m_Applied, the copy of what the context was last given, and sends the
 * differences. It gets its input layout by matching the declaration against the vertex shader's
 * input signature, and its texture views from the sampler slots. Vertices passed by pointer go
 * through BindUserVertices into one dynamic buffer that replaces stream 0, so that call has to
 * follow Prepare, which would otherwise bind the recorded stream over it.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerDraws.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
// The signature names of the declaration usages (D3DDECLUSAGE order), as
// the translation names its inputs.
const char* const kUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
                                   "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",  "FOG",   "DEPTH",    "SAMPLE"};

// D3DDECLTYPE order; unknown: no Direct3D 11 format reads it as floats.
const DXGI_FORMAT kDeclFormats[D3DDECLTYPE_UNUSED] = {
    DXGI_FORMAT_R32_FLOAT,
    DXGI_FORMAT_R32G32_FLOAT,
    DXGI_FORMAT_R32G32B32_FLOAT,
    DXGI_FORMAT_R32G32B32A32_FLOAT,
    DXGI_FORMAT_R8G8B8A8_UNORM,
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_R8G8B8A8_UNORM,
    DXGI_FORMAT_R16G16_SNORM,
    DXGI_FORMAT_R16G16B16A16_SNORM,
    DXGI_FORMAT_R16G16_UNORM,
    DXGI_FORMAT_R16G16B16A16_UNORM,
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_R16G16_FLOAT,
    DXGI_FORMAT_R16G16B16A16_FLOAT,
};

// The least size of the buffer for user vertices. A larger draw gets twice its own size: 50000
// bytes make a buffer of 100000.
constexpr UINT kFirstUserBufferSize = 64 * 1024;

// The view of every level and face of a texture beneath in the form the
// sampler reads it: linear, or sRGB when asked and the texture has that form.
// Null (the resource's own format) for a texture without an sRGB form.
const D3D11_SHADER_RESOURCE_VIEW_DESC* ViewOfWhole(ID3D11Resource* resource, bool sRGB,
                                                   D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
{
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    desc = {};
    DXGI_FORMAT storage = DXGI_FORMAT_UNKNOWN;
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
    {
        D3D11_TEXTURE3D_DESC made = {};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&made);
        storage = made.Format;
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        desc.Texture3D = {0, made.MipLevels};
    }
    else if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
    {
        D3D11_TEXTURE2D_DESC made = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&made);
        storage = made.Format;
        const bool cube = (made.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0;
        desc.ViewDimension = cube ? D3D11_SRV_DIMENSION_TEXTURECUBE : D3D11_SRV_DIMENSION_TEXTURE2D;
        // This also serves cubes: Texture2D and TextureCube share the union and both begin with
        // the most detailed level and the level count.
        desc.Texture2D = {0, made.MipLevels};
    }
    const D3D9LayerFormat* format = FindD3D9LayerFormatBeneath(storage);
    if (format == nullptr || format->srgb == DXGI_FORMAT_UNKNOWN)
        return nullptr;
    desc.Format = format->View(storage, sRGB);
    return &desc;
}

struct SignatureInput
{
    // Owns its text, because the element descriptions built in InputLayout point into it.
    std::string name;
    UINT index;
};

// The inputs of an input signature chunk: a count, the offset of the first
// element, then 24 bytes an element whose first word is its name's offset.
std::vector<SignatureInput> ReadSignatureInputs(const DXBCChunk& chunk)
{
    std::vector<SignatureInput> inputs;
    // The count and the first offset take 8 bytes, so a shorter chunk yields no inputs.
    if (chunk.size < 8)
        return inputs;
    uint32_t count = 0, first = 0;
    memcpy(&count, chunk.data, 4);
    memcpy(&first, chunk.data + 4, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        // With the first element at 8, element 1 starts at 32 and needs a chunk of at least 56
        // bytes. The count is not relied on: the loop stops at the first element or name outside
        // the chunk and keeps the inputs read so far.
        const size_t at = size_t(first) + size_t(i) * 24;
        if (at + 24 > chunk.size)
            break;
        uint32_t nameOffset = 0, semanticIndex = 0;
        memcpy(&nameOffset, chunk.data + at, 4);
        memcpy(&semanticIndex, chunk.data + at + 4, 4);
        if (nameOffset >= chunk.size)
            break;
        const char* name = reinterpret_cast<const char*>(chunk.data + nameOffset);
        // The length is bounded by the rest of the chunk, so a name without a terminator ends
        // where the chunk does.
        inputs.push_back({std::string(name, strnlen(name, chunk.size - nameOffset)), semanticIndex});
    }
    return inputs;
}

// Puts an object in a slot that owns one reference; null empties the slot. The new object is
// referenced before the old one is released, so storing the object already held cannot destroy it
// when the slot has the last reference.
template <class T> void Hold(T*& slot, T* object)
{
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}

// A triangle fan has no Direct3D 11 topology and comes out as undefined, which Prepare refuses.
D3D11_PRIMITIVE_TOPOLOGY TopologyOf(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
    case D3DPT_LINELIST:
        return D3D_PRIMITIVE_TOPOLOGY_LINELIST;
    case D3DPT_LINESTRIP:
        return D3D_PRIMITIVE_TOPOLOGY_LINESTRIP;
    case D3DPT_TRIANGLELIST:
        return D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    case D3DPT_TRIANGLESTRIP:
        return D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
    default:
        return D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    }
}
} // namespace

// The number of vertices or indices that a primitive count reads. Four triangles take 12 as a list
// but 6 as a strip, where each one after the first adds a single vertex. A strip of zero
// primitives has to give 0, not the 1 or 2 that the sum alone would leave. Types without a
// topology here, such as fans, also give 0.
UINT D3D9PrimitiveElementCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives != 0 ? primitives + 1 : 0;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
        return primitives != 0 ? primitives + 2 : 0;
    default:
        return 0;
    }
}

// The layouts and the user buffer outlive UnbindAll, so they are released here. The map may hold
// null for a layout that could not be created.
D3D9LayerDraws::~D3D9LayerDraws()
{
    UnbindAll();
    for (auto& [key, layout] : m_Layouts)
        if (layout != nullptr)
            layout->Release();
    if (m_UserBuffer != nullptr)
        m_UserBuffer->Release();
}

void D3D9LayerDraws::UnbindAll()
{
    for (Stream& stream : m_Streams)
    {
        Hold(stream.buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
        // Hold has already released the buffer, so the reset only clears the offset and the
        // stride.
        stream = Stream();
    }
    Hold(m_Indices, static_cast<IDirect3DIndexBuffer9*>(nullptr));
    Hold(m_Declaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    Hold(m_LayoutDeclaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    // Not released: m_Layout borrows the reference that m_Layouts owns.
    m_Layout = nullptr;
    // Slot numbers are turned back into Direct3D 9 sampler numbers, the reverse of SlotOf. Going
    // through SetTexture also drops the views and marks the textures dirty, so the next
    // BindTextures clears the slots on the context.
    for (DWORD i = 0; i < kD3D9Samplers; ++i)
        SetTexture(i < kD3D9PixelSamplers ? i : D3DVERTEXTEXTURESAMPLER0 + i - kD3D9PixelSamplers, nullptr);
}

// Only records the stream; Prepare binds it. A null buffer is accepted and leaves the stream
// empty.
HRESULT D3D9LayerDraws::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream >= kStreams)
        return D3DERR_INVALIDCALL;
    Hold(m_Streams[stream].buffer, buffer);
    m_Streams[stream].offset = offset;
    m_Streams[stream].stride = stride;
    return S_OK;
}

HRESULT D3D9LayerDraws::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    Hold(m_Indices, buffer);
    return S_OK;
}

HRESULT D3D9LayerDraws::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    Hold(m_Declaration, declaration);
    return S_OK;
}

// Packs the two sampler ranges into one array: pixel samplers first, then the vertex samplers, so
// D3DVERTEXTEXTURESAMPLER0 becomes slot kD3D9PixelSamplers. Numbers outside both ranges give
// kD3D9Samplers, which callers must test for before indexing.
UINT D3D9LayerDraws::SlotOf(DWORD sampler)
{
    if (sampler >= D3DVERTEXTEXTURESAMPLER0)
        return std::min<UINT>(sampler - D3DVERTEXTEXTURESAMPLER0 + kD3D9PixelSamplers, kD3D9Samplers);
    return sampler < kD3D9PixelSamplers ? sampler : kD3D9Samplers;
}

void D3D9LayerDraws::SetSamplerSRGB(DWORD sampler, bool sRGB)
{
    const UINT index = SlotOf(sampler);
    if (index >= kD3D9Samplers || m_Samplers[index].sRGB == sRGB)
        return;
    Sampler& slot = m_Samplers[index];
    slot.sRGB = sRGB;
    // The view's format carries the sRGB choice, so the old view is dropped and BindTextures
    // fetches the other one.
    if (slot.view != nullptr)
        slot.view->Release();
    slot.view = nullptr;
    m_TexturesDirty = true;
}

HRESULT D3D9LayerDraws::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    const UINT index = SlotOf(sampler);
    if (index >= kD3D9Samplers)
        return D3DERR_INVALIDCALL;
    Sampler& slot = m_Samplers[index];
    // Setting the same texture again keeps the view and avoids a rebind.
    if (slot.texture == texture)
        return S_OK;
    Hold(slot.texture, texture);
    if (slot.view != nullptr)
        slot.view->Release();
    slot.view = nullptr;
    m_TexturesDirty = true;
    return S_OK;
}

void D3D9LayerDraws::BindTextures(ID3D11DeviceContext* context)
{
    if (!m_TexturesDirty)
        return;
    // Slots without a texture or a view stay null here, which unbinds whatever the context had in
    // them.
    ID3D11ShaderResourceView* views[kD3D9Samplers] = {};
    for (UINT i = 0; i < kD3D9Samplers; ++i)
    {
        Sampler& slot = m_Samplers[i];
        if (slot.texture != nullptr && slot.view == nullptr)
        {
            // System-memory textures have nothing beneath and sample as none.
            ID3D11Resource* beneath = GetD3D9LayerTexture(slot.texture);
            // The place where the texture keeps its view for this sRGB choice. The view is created
            // once and then shared by every sampler that uses the texture in the same way.
            ID3D11ShaderResourceView** kept = GetD3D9LayerTextureView(slot.texture, slot.sRGB);
            D3D11_SHADER_RESOURCE_VIEW_DESC desc;
            // A failed creation leaves null, so the slot samples as none and creation is tried
            // again at the next dirty bind.
            if (kept != nullptr && *kept == nullptr &&
                FAILED(m_Device->CreateShaderResourceView(beneath, ViewOfWhole(beneath, slot.sRGB, desc), kept)))
                *kept = nullptr;
            slot.view = kept != nullptr ? *kept : nullptr;
            // The slot takes its own reference, which SetTexture and SetSamplerSRGB release.
            if (slot.view != nullptr)
                slot.view->AddRef();
        }
        views[i] = slot.view;
    }
    context->PSSetShaderResources(0, kD3D9PixelSamplers, views);
    context->VSSetShaderResources(0, D3DVERTEXTEXTURESAMPLERCOUNT, views + kD3D9PixelSamplers);
    m_TexturesDirty = false;
}

// Returns the layout that feeds the current declaration to this vertex shader, or null if the code
// has no input signature or creation failed. The result is borrowed from m_Layouts and must not be
// released by the caller.
ID3D11InputLayout* D3D9LayerDraws::InputLayout(const std::vector<uint8_t>& vertexCode)
{
    std::vector<DXBCChunk> chunks;
    const DXBCChunk* signature = nullptr;
    if (ReadDXBCContainer(vertexCode.data(), vertexCode.size(), chunks))
        signature = FindDXBCChunk(chunks, kDXBCInputSignature);
    if (signature == nullptr)
        return nullptr;
    // The quick path for repeated draws. Comparing signature bytes rather than shaders lets
    // different shaders with equal inputs share the last layout. The declaration can be compared
    // by address because m_LayoutDeclaration holds a reference, so a new declaration cannot reuse
    // that address.
    if (m_Layout != nullptr && m_LayoutDeclaration == m_Declaration && m_LayoutSignature.size() == signature->size &&
        memcmp(m_LayoutSignature.data(), signature->data, signature->size) == 0)
        return m_Layout;

    std::vector<D3DVERTEXELEMENT9> elements;
    UINT count = 0;
    // The first call asks only for the number of elements, the second fills them in.
    if (m_Declaration != nullptr && SUCCEEDED(m_Declaration->GetDeclaration(nullptr, &count)))
    {
        elements.resize(count);
        m_Declaration->GetDeclaration(elements.data(), &count);
    }
    const std::vector<SignatureInput> inputs = ReadSignatureInputs(*signature);
    std::vector<D3D11_INPUT_ELEMENT_DESC> descs;
    descs.reserve(inputs.size());
    for (const SignatureInput& input : inputs)
    {
        D3D11_INPUT_ELEMENT_DESC desc = {input.name.c_str(),
                                         input.index,
                                         DXGI_FORMAT_R8G8B8A8_UNORM,
                                         0,
                                         0,
                                         D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                                         0};
        // Direct3D 11 wants every shader input described, so an input that no element matches
        // keeps the defaults above: four normalized bytes at offset 0 of slot 0. A declaration
        // element with usage 3, index 0 and type 2 matches the input NORMAL 0 and gives
        // R32G32B32_FLOAT.
        for (const D3DVERTEXELEMENT9& e : elements)
            if (e.Stream != D3DDECL_END.Stream && e.Usage < std::size(kUsageNames) && e.UsageIndex == input.index &&
                input.name == kUsageNames[e.Usage] && e.Type < D3DDECLTYPE_UNUSED &&
                kDeclFormats[e.Type] != DXGI_FORMAT_UNKNOWN)
            {
                desc.Format = kDeclFormats[e.Type];
                desc.InputSlot = e.Stream;
                desc.AlignedByteOffset = e.Offset;
                break;
            }
        descs.push_back(desc);
    }
    // Spells out what varies between layouts, so different declarations that resolve to the same
    // elements share one. A three-float POSITION 0 at the start of stream 0 gives
    // "POSITION/0/6/0/0;".
    std::string key;
    for (const D3D11_INPUT_ELEMENT_DESC& d : descs)
        key += std::string(d.SemanticName) + "/" + std::to_string(d.SemanticIndex) + "/" + std::to_string(d.Format) +
               "/" + std::to_string(d.InputSlot) + "/" + std::to_string(d.AlignedByteOffset) + ";";
    auto found = m_Layouts.find(key);
    if (found == m_Layouts.end())
    {
        ID3D11InputLayout* made = nullptr;
        if (FAILED(m_Device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()), vertexCode.data(),
                                               vertexCode.size(), &made)))
            made = nullptr;
        // A failure is stored as null too, so the same combination is not created again on each
        // draw.
        found = m_Layouts.emplace(key, made).first;
    }
    Hold(m_LayoutDeclaration, m_Declaration);
    // A copy, since the vertex code belongs to the caller.
    m_LayoutSignature.assign(signature->data, signature->data + signature->size);
    m_Layout = found->second;
    return m_Layout;
}

// Brings the context up to date for one draw. Every refusal comes before the first context call,
// so a failed Prepare leaves both the context and m_Applied as they were.
HRESULT D3D9LayerDraws::Prepare(ID3D11DeviceContext* context, D3DPRIMITIVETYPE type,
                                const std::vector<uint8_t>* vertexCode, const D3DVIEWPORT9& viewport, bool indexed)
{
    const D3D11_PRIMITIVE_TOPOLOGY topology = TopologyOf(type);
    // Direct3D 9 draws nothing without a declaration.
    if (topology == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED || vertexCode == nullptr || m_Declaration == nullptr)
        return D3DERR_INVALIDCALL;
    ID3D11InputLayout* layout = InputLayout(*vertexCode);
    if (layout == nullptr)
        return D3DERR_INVALIDCALL;
    if (indexed)
    {
        D3DINDEXBUFFER_DESC desc = {};
        if (m_Indices == nullptr || FAILED(m_Indices->GetDesc(&desc)) || GetD3D9LayerBuffer(m_Indices) == nullptr)
            return D3DERR_INVALIDCALL;
        ID3D11Buffer* beneath = GetD3D9LayerBuffer(m_Indices);
        const DXGI_FORMAT format = desc.Format == D3DFMT_INDEX32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT;
        if (!m_Applied.valid || beneath != m_Applied.indices || format != m_Applied.indexFormat)
            context->IASetIndexBuffer(beneath, format, 0);
        m_Applied.indices = beneath;
        m_Applied.indexFormat = format;
    }
    ID3D11Buffer* buffers[kStreams] = {};
    UINT strides[kStreams] = {}, offsets[kStreams] = {};
    for (UINT i = 0; i < kStreams; ++i)
    {
        buffers[i] = GetD3D9LayerBuffer(m_Streams[i].buffer);
        strides[i] = m_Streams[i].stride;
        offsets[i] = m_Streams[i].offset;
    }
    // The slots that differ from what the context has, in one call.
    UINT first = kStreams, end = 0;
    for (UINT i = 0; i < kStreams; ++i)
        if (!m_Applied.valid || buffers[i] != m_Applied.buffers[i] || strides[i] != m_Applied.strides[i] ||
            offsets[i] != m_Applied.offsets[i])
        {
            first = std::min(first, i);
            end = i + 1;
        }
    // One range covers all the changes: if slots 1 and 3 differ, first is 1 and end is 4, and slot
    // 2 is bound again with the values it already had.
    if (end != 0)
        context->IASetVertexBuffers(first, end - first, buffers + first, strides + first, offsets + first);
    // m_Applied must follow each bind, or a later comparison would skip a change the context still
    // needs.
    memcpy(m_Applied.buffers, buffers, sizeof(buffers));
    memcpy(m_Applied.strides, strides, sizeof(strides));
    memcpy(m_Applied.offsets, offsets, sizeof(offsets));
    if (!m_Applied.valid || layout != m_Applied.layout)
        context->IASetInputLayout(layout);
    if (!m_Applied.valid || topology != m_Applied.topology)
        context->IASetPrimitiveTopology(topology);
    m_Applied.layout = layout;
    m_Applied.topology = topology;
    BindTextures(context);
    const D3D9ShiftedViewport shifted = ShiftD3D9Viewport(viewport);
    const D3D11_VIEWPORT applied = {shifted.x, shifted.y, shifted.width, shifted.height, viewport.MinZ, viewport.MaxZ};
    // A bytewise comparison works because the viewport is six floats without padding.
    if (!m_Applied.valid || memcmp(&applied, &m_Applied.viewport, sizeof(applied)) != 0)
        context->RSSetViewports(1, &applied);
    m_Applied.viewport = applied;
    m_Applied.valid = true;
    return S_OK;
}

// Copies the caller's vertices into the dynamic buffer, binds it as stream 0 and returns in
// firstVertex where the draw has to start.
HRESULT D3D9LayerDraws::BindUserVertices(ID3D11DeviceContext* context, const void* vertices, UINT bytes, UINT stride,
                                         UINT* firstVertex)
{
    if (vertices == nullptr || stride == 0 || bytes == 0)
        return D3DERR_INVALIDCALL;
    // Each draw's vertices start on a whole vertex after the last draw's; a
    // full buffer starts again from the front (discarded) or grows.
    UINT at = (m_UserBufferUsed + stride - 1) / stride * stride;
    // No-overwrite promises that data of earlier draws stays untouched, which holds because
    // writing starts at or after m_UserBufferUsed. Starting again at 0 would break that promise,
    // so that case maps with discard and gets fresh storage.
    D3D11_MAP map = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (m_UserBuffer == nullptr || at + bytes > m_UserBufferSize)
    {
        at = 0;
        map = D3D11_MAP_WRITE_DISCARD;
        if (m_UserBuffer == nullptr || bytes > m_UserBufferSize)
        {
            if (m_UserBuffer != nullptr)
                m_UserBuffer->Release();
            m_UserBuffer = nullptr;
            m_UserBufferSize = std::max(kFirstUserBufferSize, bytes * 2);
            const D3D11_BUFFER_DESC desc = {
                m_UserBufferSize, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
            if (FAILED(m_Device->CreateBuffer(&desc, nullptr, &m_UserBuffer)))
            {
                // With no buffer and size 0, the next call tries to create one again.
                m_UserBuffer = nullptr;
                m_UserBufferSize = 0;
                return D3DERR_OUTOFVIDEOMEMORY;
            }
        }
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (FAILED(context->Map(m_UserBuffer, 0, map, 0, &mapped)))
        return D3DERR_INVALIDCALL;
    memcpy(static_cast<uint8_t*>(mapped.pData) + at, vertices, bytes);
    context->Unmap(m_UserBuffer, 0);
    // Moved on only after a successful copy, so a failed map uses up no space.
    m_UserBufferUsed = at + bytes;
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &m_UserBuffer, &stride, &offset);
    // Records that slot 0 now holds the user buffer, so the next Prepare sees the difference and
    // binds the recorded stream 0 again.
    m_Applied.buffers[0] = m_UserBuffer;
    m_Applied.strides[0] = stride;
    m_Applied.offsets[0] = offset;
    *firstVertex = at / stride;
    return S_OK;
}
