#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Tools/Testing/LavapipeHost.h"

// What the Direct3D 12 tests on lavapipe share. Each case runs in a child
// process of its own (vkd3d and the loader keep process-wide state), with
// lavapipe pinned; the child switches the validation layer on through the
// device's instance hook and counts every validation warning or error.
inline std::vector<std::string> D3D12Environment(const std::string& scenario, const std::string& arguments = "")
{
    return {std::string("VK_ICD_FILENAMES=") + kD3D12LavapipeIcd, "SORVI_D3D12_SCENARIO=" + scenario,
            "SORVI_GL_ARGS=" + arguments};
}

// A queue that does nothing: tests derive from it and answer the calls they
// look at.
class StubD3D12Queue : public ID3D12CommandQueue
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void**) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                              const D3D12_TILE_REGION_SIZE*, UINT, const D3D12_TILE_RANGE_FLAGS*, UINT*,
                                              UINT*, D3D12_TILE_MAPPING_FLAGS) override
    {
    }
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*,
                                            const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*,
                                            D3D12_TILE_MAPPING_FLAGS) override
    {
    }
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT, ID3D12CommandList* const*) override {}
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence*, UINT64) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence*, UINT64) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64*, UINT64*) override { return E_NOTIMPL; }
    D3D12_COMMAND_QUEUE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_COMMAND_QUEUE_DESC* desc) override
    {
        *desc = {};
        return desc;
    }
};

// The validation layer and a messenger on vkd3d's instance.
class D3D12ValidationHook final : public D3D12VulkanHookInterface
{
public:
    bool WantsValidation() override { return true; }
    void ExtendInstance(DynamicArray<const char*>& extensions, const void** next) override
    {
        extensions.PushBack(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        m_Info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
        m_Info.messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        m_Info.messageType =
            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
        m_Info.pfnUserCallback = &Callback;
        *next = &m_Info;
    }
    void InstanceCreated(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) override
    {
        auto create =
            reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(resolve(instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create != nullptr && create(instance, &m_Info, nullptr, &m_Messenger) == VK_SUCCESS)
            ++created;
    }
    void InstanceDestroying(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) override
    {
        auto destroy =
            reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(resolve(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy != nullptr && m_Messenger != VK_NULL_HANDLE)
            destroy(instance, m_Messenger, nullptr);
        m_Messenger = VK_NULL_HANDLE;
    }

    static VkBool32 VKAPI_CALL Callback(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT type,
                                        const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
    {
        if ((type & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0)
            return VK_FALSE;
        // vkd3d writes no point size in the programs it translates (Direct3D
        // has none: points are one pixel), which the layer reports for every
        // point-list pipeline; such pipelines draw the same on lavapipe.
        if (data->pMessage != nullptr && strstr(data->pMessage, "VUID-VkGraphicsPipelineCreateInfo-Vertex-07722"))
        {
            ++pointSizeMessages;
            return VK_FALSE;
        }
        ++messages;
        ReportGLChildValue("validation", data->pMessage != nullptr ? data->pMessage : "");
        return VK_FALSE;
    }

    static inline std::atomic<int> messages{0};
    static inline std::atomic<int> pointSizeMessages{0};
    int created = 0;

private:
    VkDebugUtilsMessengerCreateInfoEXT m_Info = {};
    VkDebugUtilsMessengerEXT m_Messenger = VK_NULL_HANDLE;
};

// A committed buffer of a heap type in a state, or null.
inline ID3D12Resource* CreateD3D12Buffer(D3D12_HEAP_TYPE heapType, uint64_t bytes, D3D12_RESOURCE_STATES state,
                                         D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = bytes;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    desc.Flags = flags;
    D3D12_HEAP_PROPERTIES heap = {heapType, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    ID3D12Resource* buffer = nullptr;
    GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                              SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&buffer));
    return buffer;
}

// Returns once everything the queue was given before has run.
inline void WaitForD3D12Queue(ID3D12CommandQueue* queue)
{
    ID3D12Fence* fence = nullptr;
    GetD3D12Device()->CreateFence(0, D3D12_FENCE_FLAG_NONE, SORVI_IID(ID3D12Fence), reinterpret_cast<void**>(&fence));
    queue->Signal(fence, 1);
    while (fence->GetCompletedValue() < 1)
        usleep(1000);
    fence->Release();
}

// A buffer of the readback heap in the copy-destination state, or null.
inline ID3D12Resource* CreateD3D12ReadbackBuffer(uint64_t bytes)
{
    return CreateD3D12Buffer(D3D12_HEAP_TYPE_READBACK, bytes, D3D12_RESOURCE_STATE_COPY_DEST);
}
