#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/D3DFrameQueryWait.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11VRDevice.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"

namespace
{
// The size of the swap chain before the screen gives one.
constexpr uint32_t kInitialWidth = 640;
constexpr uint32_t kInitialHeight = 480;

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The back buffer's colour format: its sRGB variant in a linear colour space,
// so that what is drawn in linear values is shown encoded.
DXGI_FORMAT BackBufferFormat(bool linear)
{
    return linear ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
}

// A swap-chain object's debug name of the buffer size, in place of the old one.
void NameSwapChainObject(ID3D11DeviceChild* object, const char* kind, uint32_t width, uint32_t height)
{
    if (object == nullptr)
        return;
    const String name = FormatString("SwapChain-BackBuffer-%s-%dx%d", kind, int(width), int(height));
    object->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
}

// The sRGB flag of a render-surface record.
constexpr int32_t kBackBufferSRGB = 0x4;
} // namespace

GfxDeviceD3D11::GfxDeviceD3D11(MemoryLabel label) : D3DGfxDeviceBase(label), m_GpuCount(ReadD3D11GpuCount())
{
    // The screen hands its window to the devices of their own swap chains
    // by this kind.
    m_Renderer = kGfxApiD3D11;
    std::fill(&m_BoundTextures[0][0], &m_BoundTextures[0][0] + kShaderStageCount * kTextureSlots, -1);
    std::fill(&m_BoundSamplers[0][0], &m_BoundSamplers[0][0] + kShaderStageCount * kTextureSlots, -1);
}

GfxDeviceD3D11::~GfxDeviceD3D11()
{
    // Its chunks are buffers of this device.
    DestroyDynamicGeometryBuffer();
    for (ID3D11Query* query : m_PendingFrameQueries)
        query->Release();
    m_PendingFrameQueries.clear();
    DestroyDisplaySwapChains();
    ReleaseComputeBuffers();
    ReleaseSkinning();
    ReleaseTextures();
    ReleaseResolveTextures();
    m_Blit.Release();
    ReleaseSwapChain();
    // The context's bindings hold their objects (and those the device).
    if (GetD3D11Context() != nullptr)
        GetD3D11Context()->ClearState();
    m_InputSignatures.reset();
    m_StateObjects.reset();
    m_ConstantBuffers.reset();
    ShutdownD3D11();
}

bool GfxDeviceD3D11::Initialize()
{
    return MakeSwapChain(kInitialWidth, kInitialHeight, kInitialWidth, kInitialHeight, nullptr);
}

void GfxDeviceD3D11::SetBackBufferSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
    m_BackBufferColor->width = static_cast<int32_t>(width);
    m_BackBufferColor->height = static_cast<int32_t>(height);
    m_BackBufferDepth->width = static_cast<int32_t>(width);
    m_BackBufferDepth->height = static_cast<int32_t>(height);
}

void GfxDeviceD3D11::ReleaseSwapChain()
{
    ReleaseIntermediate();
    if (m_SwapChain != nullptr && m_Fullscreen)
        m_SwapChain->SetFullscreenState(FALSE, nullptr);
    SafeRelease(m_BackBufferDepthView);
    SafeRelease(m_BackBufferDepthTexture);
    ReleaseBackBufferViews();
    SafeRelease(m_SwapChain);
}

void GfxDeviceD3D11::ReleaseBackBufferViews()
{
    SafeRelease(m_BackBufferShaderView);
    SafeRelease(m_BackBufferLinearView);
    SafeRelease(m_BackBufferView);
    SafeRelease(m_BackBuffer);
}

bool GfxDeviceD3D11::IsLinearBackBuffer() const
{
    DXGI_SWAP_CHAIN_DESC desc = {};
    return m_SwapChain != nullptr && SUCCEEDED(m_SwapChain->GetDesc(&desc)) &&
           desc.BufferDesc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
}

