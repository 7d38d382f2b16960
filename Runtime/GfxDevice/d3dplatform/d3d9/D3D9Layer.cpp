/*
 * Answers Direct3D 9's questions about adapters, modes, formats and capabilities on top of DXGI,
 * and hands device creation on to the device code. Direct3DCreate9 makes a Direct3D9Impl, whose
 * Create gathers the DXGI adapters once; an adapter ordinal is an index into that list and is
 * checked before use. Display modes come from the display backend and are read anew at each call,
 * while format questions go to the layer's format table. CreateDevice passes the chosen adapter to
 * CreateD3D9LayerDevice.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerDevice.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/Shell/Window/DisplayBackend.h"

namespace
{
using dxgi::Counted;

// Reported as the Driver of any adapter, whatever hardware is behind it.
constexpr const char* kD3D9DriverName = "libvkd3d.so.1";
// Without a display the adapter offers one mode of this size.
constexpr UINT kHeadlessModeWidth = 640;
constexpr UINT kHeadlessModeHeight = 480;

// The modes of the first attached monitor, or one headless mode.
std::vector<D3DDISPLAYMODE> ListDisplayModes(D3DDISPLAYMODE& current)
{
    // Both results hold on each way out: the list has at least one mode and current is written, so
    // callers need not test for empty.
    std::vector<MonitorDescription> monitors;
    GetDisplayBackend().ListMonitors(monitors);
    std::vector<D3DDISPLAYMODE> modes;
    for (const MonitorDescription& monitor : monitors)
    {
        // The first attached monitor ends the loop by returning, so later monitors add nothing,
        // and the adapter ordinal plays no part in the choice.
        if (!monitor.attached)
            continue;
        std::vector<DisplayModeDescription> found;
        GetDisplayBackend().ListModes(monitor.deviceName, found);
        // The backend's modes carry no Direct3D format; they are labelled with the one format
        // IsDisplayFormat accepts, and the two must change together.
        for (const DisplayModeDescription& mode : found)
            modes.push_back({static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                             static_cast<UINT>(mode.refreshRate), D3DFMT_X8R8G8B8});
        DisplayModeDescription now;
        // Without a current mode the monitor's own size stands in, with a refresh rate of 0, which
        // Direct3D 9 reads as the default rate.
        if (GetDisplayBackend().GetCurrentMode(monitor.deviceName, now))
            current = {static_cast<UINT>(now.width), static_cast<UINT>(now.height), static_cast<UINT>(now.refreshRate),
                       D3DFMT_X8R8G8B8};
        else
            current = {static_cast<UINT>(monitor.width), static_cast<UINT>(monitor.height), 0, D3DFMT_X8R8G8B8};
        // A monitor that lists no modes still offers the one it is in, for example 1920x1080 at 60
        // as a list of one.
        if (modes.empty())
            modes.push_back(current);
        return modes;
    }
    current = {kHeadlessModeWidth, kHeadlessModeHeight, 0, D3DFMT_X8R8G8B8};
    modes.push_back(current);
    return modes;
}

// The one test of display formats for the queries below: a format refused here has no modes and no
// device type.
bool IsDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8;
}

// Usable once Create has returned true. It owns one reference to each adapter until it is
// destroyed.
class Direct3D9Impl final : public Counted<IDirect3D9>
{
public:
    // False when the factory cannot be made or lists no adapter, so an object in use has at least
    // ordinal 0.
    bool Create()
    {
        IDXGIFactory4* factory = nullptr;
        if (FAILED(CreateDXGIFactory2(0, SORVI_IID(IDXGIFactory4), reinterpret_cast<void**>(&factory))))
            return false;
        IDXGIAdapter* adapter = nullptr;
        // Each successful call returns an adapter with a reference of its own, which moves into
        // the list without an AddRef. The first failure, normally the index past the last adapter,
        // ends the loop.
        for (UINT index = 0; SUCCEEDED(factory->EnumAdapters(index, &adapter)); ++index)
            m_Adapters.push_back(adapter);
        factory->Release();
        return !m_Adapters.empty();
    }
    ~Direct3D9Impl() override
    {
        for (IDXGIAdapter* adapter : m_Adapters)
            adapter->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDirect3D9), &SORVI_IID(IUnknown)});
    }

    UINT STDMETHODCALLTYPE GetAdapterCount() override { return static_cast<UINT>(m_Adapters.size()); }

    // The record is zeroed before it is filled: DeviceIdentifier and WHQLLevel stay 0, and strings
    // cut at their limit still end in a zero. The flags are not read.
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter >= m_Adapters.size() || identifier == nullptr)
            return D3DERR_INVALIDCALL;
        *identifier = {};
        DXGI_ADAPTER_DESC desc = {};
        m_Adapters[adapter]->GetDesc(&desc);
        // Narrows the wide description to ASCII, one character for one: a code of 0x80 or more,
        // such as 0xE9, becomes '?'. At most 127 characters are taken, which leaves out the last
        // of DXGI's 128.
        for (size_t i = 0; i < 127 && desc.Description[i] != 0; ++i)
            identifier->Description[i] = desc.Description[i] < 0x80 ? static_cast<char>(desc.Description[i]) : '?';
        strncpy(identifier->Driver, kD3D9DriverName, sizeof(identifier->Driver) - 1);
        // Display names count from 1, so ordinal 0 gives DISPLAY1.
        snprintf(identifier->DeviceName, sizeof(identifier->DeviceName), "\\\\.\\DISPLAY%u", adapter + 1);
        // Unsigned and 32 bits wide, so it widens into the 64-bit DriverVersion without turning
        // negative. It is reported as 0 if the call leaves it unwritten.
        uint32_t version = 0;
        GetDXGIAdapterDriverVersion(m_Adapters[adapter], version);
        identifier->DriverVersion = version;
        identifier->VendorId = desc.VendorId;
        identifier->DeviceId = desc.DeviceId;
        identifier->SubSysId = desc.SubSysId;
        identifier->Revision = desc.Revision;
        return S_OK;
    }

    // The return type has no room for an error: a bad ordinal and a format without modes both give
    // 0.
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        if (adapter >= m_Adapters.size() || !IsDisplayFormat(format))
            return 0;
        D3DDISPLAYMODE current = {};
        return static_cast<UINT>(ListDisplayModes(current).size());
    }

    // The list is built again here, so an index from an earlier count may name another mode after
    // the display changes; one past the end of a shorter list fails below.
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter >= m_Adapters.size() || !IsDisplayFormat(format) || out == nullptr)
            return D3DERR_INVALIDCALL;
        D3DDISPLAYMODE current = {};
        const std::vector<D3DDISPLAYMODE> modes = ListDisplayModes(current);
        if (mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *out = modes[mode];
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter >= m_Adapters.size() || mode == nullptr)
            return D3DERR_INVALIDCALL;
        // Called for the current mode it writes to the caller's record; the list itself is
        // dropped.
        ListDisplayModes(*mode);
        return S_OK;
    }

    // Only the hardware device exists: the layer has no reference rasterizer.
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                              D3DFORMAT backBufferFormat, BOOL windowed) override
    {
        // A bad ordinal is an invalid call, while a device type or format the layer lacks is
        // merely not available. The other checks keep this order too.
        if (adapter >= m_Adapters.size())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(displayFormat))
            return D3DERR_NOTAVAILABLE;
        // An unknown back buffer format means "the same as the display", which Direct3D 9 allows
        // only in a window.
        if (backBufferFormat == D3DFMT_UNKNOWN)
            return windowed ? S_OK : D3DERR_INVALIDCALL;
        return D3D9LayerFormatHas(backBufferFormat, kD3D9FormatBackBuffer) ? S_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resourceType, D3DFORMAT format) override
    {
        if (adapter >= m_Adapters.size())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
            return D3DERR_NOTAVAILABLE;
        // sRGB reads and writes of the formats with an sRGB form beneath;
        // automatic mips of the colour targets of 2D and cube textures.
        const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
        // This test can only refuse. A format that passes it must still meet the usage and
        // resource tests below.
        if ((usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE)) != 0 &&
            (entry == nullptr || entry->srgb == DXGI_FORMAT_UNKNOWN))
            return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0)
        {
            // Asks the same question without the mipmap bit, so the call recurses just once and
            // its errors are passed on as they are.
            const HRESULT plain =
                CheckDeviceFormat(adapter, type, adapterFormat, usage & ~D3DUSAGE_AUTOGENMIPMAP, resourceType, format);
            const bool made = resourceType != D3DRTYPE_VOLUMETEXTURE && (usage & D3DUSAGE_RENDERTARGET) != 0 &&
                              entry != nullptr && entry->dxgi != DXGI_FORMAT_UNKNOWN;
            // D3DOK_NOAUTOGEN is a success code: the format works but gets no automatic mips. A 2D
            // texture asked for without D3DUSAGE_RENDERTARGET ends here, and a caller must compare
            // the value, as SUCCEEDED holds for both answers.
            return SUCCEEDED(plain) && !made ? D3DOK_NOAUTOGEN : plain;
        }
        // Usage and resource type each add flags, and one lookup answers for the set: a render
        // target texture asks for kD3D9FormatColor and kD3D9FormatTexture together.
        UINT needs = 0;
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
            needs |= kD3D9FormatDepth;
        if ((usage & D3DUSAGE_RENDERTARGET) != 0)
            needs |= kD3D9FormatColor;
        if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE ||
            resourceType == D3DRTYPE_VOLUMETEXTURE)
            needs |= kD3D9FormatTexture;
        // With no flag to ask for, as for a plain surface of usage 0, an entry in the table is
        // enough.
        if (needs == 0)
            return FindD3D9LayerFormat(format) != nullptr ? S_OK : D3DERR_NOTAVAILABLE;
        return D3D9LayerFormatHas(format, needs) ? S_OK : D3DERR_NOTAVAILABLE;
    }

    // One sample, or four, of any colour or depth format the layer makes.
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                                         D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override
    {
        // Cleared ahead of the checks, so a refusal leaves 0 levels behind.
        if (qualityLevels != nullptr)
            *qualityLevels = 0;
        if (adapter >= m_Adapters.size())
            return D3DERR_INVALIDCALL;
        const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
        if (type != D3DDEVTYPE_HAL || entry == nullptr || entry->dxgi == DXGI_FORMAT_UNKNOWN ||
            (entry->flags & (kD3D9FormatColor | kD3D9FormatDepth)) == 0)
            return D3DERR_NOTAVAILABLE;
        if (samples != D3DMULTISAMPLE_NONE && samples != D3DMULTISAMPLE_4_SAMPLES)
            return D3DERR_NOTAVAILABLE;
        // One level means that quality 0 is the sole valid MultiSampleQuality.
        if (qualityLevels != nullptr)
            *qualityLevels = 1;
        return S_OK;
    }

    // The two formats are tested apart, not as a pair: a colour format and a depth format that
    // each pass may be used together.
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                     D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override
    {
        if (adapter >= m_Adapters.size())
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
            !D3D9LayerFormatHas(renderTargetFormat, kD3D9FormatColor) ||
            !D3D9LayerFormatHas(depthFormat, kD3D9FormatDepth))
            return D3DERR_NOTAVAILABLE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter >= m_Adapters.size() || caps == nullptr)
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        FillD3D9LayerCaps(adapter, *caps);
        return S_OK;
    }

    // The device pointer is cleared first, so the failures below leave it null. The focus window
    // and the creation flags are not read. The adapter is lent: this object still releases its own
    // reference later.
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, void*, DWORD,
                                           D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter >= m_Adapters.size() || parameters == nullptr)
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return CreateD3D9LayerDevice(m_Adapters[adapter], adapter, *parameters, device);
    }

private:
    // Filled by Create alone and not reordered, as positions serve as adapter ordinals.
    std::vector<IDXGIAdapter*> m_Adapters;
};
} // namespace

// Starts from zero, so a capability not named here reads as absent; Caps and Caps3 stay 0. A new
// feature of the layer has to be announced here before callers that test the caps will use it.
void FillD3D9LayerCaps(UINT adapter, D3DCAPS9& caps)
{
    caps = {};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP;
    // An interval of two refreshes is not offered.
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                             D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING | D3DPMISCCAPS_SEPARATEALPHABLEND;
    // The rasterizers take both depth biases (a shadow caster pass's among
    // them): a device that finds them missing never sends them.
    caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_DEPTHBIAS |
                      D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
    caps.SrcBlendCaps = D3DPBLENDCAPS_ALL;
    caps.DestBlendCaps = D3DPBLENDCAPS_ALL;
    caps.StencilCaps = D3DSTENCILCAPS_TWOSIDED;
    // Any size of texture, with mipmaps and wrapping.
    caps.TextureCaps =
        D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.DeclTypes = D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    caps.MaxTextureWidth = 16384;
    caps.MaxTextureHeight = 16384;
    caps.MaxVolumeExtent = 2048;
    caps.MaxAnisotropy = 16;
    // In Direct3D 9 this limit concerns the fixed-function stages; pixel programs of model 3.0
    // have 16 samplers regardless.
    caps.MaxSimultaneousTextures = 8;
    caps.MaxStreams = 16;
    // Stored in the packed form of the macros' functions, here 0xFFFE0300, so callers compare it
    // with D3DVS_VERSION values.
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.NumSimultaneousRTs = 4;
}

IDirect3D9* STDMETHODCALLTYPE Direct3DCreate9(UINT sdkVersion)
{
    // Both refusals look alike to the caller: a null return without a reason.
    if (sdkVersion != D3D_SDK_VERSION || !IsD3D9LayerReady())
        return nullptr;
    Direct3D9Impl* made = new Direct3D9Impl();
    if (!made->Create())
    {
        // Goes through the reference count like any other release, not through delete.
        made->Release();
        return nullptr;
    }
    return made;
}
