/*
 * Runs a window's flip-model swap chain and keeps the colour and depth records that the device
 * draws to in step with it. CreateSwapChain makes the DXGI object, Reset then acquires its buffers
 * and fills the records, and later size changes go through ChangeBuffers. A frame ends with
 * TransitionForPresent, Present and NextBackBuffer, in that order. Back buffers and depth buffers
 * are registered with the submission queue when obtained and erased from it before their reference
 * is given up, so the two halves must stay paired.
 */
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12SwapChain.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

namespace
{
void MarkSurface(RenderSurface& surface, bool color)
{
    surface.samples = 1;
    surface.dim = 2;
    surface.backBuffer = 1;
    surface.colorSurface = color ? 1 : 0;
}
} // namespace

// Returns null after logging when creation fails; otherwise the caller owns the reference. The
// state is not registered here, so CreateSurfaces does it with the same depth-write state.
ID3D12Resource* CreateD3D12DepthBuffer(uint32_t width, uint32_t height)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = width;
    desc.Height = height;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    desc.SampleDesc.Count = 1;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    D3D12_HEAP_PROPERTIES heap = {};
    // The heap is chosen from the description, so desc must be complete by now.
    GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_DEFAULT);
    // Fixed at creation: D3D12 clears fastest when the clear matches these values, depth 1 and
    // stencil 0.
    D3D12_CLEAR_VALUE clear = {};
    clear.Format = DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    clear.DepthStencil.Depth = 1.0f;
    clear.DepthStencil.Stencil = 0;
    ID3D12Resource* resource = nullptr;
    const HRESULT result = GetD3D12Device()->CreateCommittedResource(
        &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_DEPTH_WRITE, &clear, SORVI_IID(ID3D12Resource),
        reinterpret_cast<void**>(&resource));
    if (FAILED(result))
    {
        PrintfConsole("d3d12: failed to create a depth buffer of %ux%u [0x%X].\n", width, height,
                      static_cast<unsigned>(result));
        return nullptr;
    }
    SetDebugName(resource, "SwapChainDepth");
    return resource;
}

D3D12SwapChain::D3D12SwapChain(uint32_t flags, D3D12SubmissionQueue& queue) : m_Flags(flags), m_Queue(queue)
{
    for (int eye = 0; eye < 2; ++eye)
    {
        MarkSurface(m_Color[eye], true);
        MarkSurface(m_Depth[eye], false);
    }
}

D3D12SwapChain::~D3D12SwapChain()
{
    // Finish comes first, since the GPU may still be using the buffers released below.
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->Finish();
    ReleaseBackBuffers();
    ReleaseDepthBuffers();
    if (m_SwapChain != nullptr)
    {
        BOOL fullscreen = FALSE;
        if (SUCCEEDED(m_SwapChain->GetFullscreenState(&fullscreen, nullptr)) && fullscreen)
            m_SwapChain->SetFullscreenState(FALSE, m_Output);
        m_SwapChain->Release();
    }
}

