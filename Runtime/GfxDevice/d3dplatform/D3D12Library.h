#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// "d3d12.dll" and "dxgi.dll" as the Direct3D devices load them. "d3d12.dll"
// is vkd3d (libvkd3d.so.1, opened at run time and never linked) under the
// entry points of our own below; "dxgi.dll" is our DXGI layer over the
// Vulkan loader (DXGI.h). A machine without the library simply has no
// Direct3D 12. The debug layer (D3D12GetDebugInterface) does not exist here.
constexpr const char* kVkd3dLibraryName = "libvkd3d.so.1";

// The library handle, or null; null for a name the module table does not
// hold. "d3d11.dll", our Direct3D 11 layer (d3d11/D3D11Layer.h), and
// "d3d9.dll", our Direct3D 9 layer over it (d3d9/D3D9Layer.h), load
// exactly when vkd3d does.
void* LoadPlatformLibrary(const char* name);
// An export of a loaded library, or null.
void* GetPlatformProcAddress(void* library, const char* name);
void FreePlatformLibrary(void* library);

// Tests take a module, or one entry point of it, out of the module table, as
// on a machine without it; the guard puts everything back.
void RemovePlatformModule(const char* module);
void RemovePlatformEntryPoint(const char* module, const char* entry);
// Or put a function of their own in an entry point's place.
void ReplacePlatformEntryPoint(const char* module, const char* entry, void* address);
void RestorePlatformModules();
struct ScopedPlatformModuleRemoval
{
    ScopedPlatformModuleRemoval() = default;
    ScopedPlatformModuleRemoval(const ScopedPlatformModuleRemoval&) = delete;
    ScopedPlatformModuleRemoval& operator=(const ScopedPlatformModuleRemoval&) = delete;
    ~ScopedPlatformModuleRemoval() { RestorePlatformModules(); }
};

// vkd3d's device on the physical device an adapter of ours stands for (the
// default adapter for null): "d3d12.dll"'s D3D12CreateDevice, which the
// Direct3D 11 layer makes its devices with. Needs vkd3d loaded.
HRESULT STDMETHODCALLTYPE CreateVkd3dDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimum, REFIID iid, void** device);

// vkd3d's ways to the Vulkan objects under its device and queues, which the
// swap chain presents with.
struct Vkd3dPresentEntries
{
    PFN_vkd3d_get_vk_device getVkDevice = nullptr;
    PFN_vkd3d_get_vk_physical_device getVkPhysicalDevice = nullptr;
    PFN_vkd3d_instance_from_device instanceFromDevice = nullptr;
    PFN_vkd3d_instance_get_vk_instance getVkInstance = nullptr;
    PFN_vkd3d_get_vk_queue_family_index getQueueFamilyIndex = nullptr;
    PFN_vkd3d_acquire_vk_queue acquireQueue = nullptr;
    PFN_vkd3d_release_vk_queue releaseQueue = nullptr;
    PFN_vkd3d_create_image_resource createImageResource = nullptr;
};
// Null while "d3d12.dll" is not loaded.
const Vkd3dPresentEntries* GetVkd3dPresentEntries();

typedef HRESULT(STDMETHODCALLTYPE* PFN_D3D12_CREATE_DEVICE_ENTRY)(IUnknown* adapter, D3D_FEATURE_LEVEL minimum,
                                                                  REFIID iid, void** device);
typedef HRESULT(STDMETHODCALLTYPE* PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY)(const D3D12_ROOT_SIGNATURE_DESC* desc,
                                                                             D3D_ROOT_SIGNATURE_VERSION version,
                                                                             ID3DBlob** blob, ID3DBlob** errors);
typedef HRESULT(STDMETHODCALLTYPE* PFN_CREATE_DXGI_FACTORY2_ENTRY)(UINT flags, REFIID iid, void** factory);

// How vkd3d's library is opened and its exports found (dlopen and dlsym);
// tests substitute one that fails.
class D3D12LibraryInterface
{
public:
    virtual void* Open(const char* name) = 0;
    virtual void* Resolve(void* library, const char* symbol) = 0;
    virtual void Close(void* library) = 0;

protected:
    ~D3D12LibraryInterface() = default;
};

class SystemD3D12LibraryInterface final : public D3D12LibraryInterface
{
public:
    void* Open(const char* name) override;
    void* Resolve(void* library, const char* symbol) override;
    void Close(void* library) override;
};

Seam<D3D12LibraryInterface>& D3D12LibrarySeam();

// What may be added to the Vulkan instance vkd3d makes: the validation layer
// and a debug messenger of tests that fail on validation messages.
class D3D12VulkanHookInterface
{
public:
    // True to enable "VK_LAYER_KHRONOS_validation".
    virtual bool WantsValidation() = 0;
    // Extensions to add, and a structure to chain to the create info.
    virtual void ExtendInstance(DynamicArray<const char*>& extensions, const void** next) = 0;
    virtual void InstanceCreated(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) = 0;
    // Called before the instance goes (what InstanceCreated made goes first).
    virtual void InstanceDestroying(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) = 0;

protected:
    ~D3D12VulkanHookInterface() = default;
};

class NullD3D12VulkanHookInterface final : public D3D12VulkanHookInterface
{
public:
    bool WantsValidation() override { return false; }
    void ExtendInstance(DynamicArray<const char*>&, const void**) override {}
    void InstanceCreated(VkInstance, PFN_vkGetInstanceProcAddr) override {}
    void InstanceDestroying(VkInstance, PFN_vkGetInstanceProcAddr) override {}
};

Seam<D3D12VulkanHookInterface>& D3D12VulkanHookSeam();
