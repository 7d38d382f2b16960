/*
 * Answers DXGI-style calls from a Vulkan instance that each factory creates and owns. A factory
 * makes adapters by index into that instance's list of physical devices, and an adapter makes
 * outputs from the display backend's monitors. Adapters read device data through the factory's
 * instance, so they hold a reference on the factory and the instance outlives them. Objects start
 * with one reference; code that hands them out through QueryInterface drops that first reference
 * afterwards. Video-memory queries ask a replaceable seam first and fall back to Vulkan heap
 * figures. The free functions at the end create factories and map an adapter back to its device.
 */
#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/DXGIPresentModes.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/Shell/Window/DisplayBackend.h"

namespace
{
using dxgi::Counted;

// Declines each query, so the device's own figures are used unless something else is installed.
// With constinit, neither object waits for dynamic initialization, so other static initializers
// may already reach the seam.
constinit NullDXGIVideoMemoryInterface s_NullVideoMemory;
constinit Seam<DXGIVideoMemoryInterface> s_VideoMemorySeam("GfxDevice", "DXGIVideoMemoryInterface", SeamNeed::kOptional,
                                                           s_NullVideoMemory);

// Widens byte by byte without decoding: a two-byte UTF-8 character becomes two WCHARs. Needs a
// capacity of at least 1, since the terminator is written in every case; with 32, at most 31
// characters are kept.
void WidenInto(const char* text, WCHAR* out, size_t capacity)
{
    size_t i = 0;
    // The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// The Vulkan instance of one factory and the commands it reads devices with.
struct DXGIInstance
{
    VkInstance instance = VK_NULL_HANDLE;
    std::vector<VkPhysicalDevice> devices;
    // True when the instance was created with the window surface extensions; surface commands may
    // be used on it only then.
    bool surfaces = false;
    PFN_vkGetPhysicalDeviceMemoryProperties getMemory = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties2 getMemory2 = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties getExtensions = nullptr;

    // False means no loader command or a refused instance. An instance without physical devices
    // still counts as success, and the factory then reports no adapters.
    bool Create()
    {
        using namespace VulkanEntryPoints;
        if (vkCreateInstance == nullptr)
            return false;
        VkApplicationInfo application = {};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        // Version 1.1 makes vkGetPhysicalDeviceMemoryProperties2 a core command, which is why it
        // is looked up below without a KHR suffix.
        application.apiVersion = VK_API_VERSION_1_1;
        // Window surfaces where the loader has them, to ask what a window
        // would present with.
        const std::vector<const char*> extensions = DXGIWindowSurfaceExtensions();
        VkInstanceCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &application;
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
            return false;
        surfaces = !extensions.empty();
        getMemory = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
            vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceMemoryProperties"));
        getMemory2 = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties2>(
            vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceMemoryProperties2"));
        getExtensions = reinterpret_cast<PFN_vkEnumerateDeviceExtensionProperties>(
            vkGetInstanceProcAddr(instance, "vkEnumerateDeviceExtensionProperties"));
        // The usual two calls: the first gets the count, the second fills the list. The second may
        // write fewer handles than announced, so the list is cut to the count it returns.
        uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        devices.resize(count);
        if (count != 0)
            vkEnumeratePhysicalDevices(instance, &count, devices.data());
        devices.resize(count);
        return true;
    }
    // Also runs for a factory whose Create failed, hence the null checks. The handles in `devices`
    // belong to the instance and become invalid with it.
    ~DXGIInstance()
    {
        if (instance != VK_NULL_HANDLE && VulkanEntryPoints::vkDestroyInstance != nullptr)
            VulkanEntryPoints::vkDestroyInstance(instance, nullptr);
    }

    // Looks among the extensions of the device itself, not those of a layer (null layer name). The
    // adapter constructor calls it once and keeps the answer.
    bool HasExtension(VkPhysicalDevice device, const char* name) const
    {
        uint32_t count = 0;
        getExtensions(device, nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> all(count);
        getExtensions(device, nullptr, &count, all.data());
        for (uint32_t i = 0; i < count; ++i)
            if (strcmp(all[i].extensionName, name) == 0)
                return true;
        return false;
    }

    // The index of the largest device-local heap, or -1.
    int LocalHeap(const VkPhysicalDeviceMemoryProperties& memory) const
    {
        // Testing best < 0 first keeps index -1 from reaching the array. The strict comparison
        // keeps the earlier heap on a tie: device-local heaps of 256 MiB and 8 GiB at indices 0
        // and 1 give 1, two equal ones give 0.
        int best = -1;
        for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
            if ((memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0 &&
                (best < 0 || memory.memoryHeaps[i].size > memory.memoryHeaps[best].size))
                best = static_cast<int>(i);
        return best;
    }
};

// Keeps its own copy of the monitor description, so its answers stay as they were when the output
// was enumerated, even if the desktop changes later.
class DXGIOutputImpl final : public Counted<IDXGIOutput>
{
public:
    explicit DXGIOutputImpl(const MonitorDescription& monitor) : m_Monitor(monitor) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDXGIOutput), &SORVI_IID(IUnknown)});
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override
    {
        *desc = {};
        WidenInto(m_Monitor.deviceName.c_str(), desc->DeviceName, 32);
        // Right and bottom are one past the last pixel: left 1920 with width 2560 gives right
        // 4480. Rotation and Monitor keep their zeros.
        desc->DesktopCoordinates = {m_Monitor.left, m_Monitor.top, m_Monitor.left + m_Monitor.width,
                                    m_Monitor.top + m_Monitor.height};
        desc->AttachedToDesktop = m_Monitor.attached ? TRUE : FALSE;
        return S_OK;
    }

private:
    MonitorDescription m_Monitor;
};

class DXGIFactoryImpl;

// One physical device of the factory's instance. It holds a reference to the factory's
// DXGIInstance rather than a copy, which ties its lifetime to the factory's.
class DXGIAdapterImpl final : public Counted<IDXGIAdapter3>
{
public:
    DXGIAdapterImpl(DXGIFactoryImpl* factory, const DXGIInstance& instance, uint32_t index);
    ~DXGIAdapterImpl() override;

    uint32_t GetIndex() const { return m_Index; }
    // The raw driverVersion value; its bit layout is up to the driver vendor, so it should not be
    // unpacked as a Vulkan version without knowing the vendor.
    uint32_t GetDriverVersion() const
    {
        VkPhysicalDeviceProperties properties = {};
        VulkanEntryPoints::vkGetPhysicalDeviceProperties(m_Device, &properties);
        return properties.driverVersion;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The interfaces form a single inheritance chain, so the one pointer that Answer hands out
        // serves for each of them.
        return Answer(
            iid, out,
            {&SORVI_IID(IDXGIAdapter3), &SORVI_IID(IDXGIAdapter1), &SORVI_IID(IDXGIAdapter), &SORVI_IID(IUnknown)});
    }

    // The monitors do not depend on the device, so each adapter lists the same ones. They are
    // listed afresh on every call, so an index can mean another monitor once the desktop changes.
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        *output = nullptr;
        std::vector<MonitorDescription> monitors;
        GetDisplayBackend().ListMonitors(monitors);
        UINT attached = 0;
        for (const MonitorDescription& monitor : monitors)
        {
            if (!monitor.attached)
                continue;
            // The index counts attached monitors alone: with A attached, B detached and C
            // attached, index 1 gives C and index 2 is not found.
            if (attached++ == index)
            {
                *output = new DXGIOutputImpl(monitor);
                return S_OK;
            }
        }
        return DXGI_ERROR_NOT_FOUND;
    }

    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        *desc = {};
        VkPhysicalDeviceProperties properties = {};
        VulkanEntryPoints::vkGetPhysicalDeviceProperties(m_Device, &properties);
        WidenInto(properties.deviceName, desc->Description, 128);
        desc->VendorId = properties.vendorID;
        desc->DeviceId = properties.deviceID;
        // The LUID is the device index with a zero high part, so it tells adapters apart only
        // within the loader's device order.
        desc->AdapterLuid.LowPart = m_Index;
        // A discrete GPU reports its largest device-local heap as dedicated memory; other types,
        // integrated and CPU devices among them, report it as shared system memory and leave the
        // dedicated figure at 0.
        const UINT64 local = LocalHeapSize();
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
            desc->DedicatedVideoMemory = local;
        else
            desc->SharedSystemMemory = local;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override
    {
        *desc = {};
        // Fills the inherited part; the base description knows nothing of Flags, which is set
        // separately below.
        GetDesc(desc);
        VkPhysicalDeviceProperties properties = {};
        VulkanEntryPoints::vkGetPhysicalDeviceProperties(m_Device, &properties);
        desc->Flags =
            properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                                   DXGI_QUERY_VIDEO_MEMORY_INFO* info) override
    {
        if (node != 0 || info == nullptr)
            return E_INVALIDARG;
        *info = {};
        // Non-local memory succeeds with all figures zero, so a caller cannot tell it from an
        // empty segment by the result code.
        if (group != DXGI_MEMORY_SEGMENT_GROUP_LOCAL)
            return S_OK;
        // Set before the seam is asked, so an installed source sees the current reservation and
        // may replace it.
        info->CurrentReservation = m_Reservation;
        if (DXGIVideoMemorySeam().Get().QueryLocalMemory(m_Index, *info))
            return S_OK;
        // Without budget data the whole heap counts as the budget, and usage stays 0. Half the
        // heap is offered for reservation: 8 GiB gives 4 GiB, and the budget query below does not
        // change that half.
        const UINT64 size = LocalHeapSize();
        info->Budget = size;
        info->AvailableForReservation = size / 2;
        // Both are needed: the extension defines the budget structure, and the second-generation
        // command accepts it through pNext.
        if (m_HasBudget && m_Instance.getMemory2 != nullptr)
        {
            VkPhysicalDeviceMemoryBudgetPropertiesEXT budget = {};
            budget.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT;
            VkPhysicalDeviceMemoryProperties2 memory = {};
            memory.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2;
            memory.pNext = &budget;
            m_Instance.getMemory2(m_Device, &memory);
            // heapBudget and heapUsage are indexed like memoryHeaps, so the chosen heap's index
            // serves for all three.
            const int heap = m_Instance.LocalHeap(memory.memoryProperties);
            if (heap >= 0)
            {
                info->Budget = budget.heapBudget[heap];
                info->CurrentUsage = budget.heapUsage[heap];
            }
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetVideoMemoryReservation(UINT node, DXGI_MEMORY_SEGMENT_GROUP,
                                                        UINT64 reservation) override
    {
        if (node != 0)
            return E_INVALIDARG;
        // Just recorded and reported back by QueryVideoMemoryInfo; no memory is set aside in
        // Vulkan.
        m_Reservation = reservation;
        return S_OK;
    }

private:
    // Zero when the device has no device-local heap. This is the heap's total size, not what is
    // currently free.
    UINT64 LocalHeapSize() const
    {
        VkPhysicalDeviceMemoryProperties memory = {};
        m_Instance.getMemory(m_Device, &memory);
        const int heap = m_Instance.LocalHeap(memory);
        return heap >= 0 ? memory.memoryHeaps[heap].size : 0;
    }

    DXGIFactoryImpl* m_Factory;
    const DXGIInstance& m_Instance;
    VkPhysicalDevice m_Device;
    uint32_t m_Index;
    bool m_HasBudget;
    UINT64 m_Reservation = 0;
};

// Owns the Vulkan instance by value, so releasing the last reference, whether a caller's or an
// adapter's, destroys it. Create must succeed before the object is handed out.
class DXGIFactoryImpl final : public Counted<IDXGIFactory5>
{
public:
    bool Create() { return m_Instance.Create(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IDXGIFactory5), &SORVI_IID(IDXGIFactory4), &SORVI_IID(IUnknown)});
    }

    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        *adapter = nullptr;
        // Every call makes a new adapter object, whose first reference goes to the caller. Two
        // calls with the same index therefore return different pointers for one device.
        if (index >= m_Instance.devices.size())
            return DXGI_ERROR_NOT_FOUND;
        *adapter = new DXGIAdapterImpl(this, m_Instance, index);
        return S_OK;
    }

