#pragma once

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// Our DXGI-shaped layer over the Vulkan loader: the factory, adapter and
// output interfaces the Direct3D devices ask of "dxgi.dll", answered from the
// Vulkan physical devices and the screen layer's monitors. Only what the
// devices call is declared; the swap chain is not part of it yet.

#ifndef DXGI_ERROR_UNSUPPORTED
#define DXGI_ERROR_UNSUPPORTED _HRESULT_TYPEDEF_(0x887A0004)
#endif
constexpr UINT DXGI_CREATE_FACTORY_DEBUG = 1;

enum DXGI_MEMORY_SEGMENT_GROUP
{
    DXGI_MEMORY_SEGMENT_GROUP_LOCAL = 0,
    DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL = 1,
};

enum DXGI_FEATURE
{
    DXGI_FEATURE_PRESENT_ALLOW_TEARING = 0,
};

struct DXGI_ADAPTER_DESC
{
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
};

// DXGI_ADAPTER_DESC1's flags.
enum DXGI_ADAPTER_FLAG
{
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

struct DXGI_ADAPTER_DESC1 : DXGI_ADAPTER_DESC
{
    UINT Flags;
};

struct DXGI_QUERY_VIDEO_MEMORY_INFO
{
    UINT64 Budget;
    UINT64 CurrentUsage;
    UINT64 AvailableForReservation;
    UINT64 CurrentReservation;
};

struct DXGI_OUTPUT_DESC
{
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    UINT Rotation;
    void* Monitor;
};

struct IDXGIOutput : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
};

struct IDXGIAdapter : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

// A software adapter (a CPU-type Vulkan device) carries
// DXGI_ADAPTER_FLAG_SOFTWARE.
struct IDXGIAdapter1 : public IDXGIAdapter
{
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

struct IDXGIAdapter3 : public IDXGIAdapter1
{
    virtual HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                                           DXGI_QUERY_VIDEO_MEMORY_INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVideoMemoryReservation(UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                                                UINT64 reservation) = 0;
};

struct IDXGIFactory4 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID iid, void** adapter) = 0;
};

struct IDXGIFactory5 : public IDXGIFactory4
{
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) = 0;
};

// Identifiers of our own for the interfaces above.
__CRT_UUID_DECL(IDXGIOutput, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x01)
__CRT_UUID_DECL(IDXGIAdapter, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x02)
__CRT_UUID_DECL(IDXGIAdapter1, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x06)
__CRT_UUID_DECL(IDXGIAdapter3, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x03)
__CRT_UUID_DECL(IDXGIFactory4, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x04)
__CRT_UUID_DECL(IDXGIFactory5, 0x5d1e0a01, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x10, 0x05)

// The factory: one adapter per Vulkan physical device in the loader's order.
// Needs the Vulkan loader ("dxgi.dll" loaded, see D3D12Library.h).
HRESULT STDMETHODCALLTYPE CreateDXGIFactory2(UINT flags, REFIID iid, void** factory);
// The same factory through the older entry points, which take no flags.
HRESULT STDMETHODCALLTYPE CreateDXGIFactory1(REFIID iid, void** factory);
HRESULT STDMETHODCALLTYPE CreateDXGIFactory(REFIID iid, void** factory);

// The loader's index of the physical device an adapter of ours stands for;
// false for anything else.
bool GetDXGIAdapterDeviceIndex(IUnknown* adapter, uint32_t& index);
// The Vulkan driverVersion of the physical device an adapter of ours stands for.
bool GetDXGIAdapterDriverVersion(IUnknown* adapter, uint32_t& version);

// What a video-memory query reads: the device-local heap's budget and usage,
// from VK_EXT_memory_budget when the device has it. Tests install their own
// figures here to drive the heap-placement rule.
class DXGIVideoMemoryInterface
{
public:
    // True when the figures were given; false keeps the device's own.
    virtual bool QueryLocalMemory(uint32_t deviceIndex, DXGI_QUERY_VIDEO_MEMORY_INFO& info) = 0;

protected:
    ~DXGIVideoMemoryInterface() = default;
};

class NullDXGIVideoMemoryInterface final : public DXGIVideoMemoryInterface
{
public:
    bool QueryLocalMemory(uint32_t, DXGI_QUERY_VIDEO_MEMORY_INFO&) override { return false; }
};

#include "Runtime/Foundation/Registry/Seam.h"
Seam<DXGIVideoMemoryInterface>& DXGIVideoMemorySeam();
