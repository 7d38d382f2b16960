/*
 * Gives additional displays their own popup window and swap chain on the one Direct3D 9 device,
 * and lets rendering be pointed at them. Activation creates the window first, then the swap chain
 * with its colour and depth surfaces, and shows the window last. All of this lives in one
 * file-wide list indexed by display number. Swap chains can be dropped and rebuilt while the
 * windows stay open, whereas closing removes both and empties the list.
 */
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Displays.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

namespace
{
constexpr HRESULT kDriverInternalError = static_cast<HRESULT>(0x88760827);

// One record per display (the device is one at a time); entry 0, the main
// window, stays closed.
std::vector<AdditionalDisplayD3D9> s_Displays;

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Null for a negative index or one past the list, which includes every index before the first
// activation. The pointer goes into the vector, so it must not be kept across a resize or clear.
AdditionalDisplayD3D9* FindRecord(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < s_Displays.size() ? &s_Displays[static_cast<size_t>(index)]
                                                                        : nullptr;
}

void BindMainSurfaces(GfxDeviceD3D9& device)
{
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, device.GetBackBufferDepthSurface().object, 0, -1, 0, 0);
}

// Takes the real device over from another thread for a while.
class ThreadOwnership
{
public:
    // Remembers a device only when the caller is not already on the real device thread; otherwise
    // both constructor and destructor do nothing. Ownership is released at scope exit, so early
    // returns are covered.
    ThreadOwnership() : m_Device(IsRealGfxDeviceThread() ? nullptr : GetGfxDevice())
    {
        if (m_Device != nullptr)
            m_Device->AcquireThreadOwnership();
    }
    ~ThreadOwnership()
    {
        if (m_Device != nullptr)
            m_Device->ReleaseThreadOwnership();
    }
    // A copy would release the same ownership a second time.
    ThreadOwnership(const ThreadOwnership&) = delete;
    ThreadOwnership& operator=(const ThreadOwnership&) = delete;

private:
    GfxDevice* m_Device;
};

// The swap chain and surfaces of a record, without its window.
void DropSwapChain(GfxDeviceD3D9& device, AdditionalDisplayD3D9& record)
{
    // A bound display surface gives way to the main surfaces first.
    for (int32_t i = 0; record.color != nullptr && i < device.GetActiveRenderTargetCount(); ++i)
        if (device.GetActiveRenderColorSurface(i).object == record.color)
            BindMainSurfaces(device);
    if (record.depth != nullptr)
    {
        // Marked as a back buffer while it lives, which destruction refuses.
        record.depth->backBuffer = 0;
        RenderSurfaceHandle depth{record.depth};
        device.DestroyRenderSurface(&depth);
        record.depth = nullptr;
    }
    delete record.color;
    record.color = nullptr;
    SafeRelease(record.swapChain);
}

// The swap chain of a record's window, in the display format of the adapter
// (the main adapter's when the display has none of its own).
bool CreateAdditionalSwapChain(GfxDeviceD3D9& device, AdditionalDisplayD3D9& record, UINT adapter)
{
    IDirect3D9* d3d = GetD3D9();
    IDirect3DDevice9* native = GetD3D9Device();
    if (d3d == nullptr || native == nullptr)
        return false;
    // The preset format remains in use if neither adapter can report its display mode.
    D3DDISPLAYMODE mode = {0, 0, 0, D3DFMT_X8R8G8B8};
    if (FAILED(d3d->GetAdapterDisplayMode(adapter, &mode)))
        d3d->GetAdapterDisplayMode(GetD3D9AdapterIndex(), &mode);
    D3DPRESENT_PARAMETERS& params = record.presentParams;
    params = {};
    params.BackBufferWidth = static_cast<UINT>(record.width);
    params.BackBufferHeight = static_cast<UINT>(record.height);
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = record.target.display != nullptr ? &record.target : nullptr;
    params.Windowed = TRUE;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ChoosePresentParameters(GetD3D9DeviceCombos(), mode.Format, true, 0, params);
    // Held until the function returns, so the swap chain, its back buffer and the depth surface
    // are all created under the same ownership.
    ThreadOwnership ownership;
    if (FAILED(native->CreateAdditionalSwapChain(&params, &record.swapChain)))
    {
        record.swapChain = nullptr;
        return false;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(record.swapChain->GetBackBuffer(0, 0, &backBuffer)))
    {
        // The swap chain's buffer as a colour surface of its own, with a depth surface.
        auto* color = new D3D9RenderSurface();
        color->width = record.width;
        color->height = record.height;
        color->samples = 1;
        color->dim = 2;
        color->colorSurface = 1;
        color->backBuffer = 1;
        color->surface = backBuffer;
        record.color = color;
        // Direct3D's value for no multisampling is 0, while the depth surface is asked for with a
        // sample count, so 0 becomes 1. D3DMULTISAMPLE_4_SAMPLES has the value 4 and passes
        // through as 4.
        const int32_t samples =
            params.MultiSampleType == D3DMULTISAMPLE_NONE ? 1 : static_cast<int32_t>(params.MultiSampleType);
        record.depth =
            device.CreateRenderDepthSurface(DeviceTextureId{}, record.width, record.height, samples, 0, 2, 2, 0).object;
        if (record.depth != nullptr)
            record.depth->backBuffer = 1;
        // The record keeps the pointer; the swap chain owns the surface.
        backBuffer->Release();
    }
    // The depth surface is created last, so its presence shows that the earlier steps worked too.
    // On failure the record may be partly filled, and ActivateDisplay clears it with
    // DropSwapChain.
    return record.depth != nullptr;
}