bool D3D12SwapChain::CreateSwapChain(DXGIWindowHandle window, uint32_t width, uint32_t height, bool fullscreen,
                                     IDXGIOutput* output)
{
    // A fullscreen request alone is not enough: with flags 0, or on a WARP device, the swap chain
    // is made windowed.
    m_Exclusive = fullscreen && !IsD3D12WarpDevice() && (m_Flags & kAllowExclusive) != 0;
    m_Created = 1;
    m_Output = output;
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    desc.Width = width;
    desc.Height = height;
    // Flip-model buffers cannot be created in an sRGB format, so they are UNORM and CreateSurfaces
    // offers sRGB as a view format.
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_SHADER_INPUT;
    desc.BufferCount = kBufferCount;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    // ResizeBuffers cannot add or remove this flag later, so it must be set now for
    // GetPresentFlags to ask for tearing.
    if (IsD3D12TearingSupported())
        desc.Flags |= DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC full = {};
    full.Windowed = m_Exclusive ? FALSE : TRUE;
    IDXGISwapChain1* first = nullptr;
    // For Direct3D 12, DXGI takes the direct command queue here in place of a device. A null
    // fullscreen description means windowed.
    const HRESULT result =
        CreateSwapChainForHwnd(GetD3D12DirectQueue(), window, &desc, m_Exclusive ? &full : nullptr, output, &first);
    if (FAILED(result))
    {
        PrintfConsole("d3d12: swapchain creation failed (%x).\n", static_cast<unsigned>(result));
        return false;
    }
    // The query adds its own reference, so the first one is released whatever the outcome. If the
    // query fails, m_SwapChain stays null and Reset, Resize and Present return early.
    const HRESULT queried = first->QueryInterface(SORVI_IID(IDXGISwapChain3), reinterpret_cast<void**>(&m_SwapChain));
    first->Release();
    if (FAILED(queried))
        return false;
    MakeDXGIWindowAssociation(m_SwapChain, window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
    if (m_Exclusive)
        m_SwapChain->SetFullscreenState(TRUE, output);
    return true;
}

bool D3D12SwapChain::Reset(uint32_t modeWidth, uint32_t modeHeight, uint32_t width, uint32_t height,
                           uint32_t refreshRate, bool fullscreen, bool stereo, uint32_t syncInterval, bool justCreated)
{
    if (m_SwapChain == nullptr)
        return false;
    const bool linear = GetActiveColorSpace() == 1;
    m_SyncInterval = syncInterval;
    m_EyeCount = stereo ? 2 : 1;
    m_Exclusive = fullscreen && (m_Flags & kAllowExclusive) != 0 && !IsD3D12WarpDevice();
    // A new swap chain already has its mode and size, so its buffers are just acquired and
    // recorded. This path does not make the surfaces current.
    if (justCreated)
        return AcquireBackBuffers() && CreateSurfaces(width, height, linear);
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    m_SwapChain->GetDesc1(&desc);
    if (m_Created != 0 && (m_Flags & kAllowExclusive) != 0 && !IsD3D12WarpDevice())
    {
        DXGI_MODE_DESC mode = {modeWidth, modeHeight, {refreshRate, 1}, desc.Format, 0, 0};
        m_SwapChain->ResizeTarget(&mode);
        m_SwapChain->SetFullscreenState(fullscreen ? TRUE : FALSE, fullscreen ? m_Output : nullptr);
        if (fullscreen)
        {
            // Once fullscreen, a second ResizeTarget with a zero refresh rate lets DXGI avoid a
            // rate mismatch that would make it copy instead of flip.
            mode.RefreshRate = {0, 0};
            m_SwapChain->ResizeTarget(&mode);
        }
    }
    // Follows the mode change because a flip-model swap chain needs ResizeBuffers after a
    // fullscreen transition before it can present again.
    ChangeBuffers(width, height);
    if (!CreateSurfaces(width, height, linear))
        return false;
    UpdateSurfaceFormats(linear);
    MakeSurfacesCurrent();
    return true;
}

// ResizeBuffers fails while a reference to an old buffer is held, hence the order: finish,
// release, resize, acquire. Format and flags are passed back as DXGI reports them. After a failed
// resize the swap chain keeps its old buffers, and those are acquired again.
void D3D12SwapChain::ChangeBuffers(uint32_t width, uint32_t height)
{
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->Finish();
    ReleaseBackBuffers();
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    m_SwapChain->GetDesc1(&desc);
    const HRESULT result = m_SwapChain->ResizeBuffers(kBufferCount, width, height, desc.Format, desc.Flags);
    if (FAILED(result))
        PrintfConsole("d3d12: swapchain resize failed (%x).\n", static_cast<unsigned>(result));
    AcquireBackBuffers();
}

void D3D12SwapChain::Resize(uint32_t width, uint32_t height)
{
    if (m_SwapChain == nullptr)
        return;
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    m_SwapChain->GetDesc1(&desc);
    const bool linear = GetActiveColorSpace() == 1;
    // At an unchanged size there is no wait and no new buffer; the records just follow the colour
    // space.
    if (desc.Width == width && desc.Height == height)
    {
        UpdateSurfaceFormats(linear);
        return;
    }
    ChangeBuffers(width, height);
    // The device's targets are the new surfaces, as after a reset.
    if (CreateSurfaces(width, height, linear))
        MakeSurfacesCurrent();
}

uint32_t D3D12SwapChain::GetPresentFlags() const
{
    // Tearing is valid for sync interval 0 outside exclusive mode. Interval 1 gives 0; interval 0
    // gives ALLOW_TEARING in a window that supports it, else RESTART, which drops frames still
    // queued.
    if (m_SyncInterval != 0)
        return 0;
    return IsD3D12TearingSupported() && !m_Exclusive ? DXGI_PRESENT_ALLOW_TEARING : DXGI_PRESENT_RESTART;
}

void D3D12SwapChain::Present()
{
    if (m_SwapChain == nullptr)
        return;
    DXGI_PRESENT_PARAMETERS parameters = {};
    const HRESULT result = m_SwapChain->Present1(m_SyncInterval, GetPresentFlags(), &parameters);
    if (FAILED(result))
        PrintfConsole("d3d12: swapchain present failed (%x).\n", static_cast<unsigned>(result));
}

bool D3D12SwapChain::AcquireBackBuffers()
{
    // GetBuffer adds a reference to each buffer, given back in ReleaseBackBuffers. A failure
    // part-way keeps the buffers acquired so far and leaves m_CurrentIndex as it was.
    for (uint32_t i = 0; i < kBufferCount; ++i)
    {
        if (FAILED(m_SwapChain->GetBuffer(i, SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&m_BackBuffers[i]))))
            return false;
        SetDebugNameFormat(m_BackBuffers[i], "BackBuffer%u", i);
        m_Queue.RegisterResourceState(m_BackBuffers[i], D3D12_RESOURCE_STATE_COMMON);
    }
    m_CurrentIndex = m_SwapChain->GetCurrentBackBufferIndex();
    return true;
}