bool GfxDeviceD3D11::MakeBackBufferView()
{
    ReleaseBackBufferViews();
    if (FAILED(m_SwapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&m_BackBuffer))))
        return false;
    // The primary view in the buffer's format, a second one that writes
    // values unconverted, and from feature level 10.0 one to sample it.
    ID3D11Device* device = GetD3D11Device();
    const bool linear = IsLinearBackBuffer();
    D3D11_RENDER_TARGET_VIEW_DESC target = {BackBufferFormat(linear), 0, 0, 0, 1};
    if (FAILED(device->CreateRenderTargetView(m_BackBuffer, &target, &m_BackBufferView)))
        return false;
    target.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    device->CreateRenderTargetView(m_BackBuffer, &target, &m_BackBufferLinearView);
    if (!GetD3D11Caps().belowLevel10Caps)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC shader = {};
        shader.Format = BackBufferFormat(linear);
        shader.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        shader.Texture2D = {0, 1};
        device->CreateShaderResourceView(m_BackBuffer, &shader, &m_BackBufferShaderView);
    }
    NameSwapChainObject(m_BackBuffer, "Texture", m_BufferWidth, m_BufferHeight);
    NameSwapChainObject(m_BackBufferView, "RTV", m_BufferWidth, m_BufferHeight);
    NameSwapChainObject(m_BackBufferLinearView, "RTVSec", m_BufferWidth, m_BufferHeight);
    NameSwapChainObject(m_BackBufferShaderView, "SRV", m_BufferWidth, m_BufferHeight);
    if (linear)
        m_BackBufferColor->flags |= kBackBufferSRGB;
    else
        m_BackBufferColor->flags &= ~kBackBufferSRGB;
    if (m_UseIntermediate && !MakeIntermediate())
        return false;
    // The depth buffer follows the engine's back-buffer size; a bound back
    // buffer takes the new views.
    MakeBackBufferDepth();
    if (!m_HasBinding || (m_Bound.colorCount > 0 && m_Bound.color[0] == m_BackBufferColor))
        BindBackBuffer();
    return true;
}

bool GfxDeviceD3D11::MakeSwapChain(uint32_t width, uint32_t height, uint32_t windowWidth, uint32_t windowHeight,
                                   DXGIWindow* window)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return false;
    const DXGI_SWAP_CHAIN_DESC desc =
        MakeD3D11SwapChainDesc(width, height, window, BackBufferFormat(GetActiveColorSpace() == 1));
    IDXGISwapChain* swapChain = nullptr;
    if (FAILED(CreateD3D11SwapChain(device, &desc, &swapChain)))
    {
        PrintfConsole("d3d11: swap chain: CreateSwapChain failed\n");
        return false;
    }
    ReleaseSwapChain();
    m_SwapChain = swapChain;
    m_BufferWidth = width;
    m_BufferHeight = height;
    m_UseIntermediate = width != windowWidth || height != windowHeight;
    SetBackBufferSize(windowWidth, windowHeight);
    if (!MakeBackBufferView())
    {
        ReleaseSwapChain();
        return false;
    }
    return true;
}

bool GfxDeviceD3D11::ResizeSwapChain(uint32_t width, uint32_t height, uint32_t windowWidth, uint32_t windowHeight)
{
    if (m_SwapChain == nullptr)
        return false;
    // The colour space may have become known since the buffers were made.
    const bool linear = GetActiveColorSpace() == 1;
    if (width == m_BufferWidth && height == m_BufferHeight && windowWidth == m_Width && windowHeight == m_Height &&
        linear == IsLinearBackBuffer())
        return true;
    // The buffers go before ResizeBuffers; a failure of it, of GetBuffer or
    // of the view reports false so the screen can try a lower mode.
    ReleaseBackBufferViews();
    ReleaseIntermediate();
    if (FAILED(m_SwapChain->ResizeBuffers(1, width, height, BackBufferFormat(linear), 0)))
    {
        MakeBackBufferView();
        return false;
    }
    m_BufferWidth = width;
    m_BufferHeight = height;
    m_UseIntermediate = width != windowWidth || height != windowHeight;
    SetBackBufferSize(windowWidth, windowHeight);
    return MakeBackBufferView();
}

