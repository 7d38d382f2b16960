#pragma once

#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The swap chain of a Direct3D 11 device: one back buffer of its own (two
// for stereo, which the windows here never offer), a texture the device
// draws into; Present copies it into the current buffer of our Direct3D 12
// swap chain on the device's queue and presents that. The buffer of an sRGB
// swap chain is a typeless texture of its family: views name their format.
struct DXGI_SWAP_CHAIN_DESC
{
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    DXGIWindowHandle OutputWindow;
    BOOL Windowed;
    UINT SwapEffect;
    UINT Flags;
};

struct IDXGISwapChain : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* output) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                                    UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
};

__CRT_UUID_DECL(IDXGISwapChain, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x20)

// A windowed one-buffer RGBA32 description of a size on a window (null:
// headless), in the UNORM format or its sRGB variant.
inline DXGI_SWAP_CHAIN_DESC MakeD3D11SwapChainDesc(UINT width, UINT height, DXGIWindowHandle window,
                                                   DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
{
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc = {width, height, {60, 1}, format, 0, 0};
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    return desc;
}

// A swap chain of a description on a device of ours.
HRESULT CreateD3D11SwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain);
// The Direct3D 12 swap chain beneath one of ours (no reference), or null.
IDXGISwapChain1* GetD3D11InnerSwapChain(IDXGISwapChain* swapChain);
