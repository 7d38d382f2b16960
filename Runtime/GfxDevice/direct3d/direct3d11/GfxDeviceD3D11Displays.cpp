/*
 * Gives a secondary display its own popup window, swap chain and pair of colour and depth
 * surfaces, and lets rendering be pointed at them. The state sits in one entry per display index,
 * and a non-null window marks an entry as active. Activation fills the entry, selecting the
 * display binds its surfaces as render targets, and presenting goes through the entries that have
 * a swap chain. Display 0 is the main one: it uses the back buffer and cannot be activated here.
 * Failed activation and shutdown share one teardown path, which copes with half-filled entries.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

namespace
{
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Whether DXGI enumerates more than index outputs, counting the outputs of
// every adapter in adapter order.
bool HasDXGIOutput(int32_t index)
{
    IDXGIFactory4* factory = GetD3D11Factory();
    int32_t counted = 0;
    IDXGIAdapter* adapter = nullptr;
    // Outputs are numbered across adapters: with two outputs on the first adapter and one on the
    // second, index 2 is found on the second and index 3 is not found. The adapter is released on
    // both ways out of the loop body.
    for (UINT a = 0; factory != nullptr && SUCCEEDED(factory->EnumAdapters(a, &adapter)); ++a)
    {
        IDXGIOutput* output = nullptr;
        for (UINT i = 0; SUCCEEDED(adapter->EnumOutputs(i, &output)); ++i)
        {
            output->Release();
            if (counted++ == index)
            {
                adapter->Release();
                return true;
            }
        }
        adapter->Release();
    }
    return false;
}

void DestroyWindow(int32_t displayIndex, PlatformWindow* window)
{
    if (window == nullptr)
        return;
    DisplayInfo* info = GetDisplayInfo(displayIndex);
    // The display info is cleared just when it still points at this window, so a window set by
    // someone else is kept.
    if (info != nullptr && info->window == window)
        info->window = nullptr;
    window->Destroy();
    delete window;
}
} // namespace

bool GfxDeviceD3D11::ActivateDisplay(int32_t displayIndex)
{
    if (displayIndex <= 0 || displayIndex >= GetDisplayCount())
        return false;
    // The list is grown before a reference into it is taken, because resizing can move the
    // entries.
    if (m_DisplaySwapChains.size() < static_cast<size_t>(GetDisplayCount()))
        m_DisplaySwapChains.resize(static_cast<size_t>(GetDisplayCount()));
    DisplayInfo* info = GetDisplayInfo(displayIndex);
    DisplaySwapChain& entry = m_DisplaySwapChains[static_cast<size_t>(displayIndex)];
    ID3D11Device* device = GetD3D11Device();
    // A display that is already active is refused as well, since a second window would replace the
    // first without destroying it.
    if (info == nullptr || !info->present || entry.window != nullptr || device == nullptr ||
        !HasDXGIOutput(displayIndex))
        return false;
    const int32_t width = info->systemWidth > 0 ? info->systemWidth : 640;
    const int32_t height = info->systemHeight > 0 ? info->systemHeight : 480;
    // The display's own popup window at its place.
    PlatformWindow* window = CreateDisplayPopupWindow(width, height);
    if (window == nullptr)
        return false;
    window->SetPlacement({info->left, info->top, width, height}, kWindowZOrderTop, true);
    // The window and index are recorded before the steps that can fail, because the teardown finds
    // the window through the entry.
    info->window = window;
    entry.index = displayIndex;
    entry.width = width;
    entry.height = height;
    entry.window = window;
    entry.target = {window->GetNativeDisplay(), static_cast<unsigned long>(window->GetNativeWindow())};
    const DXGI_SWAP_CHAIN_DESC chain = MakeD3D11SwapChainDesc(
        static_cast<UINT>(width), static_cast<UINT>(height), entry.target.display != nullptr ? &entry.target : nullptr);
    ID3D11Texture2D* buffer = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    // The chain stops at the first failure. Whatever was obtained by then is still in buffer and
    // view and is released below.
    bool made =
        SUCCEEDED(CreateD3D11SwapChain(device, &chain, &entry.swapChain)) &&
        SUCCEEDED(entry.swapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer))) &&
        SUCCEEDED(device->CreateRenderTargetView(buffer, nullptr, &view));
    if (made)
    {
        // The buffer as a colour surface of its own, with a depth surface.
        auto* color = static_cast<RenderSurfaceD3D11*>(AllocRenderSurface(true));
        color->width = width;
        color->height = height;
        color->samples = 1;
        color->dim = 2;
        color->colorSurface = 1;
        color->texture = buffer;
        color->targetViews.emplace_back(MakeD3D11TargetViewKey(0, 0, false, 0), view);
        entry.color = color;
        // The surface now owns the texture and its view. Clearing the locals keeps the releases
        // below from taking those references away.
        buffer = nullptr;
        view = nullptr;
        entry.depth = CreateRenderDepthSurface(DeviceTextureId{}, width, height, 1, 1, 2, 2, 0).object;
        made = entry.depth != nullptr;
    }
    SafeRelease(view);
    SafeRelease(buffer);
    if (!made)
    {
        // A failed try leaves nothing behind, so a later one can succeed.
        DestroyDisplaySwapChain(entry);
        return false;
    }
    return true;
}

bool GfxDeviceD3D11::SetActiveDisplay(int32_t displayIndex)
{
    m_ActiveDisplay = displayIndex;
    if (displayIndex == 0)
    {
        BindBackBuffer();
        return true;
    }
    if (displayIndex < 0 || static_cast<size_t>(displayIndex) >= m_DisplaySwapChains.size() ||
        m_DisplaySwapChains[static_cast<size_t>(displayIndex)].window == nullptr)
        return false;
    DisplaySwapChain& entry = m_DisplaySwapChains[static_cast<size_t>(displayIndex)];
    RenderSurface* colors[1] = {entry.color};
    // The targets are bound before the viewport is set, because SetViewport decides on mirroring
    // by the colour surface active at that moment.
    SetRenderTargetsFromSurfaces(*this, 1, colors, entry.depth, 0, -1, 0, 0);
    const RectInt viewport = {0, 0, entry.width, entry.height};
    SetViewport(&viewport);
    SetInvertProjectionMatrix(false);
    return true;
}

bool GfxDeviceD3D11::PresentDisplaySwapChains()
{
    bool presented = false;
    for (DisplaySwapChain& entry : m_DisplaySwapChains)
        if (entry.swapChain != nullptr)
        {
            // A sync interval of 0 presents without waiting for the display's vertical blank.
            entry.swapChain->Present(0, 0);
            presented = true;
        }
    return presented;
}

void GfxDeviceD3D11::DestroyDisplaySwapChain(DisplaySwapChain& entry)
{
    // A bound display surface gives way to the back buffer first.
    for (int32_t i = 0; m_HasBinding && i < m_Bound.colorCount && i < 8; ++i)
        if (entry.color != nullptr && m_Bound.color[i] == entry.color)
            BindBackBuffer();
    if (entry.depth != nullptr)
    {
        RenderSurfaceHandle depth{entry.depth};
        DestroyRenderSurface(&depth);
    }
    if (entry.color != nullptr)
    {
        // Views go before the texture they look into, the texture before its swap chain, and the
        // window last, as the chain presents into it.
        for (auto& [key, view] : entry.color->targetViews)
            SafeRelease(view);
        entry.color->targetViews.clear();
        SafeRelease(entry.color->texture);
        DeallocRenderSurface(entry.color);
    }
    SafeRelease(entry.swapChain);
    DestroyWindow(entry.index, static_cast<PlatformWindow*>(entry.window));
    // The blank entry has no window, which lets ActivateDisplay use the slot again.
    entry = DisplaySwapChain{};
}

void GfxDeviceD3D11::DestroyDisplaySwapChains()
{
    for (DisplaySwapChain& entry : m_DisplaySwapChains)
        DestroyDisplaySwapChain(entry);
    m_DisplaySwapChains.clear();
}
