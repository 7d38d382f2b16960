/*
 * Loads the D3D12 and DXGI libraries, picks an adapter, creates the device with its direct and
 * copy queues, and keeps them in one module record that the getters read. InitializeD3D12 runs the
 * steps in dependency order; a step that fails logs, releases what exists so far through
 * CleanupD3D12 and returns false. The device's capabilities are read once, after the queues exist.
 * The remaining functions choose heap properties from the video memory budget and look up adapters
 * and outputs by index.
 */
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"

// Indexed by descriptor heap type, 0 to 3. The entries are zero until ReadCapabilities fills them.
uint32_t g_D3D12DescriptorIncrements[4] = {};

namespace
{
// Constant-initialised, so the seam and its default answers exist before any dynamic initialiser
// runs.
constinit NullD3D12DeviceAnswersInterface s_NullAnswers;
constinit Seam<D3D12DeviceAnswersInterface> s_AnswersSeam("GfxDevice", "D3D12DeviceAnswersInterface",
                                                          SeamNeed::kOptional, s_NullAnswers);

constexpr uint64_t kMiB = 1024ull * 1024ull;

// Module state, written only by initialisation, clean-up and the settings.
struct D3D12Module
{
    void* d3d12Library = nullptr;
    void* dxgiLibrary = nullptr;
    IDXGIFactory4* factory = nullptr;
    IDXGIAdapter3* adapter = nullptr;
    // Stays null with WARP, and when no output index above zero was given.
    IDXGIOutput* output = nullptr;
    ID3D12Device* device = nullptr;
    ID3D12DebugDevice* debugDevice = nullptr;
    ID3D12CommandQueue* directQueue = nullptr;
    ID3D12CommandQueue* copyQueue = nullptr;
    PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY serializeRootSignature = nullptr;
    uint32_t resourceBindingTier = 0;
    D3D_FEATURE_LEVEL featureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
};
D3D12Module s_Module;
D3D12VideoMemorySettings s_VideoMemory;
bool s_DebugLayer = false;
bool s_Warp = false;
bool s_Software = false;
bool s_Tearing = false;
int32_t s_AdapterIndex = 0;
int32_t s_OutputIndex = 0;

// Accepts null and leaves null behind, which lets CleanupD3D12 run after an initialisation that
// stopped at any step.
template <class T> void ReleaseInto(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Returns false so that a step can log, clean up and leave in one statement. After it the whole
// module state is gone, and the caller must not touch s_Module's objects again.
bool Fail(const char* message)
{
    PrintfConsole("%s", message);
    CleanupD3D12();
    return false;
}

// The format must hold exactly one conversion for an unsigned value, the result code.
bool FailWith(const char* format, HRESULT result)
{
    PrintfConsole(format, static_cast<unsigned>(result));
    CleanupD3D12();
    return false;
}

bool CreateFactory()
{
    auto create = reinterpret_cast<PFN_CREATE_DXGI_FACTORY2_ENTRY>(
        GetPlatformProcAddress(s_Module.dxgiLibrary, "CreateDXGIFactory2"));
    if (create == nullptr)
        return Fail("d3d12: CreateDXGIFactory not found.\n");
    // The debug flag is read here, so the debug layer has to be enabled before the factory is
    // created.
    const HRESULT result = create(s_DebugLayer ? DXGI_CREATE_FACTORY_DEBUG : 0, SORVI_IID(IDXGIFactory4),
                                  reinterpret_cast<void**>(&s_Module.factory));
    if (FAILED(result))
        return FailWith("d3d12: could not create a DXGI factory (0x%08x).\n", result);
    return true;
}

bool ChooseAdapter()
{
    IDXGIAdapter* adapter = nullptr;
    if (HasCommandLineArgument(CommandLineOption::ForceDriverTypeWarp))
    {
        const HRESULT result =
            s_Module.factory->EnumWarpAdapter(SORVI_IID(IDXGIAdapter), reinterpret_cast<void**>(&adapter));
        if (FAILED(result))
            return FailWith("d3d12: could not enum WARP adapter (0x%08x).\n", result);
        s_Warp = true;
    }
    else
    {
        adapter = FindDXGIAdapter(s_AdapterIndex);
        // The search reports only null and has no result code of its own, so a generic one fills
        // the message.
        if (adapter == nullptr)
            return FailWith("d3d12: could not find an adapter (0x%08x).\n", E_UNEXPECTED);
        s_Module.output = FindDXGIOutput(s_OutputIndex, adapter);
    }
    const HRESULT result =
        adapter->QueryInterface(SORVI_IID(IDXGIAdapter3), reinterpret_cast<void**>(&s_Module.adapter));
    // QueryInterface took its own reference on success, so the local one is dropped in both cases,
    // before the failure check can return.
    adapter->Release();
    if (FAILED(result))
        return FailWith("d3d12: QueryInterface failed for IDXGIAdapter3 (0x%08x).\n", result);
    DXGI_ADAPTER_DESC1 desc = {};
    // WARP counts as software without asking for the description. For other adapters a failed
    // GetDesc1 counts as hardware.
    s_Software =
        s_Warp || (SUCCEEDED(s_Module.adapter->GetDesc1(&desc)) && (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0);
    return true;
}

bool CreateDevice()
{
    auto create = reinterpret_cast<PFN_D3D12_CREATE_DEVICE_ENTRY>(
        GetPlatformProcAddress(s_Module.d3d12Library, "D3D12CreateDevice"));
    if (create == nullptr)
        return Fail("d3d12: D3D12CreateDevice not found.\n");
    // 11.0 is only the minimum the device must support; ReadCapabilities finds the highest level
    // later.
    const HRESULT result = create(s_Module.adapter, D3D_FEATURE_LEVEL_11_0, SORVI_IID(ID3D12Device),
                                  reinterpret_cast<void**>(&s_Module.device));
    if (FAILED(result))
        return FailWith("d3d12: failed to create D3D12 device (0x%08x).\n", result);
    return true;
}

bool CreateQueues()
{
    D3D12_COMMAND_QUEUE_DESC desc = {};
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_DISABLE_GPU_TIMEOUT;
    const D3D12_COMMAND_LIST_TYPE types[2] = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_LIST_TYPE_COPY};
    ID3D12CommandQueue** queues[2] = {&s_Module.directQueue, &s_Module.copyQueue};
    for (int i = 0; i < 2; ++i)
    {
        desc.Type = types[i];
        HRESULT result = s_Module.device->CreateCommandQueue(&desc, SORVI_IID(ID3D12CommandQueue),
                                                             reinterpret_cast<void**>(queues[i]));
        // Asked only after a real success, so the seam can turn a created queue into a failure but
        // not the reverse. The queue is already stored in s_Module by then, and the clean-up in
        // FailWith releases it.
        if (SUCCEEDED(result))
            result = D3D12DeviceAnswersSeam().Get().CommandQueueResult(types[i]);
        if (FAILED(result))
            return FailWith("d3d12: failed to create a command queue (0x%08x).\n", result);
    }
    return true;
}

bool ReadCapabilities()
{
    for (int type = 0; type < 4; ++type)
        g_D3D12DescriptorIncrements[type] =
            s_Module.device->GetDescriptorHandleIncrementSize(static_cast<D3D12_DESCRIPTOR_HEAP_TYPE>(type));
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    HRESULT result = s_Module.device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options));
    if (FAILED(result))
        return FailWith("d3d12: failed to check D3D12 feature support (0x%08x).\n", result);
    s_Module.resourceBindingTier = static_cast<uint32_t>(options.ResourceBindingTier);