void DestroyWindow(AdditionalDisplayD3D9& record, int32_t index)
{
    auto* window = static_cast<PlatformWindow*>(record.window);
    if (window == nullptr)
        return;
    // The display info also points at this window. That pointer is cleared before the delete, but
    // only if it still refers to this one.
    DisplayInfo* info = GetDisplayInfo(index);
    if (info != nullptr && info->window == window)
        info->window = nullptr;
    window->Destroy();
    delete window;
    record.window = nullptr;
    record.target = {};
}
} // namespace

bool GfxDeviceD3D9::ActivateDisplay(int32_t displayIndex)
{
    // Display 0 is the main window.
    DisplayInfo* info = displayIndex > 0 ? GetDisplayInfo(displayIndex) : nullptr;
    // Refuses a display that is absent or already active, and any request made before there is a
    // device.
    if (info == nullptr || !info->present || info->active || GetD3D9Device() == nullptr)
        return false;
    if (s_Displays.size() < static_cast<size_t>(GetDisplayCount()))
        s_Displays.resize(static_cast<size_t>(GetDisplayCount()));
    AdditionalDisplayD3D9& record = s_Displays[static_cast<size_t>(displayIndex)];
    if (record.window != nullptr)
        return false;
    // A display that reports no size gets 640x480. The size, window and native target must all be
    // in the record before CreateAdditionalSwapChain, which reads its parameters from there.
    record.width = info->systemWidth > 0 ? info->systemWidth : 640;
    record.height = info->systemHeight > 0 ? info->systemHeight : 480;
    PlatformWindow* window = CreateDisplayPopupWindow(record.width, record.height);
    if (window == nullptr)
        return false;
    record.window = window;
    record.target = {window->GetNativeDisplay(), static_cast<unsigned long>(window->GetNativeWindow())};
    info->window = window;
    if (CreateAdditionalSwapChain(*this, record, static_cast<UINT>(displayIndex)))
    {
        record.displayIndex = displayIndex;
        // The window is placed and shown only now that it has a swap chain to present from.
        window->SetPlacement({info->left, info->top, record.width, record.height}, kWindowZOrderTop, true);
        return true;
    }
    // A failed try leaves no window and a cleared record behind.
    DropSwapChain(*this, record);
    DestroyWindow(record, displayIndex);
    record = AdditionalDisplayD3D9{};
    return false;
}

bool GfxDeviceD3D9::SetActiveDisplay(int32_t displayIndex)
{
    m_ActiveDisplay = displayIndex;
    if (displayIndex == 0)
    {
        BindMainSurfaces(*this);
        return true;
    }
    AdditionalDisplayD3D9* record = FindRecord(displayIndex);
    if (record == nullptr || record->window == nullptr || record->color == nullptr)
        return false;
    // Colour and depth are bound together, then the viewport is set to the full display. The
    // projection is not inverted because this is a back buffer, which holds its rows from the top.
    RenderSurface* color = record->color;
    SetRenderTargetsFromSurfaces(*this, 1, &color, record->depth, 0, -1, 0, 0);
    const RectInt viewport = {0, 0, record->width, record->height};
    SetViewport(&viewport);
    SetInvertProjectionMatrix(false);
    return true;
}

void PresentAdditionalDisplays(GfxDeviceD3D9& device)
{
    bool presented = false;
    for (AdditionalDisplayD3D9& record : s_Displays)
    {
        // The lost state is tested for each record, so once one present reports a loss the
        // remaining displays are skipped.
        if (record.swapChain == nullptr || device.IsDeviceLost())
            continue;
        const HRESULT result = record.swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
        device.LimitPendingFrames();
        if (result == D3DERR_DEVICELOST || result == kDriverInternalError)
            device.SetDeviceLost(true);
        presented = true;
    }
    // Later drawing is sent back to the main window, whichever display was bound before. Without a
    // present the bindings stay as they are.
    if (presented)
        BindMainSurfaces(device);
}

// Direct3D 9 needs additional swap chains released before a device reset. Windows, sizes and
// display indices stay in the records, which is what RecreateAdditionalSwapChains builds from.
void ReleaseAdditionalSwapChains(GfxDeviceD3D9& device)
{
    for (AdditionalDisplayD3D9& record : s_Displays)
        if (record.window != nullptr)
            DropSwapChain(device, record);
}

void RecreateAdditionalSwapChains(GfxDeviceD3D9& device)
{
    // Records that still have a swap chain are skipped, so a repeated call does not replace a live
    // one. The display index serves as the adapter index, as in ActivateDisplay.
    for (AdditionalDisplayD3D9& record : s_Displays)
        if (record.window != nullptr && record.swapChain == nullptr)
            CreateAdditionalSwapChain(device, record, static_cast<UINT>(record.displayIndex));
}

void CloseAdditionalDisplays(GfxDeviceD3D9& device)
{
    for (size_t index = 0; index < s_Displays.size(); ++index)
    {
        // The swap chain goes before the window it presents to. The position in the list is the
        // display index that DestroyWindow needs.
        DropSwapChain(device, s_Displays[index]);
        DestroyWindow(s_Displays[index], static_cast<int32_t>(index));
    }
    s_Displays.clear();
}

const AdditionalDisplayD3D9* FindAdditionalDisplay(int32_t displayIndex)
{
    return FindRecord(displayIndex);
}
