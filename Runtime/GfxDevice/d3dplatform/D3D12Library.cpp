/*
 * Stands in for the loading of the Direct3D DLLs with a table of modules. LoadPlatformLibrary
 * finds a name and runs its loader, which returns the address of a static object as the handle,
 * and GetPlatformProcAddress finds the module again by that address. The d3d12, d3d11 and d3d9
 * modules share one opening of vkd3d, whose exports sit in s_Vkd3d and whose users are counted.
 * Devices are created with our own vkGetInstanceProcAddr, so the Vulkan hook sees the instance
 * come and go.
 */
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Event.h"
#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

namespace
{
constinit SystemD3D12LibraryInterface s_SystemLibrary;
constinit Seam<D3D12LibraryInterface> s_LibrarySeam("GfxDevice", "D3D12LibraryInterface", SeamNeed::kOptional,
                                                    s_SystemLibrary);
constinit NullD3D12VulkanHookInterface s_NullHook;
constinit Seam<D3D12VulkanHookInterface> s_HookSeam("GfxDevice", "D3D12VulkanHookInterface", SeamNeed::kOptional,
                                                    s_NullHook);

// vkd3d's exports that our "d3d12.dll" entry points call.
struct Vkd3dModule
{
    // Doubles as the loaded flag: null means that the pointers below are null too and must not be
    // called.
    void* library = nullptr;
    PFN_vkd3d_create_instance createInstance = nullptr;
    PFN_vkd3d_instance_decref instanceDecref = nullptr;
    PFN_vkd3d_instance_get_vk_instance getVkInstance = nullptr;
    PFN_vkd3d_create_device createDevice = nullptr;
    PFN_vkd3d_serialize_root_signature serializeRootSignature = nullptr;
    Vkd3dPresentEntries present;
};
Vkd3dModule s_Vkd3d;
// Stands for "dxgi.dll" while the Vulkan loader is loaded for it.
int s_DXGIModule = 0;

// Looks an export up in the library held by s_Vkd3d, which must be set before. A missing one
// leaves the slot null and answers false.
template <class T> bool ResolveInto(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(D3D12LibrarySeam().Get().Resolve(s_Vkd3d.library, name));
    return slot != nullptr;
}

// vkd3d calls this with the handle given to SetEventOnCompletion. That handle is the address of a
// D3D12Event, so the event has to live until the fence has signalled it.
HRESULT SignalEvent(HANDLE event)
{
    if (event == nullptr)
        return E_INVALIDARG;
    static_cast<D3D12Event*>(event)->Signal();
    return S_OK;
}

// Creates the instance from a changed copy of vkd3d's create info, with the hook's layers and
// extensions added after those vkd3d asked for.
VkResult VKAPI_CALL HookedCreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* allocator,
                                         VkInstance* instance)
{
    D3D12VulkanHookInterface& hook = D3D12VulkanHookSeam().Get();
    // The copy keeps the flags, the application info and a chain that is already there.
    VkInstanceCreateInfo extended = *info;
    DynamicArray<const char*> extensions;
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
        extensions.PushBack(info->ppEnabledExtensionNames[i]);
    DynamicArray<const char*> layers;
    for (uint32_t i = 0; i < info->enabledLayerCount; ++i)
        layers.PushBack(info->ppEnabledLayerNames[i]);
    if (hook.WantsValidation())
        layers.PushBack("VK_LAYER_KHRONOS_validation");
    const void* next = nullptr;
    hook.ExtendInstance(extensions, &next);
    // The hook's structure is chained when the create info has no chain of its own, so that
    // vkd3d's is not displaced.
    if (next != nullptr && info->pNext == nullptr)
        extended.pNext = next;
    // Sizes and pointers are taken after the last PushBack, since growing an array can move its
    // storage.
    extended.enabledExtensionCount = static_cast<uint32_t>(extensions.Size());
    extended.ppEnabledExtensionNames = extensions.Data();
    extended.enabledLayerCount = static_cast<uint32_t>(layers.Size());
    extended.ppEnabledLayerNames = layers.Data();
    const VkResult result = VulkanEntryPoints::vkCreateInstance(&extended, allocator, instance);
    // A failed creation is not reported to the hook, as there is no instance to attach to.
    if (result == VK_SUCCESS)
        hook.InstanceCreated(*instance, VulkanEntryPoints::vkGetInstanceProcAddr);
    return result;
}