bool GfxDeviceD3D11::SetWindowSwapChain(const SwapChainParams* window, int32_t* values)
{
    for (int i = 0; i < 3; ++i)
        values[i] = 4;
    if (window == nullptr)
        return true;
    m_SyncInterval = static_cast<uint32_t>(window->vSyncCount > 0 ? window->vSyncCount : 0);
    // The back buffer's size and the window's; either stands for the other
    // when it is not given.
    const uint32_t width = static_cast<uint32_t>(window->width > 0 ? window->width : window->windowWidth);
    const uint32_t height = static_cast<uint32_t>(window->height > 0 ? window->height : window->windowHeight);
    const uint32_t windowWidth = window->windowWidth > 0 ? static_cast<uint32_t>(window->windowWidth) : width;
    const uint32_t windowHeight = window->windowHeight > 0 ? static_cast<uint32_t>(window->windowHeight) : height;
    if (width == 0 || height == 0)
        return false;
    // Stereo swap chains come only from IDXGIFactory2, which our DXGI does
    // not offer: the request fails rather than falling back to mono.
    if (window->shellFlags[1] != 0)
        return false;
    m_Fullscreen = window->shellFlags[0] != 0;
    m_RefreshRate = static_cast<uint32_t>(window->shellValue > 0 ? window->shellValue : 0);
    const bool onWindow = window->display != nullptr && window->window != 0;
    if (onWindow && (window->display != m_Window.display || window->window != m_Window.window))
    {
        DXGIWindow target = {window->display, window->window};
        m_Window = target;
        if (!MakeSwapChain(width, height, windowWidth, windowHeight, &m_Window))
        {
            m_Window = DXGIWindow{};
            return false;
        }
        ApplyFullscreenState(width, height);
        return true;
    }
    ApplyFullscreenState(width, height);
    return ResizeSwapChain(width, height, windowWidth, windowHeight);
}

void GfxDeviceD3D11::ApplyFullscreenState(uint32_t width, uint32_t height)
{
    if (m_SwapChain == nullptr)
        return;
    // The mode of the new back buffer, then the state; full screen takes the
    // output's own refresh rate.
    DXGI_SWAP_CHAIN_DESC desc = {};
    m_SwapChain->GetDesc(&desc);
    DXGI_MODE_DESC mode = desc.BufferDesc;
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = {m_RefreshRate, 1};
    m_SwapChain->ResizeTarget(&mode);
    m_SwapChain->SetFullscreenState(m_Fullscreen ? TRUE : FALSE, nullptr);
    if (m_Fullscreen)
    {
        mode.RefreshRate = {0, 0};
        m_SwapChain->ResizeTarget(&mode);
    }
}

bool GfxDeviceD3D11::ResizeWindowSwapChain(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    return ResizeSwapChain(static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height));
}

void GfxDeviceD3D11::Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    // The bound colour targets, then the bound depth target.
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // As OpenGL clears: within the scissor rectangle while it is on (a
    // camera's viewport, as the targets' rows run; the layer clips it to each
    // view), else the whole targets.
    const RectInt& area = m_AppliedScissor;
    if (m_ScissorEnabled && (area.width < 1 || area.height < 1))
        return;
    const D3D11_RECT rect = {area.x, area.y, area.x + area.width, area.y + area.height};
    const UINT rects = m_ScissorEnabled ? 1u : 0u;
    if ((clearFlags & 1) != 0 && color != nullptr)
    {
        const FLOAT rgba[4] = {color->r, color->g, color->b, color->a};
        for (ID3D11RenderTargetView* view : m_BoundViews)
            if (view != nullptr)
                context->ClearRenderTargetViewRects(view, rgba, rects, &rect);
    }
    const UINT depthFlags =
        ((clearFlags & 2) != 0 ? D3D11_CLEAR_DEPTH : 0u) | ((clearFlags & 4) != 0 ? D3D11_CLEAR_STENCIL : 0u);
    if (depthFlags != 0 && m_BoundDepthView != nullptr)
        context->ClearDepthStencilViewRects(m_BoundDepthView, depthFlags,
                                            GetGraphicsCaps().usesReverseZ ? 1.0f - depth : depth,
                                            static_cast<UINT8>(stencil), rects, &rect);
}

