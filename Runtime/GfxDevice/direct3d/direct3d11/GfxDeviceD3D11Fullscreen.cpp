// Exclusive full screen again after the window comes back: the screen
// manager asks through the swap-chain hooks when the window is activated.
#include "Runtime/GfxDevice/Core/GfxSwapChainHooks.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

void GfxDeviceD3D11::RestoreExclusiveFullscreen()
{
    if (m_SwapChain == nullptr || !m_Fullscreen)
        return;
    BOOL fullscreen = FALSE;
    if (SUCCEEDED(m_SwapChain->GetFullscreenState(&fullscreen, nullptr)) && fullscreen == FALSE)
        m_SwapChain->SetFullscreenState(TRUE, nullptr);
}

namespace
{
class D3D11SwapChainHooks final : public GfxSwapChainHooksInterface
{
public:
    // Only the Direct3D 11 device keeps an exclusive state to restore.
    void RestoreExclusiveFullscreen(GfxDevice& device) override
    {
        if (auto* d3d11 = dynamic_cast<GfxDeviceD3D11*>(&device))
            d3d11->RestoreExclusiveFullscreen();
    }
};

D3D11SwapChainHooks s_SwapChainHooks;
} // namespace

void InstallD3D11SwapChainHooks()
{
    GfxSwapChainHooksSeam().Install(&s_SwapChainHooks);
}