void VKAPI_CALL HookedDestroyInstance(VkInstance instance, const VkAllocationCallbacks* allocator)
{
    // Vulkan allows destroying a null instance; the hook is not bothered with it.
    if (instance == VK_NULL_HANDLE)
        return;
    // The hook goes first, while the instance is still valid, because objects made from an
    // instance must be destroyed before it.
    D3D12VulkanHookSeam().Get().InstanceDestroying(instance, VulkanEntryPoints::vkGetInstanceProcAddr);
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
        VulkanEntryPoints::vkGetInstanceProcAddr(instance, "vkDestroyInstance"));
    destroy(instance, allocator);
}

// vkd3d's way into the loader: ours, so instance creation can be extended.
PFN_vkVoidFunction VKAPI_CALL HookedGetInstanceProcAddr(VkInstance instance, const char* name)
{
    // Just these two names are diverted; each other lookup gets the loader's own answer.
    if (strcmp(name, "vkCreateInstance") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&HookedCreateInstance);
    if (strcmp(name, "vkDestroyInstance") == 0)
        return reinterpret_cast<PFN_vkVoidFunction>(&HookedDestroyInstance);
    return VulkanEntryPoints::vkGetInstanceProcAddr(instance, name);
}

// Our D3D12CreateDevice: vkd3d's device on the physical device the adapter
// stands for (vkd3d-utils' call would ignore the adapter), with 16-bit WCHAR
// and our own fence events.
HRESULT STDMETHODCALLTYPE CreateDeviceEntry(IUnknown* adapter, D3D_FEATURE_LEVEL minimum, REFIID iid, void** device)
{
    // Cleared up front, so that the early returns below leave the caller a null device.
    if (device != nullptr)
        *device = nullptr;
    // A null adapter keeps index 0, the first physical device. An adapter without an index is
    // refused rather than replaced by the default.
    uint32_t index = 0;
    if (adapter != nullptr && !GetDXGIAdapterDeviceIndex(adapter, index))
        return E_INVALIDARG;
    vkd3d_instance_create_info instanceInfo = {};
    instanceInfo.type = VKD3D_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pfn_signal_event = &SignalEvent;
    // Two bytes a character, matching the VKD3D_WIN32_WCHAR declarations this code is built with.
    instanceInfo.wchar_size = 2;
    instanceInfo.pfn_vkGetInstanceProcAddr = &HookedGetInstanceProcAddr;
    // Presentation on an X11 window, where the loader has it; a machine
    // without a window system still gets its device.
    static const char* const kInstanceExtensions[] = {"VK_KHR_surface", "VK_KHR_xlib_surface"};
    vkd3d_optional_instance_extensions_info optionalInstance = {};
    optionalInstance.type = VKD3D_STRUCTURE_TYPE_OPTIONAL_INSTANCE_EXTENSIONS_INFO;
    optionalInstance.extensions = kInstanceExtensions;
    optionalInstance.extension_count = 2;
    instanceInfo.next = &optionalInstance;
    vkd3d_instance* instance = nullptr;
    HRESULT result = s_Vkd3d.createInstance(&instanceInfo, &instance);
    if (FAILED(result))
        return result;
    const VkInstance vkInstance = s_Vkd3d.getVkInstance(instance);
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
        VulkanEntryPoints::vkGetInstanceProcAddr(vkInstance, "vkEnumeratePhysicalDevices"));
    // The usual Vulkan pair of calls: the first gets the count, the second fills an array of that
    // size.
    uint32_t count = 0;
    enumerate(vkInstance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count != 0)
        enumerate(vkInstance, &count, devices.data());
    // With one physical device, index 1 fails here, and with none even index 0 does. The instance
    // is ours until a device holds it, so this path drops it too.
    if (index >= count)
    {
        s_Vkd3d.instanceDecref(instance);
        return E_FAIL;
    }
    vkd3d_device_create_info deviceInfo = {};
    deviceInfo.type = VKD3D_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.minimum_feature_level = minimum;
    deviceInfo.instance = instance;
    deviceInfo.vk_physical_device = devices[index];
    // The index travels in the LUID, so devices on different physical devices can be told apart by
    // it.
    deviceInfo.adapter_luid.LowPart = index;
    static const char* const kDeviceExtensions[] = {"VK_KHR_swapchain"};
    vkd3d_optional_device_extensions_info optionalDevice = {};
    optionalDevice.type = VKD3D_STRUCTURE_TYPE_OPTIONAL_DEVICE_EXTENSIONS_INFO;
    optionalDevice.extensions = kDeviceExtensions;
    optionalDevice.extension_count = 1;
    deviceInfo.next = &optionalDevice;
    result = s_Vkd3d.createDevice(&deviceInfo, iid, device);
    // The device keeps the instance alive as long as it needs it.
    s_Vkd3d.instanceDecref(instance);
    return result;
}