void GfxDeviceD3D11::PresentFrame()
{
    // The secondary displays first; drawing then goes to the main one again.
    if (PresentDisplaySwapChains())
        BindBackBuffer();
    if (m_SwapChain == nullptr)
        return;
    const bool vrPresents = D3D11VRDevicePresents();
    m_SwapChain->Present(vrPresents ? 0 : m_SyncInterval, 0);
    m_CurrentGpuIndex = (m_CurrentGpuIndex + 1) % (m_GpuCount > 0 ? m_GpuCount : 1);
    if (!vrPresents)
        LimitFrameLatency();
}

void GfxDeviceD3D11::LimitFrameLatency()
{
    if (m_MaxBufferedFrames < 0)
        return;
    ID3D11DeviceContext* context = GetD3D11Context();
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    if (SUCCEEDED(GetD3D11Device()->CreateQuery(&desc, &query)) && query != nullptr)
    {
        context->End(query);
        m_PendingFrameQueries.push_back(query);
    }
    while (m_PendingFrameQueries.size() > static_cast<size_t>(m_MaxBufferedFrames))
    {
        ID3D11Query* oldest = m_PendingFrameQueries.front();
        // About a second at most; a query that never completes is dropped.
        for (int tries = 0; tries < 1000 && context->GetData(oldest, nullptr, 0, 0) == S_FALSE; ++tries)
            D3DFrameQueryWaitSeam()->Wait(0.001);
        oldest->Release();
        m_PendingFrameQueries.pop_front();
    }
}

void GfxDeviceD3D11::Flush()
{
    if (ID3D11DeviceContext* context = GetD3D11Context())
        context->Flush();
}

GfxDevice* CreateD3D11GfxDevice()
{
    if (!InitializeD3D11())
        return nullptr;
    InitD3D11FormatTable();
    GraphicsCaps& caps = GetGraphicsCaps();
    FillD3D11GraphicsCaps(caps);
    void* memory = LabelAlloc(sizeof(GfxDeviceD3D11), 32, kMemGfxDevice, 1, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ShutdownD3D11();
        return nullptr;
    }
    GfxDeviceD3D11* device = new (memory) GfxDeviceD3D11(kMemGfxDevice);
    if (!device->Initialize())
    {
        device->~GfxDeviceD3D11();
        LabelFree(memory, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

void RegisterGfxDeviceD3D11()
{
    SetRealGfxDeviceCreator(kGfxApiD3D11, [](GraphicsApiKind, bool) { return CreateD3D11GfxDevice(); });
    RegisterD3D11GpuProgramMaker();
    InstallD3D11SwapChainHooks();
}

int32_t GfxDeviceD3D11::GetGpuCount()
{
    return m_GpuCount;
}

int32_t GfxDeviceD3D11::GetCurrentGpuIndex()
{
    return m_CurrentGpuIndex;
}

void GfxDeviceD3D11::SetStereoEyeBackBuffer(int32_t)
{
    BindBackBuffer();
}

void GfxDeviceD3D11::SetRasterState(const DeviceRasterState* state)
{
    m_CurrentRaster = state;
}

void GfxDeviceD3D11::SetDepthState(const DeviceDepthState* state)
{
    m_CurrentDepth = state;
}

void GfxDeviceD3D11::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // A pass drawn without the stencil flag (a G-buffer object's) passes no
    // state: the stencil state and reference the render loop set stay.
    if (state == nullptr)
        return;
    m_CurrentStencil = state;
    m_StencilRef = stencilRef;
}

bool GfxDeviceD3D11::IsScissorEnabled()
{
    return m_ScissorEnabled;
}

void GfxDeviceD3D11::SetStereoActiveEye(int32_t eye)
{
    m_StereoActiveEye = eye;
}

bool GfxDeviceD3D11::HasRandomWriteTargets()
{
    return m_RandomWriteHighest != -1;
}

void GfxDeviceD3D11::BeginFrame()
{
    m_RenderTarget.insideFrame = 1;
}

void GfxDeviceD3D11::EndFrame()
{
    m_RenderTarget.insideFrame = 0;
}

bool GfxDeviceD3D11::IsValidState()
{
    return true;
}
