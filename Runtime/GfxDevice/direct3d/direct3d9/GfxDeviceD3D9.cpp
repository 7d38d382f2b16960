/*
 * Runs the Direct3D 9 device through creation, frames, loss, reset and teardown.
 * CreateGfxDeviceD3D9 loads the module and reads the caps, then calls InitializeOrResetD3D9Device,
 * the one place that creates or resets the native device; window changes and loss recovery end up
 * there too. The native device, the present parameters and the main surfaces are shared through
 * file-level state, while the GfxDeviceD3D9 object holds the frame flag, the lost flag, the
 * constant caches and the frame queries. PresentFrame just records a loss, and HandleInvalidState
 * does the recovery.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"

#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Buffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Displays.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"
#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/direct3d/D3DFrameQueryWait.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/Objects/PluginPreload.h"

namespace
{
// The size of the headless swap chain a window's size replaces.
constexpr int32_t kInitialWidth = 640;
constexpr int32_t kInitialHeight = 480;
// The code D3D9ErrorText calls "internal driver error"; PresentFrame treats it like a lost device.
constexpr HRESULT kDriverInternalError = static_cast<HRESULT>(0x88760827);
constexpr int kD3D9DeviceType = 1;

// The module's own slot of the native device (see D3D9NativeDeviceSeam).
IDirect3DDevice9* s_D3D9Device = nullptr;

// The native device in the installed slot.
IDirect3DDevice9*& NativeDevice()
{
    // Handed out by reference because CreateDevice writes through its address and SafeRelease
    // clears it in place.
    return D3D9NativeDeviceSeam()->NativeDeviceSlot();
}

// The window of the last successful call to InitializeOrResetD3D9Device, used again by later
// resizes and resets. It may hold the address of s_Window, which is why that one is static.
void* s_DeviceWindow = nullptr;
// The X11 window the screen hands over, as the layer's swap chains take it.
DXGIWindow s_Window = {};
// The parameters last asked for. Reset works on a copy, and ResetD3DDevice replays these.
D3DPRESENT_PARAMETERS s_PresentParams = {};
D3DDISPLAYMODE s_DesktopMode = {};
// True while the adapter's current mode is the desktop's. In full screen the current mode is the
// device's own, so the s_DesktopMode read earlier is kept.
bool s_QueryDesktopMode = true;
// Whether rendering has another size than the swap chain, so that a stretch is needed before
// presenting.
bool s_SeparateBackBuffer = false;
// The format for the main depth surface. GetD3D9BoundDepthFormat answers for the depth surface
// bound at the moment, which may be another.
D3DFORMAT s_BoundDepthFormat = D3DFMT_D16;
// The swap chain's own back buffer while it has its own size, the engine's
// main colour target (that back buffer or an off-screen surface of the
// render size) and the main depth surface.
IDirect3DSurface9* s_SwapChainColor = nullptr;
IDirect3DSurface9* s_MainColor = nullptr;
IDirect3DSurface9* s_MainDepth = nullptr;
int32_t s_MainWidth = 0;
int32_t s_MainHeight = 0;
template <class T> void SafeRelease(T*& object)
{
    // The pointer is taken by reference and nulled, so a second release does nothing.
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Events sent from this file: 0 at creation, 1 at teardown, 2 before a reset and 3 after it.
void SendDeviceEvent(int eventType)
{
    SendGraphicsDeviceEventToPlugins(NativeDevice(), kD3D9DeviceType, eventType);
}

// Has to run before a Reset, which fails while default-pool surfaces such as these are still
// referenced.
void ReleaseBackBufferSurfaces()
{
    SafeRelease(s_SwapChainColor);
    SafeRelease(s_MainColor);
    SafeRelease(s_MainDepth);
}

void BindMainSurfaces()
{
    // Without main surfaces, as while the device is lost, the bindings stay as they are.
    if (NativeDevice() == nullptr || s_MainColor == nullptr)
        return;
    NativeDevice()->SetRenderTarget(0, s_MainColor);
    NativeDevice()->SetDepthStencilSurface(s_MainDepth);
    // The binding calls above go around the render-target records, which would otherwise still
    // describe the previous targets.
    ForgetD3D9RenderTargets();
}

// Expects a device fresh from creation or Reset, when render target 0 is the swap chain's back
// buffer. With a 1920 x 1080 back buffer and a 1280 x 720 render size, that buffer lands in
// s_SwapChainColor and s_MainColor becomes a new 1280 x 720 surface. With equal sizes s_MainColor
// is the back buffer itself. GetRenderTarget adds a reference, which ReleaseBackBufferSurfaces
// gives back.
void AcquireBackBufferSurfaces()
{
    IDirect3DSurface9** backBuffer = s_SeparateBackBuffer ? &s_SwapChainColor : &s_MainColor;
    NativeDevice()->GetRenderTarget(0, backBuffer);
    if (s_SeparateBackBuffer)
        NativeDevice()->CreateRenderTarget(static_cast<UINT>(s_MainWidth), static_cast<UINT>(s_MainHeight),
                                           s_PresentParams.BackBufferFormat, D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &s_MainColor, nullptr);
    if (s_MainColor == nullptr)
    {
        ErrorString("Failed to create D3D backbuffer");
        return;
    }
    // Depth copies its size and multisampling from the colour surface, since Direct3D 9 needs the
    // two to agree when bound together.
    D3DSURFACE_DESC desc = {};
    s_MainColor->GetDesc(&desc);
    NativeDevice()->CreateDepthStencilSurface(desc.Width, desc.Height, s_BoundDepthFormat, desc.MultiSampleType,
                                              desc.MultiSampleQuality, TRUE, &s_MainDepth, nullptr);
    BindMainSurfaces();
}

// The main surface into the swap chain's back buffer, when they differ.
void StretchToSwapChain()
{
    // A null s_SwapChainColor means the engine already draws into the back buffer, so there is
    // nothing to copy.
    if (s_MainColor == nullptr || s_SwapChainColor == nullptr)
        return;
    NativeDevice()->StretchRect(s_MainColor, nullptr, s_SwapChainColor, nullptr, D3DTEXF_LINEAR);
}

GfxDeviceD3D9* GetRealD3D9Device()
{
    GfxDevice* real = GetRealGfxDevice();
    // The renderer is compared before the cast, as the real device may belong to another graphics
    // API; the answer is then null.
    return real != nullptr && real->GetRenderer() == kGfxApiD3D9 ? static_cast<GfxDeviceD3D9*>(real) : nullptr;
}
} // namespace

SORVI_DEFINE_SEAM(D3D9NativeDeviceSeam, D3D9NativeDeviceInterface, NullD3D9NativeDeviceInterface, GfxDevice,
                  NullInPlayer)

GfxDeviceD3D9::GfxDeviceD3D9(MemoryLabel label) : D3DGfxDeviceBase(label)
{
    m_Renderer = kGfxApiD3D9;
    // Lets two presented frames stay unfinished before LimitPendingFrames waits; a negative value
    // turns that limit off.
    m_MaxQueuedFrames = 2;
    m_UserBackface = 0;
    m_DepthBias = 0.0f;
    ResetBoundTextures();
}

// The order matters. Extra swap chains and the plugins' event need a live device, buffers, queries
// and textures go before the device that made them, and the module goes last because the device's
// code is in its library. This also runs after a failed creation, when there is no native device.
GfxDeviceD3D9::~GfxDeviceD3D9()
{
    CloseAdditionalDisplays(*this);
    if (NativeDevice() != nullptr)
        SendDeviceEvent(1);
    DestroyDynamicGeometryBuffer();
    ReleaseFrameQueries();
    ReleaseD3D9Textures();
    ReleaseD3D9Device();
    ShutdownD3D9();
}

// After a reset the device is back at default state, so what the shadows and constant caches
// remember no longer matches it. The main surfaces are bound again here as well.
void GfxDeviceD3D9::InvalidateState()
{
    GfxDevice::InvalidateState();
    BindMainSurfaces();
    m_VSConstants.Invalidate();
    m_PSConstants.Invalidate();
    ResetRenderStateShadows();
    ResetBoundTextures();
}

void GfxDeviceD3D9::FlushShaderConstants()
{
    IDirect3DDevice9* device = NativeDevice();
    if (device == nullptr)
        return;
    // The lambdas capture nothing, so they convert to plain function pointers; the device travels
    // through the void pointer instead.
    m_VSConstants.Flush([](void* d, uint32_t first, const float* values, uint32_t count)
                        { static_cast<IDirect3DDevice9*>(d)->SetVertexShaderConstantF(first, values, count); },
                        device);
    m_PSConstants.Flush([](void* d, uint32_t first, const float* values, uint32_t count)
                        { static_cast<IDirect3DDevice9*>(d)->SetPixelShaderConstantF(first, values, count); },
                        device);
}

// Bits of clearFlags: 1 colour, 2 depth, 4 stencil, so the mask 6 is depth and stencil together.
// Direct3D 9 fails the whole call when asked to clear a buffer that isn't there, hence the
// filtering. Flags of 7 with D24X8 bound clear colour and depth.
void GfxDeviceD3D9::Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    if (NativeDevice() == nullptr || m_DeviceLost)
        return;
    // Depth and stencil only with a depth surface bound, colour only into a
    // target that takes colour, stencil only where the depth format has it.
    if (!IsD3D9DepthBound())
        clearFlags &= ~6u;
    if (IsDummyColorTarget() || color == nullptr)
        clearFlags &= ~1u;
    const D3DFORMAT depthFormat = GetD3D9BoundDepthFormat();
    const bool hasStencil = depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D24S8 ||
                            depthFormat == D3DFMT_D24X4S4 || depthFormat == kD3D9FourCCINTZ;
    const DWORD flags = ((clearFlags & 1) != 0 ? D3DCLEAR_TARGET : 0) | ((clearFlags & 2) != 0 ? D3DCLEAR_ZBUFFER : 0) |
                        ((clearFlags & 4) != 0 && hasStencil ? D3DCLEAR_STENCIL : 0);
    DWORD argb = 0;
    if (color != nullptr)
    {
        auto channel = [](float value)
        {
            // Clamped before scaling, so that a value above 1 can't spill into the neighbouring
            // channel. The added 0.5 rounds: 0.5 becomes 128.
            const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
            return static_cast<DWORD>(clamped * 255.0f + 0.5f);
        };
        // Packed as ARGB from the top byte down: opaque red 1, green 0.5, blue 0 is 0xFFFF8000.
        argb = (channel(color->a) << 24) | (channel(color->r) << 16) | (channel(color->g) << 8) | channel(color->b);
    }
    NativeDevice()->Clear(0, nullptr, flags, argb, depth, static_cast<DWORD>(stencil));
}

void GfxDeviceD3D9::BeginFrame()
{
    // When the device is lost the frame flag stays off, and the matching EndFrame then skips
    // EndScene.
    if (m_DeviceLost || NativeDevice() == nullptr)
        return;
    NativeDevice()->BeginScene();
    SetInsideFrame(true);
}

void GfxDeviceD3D9::EndFrame()
{
    if (!IsInsideFrame())
        return;
    if (NativeDevice() != nullptr)
        NativeDevice()->EndScene();
    // Cleared even if the native device has gone since BeginFrame, so that the next frame starts
    // clean.
    SetInsideFrame(false);
}

void GfxDeviceD3D9::PresentFrame()
{
    if (m_DeviceLost || NativeDevice() == nullptr)
        return;
    // The other displays go first: that call ends by binding the main surfaces again, and the main
    // image is stretched and presented after it.
    PresentAdditionalDisplays(*this);
    StretchToSwapChain();
    const HRESULT result = NativeDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    LimitPendingFrames();
    // The loss is just noted here. IsValidState turns false, and BeginFrame, Clear and
    // PresentFrame do nothing until a recovery clears the flag.
    if (result == D3DERR_DEVICELOST || result == kDriverInternalError)
        m_DeviceLost = true;
}

// Keeps the processor from running too far ahead of the graphics card. Each call puts an event
// query behind the frame's commands and waits for the oldest while more than m_MaxQueuedFrames are
// open. With a limit of 2, the third frame waits for the first; with 0, each frame waits for
// itself.
void GfxDeviceD3D9::LimitPendingFrames()
{
    if (m_MaxQueuedFrames < 0 || NativeDevice() == nullptr)
        return;
    IDirect3DQuery9* query = nullptr;
    if (SUCCEEDED(NativeDevice()->CreateQuery(D3DQUERYTYPE_EVENT, &query)) && query != nullptr)
    {
        // A query that was not issued would never signal, so it is released and not queued.
        if (SUCCEEDED(query->Issue(D3DISSUE_END)))
            m_PendingFrameQueries.push_back(query);
        else
            query->Release();
    }
    while (m_PendingFrameQueries.size() > static_cast<size_t>(m_MaxQueuedFrames))
    {
        IDirect3DQuery9* oldest = m_PendingFrameQueries.front();
        // S_FALSE means not finished yet; success or an error, such as a lost device, ends the
        // loop. The flush flag pushes the commands out, as otherwise the query could sit unsent.
        // After 1000 polls the frame is given up on, so a stuck driver can't hang the caller for
        // good.
        for (int poll = 0; poll < 1000 && oldest->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE; ++poll)
            D3DFrameQueryWaitSeam()->Wait(0.001);
        oldest->Release();
        m_PendingFrameQueries.pop_front();
    }
}

// Lets go of the queries without waiting for them; used at teardown and before a reset.
void GfxDeviceD3D9::ReleaseFrameQueries()
{
    for (IDirect3DQuery9* query : m_PendingFrameQueries)
        query->Release();
    m_PendingFrameQueries.clear();
}

bool GfxDeviceD3D9::HandleInvalidState()
{
    // Render textures let go of their surfaces; the reset needs them gone.
    if (CurrentThread::IsMainThread())
        GfxDeviceModuleSeam()->ReleaseRenderTextureResources();
    ReleaseDeviceResources();
    const bool recovered = HandleD3DDeviceLost();
    // Done even when the recovery failed; BindMainSurfaces copes with missing surfaces.
    InvalidateState();
    return recovered;
}

// Listeners drop their resources first, then the device drops its own. FullResetD3DDevice calls
// this again, so it has to stand being run twice in a row.
void GfxDeviceD3D9::ReleaseDeviceResources()
{
    GetGlobalCallbacks().graphicsResourcesReleased.Invoke();
    DestroyDynamicGeometryBuffer();
    ReleaseFrameQueries();
}

void* GfxDeviceD3D9::GetNativeGfxDevice()
{
    return NativeDevice();
}

// The three values are the bytes per pixel of colour, display and depth, with 4 as the answer
// until formats are chosen. A null window changes nothing and succeeds. A width or height that
// isn't positive falls back to the window's own.
bool GfxDeviceD3D9::SetWindowSwapChain(const SwapChainParams* window, int32_t* values)
{
    for (int i = 0; i < 3; ++i)
        values[i] = 4;
    if (window == nullptr)
        return true;
    const int32_t width = window->width > 0 ? window->width : window->windowWidth;
    const int32_t height = window->height > 0 ? window->height : window->windowHeight;
    if (width <= 0 || height <= 0 || NativeDevice() == nullptr)
        return false;
    void* target = s_DeviceWindow;
    if (window->display != nullptr && window->window != 0)
    {
        // Copied into static storage, because the address is kept in s_DeviceWindow and used again
        // by later resets.
        s_Window = DXGIWindow{window->display, window->window};
        target = &s_Window;
    }
    return InitializeOrResetD3D9Device(this, target, width, height, width, height, window->shellValue,
                                       window->shellFlags[0] != 0, window->vSyncCount, &values[0], &values[1],
                                       &values[2]);
}

bool GfxDeviceD3D9::ResizeWindowSwapChain(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || NativeDevice() == nullptr)
        return false;
    int32_t colorBytes = 0, displayBytes = 0, depthBytes = 0;
    // An interval can't be passed on as it is, so it is turned back into a count: immediate is 0
    // and anything else is 1.
    const int32_t vsync = s_PresentParams.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    return InitializeOrResetD3D9Device(this, s_DeviceWindow, width, height, width, height, 0, false, vsync, &colorBytes,
                                       &displayBytes, &depthBytes);
}

void GfxDeviceD3D9::SetBackBufferSize(int32_t width, int32_t height)
{
    // Updates the engine's records of the back buffer; the Direct3D surfaces themselves are made
    // in AcquireBackBufferSurfaces.
    m_BackBufferColor->width = width;
    m_BackBufferColor->height = height;
    m_BackBufferDepth->width = width;
    m_BackBufferDepth->height = height;
}

// Creates the native device on the first call and resets it on later ones, after working out the
// present parameters both need. InitD3D9 must have run. True does not promise a usable device: if
// Reset answers that the device is lost, the lost flag is set, the surfaces stay released and the
// result is still true.
bool InitializeOrResetD3D9Device(GfxDeviceD3D9* device, void* window, int32_t backBufferWidth, int32_t backBufferHeight,
                                 int32_t width, int32_t height, int32_t refreshRate, bool fullScreen, int32_t vsync,
                                 int32_t* outColorBytes, int32_t* outDisplayBytes, int32_t* outDepthBytes)
{
    *outColorBytes = *outDisplayBytes = *outDepthBytes = 4;
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    IDirect3D9* d3d = GetD3D9();
    if (d3d == nullptr)
        return false;
    if (s_QueryDesktopMode)
    {
        const HRESULT result = d3d->GetAdapterDisplayMode(GetD3D9AdapterIndex(), &s_DesktopMode);
        if (FAILED(result))
        {
            PrintfConsole("d3d initialize: failed to get adapter display mode [%s]\n", D3D9ErrorText(result));
            return false;
        }
    }
    s_PresentParams = {};
    s_PresentParams.BackBufferWidth = static_cast<UINT>(backBufferWidth);
    s_PresentParams.BackBufferHeight = static_cast<UINT>(backBufferHeight);
    s_PresentParams.BackBufferCount = 1;
    s_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    s_PresentParams.hDeviceWindow = window;
    s_PresentParams.Windowed = fullScreen ? FALSE : TRUE;
    // Direct3D makes no depth buffer of its own. AutoDepthStencilFormat just carries the chosen
    // format to AcquireBackBufferSurfaces, which makes the surface at the render size.
    s_PresentParams.EnableAutoDepthStencil = FALSE;
    // Direct3D 9 requires a rate of 0 for a window.
    s_PresentParams.FullScreen_RefreshRateInHz = fullScreen ? static_cast<UINT>(refreshRate) : 0;
    s_SeparateBackBuffer = backBufferWidth != width || backBufferHeight != height;
    // Needs the desktop format read above. It fills in the formats, interval and multisampling
    // that the assignments before it leave open.
    ChoosePresentParameters(GetD3D9DeviceCombos(), s_DesktopMode.Format, !fullScreen, vsync, s_PresentParams);
    *outColorBytes = D3D9FormatBits(s_PresentParams.BackBufferFormat) / 8;
    *outDisplayBytes = D3D9FormatBits(s_DesktopMode.Format) / 8;
    const int depthBits = D3D9FormatBits(s_PresentParams.AutoDepthStencilFormat);
    *outDepthBytes = depthBits / 8;
    s_BoundDepthFormat = s_PresentParams.AutoDepthStencilFormat;
    device->SetBackBufferSize(width, height);
    s_MainWidth = width;
    s_MainHeight = height;

    bool lost = false;
    if (NativeDevice() == nullptr)
    {
        UINT adapter = GetD3D9AdapterIndex();
        D3DDEVTYPE type = GetD3D9DeviceType();
        const UINT count = d3d->GetAdapterCount();
        D3DADAPTER_IDENTIFIER9 last = {};
        // The PerfHUD tool shows up as an extra adapter that is opened as a reference device, so
        // adapter and type both replace the module's choice for this creation.
        if (count > 0 && SUCCEEDED(d3d->GetAdapterIdentifier(count - 1, 0, &last)) &&
            strstr(last.Description, "PerfHUD") != nullptr)
        {
            adapter = count - 1;
            type = D3DDEVTYPE_REF;
            // Refused as a reference device asked on the command line is,
            // rather than ending the process at creation.
            if (FAILED(d3d->CheckDeviceType(adapter, type, s_DesktopMode.Format, s_DesktopMode.Format, TRUE)))
            {
                PrintfConsole("d3d: no support for this device type (accelerated/ref)\n");
                return false;
            }
        }
        D3DCAPS9 caps = {};
        d3d->GetDeviceCaps(adapter, type, &caps);
        // Hardware vertex processing needs vertex shaders 1.1 and hardware transform together;
        // with either missing, vertices are processed in software.
        DWORD flags = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) && (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                          ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                          : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (GetGfxThreadingMode() == 1)
            flags |= D3DCREATE_MULTITHREADED;
        // Without D3DCREATE_FPU_PRESERVE, Direct3D 9 switches the calling thread's floating-point
        // unit to single precision, which would change the results of double arithmetic elsewhere.
        const HRESULT result =
            d3d->CreateDevice(adapter, type, window, flags | D3DCREATE_FPU_PRESERVE, &s_PresentParams, &NativeDevice());
        if (FAILED(result))
        {
            PrintfConsole(
                "d3d: creation params: flags=%x swap=%i vsync=%x w=%i h=%i fmt=%i bbcount=%i dsformat=%i "
                "pflags=%x\n",
                static_cast<unsigned>(flags), static_cast<int>(s_PresentParams.SwapEffect),
                static_cast<unsigned>(s_PresentParams.PresentationInterval),
                static_cast<int>(s_PresentParams.BackBufferWidth), static_cast<int>(s_PresentParams.BackBufferHeight),
                static_cast<int>(s_PresentParams.BackBufferFormat), static_cast<int>(s_PresentParams.BackBufferCount),
                static_cast<int>(s_PresentParams.AutoDepthStencilFormat), static_cast<unsigned>(s_PresentParams.Flags));
            PrintfConsole("d3d: failed to create device [%s]\n", D3D9ErrorText(result));
            // An empty slot is how the rest of the code recognises that there is no device, and it
            // makes the next call try creation again.
            NativeDevice() = nullptr;
            return false;
        }
        s_QueryDesktopMode = !fullScreen;
        // CreateQuery with a null output makes no query and just tells whether the type is
        // supported.
        GetGraphicsCaps().hasTimerQuery =
            NativeDevice()->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, nullptr) != D3DERR_NOTAVAILABLE &&
            NativeDevice()->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr) != D3DERR_NOTAVAILABLE;
    }
    else
    {
        // The frame and lost flags that count are the real device's; the argument stands in when
        // no real Direct3D 9 device is installed.
        GfxDeviceD3D9* real = GetRealD3D9Device();
        GfxDeviceD3D9* framed = real != nullptr ? real : device;
        const bool wasInsideFrame = framed->IsInsideFrame();
        // The scene is closed for the reset and opened again below, so a caller in the middle of a
        // frame can go on.
        if (wasInsideFrame)
        {
            NativeDevice()->EndScene();
            framed->SetInsideFrame(false);
        }
        // Extra displays' swap chains keep a reset from running, as
        // default-pool surfaces do: they go first and come back after it.
        ReleaseAdditionalSwapChains(*framed);
        ReleaseBackBufferSurfaces();
        ReleaseD3D9RenderSurfacesForReset();
        ReleaseD3D9BuffersForReset(*framed);
        // Reset may write the values it settled on into its argument; a copy keeps s_PresentParams
        // as asked for.
        D3DPRESENT_PARAMETERS copy = s_PresentParams;
        SendDeviceEvent(2);
        const HRESULT result = NativeDevice()->Reset(&copy);
        if (result == D3DERR_DEVICELOST)
        {
            lost = true;
            framed->SetDeviceLost(true);
        }
        else if (FAILED(result))
        {
            ErrorString(FormatString("D3D device reset failed [%s]", D3D9ErrorText(result)).CStr());
            return false;
        }
        SendDeviceEvent(3);
        // A device that is still lost can't make default-pool objects, so they wait for the next
        // successful reset.
        if (!lost)
        {
            RecreateD3D9RenderSurfacesAfterReset(*framed);
            RecreateAdditionalSwapChains(*framed);
            RecreateD3D9BuffersAfterReset(*framed);
        }
        // The same rule as after creation: a window leaves the desktop mode in place, so it is
        // read afresh next time.
        s_QueryDesktopMode = copy.Windowed != FALSE;
        if (wasInsideFrame && !lost)
        {
            NativeDevice()->BeginScene();
            framed->SetInsideFrame(true);
        }
    }
    s_DeviceWindow = window;
    if (!lost)
        AcquireBackBufferSurfaces();
    // AcquireBackBufferSurfaces has bound s_MainColor, so the clear blackens that surface and the
    // stretch carries it to the back buffer, whose contents are undefined at this point.
    if (s_SeparateBackBuffer && s_MainColor != nullptr && s_SwapChainColor != nullptr)
    {
        NativeDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        NativeDevice()->StretchRect(s_MainColor, nullptr, s_SwapChainColor, nullptr, D3DTEXF_LINEAR);
    }
    return true;
}

// Repeats the last setup with the stored window, sizes, refresh rate and window mode.
bool ResetD3DDevice()
{
    GfxDeviceD3D9* real = GetRealD3D9Device();
    if (NativeDevice() == nullptr || real == nullptr)
        return false;
    int32_t colorBytes = 0, displayBytes = 0, depthBytes = 0;
    return InitializeOrResetD3D9Device(real, s_DeviceWindow, static_cast<int32_t>(s_PresentParams.BackBufferWidth),
                                       static_cast<int32_t>(s_PresentParams.BackBufferHeight), s_MainWidth,
                                       s_MainHeight, static_cast<int32_t>(s_PresentParams.FullScreen_RefreshRateInHz),
                                       s_PresentParams.Windowed == FALSE,
                                       s_PresentParams.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1,
                                       &colorBytes, &displayBytes, &depthBytes);
}

void ReleaseD3D9Device()
{
    // The surfaces go before their device. The flags return to their starting values, so a later
    // device reads the desktop mode anew.
    ReleaseBackBufferSurfaces();
    SafeRelease(NativeDevice());
    s_QueryDesktopMode = true;
    s_SeparateBackBuffer = false;
}

// Null from the release before a reset until the surfaces are acquired again, and so for as long
// as the device stays lost.
IDirect3DSurface9* GetD3D9MainColorSurface()
{
    return s_MainColor;
}

IDirect3DSurface9* GetD3D9MainDepthSurface()
{
    return s_MainDepth;
}

IDirect3DDevice9* GetD3D9Device()
{
    return NativeDevice();
}

const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters()
{
    return s_PresentParams;
}

bool HasSeparateD3D9BackBuffer()
{
    return s_SeparateBackBuffer;
}

bool FullResetD3DDevice()
{
    PrintfConsole("FullResetD3DDevice\n");
    GfxDeviceD3D9* real = GetRealD3D9Device();
    // From another thread the calling thread's device hands the real one
    // over while its resources go.
    GfxDevice* owner = IsRealGfxDeviceThread() ? nullptr : GetGfxDevice();
    // Ownership is held just around the release of resources and given back before the reset
    // starts.
    if (owner != nullptr)
        owner->AcquireThreadOwnership();
    if (real != nullptr)
        real->ReleaseDeviceResources();
    if (owner != nullptr)
        owner->ReleaseThreadOwnership();
    const bool reset = ResetD3DDevice();
    // ResetD3DDevice can succeed with the device still lost. A non-null s_MainColor shows that the
    // surfaces were really made, so the flag is cleared only then.
    if (reset && real != nullptr && s_MainColor != nullptr)
        real->SetDeviceLost(false);
    return reset;
}

bool HandleD3DDeviceLost()
{
    PrintfConsole("HandleD3DDeviceLost\n");
    if (NativeDevice() == nullptr)
        return false;
    // Decides what can be done now: D3DERR_DEVICELOST means a reset is not possible yet and a
    // later call has to try again, D3DERR_DEVICENOTRESET means a reset may go ahead, and S_OK
    // needs none. Other errors give false.
    const HRESULT result = NativeDevice()->TestCooperativeLevel();
    if (result == D3DERR_DEVICELOST)
    {
        PrintfConsole("  HandleD3DDeviceLost: still lost\n");
        return false;
    }
    if (result == D3DERR_DEVICENOTRESET)
    {
        PrintfConsole("  HandleD3DDeviceLost: needs reset, doing it\n");
        if (GfxDeviceD3D9* real = GetRealD3D9Device())
            ReleaseAdditionalSwapChains(*real);
        if (!FullResetD3DDevice())
            return false;
    }
    else if (result != S_OK)
        return false;
    PrintfConsole("D3Dwindow device not lost anymore\n");
    if (GfxDeviceD3D9* real = GetRealD3D9Device())
    {
        RecreateAdditionalSwapChains(*real);
        real->SetDeviceLost(false);
    }
    return true;
}

GfxDevice* CreateGfxDeviceD3D9(bool reference)
{
    if (!InitD3D9(reference ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL))
        return nullptr;
    ReadD3D9Caps(GetGraphicsCaps());
    GfxDeviceD3D9* device = nullptr;
    if (void* memory = LabelAlloc(sizeof(GfxDeviceD3D9), 16, kMemGfxDevice, 1, __FILE__, __LINE__))
    {
        device = new (memory) GfxDeviceD3D9(kMemGfxDevice);
        int32_t colorBytes = 0, displayBytes = 0, depthBytes = 0;
        // Starts windowed with a null window, at the initial size and without vsync;
        // SetWindowSwapChain gives it the real window later.
        if (!InitializeOrResetD3D9Device(device, nullptr, kInitialWidth, kInitialHeight, kInitialWidth, kInitialHeight,
                                         0, false, 0, &colorBytes, &displayBytes, &depthBytes))
        {
            // Built by placement new, so the destructor is called by hand and the memory returned
            // under the label it came from.
            device->~GfxDeviceD3D9();
            LabelFree(memory, kMemGfxDevice);
            device = nullptr;
        }
    }
    SendDeviceEvent(0);
    // Needed when the allocation failed. After a failed start the destructor has already shut the
    // module down, and a second time does no harm.
    if (device == nullptr)
        ShutdownD3D9();
    return device;
}

void RegisterGfxDeviceD3D9()
{
    SetRealGfxDeviceCreator(kGfxApiD3D9,
                            [](GraphicsApiKind, bool reference) { return CreateGfxDeviceD3D9(reference); });
    RegisterD3D9GpuProgramMakers();
}

// Backed by this file's own pointer and returned by reference, so creation and release write
// straight into it.
IDirect3DDevice9*& NullD3D9NativeDeviceInterface::NativeDeviceSlot()
{
    return s_D3D9Device;
}

// False from the moment a loss is noted until a recovery clears the flag; the device itself is not
// asked.
bool GfxDeviceD3D9::IsValidState()
{
    return !m_DeviceLost;
}

bool GfxDeviceD3D9::GetSRGBWrite()
{
    return m_SRGBWriteRequested;
}

bool GfxDeviceD3D9::GetWireframe()
{
    return m_Wireframe;
}

void GfxDeviceD3D9::GetViewport(RectInt* outRect)
{
    *outRect = m_Viewport;
}

void GfxDeviceD3D9::GetScissorRect(RectInt* outRect)
{
    *outRect = m_ScissorRect;
}

bool GfxDeviceD3D9::IsScissorEnabled()
{
    // Only the value 1 counts as enabled.
    return m_ScissorEnabled == 1;
}
