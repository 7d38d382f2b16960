/*
 * Implements the DXGI swap chain over three Direct3D 12 back buffers and shows them through a
 * window presenter when there is an X11 window. CreateSwapChainForHwnd checks its input, builds
 * the object, attaches the presenter and only then calls CreateBuffers, because that call picks
 * the source of the buffers by whether a presenter is set. Present1 shows the current buffer and
 * moves the index on, while ResizeBuffers releases the buffers and runs CreateBuffers again. The
 * calls also note what they did in a shared record, which GetDXGISwapChainRecord copies out.
 */
#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12FenceResignal.h"
#include "Runtime/GfxDevice/d3dplatform/DXGIBufferImages.h"
#include "Runtime/GfxDevice/d3dplatform/DXGIWindowPresenter.h"

namespace
{
class DXGISwapChainImpl final : public dxgi::Counted<IDXGISwapChain3>
{
public:
    DXGISwapChainImpl(ID3D12Device* device, ID3D12CommandQueue* queue, DXGIWindowHandle window,
                      const DXGI_SWAP_CHAIN_DESC1& desc)
        : m_Device(device), m_Queue(queue), m_Desc(desc)
    {
        // The struct is copied, so the caller's DXGIWindow need not outlive this call. A null
        // handle leaves the defaults, which count as headless.
        if (window != nullptr)
            m_Window = *window;
        m_Record.headless = m_Window.display == nullptr || m_Window.window == 0;
        // These two references are the object's own and are dropped last in the destructor; the
        // caller still has to release the ones it holds.
        m_Device->AddRef();
        m_Queue->AddRef();
    }
    // Waits for the layout list before it frees the buffers, the list and the allocator that the
    // list uses. The presenter and the images go before the queue and device references.
    ~DXGISwapChainImpl() override
    {
        WaitForQueue();
        ReleaseBuffers();
        if (m_List != nullptr)
            m_List->Release();
        if (m_Allocator != nullptr)
            m_Allocator->Release();
        if (m_Fence != nullptr)
            m_Fence->Release();
        delete m_Presenter;
        delete m_Images;
        m_Queue->Release();
        m_Device->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDXGISwapChain3), &SORVI_IID(IDXGISwapChain1), &SORVI_IID(IUnknown)});
    }

    // Hands out a buffer with a reference the caller must release, taken by QueryInterface. An
    // index of 3 or more, or an empty slot, fails and leaves the output null.
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) override
    {
        *surface = nullptr;
        if (index >= kBufferCount || m_Buffers[index] == nullptr)
            return DXGI_ERROR_INVALID_CALL;
        return m_Buffers[index]->QueryInterface(iid, surface);
    }

    HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags, const DXGI_PRESENT_PARAMETERS*) override
    {
        if (syncInterval > 4)
            return DXGI_ERROR_INVALID_CALL;
        // A failed show returns early, so the index and the counters stay as they were and the
        // same buffer is still the current one.
        if (m_Presenter != nullptr)
        {
            const HRESULT shown = m_Presenter->Present(m_Current, syncInterval);
            if (FAILED(shown))
                return shown;
            m_Record.presentMode = m_Presenter->GetPresentMode();
        }
        ++m_Record.presentCount;
        m_Record.lastPresentFlags = flags;
        m_Record.lastSyncInterval = syncInterval;
        // The index runs 0, 1, 2, 0 with or without a window.
        m_Current = (m_Current + 1) % kBufferCount;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override
    {
        *desc = m_Desc;
        return S_OK;
    }

    // Zero sizes and DXGI_FORMAT_UNKNOWN keep the stored values, but the flags are replaced each
    // time. With 1280x720 stored, a call with width 1920 and height 0 makes 1920x720 buffers. A
    // count other than 0 or 3 is refused before anything changes.
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override
    {
        if (count != 0 && count != kBufferCount)
            return DXGI_ERROR_INVALID_CALL;
        if (width != 0)
            m_Desc.Width = width;
        if (height != 0)
            m_Desc.Height = height;
        if (format != DXGI_FORMAT_UNKNOWN)
            m_Desc.Format = format;
        m_Desc.Flags = flags;
        // The stored description is already updated here, since CreateBuffers takes its size and
        // format from it.
        WaitForQueue();
        ReleaseBuffers();
        return CreateBuffers();
    }

    HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) override
    {
        return mode != nullptr ? S_OK : DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput*) override
    {
        m_Record.exclusive = fullscreen != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) override
    {
        // Either output may be null. No output is ever reported, even while the record says
        // exclusive.
        if (fullscreen != nullptr)
            *fullscreen = m_Record.exclusive ? TRUE : FALSE;
        if (output != nullptr)
            *output = nullptr;
        return S_OK;
    }
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return m_Current; }
    // Both getters lend the pointer without adding a reference.
    ID3D12Device* GetDevice() const { return m_Device; }
    ID3D12CommandQueue* GetQueue() const { return m_Queue; }

    // Fills the empty slots from one of three sources: the presenter, images of our own, or plain
    // committed resources. Each way ends by setting the index to 0, counting the creation and
    // running InitializeLayouts. The old buffers must have been released before, as the slots are
    // simply overwritten.
    HRESULT CreateBuffers()
    {
        if (m_Presenter != nullptr)
        {
            const HRESULT made = m_Presenter->CreateBuffers(m_Desc, m_Buffers, kBufferCount);
            // A failure may leave some slots filled, so all are released and the chain holds no
            // buffers.
            if (FAILED(made))
            {
                ReleaseBuffers();
                return made;
            }
            m_Current = 0;
            ++m_Record.bufferCreations;
            return InitializeLayouts();
        }
        // Without a window the buffers are images of our own too where the
        // format allows, so that they take views of the other colour space.
        if (m_Images == nullptr && DXGIBufferImages::Makes(m_Desc.Format))
            m_Images = DXGIBufferImages::Create(m_Device);
        // The format is tested again because m_Images can remain from an earlier format. After a
        // resize to a format it does not make, the committed path below is taken.
        if (m_Images != nullptr && DXGIBufferImages::Makes(m_Desc.Format))
        {
            const HRESULT made = m_Images->Make(m_Desc, m_Buffers, kBufferCount, false);
            if (FAILED(made))
            {
                ReleaseBuffers();
                return made;
            }
            m_Current = 0;
            ++m_Record.bufferCreations;
            return InitializeLayouts();
        }
        D3D12_RESOURCE_DESC desc = {};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        desc.Width = m_Desc.Width;
        desc.Height = m_Desc.Height;
        desc.DepthOrArraySize = 1;
        desc.MipLevels = 1;
        desc.Format = m_Desc.Format;
        desc.SampleDesc.Count = 1;
        desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                      D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        // The loop variable is a reference to the slot, so each resource lands directly in
        // m_Buffers and ReleaseBuffers can undo a partly finished loop.
        for (ID3D12Resource*& buffer : m_Buffers)
        {
            const HRESULT result = m_Device->CreateCommittedResource(
                &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, SORVI_IID(ID3D12Resource),
                reinterpret_cast<void**>(&buffer));
            if (FAILED(result))
            {
                ReleaseBuffers();
                return result;
            }
        }
        m_Current = 0;
        ++m_Record.bufferCreations;
        return InitializeLayouts();
    }

    // Public because the free functions below read and write it directly.
    DXGISwapChainRecord m_Record;