    const D3D_FEATURE_LEVEL requested[4] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_12_0,
                                            D3D_FEATURE_LEVEL_12_1};
    // The first two members are the input, the number of levels and the list; the last receives
    // the highest of them that the device supports. A device that supports 12.0 but not 12.1
    // yields 12.0.
    D3D12_FEATURE_DATA_FEATURE_LEVELS levels = {4, requested, D3D_FEATURE_LEVEL_11_0};
    result = s_Module.device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof(levels));
    if (result == S_OK)
        result = D3D12DeviceAnswersSeam().Get().FeatureLevelQueryResult();
    // Unlike the options query above, a failure here is not fatal: the device was created with
    // 11.0 as its minimum, so that level is certain.
    if (result == S_OK)
        s_Module.featureLevel = levels.MaxSupportedFeatureLevel;
    else
    {
        PrintfConsole("d3d12: failed to get the feature level (0x%08x). Defaulting to 11.0.\n",
                      static_cast<unsigned>(result));
        s_Module.featureLevel = D3D_FEATURE_LEVEL_11_0;
    }
    return true;
}

void InstallMessageFilter()
{
    ID3D12InfoQueue* queue = nullptr;
    // The info queue is available only with the debug layer, so without it there is nothing to
    // filter.
    if (FAILED(s_Module.device->QueryInterface(SORVI_IID(ID3D12InfoQueue), reinterpret_cast<void**>(&queue))))
        return;
    D3D12_MESSAGE_ID denied[3] = {static_cast<D3D12_MESSAGE_ID>(820), static_cast<D3D12_MESSAGE_ID>(821),
                                  static_cast<D3D12_MESSAGE_ID>(679)};
    D3D12_INFO_QUEUE_FILTER filter = {};
    // A deny list at the storage stage keeps messages with these ids out of the info queue
    // altogether.
    filter.DenyList.NumIDs = 3;
    filter.DenyList.pIDList = denied;
    queue->AddStorageFilterEntries(&filter);
    queue->Release();
}

