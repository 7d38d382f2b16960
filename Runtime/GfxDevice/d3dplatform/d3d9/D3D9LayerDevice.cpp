/*
 * Implements a Direct3D 9 device, with its surfaces and event queries, on top of a Direct3D 11
 * device. CreateD3D9LayerDevice makes the Direct3D 11 device, shares it with the resources and
 * builds the swap chain. Most state setters record into the program, state and draw helpers, and a
 * draw call applies those records before it issues the draw; render targets are bound at once
 * instead. Surfaces count their bindings apart from their references, so that Reset can tell what
 * a caller still holds. Device loss is a stage that Present, TestCooperativeLevel and Reset move
 * along.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerDraws.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerPrograms.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerStates.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerHome.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerSwapChains.h"

namespace
{
using dxgi::Counted;

// Declared ahead because the shared record lists surfaces, while the surface class needs the
// complete shared record.
class Surface9;

// What the device and its resources share: the Direct3D 11 device and
// context, and the live D3DPOOL_DEFAULT surfaces Reset must find released.
struct DeviceShared final : public D3D9LayerHome
{
    // These pointers own nothing: a tracked surface adds itself when built and removes itself when
    // destroyed, so an entry does not outlive its surface.
    std::vector<Surface9*> defaultPool;
    // D3DRS_SRGBWRITEENABLE: colour targets are bound through their sRGB
    // views (of formats that have them).
    bool sRGBWrite = false;
    IDirect3DSurface9* MakeLevelSurface(IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc, ID3D11Texture2D* texture,
                                        const D3D9SurfaceLevel& level) override;
    // Runs when the last holder lets go, be it the device, a surface or a query, so a resource
    // that outlives the device still has a Direct3D 11 device beneath it. The pointers are tested
    // because this record exists before the Direct3D 11 device is created, and that creation can
    // fail.
    ~DeviceShared()
    {
        if (context != nullptr)
            context->Release();
        if (device != nullptr)
            device->Release();
    }
};

// A surface is either one subresource of a Direct3D 11 texture or, when the texture is null, a
// block of system memory that can be locked. Which of the two it is gets settled at construction
// and does not change.
class Surface9 final : public Counted<IDirect3DSurface9>
{
public:
    // Takes over the caller's reference to the texture, so a caller that keeps its own must add
    // one first. The container gets a reference added here. The owner is stored uncounted: the
    // device holds its back buffer, and a counted pointer back would keep both alive for good.
    Surface9(std::shared_ptr<DeviceShared> shared, IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc,
             ID3D11Texture2D* texture, bool tracked, const D3D9SurfaceLevel& level = {})
        : m_Shared(std::move(shared)), m_Owner(owner), m_Desc(desc), m_Texture(texture), m_Tracked(tracked),
          m_Level(level)
    {
        if (m_Level.container != nullptr)
            m_Level.container->AddRef();
        if (const D3D9LayerFormat* format = FindD3D9LayerFormat(desc.Format))
            m_FormatBeneath = format->dxgi;
        // Tracking makes Reset refuse to run while a caller holds the surface. The back buffer,
        // texture levels and system-memory surfaces are made untracked.
        if (m_Tracked)
            m_Shared->defaultPool.push_back(this);
        // The block is tightly packed and starts as zeros. Widening to size_t before multiplying
        // keeps the product out of 32-bit arithmetic. It must not be resized later, since LockRect
        // hands out pointers into it.
        if (m_Texture == nullptr)
            m_Bytes.resize(static_cast<size_t>(desc.Width) * desc.Height * TexelBytes());
    }
    ~Surface9() override
    {
        if (m_Tracked)
            std::erase(m_Shared->defaultPool, this);
        // Many of these are null: views exist only once something asked for them, and a
        // system-memory surface has no texture. What is not null is a reference this surface owns.
        for (IUnknown* object : std::initializer_list<IUnknown*>{m_ColorViews[0], m_ColorViews[1], m_DepthView,
                                                                 m_Texture, m_Level.container})
            if (object != nullptr)
                object->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3DSurface9), &SORVI_IID(IDirect3DResource9), &SORVI_IID(IUnknown)});
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        // The caller receives a counted pointer although the surface's own is not counted, so the
        // device must still be alive when this is called.
        m_Owner->AddRef();
        *device = m_Owner;
        return S_OK;
    }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override
    {
        *desc = m_Desc;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override
    {
        // Only system-memory surfaces can be locked, and only once at a time: a second call before
        // UnlockRect fails and leaves the output untouched.
        if (m_Texture != nullptr || locked == nullptr || m_Locked)
            return D3DERR_INVALIDCALL;
        // Right and bottom are exclusive, so they may equal the width and height, and an empty
        // rectangle is refused. The tests for negative values come first, so the casts to unsigned
        // see only positive numbers.
        if (rect != nullptr &&
            (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
             static_cast<UINT>(rect->right) > m_Desc.Width || static_cast<UINT>(rect->bottom) > m_Desc.Height))
            return D3DERR_INVALIDCALL;
        // With a width of 64 and four-byte texels, a rectangle at left 3, top 2 starts at (2 * 64
        // + 3) * 4 = 524 bytes, and the pitch stays 256, that of the whole surface.
        const size_t offset =
            rect == nullptr ? 0 : (static_cast<size_t>(rect->top) * m_Desc.Width + rect->left) * TexelBytes();
        locked->Pitch = static_cast<INT>(m_Desc.Width * TexelBytes());
        locked->pBits = m_Bytes.data() + offset;
        m_Locked = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect() override
    {
        if (!m_Locked)
            return D3DERR_INVALIDCALL;
        m_Locked = false;
        return S_OK;
    }

    ID3D11Texture2D* Texture() const { return m_Texture; }
    // The format of the resource beneath's views (unknown for one the layer
    // cannot make).
    DXGI_FORMAT FormatBeneath() const { return m_FormatBeneath; }
    // The bytes of one texel of a system-memory surface.
    UINT TexelBytes() const { return D3D9LayerReadbackTexelBytes(m_Desc.Format); }
    // The subresource of the texture beneath this surface is.
    UINT Subresource() const { return m_Level.mip + m_Level.slice * m_Level.mipLevels; }
    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }
    // The view the device's sRGB write state asks for: sRGB or linear.
    ID3D11RenderTargetView* ColorView()
    {
        const D3D9LayerFormat* format = FindD3D9LayerFormat(m_Desc.Format);
        // Null is an expected answer for a surface that cannot be a colour target: ApplyTargets
        // then leaves its slot empty and Clear passes over it.
        if (m_Texture == nullptr || (m_Desc.Usage & D3DUSAGE_RENDERTARGET) == 0 || format == nullptr)
            return nullptr;
        D3D11_TEXTURE2D_DESC made = {};
        m_Texture->GetDesc(&made);
        const DXGI_FORMAT chosen = format->View(made.Format, m_Shared->sRGBWrite);
        // A choice equal to the format's own dxgi value goes to the first entry and a differing
        // one to the second. When both write states choose the same format they share one view.
        ID3D11RenderTargetView*& view = m_ColorViews[chosen == format->dxgi ? 0 : 1];
        // Views are made on first use and kept until the surface dies, so switching sRGB writes
        // back and forth makes no new ones. The returned pointer is borrowed and must not be
        // released by the caller.
        if (view == nullptr)
        {
            // The view covers just this surface's own mip and slice, so drawing into one cube face
            // or level leaves the others alone.
            const D3D11_RENDER_TARGET_VIEW_DESC desc = {chosen, 0, m_Level.mip, m_Level.slice, 1};
            m_Shared->device->CreateRenderTargetView(m_Texture, &desc, &view);
        }
        return view;
    }
    // A level of an automatically mipmapped texture makes the levels below
    // it from what it holds.
    void GenerateContainerMips()
    {
        const D3D9LayerFormat* format = FindD3D9LayerFormat(m_Desc.Format);
        if (!m_Level.autoMips || m_Texture == nullptr || format == nullptr)
            return;
        D3D11_TEXTURE2D_DESC made = {};
        m_Texture->GetDesc(&made);
        D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
        desc.Format = format->dxgi;
        // A cube has to be viewed as a cube here, so that one GenerateMips call covers its six
        // faces.
        const bool cube = (made.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0;
        desc.ViewDimension = cube ? D3D11_SRV_DIMENSION_TEXTURECUBE : D3D11_SRV_DIMENSION_TEXTURE2D;
        // The view starts at mip 0 and spans the whole chain, as GenerateMips fills a view's lower
        // levels from its first. For a cube the same two fields are read through the union's cube
        // member, which has the same layout.
        desc.Texture2D = {0, made.MipLevels};
        ID3D11ShaderResourceView* view = nullptr;
        if (FAILED(m_Shared->device->CreateShaderResourceView(m_Texture, &desc, &view)))
            return;
        m_Shared->context->GenerateMips(view);
        // The view serves this one call and is not cached, unlike the colour and depth views.
        view->Release();
    }
    IUnknown* Container() const { return m_Level.container; }
    ID3D11DepthStencilView* DepthView()
    {
        // Made on first use and cached like the colour views, and likewise borrowed by callers. A
        // surface without the depth usage or without a texture answers null.
        if (m_DepthView == nullptr && m_Texture != nullptr && (m_Desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        {
            const D3D11_DEPTH_STENCIL_VIEW_DESC view = {DXGI_FORMAT_UNKNOWN, 0, 0, m_Level.mip, m_Level.slice, 1};
            m_Shared->device->CreateDepthStencilView(m_Texture, &view, &m_DepthView);
        }
        return m_DepthView;
    }
    // The device's bindings hold references of their own, which do not keep
    // Reset from running.
    int bindings = 0;
    bool HeldOutsideBindings()
    {
        // The count is read by adding a reference and dropping it again. A surface bound to one
        // slot and released by its caller has 1 reference and 1 binding, so it is not held; if the
        // caller still has it, 2 > 1 and it is.
        AddRef();
        const ULONG references = Release();
        return references > static_cast<ULONG>(bindings);
    }

private:
    std::shared_ptr<DeviceShared> m_Shared;
    IDirect3DDevice9* m_Owner;
    D3DSURFACE_DESC m_Desc;
    ID3D11Texture2D* m_Texture;
    bool m_Tracked;
    D3D9SurfaceLevel m_Level;
    // Stays unknown when the format table has no entry for the surface's Direct3D 9 format.
    DXGI_FORMAT m_FormatBeneath = DXGI_FORMAT_UNKNOWN;
    bool m_Locked = false;
    // The linear view and the sRGB one.
    ID3D11RenderTargetView* m_ColorViews[2] = {};
    ID3D11DepthStencilView* m_DepthView = nullptr;
    std::vector<uint8_t> m_Bytes;
};

// Event queries complete on the fence of the submission they were issued in.
class Query9 final : public Counted<IDirect3DQuery9>
{
public:
    // Takes over the caller's reference to the query, which must not be null because the
    // destructor releases it without a test.
    Query9(std::shared_ptr<DeviceShared> shared, ID3D11Query* query) : m_Shared(std::move(shared)), m_Query(query) {}
    ~Query9() override { m_Query->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3DQuery9), &SORVI_IID(IUnknown)});
    }
    D3DQUERYTYPE STDMETHODCALLTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD STDMETHODCALLTYPE GetDataSize() override { return sizeof(BOOL); }
    HRESULT STDMETHODCALLTYPE Issue(DWORD flags) override
    {
        // An event has no beginning to mark, so a call without the end flag is refused.
        if ((flags & D3DISSUE_END) == 0)
            return D3DERR_INVALIDCALL;
        m_Shared->context->End(m_Query);
        m_Issued = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData(void* data, DWORD size, DWORD flags) override
    {
        // Asking before the first Issue is an error rather than "not ready", so a caller does not
        // wait on an event that was never set.
        if (!m_Issued)
            return D3DERR_INVALIDCALL;
        BOOL done = FALSE;
        // Without the flush flag the poll must not submit work by itself. The event then completes
        // only after something else has flushed, such as EndScene.
        const HRESULT result = m_Shared->context->GetData(
            m_Query, &done, sizeof(done), (flags & D3DGETDATA_FLUSH) != 0 ? 0 : D3D11_ASYNC_GETDATA_DONOTFLUSH);
        // Every result other than S_OK is reported as not ready.
        if (result != S_OK)
            return S_FALSE;
        // A null or too small buffer still gets the status through the return value; only the copy
        // is left out.
        if (data != nullptr && size >= sizeof(BOOL))
            memcpy(data, &done, sizeof(BOOL));
        return S_OK;
    }

private:
    std::shared_ptr<DeviceShared> m_Shared;
    ID3D11Query* m_Query;
    bool m_Issued = false;
};

// Swaps the red and blue bytes of 32-bit texels, between the RGBA layout
// beneath and Direct3D 9's BGRA one.
void SwapRedBlue(uint8_t* texels, size_t count)
{
    // Bytes 10 20 30 40 become 30 20 10 40: green and alpha stay put. The swap is its own inverse,
    // so it serves both directions. The buffer must hold at least four bytes for each counted
    // texel.
    for (size_t i = 0; i < count; ++i)
        std::swap(texels[i * 4], texels[i * 4 + 2]);
}

// Lose sets Pending. The next Present reports the loss and moves to Lost, the next
// TestCooperativeLevel reports it again and moves to NotReset, and a successful Reset returns to
// None. This gives callers the sequence of answers a Direct3D 9 application expects to walk
// through.
enum class LossStage
{
    None,
    Pending,
    Lost,
    NotReset,
};

// Holds the bindings and the swap chain itself and hands shaders, fixed states and vertex input to
// three helpers. Pointers returned to callers carry a reference of their own, as COM requires.
class Device9 final : public Counted<IDirect3DDevice9>
{
public:
    // The shared record must already hold a created Direct3D 11 device, because the initialisers
    // of the helper members pass it on.
    Device9(std::shared_ptr<DeviceShared> shared, UINT ordinal) : m_Shared(std::move(shared)), m_Ordinal(ordinal) {}
    ~Device9() override
    {
        // Bindings go first, while the shared context still exists, since unbinding calls into it.
        // After that the device's own references to its surfaces are the ones left to drop.
        UnbindAll();
        ReleaseSwapChain();
    }

    // Builds the swap chain, the back buffer and the optional depth surface, then binds them. It
    // expects the swap chain members to be null, so Reset calls ReleaseSwapChain first. On failure
    // it may leave some members set, and a later ReleaseSwapChain or the destructor drops those.
    HRESULT MakeSwapChain(const D3DPRESENT_PARAMETERS& parameters)
    {
        // Defaults are filled into a copy, which is stored once the back buffer exists and which
        // Reset hands back. A zero size becomes 1 by 1, and an unknown format becomes X8R8G8B8.
        D3DPRESENT_PARAMETERS chosen = parameters;
        if (chosen.BackBufferWidth == 0)
            chosen.BackBufferWidth = 1;
        if (chosen.BackBufferHeight == 0)
            chosen.BackBufferHeight = 1;
        if (chosen.BackBufferFormat == D3DFMT_UNKNOWN)
            chosen.BackBufferFormat = D3DFMT_X8R8G8B8;
        // One back buffer without multisampling is what GetBackBuffer and Present work with. A
        // count of 0 passes this test and is set to 1 below.
        if (!D3D9LayerFormatHas(chosen.BackBufferFormat, kD3D9FormatBackBuffer) || chosen.BackBufferCount > 1 ||
            chosen.MultiSampleType != D3DMULTISAMPLE_NONE)
            return D3DERR_INVALIDCALL;
        chosen.BackBufferCount = 1;
        const DXGI_SWAP_CHAIN_DESC desc = MakeD3D11SwapChainDesc(chosen.BackBufferWidth, chosen.BackBufferHeight,
                                                                 static_cast<DXGIWindowHandle>(chosen.hDeviceWindow),
                                                                 D3D9LayerSwapChainFormat(chosen.BackBufferFormat));
        HRESULT result = CreateD3D11SwapChain(m_Shared->device, &desc, &m_SwapChain);
        if (FAILED(result))
            return result;
        // Full screen is recorded on the swap chain; the window stays as it is.
        if (!chosen.Windowed)
            m_SwapChain->SetFullscreenState(TRUE, nullptr);
        ID3D11Texture2D* buffer = nullptr;
        result = m_SwapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
        if (FAILED(result))
            return result;
        const D3DSURFACE_DESC surfaceDesc = {chosen.BackBufferFormat, D3DRTYPE_SURFACE,       D3DUSAGE_RENDERTARGET,
                                             D3DPOOL_DEFAULT,         D3DMULTISAMPLE_NONE,    0,
                                             chosen.BackBufferWidth,  chosen.BackBufferHeight};
        // The surface takes over the reference GetBuffer returned. It is untracked because Reset
        // judges the back buffer separately, with the device's own reference allowed for.
        m_BackBuffer = new Surface9(m_Shared, this, surfaceDesc, buffer, false);
        m_Parameters = chosen;
        if (chosen.EnableAutoDepthStencil &&
            SUCCEEDED(CreateDepthStencilSurface(chosen.BackBufferWidth, chosen.BackBufferHeight,
                                                chosen.AutoDepthStencilFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                reinterpret_cast<IDirect3DSurface9**>(&m_AutoDepth), nullptr)))
        {
            // MakeSurface tracked this one as if a caller had asked for it. Left in the pool, the
            // device's own reference would count as held outside the bindings, and every Reset
            // would be refused.
            std::erase(m_Shared->defaultPool, m_AutoDepth);
        }
        Bind(m_Targets[0], m_BackBuffer);
        // Without an automatic depth surface this binds null, so no depth from before stays bound.
        Bind(m_Depth, m_AutoDepth);
        m_Viewport = {0, 0, chosen.BackBufferWidth, chosen.BackBufferHeight, 0.0f, 1.0f};
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3DDevice9), &SORVI_IID(IUnknown)});
    }

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override
    {
        // Pending falls to the default and still answers S_OK: the loss shows here only after
        // Present has reported it. DEVICELOST is returned once, and then DEVICENOTRESET until a
        // Reset succeeds.
        switch (m_Loss)
        {
        case LossStage::Lost:
            m_Loss = LossStage::NotReset;
            return D3DERR_DEVICELOST;
        case LossStage::NotReset:
            return D3DERR_DEVICENOTRESET;
        default:
            return S_OK;
        }
    }

    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (caps == nullptr)
            return D3DERR_INVALIDCALL;
        FillD3D9LayerCaps(m_Ordinal, *caps);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        // Resetting between BeginScene and EndScene is refused before anything is changed.
        if (parameters == nullptr || m_InScene)
            return D3DERR_INVALIDCALL;
        // Reset sets every binding back to none, as Direct3D 9 does; the
        // bindings' references do not keep it from running.
        m_Draws->UnbindAll();
        // The check cannot destroy a surface while the loop walks the pool: each one has at least
        // one reference, and the check puts the count back. Surfaces that only bindings keep alive
        // pass here and die in UnbindAll below.
        for (Surface9* surface : m_Shared->defaultPool)
            if (surface->HeldOutsideBindings())
                return D3DERR_INVALIDCALL;
        if (!m_Shared->defaultResources.empty())
            return D3DERR_INVALIDCALL;
        if (m_BackBuffer != nullptr && HeldBeyondDevice(m_BackBuffer))
            return D3DERR_INVALIDCALL;
        // The old buffers must be unbound and released before the new swap chain is made, because
        // the bindings hold references to them.
        UnbindAll();
        ReleaseSwapChain();
        const HRESULT result = MakeSwapChain(*parameters);
        if (FAILED(result))
        {
            // The old swap chain is already gone at this point, so Present and the draw calls must
            // keep refusing until a later Reset succeeds.
            m_Loss = LossStage::NotReset;
            return result;
        }
        m_Loss = LossStage::None;
        *parameters = m_Parameters;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, void*, const void*) override
    {
        // A pending loss is reported first by this call, even though the swap chain beneath may
        // still work.
        if (m_Loss == LossStage::Pending)
        {
            m_Loss = LossStage::Lost;
            return D3DERR_DEVICELOST;
        }
        if (m_Loss != LossStage::None || m_SwapChain == nullptr)
            return D3DERR_DEVICELOST;
        // Only the immediate interval presents without waiting; every other value waits for one
        // vertical blank, longer intervals included.
        const UINT interval = m_Parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
        return SUCCEEDED(m_SwapChain->Present(interval, 0)) ? S_OK : D3DERR_DEVICELOST;
    }

    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT index, UINT, IDirect3DSurface9** surface) override
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        // There is one swap chain with one back buffer, so any index but 0 is refused, with the
        // output already set to null.
        if (swapChain != 0 || index != 0 || m_BackBuffer == nullptr)
            return D3DERR_INVALIDCALL;
        m_BackBuffer->AddRef();
        *surface = m_BackBuffer;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                        IDirect3DSwapChain9** swapChain) override
    {
        return CreateD3D9LayerSwapChain(m_Shared, this, parameters, swapChain);
    }

    HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DTexture9** texture, void*) override
    {
        return CreateD3D9LayerTexture(m_Shared, this, D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool,
                                      reinterpret_cast<IUnknown**>(texture));
    }
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                                  void*) override
    {
        return CreateD3D9LayerTexture(m_Shared, this, D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, usage,
                                      format, pool, reinterpret_cast<IUnknown**>(texture));
    }
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT size, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DCubeTexture9** texture, void*) override
    {
        return CreateD3D9LayerTexture(m_Shared, this, D3DRTYPE_CUBETEXTURE, size, size, 1, levels, usage, format, pool,
                                      reinterpret_cast<IUnknown**>(texture));
    }
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** buffer, void*) override
    {
        return CreateD3D9LayerBuffer(m_Shared, this, false, length, usage, fvf, pool,
                                     reinterpret_cast<IUnknown**>(buffer));
    }
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DIndexBuffer9** buffer, void*) override
    {
        // The flag selects an index buffer, and the index format travels in the parameter that
        // carries the vertex format code for a vertex buffer.
        return CreateD3D9LayerBuffer(m_Shared, this, true, length, usage, format, pool,
                                     reinterpret_cast<IUnknown**>(buffer));
    }
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                      IDirect3DVertexDeclaration9** declaration) override
    {
        return CreateD3D9LayerDeclaration(elements, declaration);
    }

    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                                 DWORD, BOOL, IDirect3DSurface9** surface, void*) override
    {
        return MakeSurface(width, height, format, samples, D3DUSAGE_RENDERTARGET, kD3D9FormatColor, surface);
    }

    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE samples, DWORD, BOOL,
                                                        IDirect3DSurface9** surface, void*) override
    {
        return MakeSurface(width, height, format, samples, D3DUSAGE_DEPTHSTENCIL, kD3D9FormatDepth, surface);
    }

    // Copies a single-sample render target into a system-memory surface of
    // its size and format.
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        // The interface pointers are cast straight to the layer's class, here and in the other
        // methods that take surfaces, so callers must pass surfaces made by this layer.
        Surface9* source = static_cast<Surface9*>(target);
        Surface9* into = static_cast<Surface9*>(destination);
        // The source must lie in a texture and the destination in system memory. Equal size and
        // format let the rows be copied without conversion, apart from the red and blue swap
        // below.
        if (source == nullptr || into == nullptr || source->Texture() == nullptr || into->Texture() != nullptr ||
            source->Desc().MultiSampleType != D3DMULTISAMPLE_NONE || source->Desc().Width != into->Desc().Width ||
            source->Desc().Height != into->Desc().Height || source->Desc().Format != into->Desc().Format)
            return D3DERR_INVALIDCALL;
        const D3D9LayerFormat* format = FindD3D9LayerFormat(source->Desc().Format);
        if (format == nullptr || into->TexelBytes() == 0)
            return D3DERR_INVALIDCALL;
        // The CPU cannot map the render target itself, so its texels pass through a staging
        // texture that lives for this one call.
        const D3D11_TEXTURE2D_DESC stagingDesc = {source->Desc().Width,
                                                  source->Desc().Height,
                                                  1,
                                                  1,
                                                  format->dxgi,
                                                  {1, 0},
                                                  D3D11_USAGE_STAGING,
                                                  0,
                                                  D3D11_CPU_ACCESS_READ,
                                                  0};
        ID3D11Texture2D* staging = nullptr;
        if (FAILED(m_Shared->device->CreateTexture2D(&stagingDesc, nullptr, &staging)))
            return D3DERR_OUTOFVIDEOMEMORY;
        // The source may be one level of a texture. Its subresource index is the mip plus the
        // slice times the mip count: mip 2 of slice 3 in a chain of five levels is 2 + 3 * 5 = 17.
        m_Shared->context->CopySubresourceRegion(staging, 0, 0, 0, 0, source->Texture(), source->Subresource(),
                                                 nullptr);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Mapping for read waits until the GPU has finished the copy, so this call stalls the
        // caller.
        HRESULT result = m_Shared->context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        if (SUCCEEDED(result))
        {
            // Rows are copied one by one because the mapped pitch may be padded. At width 100 with
            // four-byte texels the destination row is 400 bytes, while the mapped rows may lie
            // further apart.
            const size_t row = static_cast<size_t>(source->Desc().Width) * into->TexelBytes();
            for (UINT y = 0; y < source->Desc().Height; ++y)
                memcpy(into->Bytes().data() + y * row, static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                       row);
            m_Shared->context->Unmap(staging, 0);
            if (format->dxgi == DXGI_FORMAT_R8G8B8A8_UNORM)
                SwapRedBlue(into->Bytes().data(), into->Bytes().size() / 4);
        }
        staging->Release();
        return SUCCEEDED(result) ? S_OK : D3DERR_DEVICELOST;
    }

    // Whole surfaces of one size: a copy, or a resolve from a multisampled
    // one. Scaling between sizes is not offered by the layer beneath.
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                          IDirect3DSurface9* destination, const RECT* destinationRect,
                                          D3DTEXTUREFILTERTYPE) override
    {
        Surface9* from = static_cast<Surface9*>(source);
        Surface9* to = static_cast<Surface9*>(destination);
        if (from == nullptr || to == nullptr || from->Texture() == nullptr || to->Texture() == nullptr ||
            to->Desc().MultiSampleType != D3DMULTISAMPLE_NONE)
            return D3DERR_INVALIDCALL;
        const D3D9LayerFormat* fromFormat = FindD3D9LayerFormat(from->Desc().Format);
        const D3D9LayerFormat* toFormat = FindD3D9LayerFormat(to->Desc().Format);
        // The formats beneath are compared, not the Direct3D 9 ones, so two surface formats that
        // share one dxgi format can be copied to each other.
        if (fromFormat == nullptr || toFormat == nullptr || fromFormat->dxgi != toFormat->dxgi)
            return D3DERR_INVALIDCALL;
        const RECT fromRect = WholeOr(sourceRect, from->Desc());
        const RECT toRect = WholeOr(destinationRect, to->Desc());
        // The rectangles are checked before any subtraction, so the sizes worked out from them are
        // positive.
        if (!Inside(fromRect, from->Desc()) || !Inside(toRect, to->Desc()))
            return D3DERR_INVALIDCALL;
        const bool sameSize = fromRect.right - fromRect.left == toRect.right - toRect.left &&
                              fromRect.bottom - fromRect.top == toRect.bottom - toRect.top;
        const bool whole = sourceRect == nullptr && destinationRect == nullptr;
        // A null rectangle on both sides with equal sizes takes the direct path below. Anything
        // else, even a part copied at its own size, goes through Stretch.
        if (!whole || !sameSize)
        {
            // Depth and multisampled surfaces only copy whole and alike.
            if (from->Desc().MultiSampleType != D3DMULTISAMPLE_NONE ||
                (from->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) != 0)
                return D3DERR_INVALIDCALL;
            return Stretch(from, fromRect, to, toRect, fromFormat->dxgi);
        }
        if (from->Desc().MultiSampleType != D3DMULTISAMPLE_NONE)
        {
            // Depth cannot be resolved beneath.
            if ((from->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) != 0)
                return D3DERR_INVALIDCALL;
            // A resolve averages the samples and works on whole subresources, which is why a
            // multisampled source with rectangles was refused above.
            m_Shared->context->ResolveSubresource(to->Texture(), to->Subresource(), from->Texture(),
                                                  from->Subresource(), toFormat->dxgi);
        }
        else
            m_Shared->context->CopySubresourceRegion(to->Texture(), to->Subresource(), 0, 0, 0, from->Texture(),
                                                     from->Subresource(), nullptr);
        return S_OK;
    }

    static RECT WholeOr(const RECT* rect, const D3DSURFACE_DESC& desc)
    {
        return rect != nullptr ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    }
    static bool Inside(const RECT& rect, const D3DSURFACE_DESC& desc)
    {
        // An empty or reversed rectangle is refused as well as one that leaves the surface;
        // reaching exactly to the width or height is allowed.
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
               rect.right <= static_cast<LONG>(desc.Width) && rect.bottom <= static_cast<LONG>(desc.Height);
    }

    // Nearest-texel scaling in two passes of single-texel-wide copies: the
    // columns into a texture of the destination's width, then its rows.
    HRESULT Stretch(Surface9* from, const RECT& fromRect, Surface9* to, const RECT& toRect, DXGI_FORMAT format)
    {
        const UINT fromWidth = static_cast<UINT>(fromRect.right - fromRect.left);
        const UINT fromHeight = static_cast<UINT>(fromRect.bottom - fromRect.top);
        const UINT toWidth = static_cast<UINT>(toRect.right - toRect.left);
        const UINT toHeight = static_cast<UINT>(toRect.bottom - toRect.top);
        // As wide as the destination but as tall as the source, since the first pass changes only
        // the width. It needs no bind flags because it is only copied into and out of.
        const D3D11_TEXTURE2D_DESC desc = {toWidth, fromHeight, 1, 1, format, {1, 0}, D3D11_USAGE_DEFAULT, 0, 0, 0};
        ID3D11Texture2D* columns = nullptr;
        if (FAILED(m_Shared->device->CreateTexture2D(&desc, nullptr, &columns)))
            return D3DERR_OUTOFVIDEOMEMORY;
        ID3D11DeviceContext* context = m_Shared->context;
        for (UINT x = 0; x < toWidth; ++x)
        {
            // Takes the source texel under the centre of each destination column. From 4 columns
            // to 2 this picks 1 and 3; from 2 to 4 it picks 0, 0, 1, 1; at equal widths it picks x
            // itself. The result stays below the source width, so the box stays inside the
            // rectangle.
            const UINT sourceX = static_cast<UINT>(fromRect.left) + (2 * x + 1) * fromWidth / (2 * toWidth);
            const D3D11_BOX box = {sourceX,     static_cast<UINT>(fromRect.top),    0,
                                   sourceX + 1, static_cast<UINT>(fromRect.bottom), 1};
            context->CopySubresourceRegion(columns, 0, x, 0, 0, from->Texture(), from->Subresource(), &box);
        }
        for (UINT y = 0; y < toHeight; ++y)
        {
            // The rectangle's top is not added here: the first pass already moved it to row 0 of
            // the intermediate texture.
            const UINT sourceY = (2 * y + 1) * fromHeight / (2 * toHeight);
            const D3D11_BOX box = {0, sourceY, 0, toWidth, sourceY + 1, 1};
            context->CopySubresourceRegion(to->Texture(), to->Subresource(), static_cast<UINT>(toRect.left),
                                           static_cast<UINT>(toRect.top) + y, 0, columns, 0, &box);
        }
        columns->Release();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                          IDirect3DSurface9** surface, void*) override
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
        // Only system-memory surfaces are offered, and only in formats with a known texel size,
        // since the surface allocates its bytes from that size.
        if (width == 0 || height == 0 || entry == nullptr || D3D9LayerReadbackTexelBytes(format) == 0 ||
            pool != D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        const D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        *surface = new Surface9(m_Shared, this, desc, nullptr, false);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        Surface9* target = static_cast<Surface9*>(surface);
        // The first slot cannot be emptied by a caller. This also lets the viewport code below
        // read the target without a null test.
        if (index >= kMaxTargets || (index == 0 && target == nullptr) ||
            (target != nullptr && (target->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0))
            return D3DERR_INVALIDCALL;
        Bind(m_Targets[index], target);
        // Setting the first target covers the viewport with it, as Direct3D 9 does.
        if (index == 0)
            m_Viewport = {0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override
    {
        if (surface == nullptr || index >= kMaxTargets)
            return D3DERR_INVALIDCALL;
        *surface = m_Targets[index];
        // An empty slot is reported with the output set to null, so the caller has nothing to
        // release.
        if (*surface == nullptr)
            return D3DERR_NOTFOUND;
        (*surface)->AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        Surface9* depth = static_cast<Surface9*>(surface);
        if (depth != nullptr && (depth->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0)
            return D3DERR_INVALIDCALL;
        Bind(m_Depth, depth);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = m_Depth;
        if (*surface == nullptr)
            return D3DERR_NOTFOUND;
        (*surface)->AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE BeginScene() override
    {
        if (m_InScene)
            return D3DERR_INVALIDCALL;
        m_InScene = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndScene() override
    {
        if (!m_InScene)
            return D3DERR_INVALIDCALL;
        m_InScene = false;
        // Submits the scene's commands now, so that an event query polled without the flush flag
        // can complete.
        m_Shared->context->Flush();
        return S_OK;
    }

    // The viewport of the bound targets, as Direct3D 9 clears; rectangles
    // of its own are not offered.
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, const void*, DWORD flags, DWORD color, float z, DWORD stencil) override
    {
        // The translated flags are 0 for a call that clears colour only, and the depth surface is
        // then not needed at all.
        const UINT depthFlags = ((flags & D3DCLEAR_ZBUFFER) != 0 ? D3D11_CLEAR_DEPTH : 0) |
                                ((flags & D3DCLEAR_STENCIL) != 0 ? D3D11_CLEAR_STENCIL : 0);
        // As Direct3D 9, nothing is cleared of a call asking depth without a
        // depth surface or stencil of one without it.
        if (count != 0 || (depthFlags != 0 && (m_Depth == nullptr || m_Depth->DepthView() == nullptr)) ||
            ((flags & D3DCLEAR_STENCIL) != 0 && !HasStencil(m_Depth->Desc().Format)))
            return D3DERR_INVALIDCALL;
        const D3D11_RECT viewport = {static_cast<LONG>(m_Viewport.X), static_cast<LONG>(m_Viewport.Y),
                                     static_cast<LONG>(m_Viewport.X + m_Viewport.Width),
                                     static_cast<LONG>(m_Viewport.Y + m_Viewport.Height)};
        // An empty viewport is a success that clears nothing.
        if (viewport.right <= viewport.left || viewport.bottom <= viewport.top)
            return S_OK;
        if ((flags & D3DCLEAR_TARGET) != 0)
        {
            // The colour is packed as alpha, red, green, blue from the top byte down. 0x80FF0040
            // gives red 1.0, green 0, blue 64 / 255 (about 0.25) and alpha 128 / 255 (about 0.5).
            const FLOAT rgba[4] = {
                static_cast<float>((color >> 16) & 0xff) / 255.0f, static_cast<float>((color >> 8) & 0xff) / 255.0f,
                static_cast<float>(color & 0xff) / 255.0f, static_cast<float>((color >> 24) & 0xff) / 255.0f};
            // All bound targets get the same colour over the same rectangle, through the view that
            // the current sRGB write state selects.
            for (Surface9* target : m_Targets)
                if (target != nullptr && target->ColorView() != nullptr)
                    m_Shared->context->ClearRenderTargetViewRects(target->ColorView(), rgba, 1, &viewport);
        }
        if (depthFlags != 0)
            m_Shared->context->ClearDepthStencilViewRects(m_Depth->DepthView(), depthFlags, z,
                                                          static_cast<UINT8>(stencil), 1, &viewport);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override
    {
        if (viewport == nullptr)
            return D3DERR_INVALIDCALL;
        m_Viewport = *viewport;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override
    {
        if (viewport == nullptr)
            return D3DERR_INVALIDCALL;
        *viewport = m_Viewport;
        return S_OK;
    }

    // Event queries only; a null out asks whether the type is offered.
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override
    {
        if (type != D3DQUERYTYPE_EVENT)
            return D3DERR_NOTAVAILABLE;
        if (query == nullptr)
            return S_OK;
        *query = nullptr;
        // The wrapper takes over the reference of the query made here. Nothing is issued yet, so
        // GetData fails until the caller issues the end.
        const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
        ID3D11Query* inner = nullptr;
        if (FAILED(m_Shared->device->CreateQuery(&desc, &inner)))
            return D3DERR_OUTOFVIDEOMEMORY;
        *query = new Query9(m_Shared, inner);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override
    {
        return m_Programs->CreateVertexShader(this, function, shader);
    }
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        m_Programs->SetVertexShader(shader);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
    {
        // The flag tells the two constant sets apart: true is the vertex shader's and false the
        // pixel shader's, here and in the calls below.
        return m_Programs->SetConstantF(true, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) override
    {
        return m_Programs->SetConstantI(true, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override
    {
        return m_Programs->SetConstantB(true, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override
    {
        return m_Programs->CreatePixelShader(this, function, shader);
    }
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        m_Programs->SetPixelShader(shader);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return m_Programs->SetConstantF(false, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) override
    {
        return m_Programs->SetConstantI(false, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override
    {
        return m_Programs->SetConstantB(false, start, data, count);
    }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        const HRESULT result = m_States->SetRenderState(state, value);
        const auto& v = m_States->RenderStates().values;
        // Direct3D 11 has no alpha test stage of its own, so the programs have to carry it. All
        // three values are passed on each call, since any of them may be the one just set.
        m_Programs->SetAlphaTest(v[D3DRS_ALPHATESTENABLE] != 0, v[D3DRS_ALPHAFUNC], v[D3DRS_ALPHAREF]);
        // The bound views depend on this state, so they must be bound again when it changes;
        // otherwise draws would go on through the old kind. Setting the same value again skips
        // that work.
        if (SUCCEEDED(result) && state == D3DRS_SRGBWRITEENABLE && m_Shared->sRGBWrite != (value != 0))
        {
            m_Shared->sRGBWrite = value != 0;
            ApplyTargets();
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return m_States->GetRenderState(state, value);
    }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        const HRESULT result = m_States->SetSamplerState(sampler, type, value);
        // Direct3D 11 decodes sRGB through the format of a texture's view, not in the sampler, so
        // the draw helper, which holds the textures, has to know too.
        if (SUCCEEDED(result) && type == D3DSAMP_SRGBTEXTURE)
            m_Draws->SetSamplerSRGB(sampler, value != 0);
        return result;
    }

    HRESULT ApplyDrawState()
    {
        // States are applied only if the programs could be. The depth surface's format goes along
        // with them, or unknown when no depth surface is bound.
        const HRESULT programs = m_Programs->Apply(m_Shared->context);
        return FAILED(programs) ? programs
                                : m_States->Apply(m_Shared->context,
                                                  m_Depth != nullptr ? m_Depth->FormatBeneath() : DXGI_FORMAT_UNKNOWN);
    }
    D3D9LayerStates& States() { return *m_States; }
    D3D9LayerDraws& Draws() { return *m_Draws; }

    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                              UINT stride) override
    {
        return m_Draws->SetStreamSource(stream, buffer, offset, stride);
    }
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) override { return m_Draws->SetIndices(buffer); }
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        return m_Draws->SetVertexDeclaration(declaration);
    }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override
    {
        return m_Draws->SetTexture(sampler, texture);
    }
    // The common first half of the draw calls: it refuses on a lost device, then applies programs
    // and states, then the vertex input and viewport. The caller must not issue its draw if this
    // fails.
    HRESULT PrepareDraw(D3DPRIMITIVETYPE type, bool indexed)
    {
        // Draws fail from the moment Lose is called, even before Present has reported the loss.
        if (m_Loss != LossStage::None)
            return D3DERR_DEVICELOST;
        const HRESULT applied = ApplyDrawState();
        if (FAILED(applied))
            return applied;
        return m_Draws->Prepare(m_Shared->context, type, m_Programs->BoundVertexCode(), m_Viewport, indexed);
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override
    {
        // A count of 0 means there is nothing drawable in the request, and it is refused before
        // any state is applied.
        const UINT vertices = D3D9PrimitiveElementCount(type, primitiveCount);
        const HRESULT result = vertices != 0 ? PrepareDraw(type, false) : D3DERR_INVALIDCALL;
        if (SUCCEEDED(result))
            m_Shared->context->Draw(vertices, startVertex);
        return result;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                                   UINT primitiveCount) override
    {
        // The unnamed arguments, the range of vertices the indices touch, are not needed by the
        // Direct3D 11 call and are ignored.
        const UINT indices = D3D9PrimitiveElementCount(type, primitiveCount);
        const HRESULT result = indices != 0 ? PrepareDraw(type, true) : D3DERR_INVALIDCALL;
        if (SUCCEEDED(result))
            m_Shared->context->DrawIndexed(indices, startIndex, baseVertex);
        return result;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                              UINT stride) override
    {
        const UINT count = D3D9PrimitiveElementCount(type, primitiveCount);
        HRESULT result = count != 0 ? PrepareDraw(type, false) : D3DERR_INVALIDCALL;
        UINT first = 0;
        // The caller's vertices are needed only during this call. The helper takes them as one
        // block of count * stride bytes, so 6 vertices of 20 bytes are 120 bytes, and reports
        // where the draw has to start.
        if (SUCCEEDED(result))
            result = m_Draws->BindUserVertices(m_Shared->context, vertices, count * stride, stride, &first);
        if (SUCCEEDED(result))
            m_Shared->context->Draw(count, first);
        // Direct3D 9 leaves stream 0 unset after such a draw. It is cleared on failure too, so the
        // caller must set its stream again before DrawPrimitive.
        m_Draws->SetStreamSource(0, nullptr, 0, 0);
        return result;
    }
    D3D9LayerPrograms& Programs() { return *m_Programs; }

    // Nothing beneath is touched: the stage alone makes later calls answer as a lost device would.
    void Lose() { m_Loss = LossStage::Pending; }

private:
    static constexpr DWORD kMaxTargets = 4;

    static bool HasStencil(D3DFORMAT format)
    {
        return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4 ||
               format == kD3D9FourCCINTZ;
    }

    // Makes a texture of one level and the tracked surface over it. All bits in needs must be set
    // for the format, so a colour format cannot become a depth surface or the reverse.
    HRESULT MakeSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD usage, UINT needs,
                        IDirect3DSurface9** surface)
    {
        // The output is set to null before the other checks, so a failing call leaves no stale
        // pointer behind. CreateRenderTarget and CreateDepthStencilSurface rely on this.
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
        if (width == 0 || height == 0 || entry == nullptr || (entry->flags & needs) != needs ||
            entry->dxgi == DXGI_FORMAT_UNKNOWN ||
            (samples != D3DMULTISAMPLE_NONE && samples != D3DMULTISAMPLE_4_SAMPLES))
            return D3DERR_INVALIDCALL;
        // The four-sample constant has the value 4, so the cast gives the sample count directly;
        // other sample types were refused above.
        const UINT sampleCount = samples == D3DMULTISAMPLE_NONE ? 1 : static_cast<UINT>(samples);
        const D3D11_TEXTURE2D_DESC desc = {width,
                                           height,
                                           1,
                                           1,
                                           entry->Storage(),
                                           {sampleCount, 0},
                                           D3D11_USAGE_DEFAULT,
                                           (usage & D3DUSAGE_DEPTHSTENCIL) != 0
                                               ? static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL)
                                               : static_cast<UINT>(D3D11_BIND_RENDER_TARGET),
                                           0,
                                           0};
        ID3D11Texture2D* texture = nullptr;
        if (FAILED(m_Shared->device->CreateTexture2D(&desc, nullptr, &texture)))
            return D3DERR_OUTOFVIDEOMEMORY;
        const D3DSURFACE_DESC surfaceDesc = {format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT, samples, 0, width,
                                             height};
        Surface9* made = new Surface9(m_Shared, this, surfaceDesc, texture, true);
        // A new depth surface holds the far plane and stencil 0, as a
        // driver's freshly made one reads: draws testing against a depth
        // surface nothing has cleared yet (the back buffer's, under a camera
        // that renders into a texture) pass as against a cleared one.
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0 && made->DepthView() != nullptr)
            m_Shared->context->ClearDepthStencilView(made->DepthView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f,
                                                     0);
        *surface = made;
        return S_OK;
    }

    // Replaces what a colour or depth slot holds and keeps the reference and the binding count in
    // step. Slots must be changed only through here, or Reset would misjudge what callers still
    // hold.
    void Bind(Surface9*& slot, Surface9* surface)
    {
        if (slot == surface)
            return;
        // The new surface gains its reference before the old one is dropped, so nothing shared
        // between them, such as a texture container, can die in between.
        if (surface != nullptr)
        {
            surface->AddRef();
            ++surface->bindings;
        }
        Surface9* left = slot;
        slot = surface;
        // The context is updated before the old surface is touched further: a texture still bound
        // as a target cannot be read to make its mips, and the old surface's views are about to be
        // released.
        ApplyTargets();
        if (left != nullptr)
        {
            // Rendering into an automatically mipmapped texture ends when no
            // target slot holds a level of it any more.
            if (left->Container() != nullptr &&
                std::none_of(std::begin(m_Targets), std::end(m_Targets),
                             [left](const Surface9* target)
                             { return target != nullptr && target->Container() == left->Container(); }))
                left->GenerateContainerMips();
            // The count drops before the reference, because the release may destroy the surface.
            --left->bindings;
            left->Release();
        }
    }

    void ApplyTargets()
    {
        ID3D11RenderTargetView* views[kMaxTargets] = {};
        // The count reaches to the last occupied slot, and gaps stay null. With slots 0 and 2 set
        // it is 3, so the third target keeps its index.
        UINT count = 0;
        for (DWORD i = 0; i < kMaxTargets; ++i)
            if (m_Targets[i] != nullptr)
            {
                views[i] = m_Targets[i]->ColorView();
                count = i + 1;
            }
        m_Shared->context->OMSetRenderTargets(count, views, m_Depth != nullptr ? m_Depth->DepthView() : nullptr);
    }

    // Each slot goes through Bind, so leaving a target still makes its mips and keeps the counts
    // right. The loop takes the slots by reference because Bind writes to them.
    void UnbindAll()
    {
        for (Surface9*& target : m_Targets)
            Bind(target, nullptr);
        Bind(m_Depth, nullptr);
    }

    // The back buffer is the device's own; a reference a caller still holds
    // keeps Reset from running.
    static bool HeldBeyondDevice(Surface9* backBuffer)
    {
        // The extra 1 is the device's own reference. Bound to one slot, the buffer has 2
        // references against 1 + 1 and is free; after GetBackBuffer it has 3 and is held.
        backBuffer->AddRef();
        const ULONG references = backBuffer->Release();
        return references > static_cast<ULONG>(backBuffer->bindings) + 1;
    }

    // Drops only the device's own references, so UnbindAll must come first for the surfaces to go.
    // Each pointer is set to null, which makes a second call harmless.
    void ReleaseSwapChain()
    {
        if (m_AutoDepth != nullptr)
        {
            m_AutoDepth->Release();
            m_AutoDepth = nullptr;
        }
        if (m_BackBuffer != nullptr)
        {
            m_BackBuffer->Release();
            m_BackBuffer = nullptr;
        }
        if (m_SwapChain != nullptr)
        {
            m_SwapChain->Release();
            m_SwapChain = nullptr;
        }
    }

    // Must stay ahead of the helpers: members are initialised in this order, and the helpers'
    // initialisers read it. They are also destroyed before it, while the Direct3D 11 device still
    // exists.
    std::shared_ptr<DeviceShared> m_Shared;
    UINT m_Ordinal;
    // The parameters in use, with defaults filled in. Present reads the interval from here.
    D3DPRESENT_PARAMETERS m_Parameters = {};
    IDXGISwapChain* m_SwapChain = nullptr;
    Surface9* m_BackBuffer = nullptr;
    // Kept apart from the depth binding, so the surface survives when a caller binds another one
    // or none.
    Surface9* m_AutoDepth = nullptr;
    Surface9* m_Targets[kMaxTargets] = {};
    Surface9* m_Depth = nullptr;
    D3DVIEWPORT9 m_Viewport = {};
    bool m_InScene = false;
    LossStage m_Loss = LossStage::None;
    std::unique_ptr<D3D9LayerPrograms> m_Programs = std::make_unique<D3D9LayerPrograms>(m_Shared->device);
    std::unique_ptr<D3D9LayerStates> m_States = std::make_unique<D3D9LayerStates>(m_Shared->device);
    std::unique_ptr<D3D9LayerDraws> m_Draws = std::make_unique<D3D9LayerDraws>(m_Shared->device);
};

IDirect3DSurface9* DeviceShared::MakeLevelSurface(IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc,
                                                  ID3D11Texture2D* texture, const D3D9SurfaceLevel& level)
{
    // The surface takes over one reference to the texture, and this adds the one it will release,
    // leaving the caller's own untouched.
    texture->AddRef();
    // The device's default-pool surfaces are released with the texture.
    return new Surface9(std::static_pointer_cast<DeviceShared>(shared_from_this()), owner, desc, texture, false, level);
}
} // namespace

bool IsD3D9LayerReady()
{
    // The layer counts as ready when the presentation entry points beneath it could be obtained.
    return GetVkd3dPresentEntries() != nullptr;
}

HRESULT CreateD3D9LayerDevice(IDXGIAdapter* adapter, UINT ordinal, const D3DPRESENT_PARAMETERS& parameters,
                              IDirect3DDevice9** device)
{
    // The record owns the device and context as soon as they are created, so the early returns
    // below need no cleanup for them. It has to live in a shared pointer, as MakeLevelSurface asks
    // it for one to itself.
    auto shared = std::make_shared<DeviceShared>();
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    // The driver type has to be unknown when an adapter is given. Feature level 11.0 is the only
    // one requested, so an adapter that cannot offer it ends in NOTAVAILABLE.
    const HRESULT created = D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, &level, 1,
                                              D3D11_SDK_VERSION, &shared->device, nullptr, &shared->context);
    if (FAILED(created))
        return D3DERR_NOTAVAILABLE;
    Device9* made = new Device9(shared, ordinal);
    const HRESULT result = made->MakeSwapChain(parameters);
    if (FAILED(result))
    {
        // Releasing the only reference runs the destructor, which drops whatever part of the swap
        // chain was made. The caller's output is not written on this path.
        made->Release();
        return result;
    }
    *device = made;
    return S_OK;
}

void LoseD3D9Device(IDirect3DDevice9* device)
{
    // The device passed here, and to the functions below, must be one made by
    // CreateD3D9LayerDevice, since the cast is not checked.
    static_cast<Device9*>(device)->Lose();
}

HRESULT ApplyD3D9DrawState(IDirect3DDevice9* device)
{
    return static_cast<Device9*>(device)->ApplyDrawState();
}

size_t CountD3D9StateObjects(IDirect3DDevice9* device)
{
    return static_cast<Device9*>(device)->States().ObjectCount();
}

size_t CountD3D9TranslatedPrograms(IDirect3DDevice9* device)
{
    return static_cast<Device9*>(device)->Programs().TranslatedCount();
}

D3D9ShiftedViewport ShiftD3D9Viewport(const D3DVIEWPORT9& viewport)
{
    // Direct3D 9 puts pixel centres at whole coordinates and Direct3D 11 at halves. A vertex at
    // 10.0 means the centre of pixel 10, which lies at 10.5 beneath, so the origin moves by half a
    // pixel. A 640 by 480 viewport at 0, 0 becomes 0.5, 0.5 with its size unchanged.
    return {static_cast<float>(viewport.X) + 0.5f, static_cast<float>(viewport.Y) + 0.5f,
            static_cast<float>(viewport.Width), static_cast<float>(viewport.Height)};
}
