/*
 * Gives each Vulkan instance its own debug messenger, which sends validation warnings and errors
 * to D3D12ValidationHook::Callback. One messenger description is filled in while an instance is
 * being prepared, chained into its creation, and used again once the instance exists. The handles
 * are kept with their instance until that instance goes down.
 */
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

// The validation layer on every instance the layer makes (each device has
// its own), failing on any validation message.
class EveryInstanceValidation final : public D3D12VulkanHookInterface
{
public:
    bool WantsValidation() override { return true; }
    void ExtendInstance(DynamicArray<const char*>& extensions, const void** next) override
    {
        extensions.PushBack(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        // The description is a member because the pointer left in *next is read after this call
        // returns, and InstanceCreated passes the same struct on.
        m_Info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
        m_Info.messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        m_Info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
        m_Info.pfnUserCallback = &D3D12ValidationHook::Callback;
        *next = &m_Info;
    }
    void InstanceCreated(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) override
    {
        auto create =
            reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(resolve(instance, "vkCreateDebugUtilsMessengerEXT"));
        VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
        // An instance gets an entry only when its messenger was really made, so InstanceDestroying
        // finds nothing to destroy for the others.
        if (create != nullptr && create(instance, &m_Info, nullptr, &messenger) == VK_SUCCESS)
            m_Messengers.push_back({instance, messenger});
    }
    void InstanceDestroying(VkInstance instance, PFN_vkGetInstanceProcAddr resolve) override
    {
        auto destroy =
            reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(resolve(instance, "vkDestroyDebugUtilsMessengerEXT"));
        for (size_t i = 0; i < m_Messengers.size(); ++i)
            if (m_Messengers[i].first == instance)
            {
                // A messenger must go before the instance it was made from.
                destroy(instance, m_Messengers[i].second, nullptr);
                m_Messengers.erase(m_Messengers.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

private:
    VkDebugUtilsMessengerCreateInfoEXT m_Info = {};
    std::vector<std::pair<VkInstance, VkDebugUtilsMessengerEXT>> m_Messengers;
};
