/*
 * Draws textured rectangles with a small pipeline of its own, for two jobs: carrying part of the
 * bound render target into a texture whose pixel size differs, and stretching the intermediate
 * surface over the back buffer at present. The pipeline objects are built on the first draw and
 * kept until they are released. A blit changes the D3D11 context behind the device's cached state,
 * so both users call ForgetBlitState afterwards and then set the render targets and viewport
 * again. The intermediate surface is a texture with a target view and a shader view, which are
 * made and released together.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11InternalBlit.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"

namespace
{
// Drops one COM reference and clears the caller's pointer through the reference parameter, so a
// second call on the same member does nothing.
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

constexpr int32_t kSurfaceSRGB = 0x4;
} // namespace

// Gives back every pipeline object and ends in the state before the first Prepare, so a later Draw
// can build them again, on another device if need be.
void D3D11InternalBlit::Release()
{
    SafeRelease(m_Samplers[0]);
    SafeRelease(m_Samplers[1]);
    SafeRelease(m_Raster);
    SafeRelease(m_Depth);
    SafeRelease(m_Blend);
    SafeRelease(m_Vertices);
    SafeRelease(m_Layout);
    SafeRelease(m_PixelShader);
    SafeRelease(m_VertexShader);
    // Without this, Prepare would take its early exit and report failure for good, since the
    // pointers are now null.
    m_Tried = false;
}

// Builds the shaders, input layout, vertex buffer and fixed states once. The result tells whether
// the four objects a draw can't do without exist; the state objects and samplers don't count, as
// D3D11 takes a null state for its default.
bool D3D11InternalBlit::Prepare(ID3D11Device& device)
{
    // Later calls answer from what the first attempt left behind, so a failed build is neither
    // repeated nor logged again on each blit.
    if (m_Tried)
        return m_VertexShader != nullptr && m_PixelShader != nullptr && m_Layout != nullptr && m_Vertices != nullptr;
    // Set before the work starts, so that the early returns below also count as an attempt.
    m_Tried = true;
    const std::vector<uint8_t> vertexProgram = WriteBlitVertexProgram();
    const std::vector<uint8_t> pixelProgram = WriteBlitPixelProgram();
    HRESULT result = device.CreateVertexShader(vertexProgram.data(), vertexProgram.size(), nullptr, &m_VertexShader);
    if (FAILED(result))
    {
        LogMessage(FormatString("d3d11: failed to create internal blit vertex shader, HR=%x", unsigned(result)).CStr(),
                   0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    result = device.CreatePixelShader(pixelProgram.data(), pixelProgram.size(), nullptr, &m_PixelShader);
    if (FAILED(result))
    {
        LogMessage(FormatString("d3d11: failed to create internal blit pixel shader, HR=%x", unsigned(result)).CStr(),
                   0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The position takes 12 bytes and the texture coordinate 8, so the second element starts at
    // byte 12 and a vertex is 20 bytes long. Draw's stride and its array of floats must keep to
    // this layout.
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    // D3D11 checks the elements against the input signature in the vertex shader's bytecode, which
    // is why that bytecode is passed here a second time.
    device.CreateInputLayout(elements, 2, vertexProgram.data(), vertexProgram.size(), &m_Layout);
    // Four vertices of 20 bytes make 80. Default usage lets Draw refill the buffer with
    // UpdateSubresource.
    const D3D11_BUFFER_DESC buffer = {80, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    device.CreateBuffer(&buffer, nullptr, &m_Vertices);

    D3D11_BLEND_DESC blend = DefaultD3D11BlendDesc();
    // Blending is off and all four channels are written, so the target receives exactly what the
    // pixel shader returns.
    for (D3D11_RENDER_TARGET_BLEND_DESC& target : blend.RenderTarget)
    {
        target.BlendEnable = FALSE;
        target.RenderTargetWriteMask = 0xF;
    }
    device.CreateBlendState(&blend, &m_Blend);
    D3D11_DEPTH_STENCIL_DESC depth = DefaultD3D11DepthStencilDesc();
    depth.DepthEnable = TRUE;
    // Every pixel passes and no depth is written, so a depth surface bound along with the target
    // neither hides the blit nor is changed by it.
    depth.DepthFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    depth.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ZERO;
    depth.StencilEnable = FALSE;
    device.CreateDepthStencilState(&depth, &m_Depth);
    D3D11_RASTERIZER_DESC raster = DefaultD3D11RasterizerDesc();
    // Neither the winding of the strip nor a scissor rectangle left from earlier drawing may cut
    // anything away.
    raster.CullMode = D3D11_CULL_NONE;
    raster.DepthBias = 0;
    raster.SlopeScaledDepthBias = 0.0f;
    raster.ScissorEnable = FALSE;
    device.CreateRasterizerState(&raster, &m_Raster);
    // Index 0 filters by point and index 1 linearly; Draw picks by the same numbers. Clamping
    // keeps the edge pixels from mixing with those of the opposite side.
    for (int linear = 0; linear < 2; ++linear)
    {
        D3D11_SAMPLER_DESC sampler = {};
        sampler.Filter = linear != 0 ? D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT : D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        sampler.MaxLOD = 1000.0f;
        device.CreateSamplerState(&sampler, &m_Samplers[linear]);
    }
    return m_Layout != nullptr && m_Vertices != nullptr;
}

// Draws the part of the source given by uv, as {left, top, right, bottom}, over the whole current
// viewport. The caller sets the render target and viewport first and repairs the device's cached
// state afterwards. False means that nothing was drawn and no state was touched.
bool D3D11InternalBlit::Draw(ID3D11Device& device, ID3D11DeviceContext& context, ID3D11ShaderResourceView* source,
                             const float uv[4], bool linear)
{
    if (source == nullptr || !Prepare(device))
        return false;
    // (-1, -1), (-1, 1), (1, -1), (1, 1) at z 0.1 as a strip, {x, y, z, u, v}.
    const float left = uv[0], top = uv[1], right = uv[2], bottom = uv[3];
    // Clip space has y upwards while texture rows run downwards, so the vertices at y = -1 take
    // the bottom coordinate and those at y = 1 the top one. With uv {0, 0, 1, 1} the upper left
    // corner (-1, 1) reads (0, 0).
    const float vertices[20] = {-1, -1, 0.1f, left,  bottom, -1, 1, 0.1f, left,  top,
                                1,  -1, 0.1f, right, bottom, 1,  1, 0.1f, right, top};
    context.UpdateSubresource(m_Vertices, 0, nullptr, vertices, 0, 0);
    const UINT stride = 20, offset = 0;
    context.IASetVertexBuffers(0, 1, &m_Vertices, &stride, &offset);
    context.IASetInputLayout(m_Layout);
    // As a strip, the four vertices make two triangles that share the diagonal, with no index
    // buffer.
    context.IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context.VSSetShader(m_VertexShader, nullptr, 0);
    context.PSSetShader(m_PixelShader, nullptr, 0);
    // Geometry and tessellation shaders left from earlier drawing would otherwise still run on
    // these four vertices.
    context.GSSetShader(nullptr, nullptr, 0);
    context.HSSetShader(nullptr, nullptr, 0);
    context.DSSetShader(nullptr, nullptr, 0);
    context.OMSetBlendState(m_Blend, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    context.OMSetDepthStencilState(m_Depth, 0);
    context.RSSetState(m_Raster);
    context.PSSetShaderResources(0, 1, &source);
    context.PSSetSamplers(0, 1, &m_Samplers[linear ? 1 : 0]);
    context.Draw(4, 0);
    // The source must not stay bound for reading: it may be the next render target, and D3D11
    // doesn't allow a resource to be read and written at once.
    ID3D11ShaderResourceView* none = nullptr;
    context.PSSetShaderResources(0, 1, &none);
    return true;
}

// Clears the device's record of what is bound, so the next draw sends its own shaders, layout and
// first pixel texture again instead of taking them for still set.
void GfxDeviceD3D11::ForgetBlitState()
{
    // What the blit replaced is the device's to set again: shaders, input
    // layout, pixel slot 0, blend, raster and depth states.
    std::fill(std::begin(m_BoundShaders), std::end(m_BoundShaders), nullptr);
    m_CurrentInputLayout = nullptr;
    // No texture has this number, so the next comparison with slot 0 fails and the slot is bound
    // again.
    m_BoundTextures[kShaderStageFragment][0] = -1;
    m_BoundSamplers[kShaderStageFragment][0] = -1;
    m_StageSamplers[kShaderStageFragment][0] = nullptr;
    ID3D11DeviceContext* context = GetD3D11Context();
    // The blend state is put back at once from the device's current one; null selects the D3D11
    // default, which is without blending.
    context->OMSetBlendState(m_CurrentBlend != nullptr ? m_CurrentBlend->object : nullptr, nullptr,
                             D3D11_DEFAULT_SAMPLE_MASK);
    context->RSSetState(nullptr);
}

// Copies a rectangle of the first bound colour target into a texture. Sources with the same bits
// per pixel are copied directly at their own size; others are drawn, stretched over the whole
// destination, after which the previous targets, viewport and scissor are set again. Invalid
// arguments and unsuitable surfaces end it without an effect.
void GfxDeviceD3D11::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int32_t x,
                                           int32_t y, int32_t width, int32_t height)
{
    RenderSurface* destination = colorHandle.object;
    RenderSurface* bound = m_HasBinding && m_Bound.colorCount > 0 ? m_Bound.color[0] : nullptr;
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (destination == nullptr || destination->colorSurface == 0 || bound == nullptr || device == nullptr ||
        width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(destination->textureID);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    if (entry == nullptr || entry->resource == nullptr)
        return;
    entry->resource->GetType(&dimension);
    // The casts to ID3D11Texture2D below hold only for this kind of resource.
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    D3D11_TEXTURE2D_DESC into = {};
    static_cast<ID3D11Texture2D*>(entry->resource)->GetDesc(&into);
    // Grabs go into single-sampled textures: no copy can change the sample
    // count.
    if (into.SampleDesc.Count > 1)
        return;

    // The bound target's texture, resolved when multisampled.
    const bool sRGB =
        bound->backBuffer == 0 && (bound->flags & kSurfaceSRGB) != 0 && GetD3D11Caps().featureLevelClass >= 3;
    ID3D11Texture2D* source = nullptr;
    D3D11_TEXTURE2D_DESC from = {};
    UINT subresource = 0;
    const bool multisampled = bound->samples > 1;
    // A target is neither copied nor drawn into itself.
    if (destination == bound || !FindReadSource(source, from, subresource, sRGB) || source == entry->resource)
        return;
    const UINT targetHeight = from.Height;
    // A rectangle that reaches past the source is refused as a whole, not clipped.
    if (static_cast<UINT>(x + width) > from.Width || static_cast<UINT>(y + height) > targetHeight)
        return;
    // The rectangle's rows count from the bottom of the picture: the back
    // buffer holds its rows from the top, a render texture (drawn with the
    // projection inverted) from the bottom.
    const bool fromBackBuffer = bound->backBuffer != 0;
    // For a source 600 rows high with y = 100 and height = 200, the back buffer gives 600 - 300 =
    // 300, so rows 300 to 499 are read; a render texture gives 100, so rows 100 to 299.
    const UINT top = fromBackBuffer ? targetHeight - static_cast<UINT>(y + height) : static_cast<UINT>(y);

    if (BitsPerPixel(from.Format) == BitsPerPixel(into.Format))
    {
        const D3D11_BOX box = {
            static_cast<UINT>(x), top, 0, static_cast<UINT>(x + width), top + static_cast<UINT>(height), 1};
        // The pixels land at the destination's upper left corner without scaling. No pipeline
        // state changes on this path, so nothing has to be restored.
        context->CopySubresourceRegion(entry->resource, 0, 0, 0, 0, source, subresource, &box);
        return;
    }

    // Another format: the rectangle is drawn over the whole destination.
    ID3D11ShaderResourceView* view = nullptr;
    // Tells a view created here, which must be released at the end, from one that belongs to
    // m_ResolveTextures and is only borrowed.
    bool ownView = false;
    if (multisampled)
    {
        // The source of a multisampled target is one of the device's resolve textures, which
        // already has a shader view; it is found by its texture.
        for (const ResolveTexture& resolve : m_ResolveTextures)
            if (resolve.texture == source)
                view = resolve.view;
    }
    else
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = bound->backBuffer != 0 ? from.Format
                                                 : static_cast<DXGI_FORMAT>(GetD3D11RenderTextureSRVFormat(
                                                       static_cast<RenderSurfaceD3D11*>(bound)->format, sRGB));
        // The blit samples a plain 2D texture: a cube face other than the
        // first has no such view.
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.Texture2D = {0, 1};
        ownView = subresource == 0 && SUCCEEDED(device->CreateShaderResourceView(source, &viewDesc, &view));
    }
    if (view == nullptr)
        return;

    // Taken as copies before the calls below bind the destination and change the viewport and
    // scissor.
    const RenderTargetSetup previous = m_Bound;
    const RectInt viewport = m_Viewport;
    const bool scissor = m_ScissorEnabled;
    const RectInt scissorRect = m_ScissorRect;
    DisableScissor();
    RenderSurface* colors[1] = {destination};
    // Binding the destination first also takes the source off the output, so that the blit can
    // read it.
    SetRenderTargetsFromSurfaces(*this, 1, colors, depthHandle.object, 0, -1, 0, 0);
    const RectInt whole = {0, 0, static_cast<int32_t>(into.Width), static_cast<int32_t>(into.Height)};
    SetViewport(&whole);
    const float w = static_cast<float>(from.Width);
    const float h = static_cast<float>(from.Height);
    // The rectangle's rows in the image, as the copy takes them.
    const float first = float(top);
    const float last = float(top + static_cast<UINT>(height));
    // For a source of 800 by 600 with x = 200, width = 400 and rows 300 to 499, this is {0.25,
    // 0.5, 0.75, 0.833}.
    const float uv[4] = {float(x) / w, first / h, float(x + width) / w, last / h};
    m_Blit.Draw(*device, *context, view, uv, false);

    // Must follow the draw and precede other drawing, or the device would skip bindings that the
    // blit has replaced.
    ForgetBlitState();
    if (ownView)
        view->Release();

    RenderTargetSetup restore = previous;
    restore.extra[0] |= 0x10;
    SetRenderTargets(&restore);
    // Comes after the targets, because the viewport belongs to the ones just bound again.
    SetViewport(&viewport);
    if (scissor)
        SetScissorRect(&scissorRect);
}

// Presents the frame, first stretching the intermediate surface over the back buffer when one is
// in use. A value of -1 skips the stretch but still presents.
void GfxDeviceD3D11::PresentFrameEx(int32_t value)
{
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_UseIntermediate && value != -1 && device != nullptr && m_BackBufferView != nullptr &&
        m_IntermediateShaderView != nullptr)
    {
        // The intermediate surface stretched over the whole buffer, filtered.
        context->OMSetRenderTargets(1, &m_BackBufferView, nullptr);
        // The viewport has the buffer's size, which may differ from the intermediate's; linear
        // filtering evens out the scaling.
        const D3D11_VIEWPORT viewport = {0.0f, 0.0f, float(m_BufferWidth), float(m_BufferHeight), 0.0f, 1.0f};
        context->RSSetViewports(1, &viewport);
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        m_Blit.Draw(*device, *context, m_IntermediateShaderView, uv, true);
        ForgetBlitState();
        // The targets were switched on the context directly, so m_BoundViews and m_BoundDepthView
        // still hold the earlier ones and can be bound as they are. The count is kept within the
        // eight targets D3D11 has.
        context->OMSetRenderTargets(static_cast<UINT>(std::clamp(m_Bound.colorCount, 0, 8)), m_BoundViews,
                                    m_BoundDepthView);
        // The random-write targets join them again at the next draw.
        m_RandomWritesChanged = HasRandomWriteTargets();
        // m_Viewport wasn't changed by the direct call above, so it still has the rectangle to
        // send again.
        const RectInt viewportRect = m_Viewport;
        SetViewport(&viewportRect);
    }
    PresentFrame();
}

// Creates the surface that PresentFrameEx stretches: one mip level, one sample, m_Width by
// m_Height, usable both as a target and as a shader input. It returns true only when the texture
// and both of its views exist.
bool GfxDeviceD3D11::MakeIntermediate()
{
    // An earlier set must go first, since the create calls overwrite the member pointers and its
    // references would be lost.
    ReleaseIntermediate();
    // In the back buffer's format, so that its values are kept as encoded.
    const D3D11_TEXTURE2D_DESC desc = {m_Width,
                                       m_Height,
                                       1,
                                       1,
                                       IsLinearBackBuffer() ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB
                                                            : DXGI_FORMAT_R8G8B8A8_UNORM,
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                       0,
                                       0};
    ID3D11Device* device = GetD3D11Device();
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &m_Intermediate)) ||
        FAILED(device->CreateRenderTargetView(m_Intermediate, nullptr, &m_IntermediateView)) ||
        FAILED(device->CreateShaderResourceView(m_Intermediate, nullptr, &m_IntermediateShaderView)))
    {
        // A failure at the second or third step leaves the earlier objects behind; all are
        // released, so no partial set remains and the null shader view keeps PresentFrameEx from
        // stretching.
        ReleaseIntermediate();
        return false;
    }
    const String name = FormatString("SwapChain-Intermediate-%dx%d", m_Width, m_Height);
    m_Intermediate->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
    return true;
}

// Can be called at any time, also on a partly created set, as null members are skipped.
void GfxDeviceD3D11::ReleaseIntermediate()
{
    SafeRelease(m_IntermediateShaderView);
    SafeRelease(m_IntermediateView);
    SafeRelease(m_Intermediate);
}
