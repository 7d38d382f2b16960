#pragma once

#include "Runtime/GfxDevice/d3dplatform/DXGI.h"

// The swap chain of our DXGI layer. It keeps three Direct3D 12 back buffers
// of its own (created in the common state, the presentable one), so the
// back-buffer index always runs (i + 1) mod 3 after each Present1, whatever a
// window system would do. On an X11 window Present1 shows the current buffer
// through a Vulkan swap chain (DXGIWindowPresenter.h) in FIFO for a sync
// interval of 1 or more, for 0 IMMEDIATE where offered, else MAILBOX, else
// FIFO. Without a window it has nothing to show: Present1 only counts, and
// the back buffers stay readable. Exclusive full screen,
// ResizeTarget and MakeWindowAssociation only keep what they were told.

constexpr UINT DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr UINT DXGI_SWAP_EFFECT_FLIP_DISCARD = 3;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800;
constexpr UINT DXGI_PRESENT_RESTART = 4;
constexpr UINT DXGI_PRESENT_ALLOW_TEARING = 0x200;
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 2;

struct DXGI_RATIONAL
{
    UINT Numerator;
    UINT Denominator;
};

struct DXGI_MODE_DESC
{
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    UINT ScanlineOrdering;
    UINT Scaling;
};

struct DXGI_SWAP_CHAIN_DESC1
{
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    UINT Scaling;
    UINT SwapEffect;
    UINT AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC
{
    DXGI_RATIONAL RefreshRate;
    UINT ScanlineOrdering;
    UINT Scaling;
    BOOL Windowed;
};

struct DXGI_PRESENT_PARAMETERS
{
    UINT DirtyRectsCount;
    RECT* pDirtyRects;
    RECT* pScrollRect;
    void* pScrollOffset;
};

// The window a swap chain shows in: the X11 display and window of the
// screen layer. A null window (or one without a display) is headless.
struct DXGIWindow
{
    void* display = nullptr;
    unsigned long window = 0;
};
typedef DXGIWindow* DXGIWindowHandle;

struct IDXGISwapChain1 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                               const DXGI_PRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                                    UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* output) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) = 0;
};

struct IDXGISwapChain3 : public IDXGISwapChain1
{
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
};

__CRT_UUID_DECL(IDXGISwapChain1, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x06)
__CRT_UUID_DECL(IDXGISwapChain3, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x07)

// The factory's CreateSwapChainForHwnd: the queue is the direct command queue
// whose device makes the back buffers. The window handle is kept as given.
HRESULT CreateSwapChainForHwnd(IUnknown* queue, DXGIWindowHandle window, const DXGI_SWAP_CHAIN_DESC1* desc,
                               const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen, IDXGIOutput* output,
                               IDXGISwapChain1** swapChain);

// What a swap chain of ours has done: presents, the flags of the last one,
// buffer (re)creations and the window association. False for anything else.
struct DXGISwapChainRecord
{
    uint32_t presentCount = 0;
    uint32_t lastPresentFlags = 0;
    uint32_t lastSyncInterval = 0;
    uint32_t bufferCreations = 0;
    uint32_t windowAssociation = 0;
    bool exclusive = false;
    bool headless = true;
    // The window's Vulkan present mode (VkPresentModeKHR); -1 when headless
    // or before the first present.
    int presentMode = -1;
};
bool GetDXGISwapChainRecord(IUnknown* swapChain, DXGISwapChainRecord& record);
// The factory's MakeWindowAssociation, kept in the record above.
void MakeDXGIWindowAssociation(IUnknown* swapChain, DXGIWindowHandle window, UINT flags);