// The module table needs an address that is there before vkd3d is opened and stays the same across
// reloads, so it gets this forwarder instead of vkd3d's own pointer. Call it while vkd3d is
// loaded.
HRESULT STDMETHODCALLTYPE SerializeRootSignatureEntry(const D3D12_ROOT_SIGNATURE_DESC* desc,
                                                      D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                                      ID3DBlob** errors)
{
    return s_Vkd3d.serializeRootSignature(desc, version, blob, errors);
}

// Opens vkd3d and resolves its exports, all or nothing. A repeated call returns the same handle
// and counts no user; LoadVkd3dUser does the counting.
void* LoadD3D12Module()
{
    if (s_Vkd3d.library != nullptr)
        return &s_Vkd3d;
    D3D12LibraryInterface& library = D3D12LibrarySeam().Get();
    // Stored at once because ResolveInto reads it from here.
    s_Vkd3d.library = library.Open(kVkd3dLibraryName);
    if (s_Vkd3d.library == nullptr)
        return nullptr;
    // vkd3d reaches the loader through our table, so the loader must be there.
    if (!ResolveInto(s_Vkd3d.createInstance, "vkd3d_create_instance") ||
        !ResolveInto(s_Vkd3d.instanceDecref, "vkd3d_instance_decref") ||
        !ResolveInto(s_Vkd3d.getVkInstance, "vkd3d_instance_get_vk_instance") ||
        !ResolveInto(s_Vkd3d.createDevice, "vkd3d_create_device") ||
        !ResolveInto(s_Vkd3d.serializeRootSignature, "vkd3d_serialize_root_signature") ||
        !ResolveInto(s_Vkd3d.present.getVkDevice, "vkd3d_get_vk_device") ||
        !ResolveInto(s_Vkd3d.present.getVkPhysicalDevice, "vkd3d_get_vk_physical_device") ||
        !ResolveInto(s_Vkd3d.present.instanceFromDevice, "vkd3d_instance_from_device") ||
        !ResolveInto(s_Vkd3d.present.getQueueFamilyIndex, "vkd3d_get_vk_queue_family_index") ||
        !ResolveInto(s_Vkd3d.present.acquireQueue, "vkd3d_acquire_vk_queue") ||
        !ResolveInto(s_Vkd3d.present.releaseQueue, "vkd3d_release_vk_queue") ||
        !ResolveInto(s_Vkd3d.present.createImageResource, "vkd3d_create_image_resource") || !LoadVulkanLibrary())
    {
        // Closed before the reset, which forgets the handle. The Vulkan loader is tried last in
        // the condition above, so a vkd3d that lacks an export never gets as far as loading it.
        library.Close(s_Vkd3d.library);
        s_Vkd3d = {};
        return nullptr;
    }
    s_Vkd3d.present.getVkInstance = s_Vkd3d.getVkInstance;
    return &s_Vkd3d;
}
} // namespace