    // The first CPU-type device stands for the software adapter.
    HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID iid, void** adapter) override
    {
        *adapter = nullptr;
        for (uint32_t i = 0; i < m_Instance.devices.size(); ++i)
        {
            VkPhysicalDeviceProperties properties = {};
            VulkanEntryPoints::vkGetPhysicalDeviceProperties(m_Instance.devices[i], &properties);
            if (properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU)
                continue;
            DXGIAdapterImpl* made = new DXGIAdapterImpl(this, m_Instance, i);
            // QueryInterface adds the caller's reference and the Release below drops the initial
            // one. If the identifier is unknown, that Release frees the adapter, and the search
            // ends with the error instead of trying another CPU device.
            const HRESULT result = made->QueryInterface(iid, adapter);
            made->Release();
            return result;
        }
        return DXGI_ERROR_NOT_FOUND;
    }

    // Tearing needs a window surface that offers an immediate present mode:
    // asked of a surface on the X server of $DISPLAY; without one, false.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE feature, void* data, UINT size) override
    {
        if (feature != DXGI_FEATURE_PRESENT_ALLOW_TEARING || data == nullptr || size != sizeof(BOOL))
            return E_INVALIDARG;
        // The `surfaces` test comes first, so no window is opened when the instance lacks the
        // surface extensions. The answer is not cached: each query probes the X server again.
        const bool immediate =
            m_Instance.surfaces && DXGISurfaceOffersImmediatePresent(m_Instance.instance, m_Instance.devices);
        *static_cast<BOOL*>(data) = immediate ? TRUE : FALSE;
        return S_OK;
    }

