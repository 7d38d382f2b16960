/*
 * Presents a Direct3D 11 device's drawing through a Direct3D 12 flip-model swap chain. The device
 * draws into one texture, m_Buffer, and each Present copies it into whichever inner buffer is
 * current and then presents that. m_Desc holds what the caller asked for and is the source for
 * both the inner chain and the texture, so it has to be up to date before MakeBuffer runs. Create
 * must succeed before the other calls are made, as they use m_Inner unchecked. Resizing and
 * destruction first wait for the device's recorded work.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"

#include <chrono>
#include <thread>

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"

namespace
{
// Waits for the work the device has recorded so far (an event query at its
// end): the inner swap chain's buffers, which the presents copy into, are
// freed at once when they are remade or released.
void WaitForDeviceWork(ID3D11Device* device)
{
    ID3D11DeviceContext* context = nullptr;
    device->GetImmediateContext(&context);
    ID3D11Query* query = nullptr;
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    if (context != nullptr && SUCCEEDED(device->CreateQuery(&desc, &query)) && query != nullptr)
    {
        // An event query has no Begin; End marks the point in the work that GetData then reports
        // as reached.
        context->End(query);
        // At most ten seconds: a lost device never completes its work.
        BOOL done = FALSE;
        // S_FALSE means not finished yet. Any other result, an error included, ends the wait.
        for (int waited = 0; waited < 10000 && context->GetData(query, &done, sizeof(done), 0) == S_FALSE; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        query->Release();
    }
    if (context != nullptr)
        context->Release();
}

class D3D11SwapChainImpl final : public dxgi::Counted<IDXGISwapChain>
{
public:
    D3D11SwapChainImpl(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC& desc) : m_Device(device), m_Desc(desc)
    {
        m_Device->AddRef();
    }
    ~D3D11SwapChainImpl() override
    {
        // The wait comes before any release, as earlier presents may still be copying into the
        // inner buffers. The device goes last because the wait uses it. Both pointers can be null
        // here when Create failed.
        WaitForDeviceWork(m_Device);
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        if (m_Inner != nullptr)
            m_Inner->Release();
        m_Device->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(IDXGISwapChain)});
    }

    HRESULT Create()
    {
        DXGI_SWAP_CHAIN_DESC1 inner = {};
        inner.Width = m_Desc.BufferDesc.Width;
        inner.Height = m_Desc.BufferDesc.Height;
        inner.Format = m_Desc.BufferDesc.Format;
        inner.SampleDesc = {1, 0};
        inner.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        // Fixed at three whatever the caller's BufferCount, which only decides the indices
        // GetBuffer accepts.
        inner.BufferCount = 3;
        inner.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        inner.Flags = m_Desc.Flags;
        // A Direct3D 12 swap chain is made on a command queue, not a device; using the device's
        // own queue keeps each present behind the copy that fills its buffer.
        const HRESULT result = CreateSwapChainForHwnd(GetD3D11LayerQueue(m_Device), m_Desc.OutputWindow, &inner,
                                                      nullptr, nullptr, &m_Inner);
        return FAILED(result) ? result : MakeBuffer();
    }

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override
    {
        IDXGISwapChain3* inner = nullptr;
        if (FAILED(m_Inner->QueryInterface(SORVI_IID(IDXGISwapChain3), reinterpret_cast<void**>(&inner))))
            return DXGI_ERROR_INVALID_CALL;
        ID3D12Resource* target = nullptr;
        // The current index moves on with each present, so the target is looked up every time and
        // not kept.
        HRESULT result = inner->GetBuffer(inner->GetCurrentBackBufferIndex(), SORVI_IID(ID3D12Resource),
                                          reinterpret_cast<void**>(&target));
        inner->Release();
        if (FAILED(result))
            return result;
        result = CopyD3D11TextureToResource(m_Device, m_Buffer, target);
        target->Release();
        if (FAILED(result))
            return result;
        return m_Inner->Present1(syncInterval, flags, nullptr);
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) override
    {
        *surface = nullptr;
        if (index >= BufferCount() || m_Buffer == nullptr)
            return DXGI_ERROR_INVALID_CALL;
        // QueryInterface adds the caller's reference. A texture fetched before ResizeBuffers is
        // therefore not the one presented afterwards, and the caller has to fetch it again.
        return m_Buffer->QueryInterface(iid, surface);
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* output) override
    {
        const HRESULT result = m_Inner->SetFullscreenState(fullscreen, output);
        // Recorded only on success, so GetDesc keeps reporting the mode the window is really in.
        if (SUCCEEDED(result))
            m_Desc.Windowed = !fullscreen;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) override
    {
        return m_Inner->GetFullscreenState(fullscreen, output);
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override
    {
        if (desc == nullptr)
            return E_INVALIDARG;
        *desc = m_Desc;
        return S_OK;
    }
    // The buffers are remade at the new size (0 keeps a side, UNKNOWN the format).
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override
    {
        const UINT newWidth = width != 0 ? width : m_Desc.BufferDesc.Width;
        const UINT newHeight = height != 0 ? height : m_Desc.BufferDesc.Height;
        const DXGI_FORMAT newFormat = format != DXGI_FORMAT_UNKNOWN ? format : m_Desc.BufferDesc.Format;
        WaitForDeviceWork(m_Device);
        const HRESULT result = m_Inner->ResizeBuffers(3, newWidth, newHeight, newFormat, flags);
        // Returning here leaves the description and the old texture untouched, so both still match
        // each other.
        if (FAILED(result))
            return result;
        // A count of 0 keeps the old one. Going from 1 to 2 makes index 1 valid in GetBuffer,
        // while the inner chain stays at three buffers.
        if (count != 0)
            m_Desc.BufferCount = count;
        m_Desc.BufferDesc.Width = newWidth;
        m_Desc.BufferDesc.Height = newHeight;
        m_Desc.BufferDesc.Format = newFormat;
        m_Desc.Flags = flags;
        // MakeBuffer overwrites m_Buffer without releasing it, so the old texture is let go first.
        m_Buffer->Release();
        m_Buffer = nullptr;
        return MakeBuffer();
    }
    HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) override { return m_Inner->ResizeTarget(mode); }

    IDXGISwapChain1* m_Inner = nullptr;

private:
    // One buffer, or two for stereo: the same texture serves both indices
    // here, as no window offers stereo. An sRGB buffer is made typeless, so
    // that the device may write into it through an sRGB view and a UNORM one.
    UINT BufferCount() const { return m_Desc.BufferCount > 1 ? 2 : 1; }
    HRESULT MakeBuffer()
    {
        // Only the texture becomes typeless: m_Desc keeps the sRGB format, which GetDesc reports
        // and the inner chain is made with.
        const DXGI_FORMAT format = m_Desc.BufferDesc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB
                                       ? DXGI_FORMAT_R8G8B8A8_TYPELESS
                                       : m_Desc.BufferDesc.Format;
        D3D11_TEXTURE2D_DESC desc = {m_Desc.BufferDesc.Width,
                                     m_Desc.BufferDesc.Height,
                                     1,
                                     1,
                                     format,
                                     {1, 0},
                                     D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                     0,
                                     0};
        return m_Device->CreateTexture2D(&desc, nullptr, &m_Buffer);
    }

    ID3D11Device* m_Device;
    DXGI_SWAP_CHAIN_DESC m_Desc;
    ID3D11Texture2D* m_Buffer = nullptr;
};
} // namespace

HRESULT CreateD3D11SwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    if (swapChain == nullptr)
        return E_INVALIDARG;
    *swapChain = nullptr;
    if (device == nullptr || desc == nullptr || desc->BufferDesc.Width == 0 || desc->BufferDesc.Height == 0 ||
        desc->BufferCount == 0 || desc->BufferCount > 2)
        return DXGI_ERROR_INVALID_CALL;
    D3D11SwapChainImpl* made = new D3D11SwapChainImpl(device, *desc);
    const HRESULT result = made->Create();
    if (FAILED(result))
    {
        // Releasing runs the destructor, which cleans up whatever Create had made before it
        // failed.
        made->Release();
        return result;
    }
    *swapChain = made;
    return S_OK;
}

IDXGISwapChain1* GetD3D11InnerSwapChain(IDXGISwapChain* swapChain)
{
    // The cast is unchecked, so the pointer must come from CreateD3D11SwapChain. The result is
    // valid only while that swap chain lives.
    return swapChain != nullptr ? static_cast<D3D11SwapChainImpl*>(swapChain)->m_Inner : nullptr;
}