// The table returned is static, but its pointers are cleared when vkd3d's last user goes, so ask
// again after a reload.
const Vkd3dPresentEntries* GetVkd3dPresentEntries()
{
    return s_Vkd3d.library != nullptr ? &s_Vkd3d.present : nullptr;
}

void* SystemD3D12LibraryInterface::Open(const char* name)
{
    // RTLD_NOW makes unresolved functions fail here, where null is handled, instead of at their
    // first call. RTLD_LOCAL keeps the library's symbols from resolving references in libraries
    // loaded later.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* SystemD3D12LibraryInterface::Resolve(void* library, const char* symbol)
{
    return dlsym(library, symbol);
}

void SystemD3D12LibraryInterface::Close(void* library)
{
#if defined(SORVI_ASAN)
    // The leak checker names the blocks the driver keeps until exit by the
    // library that made them, which it can only while the library is mapped.
    (void)library;
#else
    dlclose(library);
#endif
}

Seam<D3D12LibraryInterface>& D3D12LibrarySeam()
{
    return s_LibrarySeam;
}

Seam<D3D12VulkanHookInterface>& D3D12VulkanHookSeam()
{
    return s_HookSeam;
}

namespace
{
struct PlatformEntryPoint
{
    const char* name;
    void* address;
};

// The modules the Direct3D devices load, with the entry points each gives.
struct PlatformModule
{
    const char* name;
    // Returns the handle below on success and null on failure.
    void* (*load)();
    // Known before the module is loaded, and distinct for each module, so it can serve as the key
    // of a lookup.
    void* handle;
    std::vector<PlatformEntryPoint> entries;
    // This and the two lists below hold what tests changed; RestorePlatformModules resets them.
    bool removed = false;
    std::vector<std::string> removedEntries;
    std::vector<std::pair<std::string, void*>> replacedEntries;
};

// The values of these two are not used: their addresses are the handles.
int s_D3D11Module = 0;
int s_D3D9Module = 0;
// vkd3d's library stays open while "d3d12.dll" or "d3d11.dll" holds it.
int s_Vkd3dUsers = 0;

// Each successful load counts as one user and needs its own FreePlatformLibrary. Loading
// "d3d12.dll" and "d3d11.dll" makes two users; freeing one leaves the library open for the other.
void* LoadVkd3dUser()
{
    if (LoadD3D12Module() == nullptr)
        return nullptr;
    ++s_Vkd3dUsers;
    return &s_Vkd3d;
}

// Built on first use and kept from then on. No modules are added later, so pointers to its
// elements stay valid.
std::vector<PlatformModule>& ModuleTable()
{
    static std::vector<PlatformModule> table = {
        {"d3d12.dll",
         &LoadVkd3dUser,
         &s_Vkd3d,
         {{"D3D12CreateDevice", reinterpret_cast<void*>(&CreateDeviceEntry)},
          {"D3D12SerializeRootSignature", reinterpret_cast<void*>(&SerializeRootSignatureEntry)}},
         false,
         {},
         {}},
        {"d3d11.dll",
         []() -> void* { return LoadVkd3dUser() != nullptr ? &s_D3D11Module : nullptr; },
         &s_D3D11Module,
         {{"D3D11CreateDevice", reinterpret_cast<void*>(&D3D11CreateDevice)}},
         false,
         {},
         {}},
        {"d3d9.dll",
         []() -> void* { return LoadVkd3dUser() != nullptr ? &s_D3D9Module : nullptr; },
         &s_D3D9Module,
         {{"Direct3DCreate9", reinterpret_cast<void*>(&Direct3DCreate9)}},
         false,
         {},
         {}},
        {"dxgi.dll",
         []() -> void* { return LoadVulkanLibrary() ? &s_DXGIModule : nullptr; },
         &s_DXGIModule,
         {{"CreateDXGIFactory2", reinterpret_cast<void*>(&CreateDXGIFactory2)},
          {"CreateDXGIFactory1", reinterpret_cast<void*>(&CreateDXGIFactory1)},
          {"CreateDXGIFactory", reinterpret_cast<void*>(&CreateDXGIFactory)}},
         false,
         {},
         {}},
    };
    return table;
}

// The match is exact, including case and the ".dll" ending.
PlatformModule* FindModule(const char* name)
{
    for (PlatformModule& module : ModuleTable())
        if (strcmp(module.name, name) == 0)
            return &module;
    return nullptr;
}
} // namespace

HRESULT STDMETHODCALLTYPE CreateVkd3dDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimum, REFIID iid, void** device)
{
    // The Direct3D 11 layer can call this without going through the module table, so the null
    // exports of an unloaded vkd3d are caught here.
    if (s_Vkd3d.library == nullptr)
    {
        if (device != nullptr)
            *device = nullptr;
        return E_FAIL;
    }
    return CreateDeviceEntry(adapter, minimum, iid, device);
}