bool D3D12SwapChain::CreateSurfaces(uint32_t width, uint32_t height, bool linear)
{
    // Covers both eyes even when m_EyeCount is now 1, so a switch from stereo to mono leaves no
    // second depth buffer behind.
    ReleaseDepthBuffers();
    for (uint32_t eye = 0; eye < m_EyeCount; ++eye)
    {
        D3D12ColorSurface& color = m_Color[eye];
        color.viewFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        color.viewFormats[1] = DXGI_FORMAT_R8G8B8A8_UNORM;
        color.linear = linear ? 1 : 0;
        color.width = static_cast<int32_t>(width);
        color.height = static_cast<int32_t>(height);
        MarkSurface(color, true);
        // Borrowed: m_BackBuffers holds the reference, and both eyes point at the same buffer.
        color.resource = m_BackBuffers[m_CurrentIndex];
        color.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        D3D12DepthSurface& depth = m_Depth[eye];
        depth.width = color.width;
        depth.height = color.height;
        MarkSurface(depth, false);
        depth.format = DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
        depth.resource = CreateD3D12DepthBuffer(width, height);
        if (depth.resource == nullptr)
            return false;
        m_Queue.RegisterResourceState(depth.resource, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    }
    return true;
}

void D3D12SwapChain::UpdateSurfaceFormats(bool linear)
{
    for (uint32_t eye = 0; eye < m_EyeCount; ++eye)
    {
        m_Color[eye].viewFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        m_Color[eye].viewFormats[1] = DXGI_FORMAT_R8G8B8A8_UNORM;
        m_Color[eye].linear = linear ? 1 : 0;
    }
}

void D3D12SwapChain::TransitionForPresent(D3D12CommandContext& context)
{
    // The common state has the same value as the present state, which a back buffer must be in
    // when it is presented.
    if (ID3D12Resource* buffer = m_BackBuffers[m_CurrentIndex])
        context.TrackResourceState(buffer, D3D12_RESOURCE_STATE_COMMON);
}

void D3D12SwapChain::NextBackBuffer()
{
    // Counted here, not read from DXGI, so it must run once per present; after 2 comes 0.
    m_CurrentIndex = (m_CurrentIndex + 1) % kBufferCount;
    for (uint32_t eye = 0; eye < m_EyeCount; ++eye)
        m_Color[eye].resource = m_BackBuffers[m_CurrentIndex];
    MakeSurfacesCurrent();
}

void D3D12SwapChain::MakeSurfacesCurrent()
{
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->SetBackBufferColorDepthSurface(&m_Color[0], &m_Depth[0]);
}

void D3D12SwapChain::ReleaseBackBuffers()
{
    for (ID3D12Resource*& buffer : m_BackBuffers)
    {
        if (buffer == nullptr)
            continue;
        // Erased before the release, because a later resource may get the same address and would
        // inherit the old state.
        m_Queue.EraseResourceState(buffer);
        buffer->Release();
        buffer = nullptr;
    }
    for (D3D12ColorSurface& color : m_Color)
        color.resource = nullptr;
}

void D3D12SwapChain::ReleaseDepthBuffers()
{
    for (D3D12DepthSurface& depth : m_Depth)
    {
        if (depth.resource == nullptr)
            continue;
        m_Queue.EraseResourceState(depth.resource);
        // With a frame open, the reference is handed to that frame's record, as its commands may
        // still use the buffer; otherwise it is dropped at once.
        if (GfxDeviceD3D12* core = GetCoreDeviceD3D12(); core != nullptr && core->GetCurrentFrameRecord() != nullptr)
            core->GetCurrentFrameRecord()->PushRelease(depth.resource);
        else
            depth.resource->Release();
        depth.resource = nullptr;
    }
}