private:
    DXGIInstance m_Instance;
};

// The index must lie within `devices`; both callers check it before they construct an adapter.
DXGIAdapterImpl::DXGIAdapterImpl(DXGIFactoryImpl* factory, const DXGIInstance& instance, uint32_t index)
    : m_Factory(factory), m_Instance(instance), m_Device(instance.devices[index]), m_Index(index),
      m_HasBudget(instance.HasExtension(instance.devices[index], VK_EXT_MEMORY_BUDGET_EXTENSION_NAME))
{
    // The caller may release the factory while it still uses the adapter; this reference keeps
    // m_Instance and the device handle valid until then.
    m_Factory->AddRef();
}

DXGIAdapterImpl::~DXGIAdapterImpl()
{
    // May be the factory's last reference and destroy the Vulkan instance, so nothing that uses
    // m_Instance may follow it.
    m_Factory->Release();
}
} // namespace

Seam<DXGIVideoMemoryInterface>& DXGIVideoMemorySeam()
{
    return s_VideoMemorySeam;
}

HRESULT STDMETHODCALLTYPE CreateDXGIFactory2(UINT, REFIID iid, void** factory)
{
    *factory = nullptr;
    DXGIFactoryImpl* made = new DXGIFactoryImpl();
    // On success the count goes from 1 to 2 and back to 1, the caller's. If Create or
    // QueryInterface fails, the Release below deletes the factory and the caller's pointer stays
    // null.
    HRESULT result = made->Create() ? made->QueryInterface(iid, factory) : DXGI_ERROR_UNSUPPORTED;
    made->Release();
    return result;
}

