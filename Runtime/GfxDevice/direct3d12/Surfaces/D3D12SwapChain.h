#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"

// A flip-model swap chain of three back buffers and the device's records of
// them: per eye a colour record (the current back buffer) and a depth record
// (a depth buffer of the swap chain's own).
class D3D12SwapChain final : public D3D12PresentTarget
{
public:
    static constexpr uint32_t kAllowExclusive = 1;
    static constexpr uint32_t kBufferCount = 3;

    D3D12SwapChain(uint32_t flags, D3D12SubmissionQueue& queue);
    ~D3D12SwapChain();
    D3D12SwapChain(const D3D12SwapChain&) = delete;
    D3D12SwapChain& operator=(const D3D12SwapChain&) = delete;

    bool CreateSwapChain(DXGIWindowHandle window, uint32_t width, uint32_t height, bool fullscreen,
                         IDXGIOutput* output);
    bool Reset(uint32_t modeWidth, uint32_t modeHeight, uint32_t width, uint32_t height, uint32_t refreshRate,
               bool fullscreen, bool stereo, uint32_t syncInterval, bool justCreated);
    void Resize(uint32_t width, uint32_t height);
    // D3D12PresentTarget: Present1 with the sync interval and its flags.
    void Present() override;
    void TransitionForPresent(D3D12CommandContext& context);
    // The next buffer becomes the eyes' colour resource and the device's back buffer.
    void NextBackBuffer();
    void UpdateSurfaceFormats(bool linear);

    uint32_t GetPresentFlags() const;
    uint32_t GetCurrentIndex() const { return m_CurrentIndex; }
    ID3D12Resource* GetBackBuffer(uint32_t index) const { return m_BackBuffers[index]; }
    IDXGISwapChain3* GetDXGISwapChain() const { return m_SwapChain; }
    D3D12ColorSurface& GetColorSurface(int eye = 0) { return m_Color[eye]; }
    D3D12DepthSurface& GetDepthSurface(int eye = 0) { return m_Depth[eye]; }
    uint32_t GetSyncInterval() const { return m_SyncInterval; }
    void MakeSurfacesCurrent();

private:
    bool AcquireBackBuffers();
    bool CreateSurfaces(uint32_t width, uint32_t height, bool linear);
    void ReleaseBackBuffers();
    void ReleaseDepthBuffers();
    void ChangeBuffers(uint32_t width, uint32_t height);

    uint32_t m_Flags;
    uint32_t m_Created = 0;
    IDXGISwapChain3* m_SwapChain = nullptr;
    IDXGIOutput* m_Output = nullptr;
    uint32_t m_SyncInterval = 0;
    uint32_t m_EyeCount = 1;
    uint32_t m_CurrentIndex = 0;
    ID3D12Resource* m_BackBuffers[kBufferCount] = {};
    bool m_Exclusive = false;
    D3D12ColorSurface m_Color[2];
    D3D12DepthSurface m_Depth[2];
    D3D12SubmissionQueue& m_Queue;
};

// The swap chain's own depth buffer: 32-bit float depth with stencil, made in
// the depth-write state (vkd3d leaves the stencil aspect of a depth buffer
// made in the common state without a layout).
ID3D12Resource* CreateD3D12DepthBuffer(uint32_t width, uint32_t height);