private:
    // CreateSwapChainForHwnd tests for a literal 3, so the two must change together.
    static constexpr UINT kBufferCount = 3;

    // vkd3d gives a resource its first layout in the first command list that
    // uses it. A back buffer's first use is a list whose earlier states are
    // fixed up only at submission, so the buffers are used once here, on the
    // queue, and start out presentable.
    HRESULT InitializeLayouts()
    {
        HRESULT result = S_OK;
        // The first call makes the allocator, fence and list. A new command list is already open
        // for recording, so only later calls reset it.
        if (m_Allocator == nullptr)
        {
            result = m_Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                                      reinterpret_cast<void**>(&m_Allocator));
            if (SUCCEEDED(result))
                result = m_Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, SORVI_IID(ID3D12Fence),
                                               reinterpret_cast<void**>(&m_Fence));
            if (SUCCEEDED(result))
                result = m_Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_Allocator, nullptr,
                                                     SORVI_IID(ID3D12GraphicsCommandList),
                                                     reinterpret_cast<void**>(&m_List));
        }
        else
        {
            // An allocator must not be reset while the GPU still runs a list recorded from it, so
            // the previous layout list has to finish first.
            WaitForQueue();
            m_Allocator->Reset();
            result = m_List->Reset(m_Allocator, nullptr);
        }
        if (FAILED(result))
            return result;
        // The first three barriers take each buffer from COMMON to RENDER_TARGET and the last
        // three take it back. For example, i = 1 and i = 4 both name buffer 1, there and back. The
        // order matters: each return must follow its way out.
        D3D12_RESOURCE_BARRIER barriers[2 * kBufferCount] = {};
        for (UINT i = 0; i < 2 * kBufferCount; ++i)
        {
            barriers[i].Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
            barriers[i].Transition.pResource = m_Buffers[i % kBufferCount];
            barriers[i].Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
            const bool there = i < kBufferCount;
            barriers[i].Transition.StateBefore =
                there ? D3D12_RESOURCE_STATE_COMMON : D3D12_RESOURCE_STATE_RENDER_TARGET;
            barriers[i].Transition.StateAfter =
                there ? D3D12_RESOURCE_STATE_RENDER_TARGET : D3D12_RESOURCE_STATE_COMMON;
        }
        m_List->ResourceBarrier(2 * kBufferCount, barriers);
        m_List->Close();
        ID3D12CommandList* lists[1] = {m_List};
        m_Queue->ExecuteCommandLists(1, lists);
        // Signalled after the list on the same queue, so the fence reaches this value only when
        // the list is done.
        return m_Queue->Signal(m_Fence, ++m_FenceValue);
    }

    // Waits for the value InitializeLayouts signalled last. Before the first call there is no
    // fence and nothing to wait for.
    void WaitForQueue()
    {
        if (m_Fence != nullptr)
            PollD3D12Fence(m_Queue, m_Fence, m_FenceValue, 100);
    }

    // Releases the Direct3D 12 resources first and the images behind them after. Slots become
    // null, so a second call skips them and GetBuffer refuses them.
    void ReleaseBuffers()
    {
        for (ID3D12Resource*& buffer : m_Buffers)
        {
            if (buffer != nullptr)
                buffer->Release();
            buffer = nullptr;
        }
        if (m_Presenter != nullptr)
            m_Presenter->ReleaseBuffers();
        if (m_Images != nullptr)
            m_Images->Release();
    }

    ID3D12Device* m_Device;
    ID3D12CommandQueue* m_Queue;
    ID3D12CommandAllocator* m_Allocator = nullptr;
    ID3D12GraphicsCommandList* m_List = nullptr;
    ID3D12Fence* m_Fence = nullptr;
    // The last value signalled; it is raised before each signal, so the first one is 1.
    uint64_t m_FenceValue = 0;
    DXGI_SWAP_CHAIN_DESC1 m_Desc;
    DXGIWindow m_Window;
    ID3D12Resource* m_Buffers[kBufferCount] = {};
    // The images of the buffers without a window (null where they are
    // committed resources).
    DXGIBufferImages* m_Images = nullptr;
    UINT m_Current = 0;

