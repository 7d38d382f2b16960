/*
 * Provides additional Direct3D 9 swap chains on top of DXGI ones. CreateD3D9LayerSwapChain checks
 * and completes the parameters, constructs a SwapChain9 and calls its Make, which creates the DXGI
 * chain and wraps buffer 0 as a Direct3D 9 surface. Construction cannot report an error, so Make
 * must succeed before the object is handed out. While it lives, the object is listed in the shared
 * home's default resources and keeps that home alive.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerSwapChains.h"

#include <algorithm>

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
using dxgi::Counted;

// A DXGI swap chain of the device beneath with its back buffer as a surface.
class SwapChain9 final : public Counted<IDirect3DSwapChain9>
{
public:
    SwapChain9(std::shared_ptr<D3D9LayerHome> home, const D3DPRESENT_PARAMETERS& parameters)
        : m_Home(std::move(home)), m_Parameters(parameters)
    {
        // Tracked as a default-pool resource: Reset waits for its release.
        m_Home->defaultResources.push_back(this);
    }
    ~SwapChain9() override
    {
        // The list holds a plain pointer for which the constructor took no reference, so the entry
        // has to go before the object does. The null checks below cover an object whose Make
        // failed halfway.
        std::erase(m_Home->defaultResources, static_cast<IUnknown*>(this));
        if (m_BackBuffer != nullptr)
            m_BackBuffer->Release();
        if (m_SwapChain != nullptr)
            m_SwapChain->Release();
    }

    // Leaves cleaning up after a failure to the destructor: whatever was already stored in the
    // members is released there.
    HRESULT Make(IDirect3DDevice9* owner)
    {
        const DXGI_SWAP_CHAIN_DESC desc =
            MakeD3D11SwapChainDesc(m_Parameters.BackBufferWidth, m_Parameters.BackBufferHeight,
                                   static_cast<DXGIWindowHandle>(m_Parameters.hDeviceWindow),
                                   D3D9LayerSwapChainFormat(m_Parameters.BackBufferFormat));
        HRESULT result = CreateD3D11SwapChain(m_Home->device, &desc, &m_SwapChain);
        if (FAILED(result))
            return result;
        ID3D11Texture2D* buffer = nullptr;
        result = m_SwapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
        if (FAILED(result))
            return result;
        // Describes the buffer in Direct3D 9 terms, with the format the application asked for
        // rather than the DXGI format chosen for it.
        const D3DSURFACE_DESC surface = {m_Parameters.BackBufferFormat, D3DRTYPE_SURFACE,
                                         D3DUSAGE_RENDERTARGET,         D3DPOOL_DEFAULT,
                                         D3DMULTISAMPLE_NONE,           0,
                                         m_Parameters.BackBufferWidth,  m_Parameters.BackBufferHeight};
        m_BackBuffer = m_Home->MakeLevelSurface(owner, surface, buffer, D3D9SurfaceLevel{});
        // Gives back the reference GetBuffer added; the surface made from the buffer stays in
        // m_BackBuffer until the destructor.
        buffer->Release();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3DSwapChain9), &SORVI_IID(IUnknown)});
    }
    // The rectangles, window override, dirty region and flags are ignored: the whole buffer goes
    // to the window given at creation.
    HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, void*, const void*, DWORD) override
    {
        // Only the immediate interval presents without waiting; every other value, the default and
        // longer intervals included, waits for one vertical blank.
        const UINT interval = m_Parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
        // DXGI success codes other than S_OK also come back as S_OK, and each failure is reported
        // as a lost device.
        return SUCCEEDED(m_SwapChain->Present(interval, 0)) ? S_OK : D3DERR_DEVICELOST;
    }
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, UINT, IDirect3DSurface9** surface) override
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = index == 0 ? m_BackBuffer : nullptr;
        if (*surface == nullptr)
            return D3DERR_INVALIDCALL;
        (*surface)->AddRef();
        // The caller receives its own reference and must release it. With one buffer, an index
        // other than 0 fails and leaves the output null.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override
    {
        if (parameters == nullptr)
            return D3DERR_INVALIDCALL;
        *parameters = m_Parameters;
        return S_OK;
    }

private:
    std::shared_ptr<D3D9LayerHome> m_Home;
    // The parameters as completed by CreateD3D9LayerSwapChain, not as the application passed them.
    D3DPRESENT_PARAMETERS m_Parameters;
    IDXGISwapChain* m_SwapChain = nullptr;
    IDirect3DSurface9* m_BackBuffer = nullptr;
};
} // namespace

HRESULT CreateD3D9LayerSwapChain(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain)
{
    if (swapChain == nullptr || parameters == nullptr)
        return D3DERR_INVALIDCALL;
    *swapChain = nullptr;
    // Works on a copy, so the caller's structure stays unchanged if a check or the creation fails.
    // A request of 0 by 0 in an unknown format becomes 1 by 1 in X8R8G8B8.
    D3DPRESENT_PARAMETERS chosen = *parameters;
    chosen.BackBufferWidth = std::max(chosen.BackBufferWidth, 1u);
    chosen.BackBufferHeight = std::max(chosen.BackBufferHeight, 1u);
    if (chosen.BackBufferFormat == D3DFMT_UNKNOWN)
        chosen.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Full screen belongs to the device's own swap chain.
    if (!chosen.Windowed || !D3D9LayerFormatHas(chosen.BackBufferFormat, kD3D9FormatBackBuffer) ||
        chosen.BackBufferCount > 1 || chosen.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    // A count of 0 passes the check above and means one buffer, so it is reported back as 1.
    chosen.BackBufferCount = 1;
    SwapChain9* made = new SwapChain9(home, chosen);
    const HRESULT result = made->Make(owner);
    if (FAILED(result))
    {
        // Dropping the reference lets the destructor take the object off the home's list and
        // release what Make had created.
        made->Release();
        return result;
    }
    *parameters = chosen;
    *swapChain = made;
    return S_OK;
}