void ReadTearing()
{
    IDXGIFactory5* factory = nullptr;
    // Tearing support is optional: an older DXGI without IDXGIFactory5 leaves the flag false and
    // initialisation goes on.
    if (FAILED(s_Module.factory->QueryInterface(SORVI_IID(IDXGIFactory5), reinterpret_cast<void**>(&factory))))
        return;
    // The query writes a four-byte BOOL and checks the size passed, so a C++ bool would not do.
    BOOL allowed = FALSE;
    if (SUCCEEDED(factory->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof(allowed))) &&
        allowed != FALSE)
        s_Tearing = true;
    factory->Release();
}
} // namespace

// Gives code outside this file access to the seam, which is local to it.
Seam<D3D12DeviceAnswersInterface>& D3D12DeviceAnswersSeam()
{
    return s_AnswersSeam;
}

bool InitializeD3D12()
{
    s_AdapterIndex = GetGfxDeviceSelection().adapterIndex;
    // Zero or less selects no output, see FindDXGIOutput.
    s_OutputIndex = GetPlayerCommandLineValues().adapterIndex[2];
    s_Module.d3d12Library = LoadPlatformLibrary("d3d12.dll");
    if (s_Module.d3d12Library == nullptr)
        return Fail("d3d12: no D3D12 installed.\n");
    PrintfConsole("d3d12: loaded!\n");
    s_Module.dxgiLibrary = LoadPlatformLibrary("dxgi.dll");
    if (s_Module.dxgiLibrary == nullptr)
        return Fail("d3d12: could not load dxgi.dll.\n");
    // Has to come before the factory and the device: the factory's flags depend on it, and the
    // layer covers only devices created afterwards. EnableD3D12DebugLayer does not clean up on
    // failure, so it is done here.
    if (HasCommandLineArgument(CommandLineOption::ForceD3d12Debug) && !EnableD3D12DebugLayer())
    {
        CleanupD3D12();
        return false;
    }
    // Each step needs the one before, and each has already cleaned up when it returns false.
    if (!CreateFactory() || !ChooseAdapter() || !CreateDevice())
        return false;
    // Set once the adapter exists, so that the reservation reaches it at once. Settings given
    // before initialisation are replaced by these.
    const D3D12VideoMemorySettings defaults = {64 * kMiB, 64 * kMiB, 128 * kMiB};
    SetD3D12VideoMemorySettings(&defaults);
    if (s_DebugLayer)
    {
        const HRESULT result = s_Module.device->QueryInterface(SORVI_IID(ID3D12DebugDevice),
                                                               reinterpret_cast<void**>(&s_Module.debugDevice));
        if (FAILED(result))
            return FailWith("d3d12: failed to create a debug device (0x%08x).\n", result);
    }
    s_Module.serializeRootSignature = reinterpret_cast<PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY>(
        GetPlatformProcAddress(s_Module.d3d12Library, "D3D12SerializeRootSignature"));
    if (s_Module.serializeRootSignature == nullptr)
        return Fail("d3d12: D3D12SerializeRootSignature not found.\n");
    if (!CreateQueues() || !ReadCapabilities())
        return false;
    // The last two steps report nothing back; a missing interface only leaves their feature off.
    InstallMessageFilter();
    ReadTearing();
    return true;
}