// Recognizes our adapters by asking for this layer's own IDXGIAdapter3 identifier, which the
// downcast relies on. When it returns false, `index` is left untouched.
bool GetDXGIAdapterDeviceIndex(IUnknown* adapter, uint32_t& index)
{
    IDXGIAdapter3* ours = nullptr;
    if (adapter == nullptr ||
        FAILED(adapter->QueryInterface(SORVI_IID(IDXGIAdapter3), reinterpret_cast<void**>(&ours))))
        return false;
    index = static_cast<DXGIAdapterImpl*>(ours)->GetIndex();
    // Gives back the reference that QueryInterface added; the caller's own count is unchanged.
    ours->Release();
    return true;
}

// Works like GetDXGIAdapterDeviceIndex, but queries the device at the time of the call, so the
// adapter's factory must still be alive, which its reference ensures.
bool GetDXGIAdapterDriverVersion(IUnknown* adapter, uint32_t& version)
{
    IDXGIAdapter3* ours = nullptr;
    if (adapter == nullptr ||
        FAILED(adapter->QueryInterface(SORVI_IID(IDXGIAdapter3), reinterpret_cast<void**>(&ours))))
        return false;
    version = static_cast<DXGIAdapterImpl*>(ours)->GetDriverVersion();
    ours->Release();
    return true;
}

HRESULT STDMETHODCALLTYPE CreateDXGIFactory1(REFIID iid, void** factory)
{
    return CreateDXGIFactory2(0, iid, factory);
}

HRESULT STDMETHODCALLTYPE CreateDXGIFactory(REFIID iid, void** factory)
{
    return CreateDXGIFactory2(0, iid, factory);
}
