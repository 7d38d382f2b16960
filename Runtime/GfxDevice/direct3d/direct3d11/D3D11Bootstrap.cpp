/*
 * Brings up Direct3D 11 in a fixed order: libraries, DXGI factory, adapter, output, then device
 * and context, each step using what the one before left in s_Module. InitializeD3D11 drives the
 * steps and sends a failed one through FailWith, which logs the result and shuts down. The getters
 * hand out the shared pointers without adding a reference, so they are valid only until
 * ShutdownD3D11. Nothing here takes a lock.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"

#ifndef TYPE_E_CANTLOADLIBRARY
#define TYPE_E_CANTLOADLIBRARY _HRESULT_TYPEDEF_(0x80029C4A)
#endif

namespace
{
// CreateDXGIFactory1 and CreateDXGIFactory share this signature, so one pointer type serves for
// both.
typedef HRESULT(STDMETHODCALLTYPE* PFN_CREATE_DXGI_FACTORY_ENTRY)(REFIID iid, void** factory);

// Holds one reference on each non-null interface. The library handles outlive ShutdownD3D11 and
// are used again by the next start.
struct D3D11Module
{
    void* d3d11Library = nullptr;
    void* dxgiLibrary = nullptr;
    IDXGIFactory4* factory = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIOutput* output = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_DRIVER_TYPE driverType = D3D_DRIVER_TYPE_HARDWARE;
};
D3D11Module s_Module;
int s_AdapterIndex = 0;
int s_OutputIndex = 0;

// Nulling the pointer makes a second call harmless and lets the same variable be passed as an
// output argument again.
template <class T> void ReleaseInto(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Loads just the libraries that are still null, so a repeated start, or one after
// GetD3D11AdapterByIndex has loaded DXGI, reuses the handles.
HRESULT LoadD3D11Libraries()
{
    if (s_Module.d3d11Library == nullptr)
        s_Module.d3d11Library = LoadPlatformLibrary("d3d11.dll");
    if (s_Module.d3d11Library == nullptr)
    {
        PrintfConsole("d3d11: could not load dd3d11.dll, probably D3D11 is not installed.\n");
        return TYPE_E_CANTLOADLIBRARY;
    }
    if (s_Module.dxgiLibrary == nullptr)
        s_Module.dxgiLibrary = LoadPlatformLibrary("dxgi.dll");
    if (s_Module.dxgiLibrary == nullptr)
    {
        PrintfConsole("d3d11: could not load dxgi.dll.\n");
        return TYPE_E_CANTLOADLIBRARY;
    }
    return S_OK;
}

// Needs dxgiLibrary loaded; both callers see to that first. An existing factory is kept, so
// repeated calls neither replace nor leak it.
HRESULT EnsureDXGIFactory()
{
    if (s_Module.factory != nullptr)
        return S_OK;
    auto create = reinterpret_cast<PFN_CREATE_DXGI_FACTORY_ENTRY>(
        GetPlatformProcAddress(s_Module.dxgiLibrary, "CreateDXGIFactory1"));
    if (create == nullptr)
    {
        PrintfConsole("d3d11: CreateDXGIFactory1(...) not found, fallbacking to CreateDXGIFactory(...).\n");
        create = reinterpret_cast<PFN_CREATE_DXGI_FACTORY_ENTRY>(
            GetPlatformProcAddress(s_Module.dxgiLibrary, "CreateDXGIFactory"));
    }
    if (create == nullptr)
    {
        PrintfConsole("d3d11: CreateDXGIFactory(...) not found.\n");
        return E_FAIL;
    }
    return create(SORVI_IID(IDXGIFactory4), reinterpret_cast<void**>(&s_Module.factory));
}

// Adapter number index of the factory, or null when the enumeration stops first.
IDXGIAdapter* EnumerateAdapter(int index)
{
    IDXGIAdapter* adapter = nullptr;
    // Walks up from 0 and drops each adapter before asking for the next, so only the last one
    // keeps its reference. For index 1, adapter 0 is fetched and released, then adapter 1 is
    // returned. A negative index skips the loop and gives null.
    for (int i = 0; i <= index; ++i)
    {
        ReleaseInto(adapter);
        if (FAILED(s_Module.factory->EnumAdapters(static_cast<UINT>(i), &adapter)))
            return nullptr;
    }
    return adapter;
}

// D3D11CreateDevice accepts an explicit adapter only with the UNKNOWN driver type, so the type
// follows the outcome here. If index 5 is asked for and two adapters exist, the adapter stays null
// and HARDWARE lets the runtime take its default one. WARP takes no adapter at all.
void SelectD3D11Adapter()
{
    ReleaseInto(s_Module.adapter);
    if (s_Module.driverType == D3D_DRIVER_TYPE_WARP)
        return;
    s_Module.adapter = EnumerateAdapter(s_AdapterIndex);
    s_Module.driverType = s_Module.adapter != nullptr ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE;
}

// Must run after SelectD3D11Adapter, since outputs belong to an adapter. The output stays null for
// index 0, without an adapter, or when the adapter has fewer outputs than asked for.
void SelectD3D11Output()
{
    ReleaseInto(s_Module.output);
    if (s_OutputIndex == 0 || s_Module.adapter == nullptr)
        return;
    IDXGIOutput* output = nullptr;
    for (int i = 0; i <= s_OutputIndex; ++i)
    {
        ReleaseInto(output);
        if (FAILED(s_Module.adapter->EnumOutputs(static_cast<UINT>(i), &output)))
            return;
    }
    s_Module.output = output;
}

HRESULT CreateD3D11DeviceAndContext(UINT flags, bool allow11_1)
{
    auto create = reinterpret_cast<PFN_D3D11_CREATE_DEVICE_ENTRY>(
        GetPlatformProcAddress(s_Module.d3d11Library, "D3D11CreateDevice"));
    if (create == nullptr)
    {
        PrintfConsole("d3d11: D3D11CreateDevice(...) not found.\n");
        return E_FAIL;
    }
    // A second InitializeD3D11 without ShutdownD3D11 between them ends here, and FailWith then
    // releases the existing device as well.
    if (s_Module.device != nullptr)
        return E_FAIL;
    D3D_FEATURE_LEVEL levels[8] = {};
    const UINT count = static_cast<UINT>(BuildD3D11FeatureLevelList(allow11_1, levels));
    D3D_FEATURE_LEVEL granted = static_cast<D3D_FEATURE_LEVEL>(0);
    if (s_Module.driverType != D3D_DRIVER_TYPE_WARP)
    {
        ReleaseInto(s_Module.context);
        const HRESULT result = create(s_Module.adapter, s_Module.driverType, nullptr, flags, levels, count,
                                      D3D11_SDK_VERSION, &s_Module.device, &granted, &s_Module.context);
        // Outside batch mode the hardware result goes straight back, which lets InitializeD3D11
        // see E_INVALIDARG and retry. In batch mode a missing device falls through to WARP.
        if (s_Module.device != nullptr || !IsBatchMode())
            return result;
    }
    // WARP, forced or as batch mode's fallback.
    ReleaseInto(s_Module.adapter);
    ReleaseInto(s_Module.output);
    ReleaseInto(s_Module.context);
    ReleaseInto(s_Module.device);
    // Recorded so that GetD3D11DriverType tells the fallback, and so that a second call goes
    // directly to WARP.
    s_Module.driverType = D3D_DRIVER_TYPE_WARP;
    return create(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, levels, count, D3D11_SDK_VERSION, &s_Module.device,
                  &granted, &s_Module.context);
}

// The format needs exactly one %x for the result. Returning false lets a caller log, clean up and
// leave in one statement.
bool FailWith(const char* format, HRESULT result)
{
    PrintfConsole(format, static_cast<unsigned>(result));
    ShutdownD3D11();
    return false;
}
} // namespace

// The order matters because D3D11CreateDevice grants the first level in the list that it can. With
// only 10_0 forced the list is 10_0, 11_0, 10_1, 10_0 and the count 4. Four forced levels plus the
// three fixed ones make 7, so 8 entries are enough.
int BuildD3D11FeatureLevelList(bool allow11_1, D3D_FEATURE_LEVEL (&levels)[8])
{
    static constexpr struct
    {
        CommandLineOption option;
        D3D_FEATURE_LEVEL level;
    } kForced[] = {{CommandLineOption::ForceFeatureLevel100, D3D_FEATURE_LEVEL_10_0},
                   {CommandLineOption::ForceFeatureLevel101, D3D_FEATURE_LEVEL_10_1},
                   {CommandLineOption::ForceFeatureLevel110, D3D_FEATURE_LEVEL_11_0},
                   {CommandLineOption::ForceFeatureLevel111, D3D_FEATURE_LEVEL_11_1}};
    int count = 0;
    for (const auto& forced : kForced)
        if (HasCommandLineArgument(forced.option))
            levels[count++] = forced.level;
    if (count == 0 && allow11_1)
        levels[count++] = D3D_FEATURE_LEVEL_11_1;
    levels[count++] = D3D_FEATURE_LEVEL_11_0;
    levels[count++] = D3D_FEATURE_LEVEL_10_1;
    levels[count++] = D3D_FEATURE_LEVEL_10_0;
    return count;
}

bool InitializeD3D11()
{
    s_AdapterIndex = GetGfxDeviceSelection().adapterIndex;
    s_OutputIndex = GetPlayerCommandLineValues().adapterIndex[1];
    HRESULT result = LoadD3D11Libraries();
    if (FAILED(result))
        return FailWith("d3d11: failed to load directx dlls (%x).\n", result);
    result = EnsureDXGIFactory();
    if (FAILED(result))
        return FailWith("d3d11: failed to create factory (%x).\n", result);
    // With the single-threaded flag the runtime drops its locking, and calls into the device must
    // then not overlap between threads.
    UINT flags =
        HasCommandLineArgument(CommandLineOption::ForceD3d11NoSinglethreaded) ? 0 : D3D11_CREATE_DEVICE_SINGLETHREADED;
    if (HasCommandLineArgument(CommandLineOption::ForceD3d11Nothreads))
        flags |= D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS;
    s_Module.driverType = HasCommandLineArgument(CommandLineOption::ForceDriverTypeWarp) ? D3D_DRIVER_TYPE_WARP
                                                                                         : D3D_DRIVER_TYPE_HARDWARE;
    SelectD3D11Adapter();
    SelectD3D11Output();
    result = CreateD3D11DeviceAndContext(flags, true);
    // A runtime that knows only 11.0 rejects a list naming 11_1 with E_INVALIDARG instead of
    // skipping the entry, so the list is built again without it.
    if (result == E_INVALIDARG)
    {
        PrintfConsole("d3d11: D3D_FEATURE_LEVEL_11_1 not-recognized (only 11.0 runtime installed?)\n");
        result = CreateD3D11DeviceAndContext(flags, false);
    }
    // A success code without a device counts as a failure too and is logged as E_FAIL.
    if (FAILED(result) || s_Module.device == nullptr)
        return FailWith("d3d11: failed to create device and context (%x).\n", FAILED(result) ? result : E_FAIL);
    return true;
}

void ShutdownD3D11()
{
    // Submits the commands still queued in the context before its reference and the device's are
    // dropped.
    if (s_Module.context != nullptr)
        s_Module.context->Flush();
    ReleaseInto(s_Module.output);
    ReleaseInto(s_Module.adapter);
    ReleaseInto(s_Module.device);
    ReleaseInto(s_Module.context);
    ReleaseInto(s_Module.factory);
}

ID3D11Device* GetD3D11Device()
{
    return s_Module.device;
}

ID3D11DeviceContext* GetD3D11Context()
{
    return s_Module.context;
}

IDXGIFactory4* GetD3D11Factory()
{
    return s_Module.factory;
}

IDXGIAdapter* GetD3D11Adapter()
{
    return s_Module.adapter;
}

D3D_DRIVER_TYPE GetD3D11DriverType()
{
    return s_Module.driverType;
}

// Usable before InitializeD3D11: it loads DXGI and makes the factory on demand, and both stay in
// s_Module for later use.
IDXGIAdapter* GetD3D11AdapterByIndex(int index)
{
    if (s_Module.dxgiLibrary == nullptr)
        s_Module.dxgiLibrary = LoadPlatformLibrary("dxgi.dll");
    if (s_Module.dxgiLibrary == nullptr || FAILED(EnsureDXGIFactory()))
        return nullptr;
    return EnumerateAdapter(index);
}

int ReadD3D11GpuCount()
{
    if (!HasCommandLineArgument(CommandLineOption::ForceMultigpu))
        return 1;
    const String value = GetCommandLineArgumentValue(CommandLineOption::ForceMultigpu);
    if (value.Empty())
        return 1;
    // atoi gives 0 for text that is not a number, which becomes 1; "3" stays 3, "7" becomes 4 and
    // "-2" becomes 1.
    const int count = atoi(value.CStr());
    return count <= 0 ? 1 : (count > 4 ? 4 : count);
}