// Releases the queues and the debug interface before the device, and the device before the adapter
// and factory. The libraries go last because the objects' code lives in them. A second call finds
// only nulls and does nothing.
void CleanupD3D12()
{
    ReleaseInto(s_Module.copyQueue);
    ReleaseInto(s_Module.directQueue);
    ReleaseInto(s_Module.debugDevice);
    ReleaseInto(s_Module.device);
    ReleaseInto(s_Module.output);
    ReleaseInto(s_Module.adapter);
    ReleaseInto(s_Module.factory);
    if (s_Module.dxgiLibrary != nullptr)
        FreePlatformLibrary(s_Module.dxgiLibrary);
    if (s_Module.d3d12Library != nullptr)
        FreePlatformLibrary(s_Module.d3d12Library);
    // Also drops the root signature function pointer, which would otherwise point into an unloaded
    // library.
    s_Module = {};
}

// Needs the D3D12 library to be loaded. Success sets s_DebugLayer, which later selects the debug
// factory and makes InitializeD3D12 fetch the debug device.
bool EnableD3D12DebugLayer()
{
    typedef HRESULT(STDMETHODCALLTYPE * GetDebugInterface)(REFIID, void**);
    auto get =
        reinterpret_cast<GetDebugInterface>(GetPlatformProcAddress(s_Module.d3d12Library, "D3D12GetDebugInterface"));
    if (get == nullptr)
    {
        PrintfConsole("d3d12: D3D12GetDebugInterface not found.\n");
        return false;
    }
    ID3D12Debug* debug = nullptr;
    const HRESULT result = get(SORVI_IID(ID3D12Debug), reinterpret_cast<void**>(&debug));
    if (FAILED(result))
    {
        PrintfConsole("d3d12: could not get the debug interface (0x%08x).\n", static_cast<unsigned>(result));
        return false;
    }
    debug->EnableDebugLayer();
    // The interface is needed only for the call; the layer stays enabled after it is released.
    debug->Release();
    s_DebugLayer = true;
    return true;
}

void SetD3D12VideoMemorySettings(const D3D12VideoMemorySettings* settings)
{
    if (settings == nullptr)
        return;
    // The settings are copied, and kept even without an adapter. In that case no reservation is
    // made, as only this function passes one on.
    s_VideoMemory = *settings;
    if (s_Module.adapter != nullptr)
        s_Module.adapter->SetVideoMemoryReservation(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, settings->reservation);
}

const D3D12VideoMemorySettings& GetD3D12VideoMemorySettings()
{
    return s_VideoMemory;
}