// A removed module answers as an unknown name does, and its loader is not run.
void* LoadPlatformLibrary(const char* name)
{
    PlatformModule* module = FindModule(name);
    if (module == nullptr || module->removed)
        return nullptr;
    return module->load();
}

void* GetPlatformProcAddress(void* library, const char* name)
{
    for (PlatformModule& module : ModuleTable())
    {
        if (module.handle != library)
            continue;
        // Removals are looked at before replacements, and replacements before the module's own
        // entries. An entry both removed and replaced is therefore null, and a replacement is
        // found even under a name the module does not have.
        for (const std::string& removed : module.removedEntries)
            if (removed == name)
                return nullptr;
        for (const auto& replaced : module.replacedEntries)
            if (replaced.first == name)
                return replaced.second;
        for (const PlatformEntryPoint& entry : module.entries)
            if (strcmp(entry.name, name) == 0)
                return entry.address;
    }
    return nullptr;
}

void FreePlatformLibrary(void* library)
{
    // The Vulkan loader stays loaded (the Vulkan device shares it and unloads
    // it at exit); vkd3d's library is released with its last user.
    if ((library == &s_Vkd3d || library == &s_D3D11Module || library == &s_D3D9Module) && s_Vkd3d.library != nullptr &&
        --s_Vkd3dUsers <= 0)
    {
        // Reached when the count falls to zero: with two users the first free leaves 1 and skips
        // this, the second closes the library. The close needs the handle that the next line
        // clears.
        D3D12LibrarySeam().Get().Close(s_Vkd3d.library);
        s_Vkd3d = {};
        s_Vkd3dUsers = 0;
    }
}

// Affects later loads; a handle already given out still finds its entry points. An unknown module
// name is ignored.
void RemovePlatformModule(const char* module)
{
    if (PlatformModule* found = FindModule(module))
        found->removed = true;
}

// The name is copied into the list, so the caller's string need not outlive the call.
void RemovePlatformEntryPoint(const char* module, const char* entry)
{
    if (PlatformModule* found = FindModule(module))
        found->removedEntries.emplace_back(entry);
}

// The address is handed out as it is, so the function behind it must have the signature and
// calling convention of the entry point it replaces.
void ReplacePlatformEntryPoint(const char* module, const char* entry, void* address)
{
    if (PlatformModule* found = FindModule(module))
        found->replacedEntries.emplace_back(entry, address);
}

// Undoes the tests' changes alone: libraries that are loaded stay loaded, and the count of vkd3d's
// users is untouched.
void RestorePlatformModules()
{
    for (PlatformModule& module : ModuleTable())
    {
        module.removed = false;
        module.removedEntries.clear();
        module.replacedEntries.clear();
    }
}