public:
    // Null when headless. It is set from outside before CreateBuffers and deleted by the
    // destructor.
    DXGIWindowPresenter* m_Presenter = nullptr;
};

// Recognises our own swap chain by the interface id declared in the header, and returns null for
// null or foreign objects. The cast relies on no other class answering that id.
DXGISwapChainImpl* FindOurs(IUnknown* swapChain)
{
    IDXGISwapChain3* ours = nullptr;
    if (swapChain == nullptr ||
        FAILED(swapChain->QueryInterface(SORVI_IID(IDXGISwapChain3), reinterpret_cast<void**>(&ours))))
        return nullptr;
    // The reference from the query is dropped at once, so the result is valid only while the
    // caller keeps its own.
    ours->Release();
    return static_cast<DXGISwapChainImpl*>(ours);
}
} // namespace

HRESULT CreateSwapChainForHwnd(IUnknown* queue, DXGIWindowHandle window, const DXGI_SWAP_CHAIN_DESC1* desc,
                               const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen, IDXGIOutput*,
                               IDXGISwapChain1** swapChain)
{
    *swapChain = nullptr;
    ID3D12CommandQueue* direct = nullptr;
    // The null tests come first because the later terms read through these pointers. The query for
    // the command queue is last, so a refusal here leaves no reference to release.
    if (queue == nullptr || desc == nullptr || desc->BufferCount != 3 || desc->Width == 0 || desc->Height == 0 ||
        FAILED(queue->QueryInterface(SORVI_IID(ID3D12CommandQueue), reinterpret_cast<void**>(&direct))))
        return DXGI_ERROR_INVALID_CALL;
    ID3D12Device* device = nullptr;
    const HRESULT got = direct->GetDevice(SORVI_IID(ID3D12Device), reinterpret_cast<void**>(&device));
    if (FAILED(got))
    {
        direct->Release();
        return got;
    }
    DXGISwapChainImpl* made = new DXGISwapChainImpl(device, direct, window, *desc);
    // The constructor took references of its own; these end the ones from QueryInterface and
    // GetDevice.
    device->Release();
    direct->Release();
    made->m_Record.exclusive = fullscreen != nullptr && fullscreen->Windowed == FALSE;
    if (!made->m_Record.headless)
    {
        // A window that cannot be shown on is refused, not drawn in unseen.
        made->m_Presenter = DXGIWindowPresenter::Create(made->GetDevice(), made->GetQueue(), *window);
        if (made->m_Presenter == nullptr)
        {
            made->Release();
            return DXGI_ERROR_UNSUPPORTED;
        }
    }
    const HRESULT result = made->CreateBuffers();
    // Releasing the object also takes down the presenter, and the caller's pointer stays null.
    if (FAILED(result))
    {
        made->Release();
        return result;
    }
    *swapChain = made;
    return S_OK;
}

bool GetDXGISwapChainRecord(IUnknown* swapChain, DXGISwapChainRecord& record)
{
    DXGISwapChainImpl* ours = FindOurs(swapChain);
    if (ours == nullptr)
        return false;
    record = ours->m_Record;
    return true;
}

void MakeDXGIWindowAssociation(IUnknown* swapChain, DXGIWindowHandle, UINT flags)
{
    if (DXGISwapChainImpl* ours = FindOurs(swapChain))
        ours->m_Record.windowAssociation = flags;
}