// Starts from the plain properties of the requested type and moves a default-heap resource to
// system memory when local video memory would run short. Other heap types, and calls without a
// device or adapter, keep the plain properties.
void GetD3D12HeapProperties(D3D12_HEAP_PROPERTIES& properties, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE type)
{
    properties = {type, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    if (type != D3D12_HEAP_TYPE_DEFAULT || s_Module.adapter == nullptr || s_Module.device == nullptr)
        return;
    DXGI_QUERY_VIDEO_MEMORY_INFO memory = {};
    s_Module.adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &memory);
    D3D12_RESOURCE_ALLOCATION_INFO allocation = {};
    s_Module.device->GetResourceAllocationInfo(&allocation, 0, 1, &desc);
    // With a headroom of 64 MiB, a resource of 100 MiB and 1900 MiB in use, the sum of 2064 MiB
    // exceeds a budget of 2048 MiB, so the resource goes to pool L0 without CPU access. Adding on
    // one side avoids the unsigned wrap that budget minus usage would give when usage is already
    // above the budget.
    if (s_VideoMemory.headroom + allocation.SizeInBytes + memory.CurrentUsage > memory.Budget)
        properties = {D3D12_HEAP_TYPE_CUSTOM, D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE, D3D12_MEMORY_POOL_L0, 0, 0};
}

// Like the object getters below, returns the module's pointer without adding a reference: callers
// must not release it. It is null before initialisation and after clean-up.
ID3D12Device* GetD3D12Device()
{
    return s_Module.device;
}
ID3D12CommandQueue* GetD3D12DirectQueue()
{
    return s_Module.directQueue;
}
ID3D12CommandQueue* GetD3D12CopyQueue()
{
    return s_Module.copyQueue;
}
// Zero until ReadCapabilities has run.
D3D_FEATURE_LEVEL GetD3D12FeatureLevel()
{
    return s_Module.featureLevel;
}
uint32_t GetD3D12ResourceBindingTier()
{
    return s_Module.resourceBindingTier;
}
IDXGIFactory4* GetDXGIFactory()
{
    return s_Module.factory;
}
IDXGIAdapter3* GetDXGIAdapter()
{
    return s_Module.adapter;
}
IDXGIOutput* GetDXGIOutput()
{
    return s_Module.output;
}
bool IsD3D12WarpDevice()
{
    return s_Warp;
}
// True for WARP and for any chosen adapter that DXGI flags as software, so it covers more than
// IsD3D12WarpDevice.
bool IsD3D12SoftwareAdapter()
{
    return s_Software;
}
bool IsD3D12TearingSupported()
{
    return s_Tearing;
}
PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY GetD3D12SerializeRootSignature()
{
    return s_Module.serializeRootSignature;
}

// Walks the adapters from 0 and releases those it passes. The caller owns the reference returned.
// An index past the end, or a negative one, ends in null when the enumeration fails. The factory
// must exist.
IDXGIAdapter* FindDXGIAdapter(int32_t index)
{
    for (UINT i = 0;; ++i)
    {
        IDXGIAdapter* adapter = nullptr;
        if (FAILED(s_Module.factory->EnumAdapters(i, &adapter)))
            return nullptr;
        if (static_cast<int32_t>(i) == index)
            return adapter;
        adapter->Release();
    }
}

// Returns an output the caller must release, or null. Zero and below mean no choice, yet counting
// starts at 0, so index 1 is the second output. A given adapter is searched alone and its
// reference stays with the caller.
IDXGIOutput* FindDXGIOutput(int32_t index, IDXGIAdapter* adapter)
{
    if (index <= 0)
        return nullptr;
    // Without an adapter the outputs are counted across all adapters in order.
    int32_t counted = 0;
    for (UINT a = 0;; ++a)
    {
        IDXGIAdapter* walked = adapter;
        if (walked == nullptr && (s_Module.factory == nullptr || FAILED(s_Module.factory->EnumAdapters(a, &walked))))
            return nullptr;
        // The count is not reset between adapters. If the first has two outputs, it stands at 2
        // when the second adapter begins, so index 2 gives that adapter's first output.
        for (UINT i = 0;; ++i, ++counted)
        {
            IDXGIOutput* output = nullptr;
            if (FAILED(walked->EnumOutputs(i, &output)))
                break;
            if (counted == index)
            {
                // Only adapters enumerated here hold a reference of ours; the one passed in
                // belongs to the caller.
                if (walked != adapter)
                    walked->Release();
                return output;
            }
            output->Release();
        }
        // With a given adapter, one pass is the whole search; going on would walk the same adapter
        // forever.
        if (walked == adapter)
            return nullptr;
        walked->Release();
    }
}
