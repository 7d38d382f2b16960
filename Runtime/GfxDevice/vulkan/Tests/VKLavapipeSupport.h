/*
 * Gives the Vulkan tests what the parent process and its children need to run on lavapipe. The
 * parent checks that both manifests can be read and starts a child with the strings of
 * LavapipeEnvironment. The child installs a ValidationMessenger before the instance is made, so
 * ExtendInstance runs first and InstanceCreated after it. The callback adds to a counter shared by
 * the whole process and reports the text. ReadTargetPixel submits a copy of its own, so the work
 * that draws the target has to be submitted before the call.
 */
#pragma once

#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

// What the tests on Mesa's software Vulkan device share: lavapipe pinned,
// the validation layer switched on through the loader, and a messenger that
// reports each validation message to the parent.
inline constexpr char kLavapipeIcd[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
inline constexpr char kValidationLayerManifest[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

// Counts the validation layer's warnings and errors; information and loader
// messages are ignored.
class ValidationMessenger final : public VKInstanceHookInterface
{
public:
    // Chaining the create info into the instance's own lets the layer report on vkCreateInstance
    // itself, before a messenger can exist. The pointer is read after this method returns, so
    // m_Info is a member and not a local.
    void ExtendInstance(DynamicArray<const char*>& extensions, const void** next) override
    {
        extensions.PushBack(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        m_Info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
        m_Info.messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        m_Info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                             VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT |
                             VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
        m_Info.pfnUserCallback = &Callback;
        *next = &m_Info;
    }
    void InstanceCreated(VkInstance instance) override
    {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            VulkanEntryPoints::vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        // The entry point is null when the extension is not enabled. created then stays false, and
        // the child test stops on that, because a count of zero would prove nothing.
        if (create != nullptr)
            created = create(instance, &m_Info, nullptr, &m_Messenger) == VK_SUCCESS;
    }

    static VkBool32 Callback(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT type,
                             const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
    {
        // Performance and general messages are asked for too, but only validation messages count.
        // VK_FALSE lets the Vulkan call that raised the message go on.
        if ((type & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0)
            return VK_FALSE;
        ++count;
        ReportGLChildValue("validation", data->pMessage != nullptr ? data->pMessage : "");
        return VK_FALSE;
    }

    // Static because Callback has no object to work on, atomic because the layer calls back on
    // whichever thread made the Vulkan call.
    static inline std::atomic<int> count{0};
    bool created = false;

private:
    VkDebugUtilsMessengerCreateInfoEXT m_Info = {};
    VkDebugUtilsMessengerEXT m_Messenger = VK_NULL_HANDLE;
};

// The temporary folder of the children (the pipeline cache file goes below
// it), made and removed by each test.
inline std::string g_ChildTemporaryFolder;

inline std::vector<std::string> LavapipeEnvironment(const std::string& scenario, const std::string& arguments = "")
{
    return {std::string("VK_ICD_FILENAMES=") + kLavapipeIcd, "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation",
            "SORVI_VK_SCENARIO=" + scenario, "SORVI_GL_ARGS=" + arguments, "TMPDIR=" + g_ChildTemporaryFolder};
}

inline bool LavapipeInstalled()
{
    return access(kLavapipeIcd, R_OK) == 0 && access(kValidationLayerManifest, R_OK) == 0;
}

// The pixel (x, y) of a 64x32 RGBA8 target image, through a copy into host memory.
inline uint32_t ReadTargetPixel(VKContext& context, VKBufferManager& buffers, VKImage& image, int x, int y)
{
    VKBuffer* readback =
        buffers.CreateBuffer(64 * 32 * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (readback == nullptr)
        return 0xDEAD;
    VKCommandRecorder primary(context.device, context.queueFamilyIndex);
    primary.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    image.TransitionTo(&primary, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {64, 32, 1};
    primary.CopyImageToBuffer(image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->buffer, 1, &region);
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    // Waiting for the fence does not by itself make the copied bytes visible to the CPU; this
    // barrier to HOST_READ does.
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = readback->buffer;
    barrier.size = VK_WHOLE_SIZE;
    primary.BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 1, &barrier);
    const VkCommandBuffer commands = primary.End();
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    VulkanEntryPoints::vkQueueSubmit(context.queues[0], 1, &submit, AcquireFrameFence(context.device));
    WaitForAllFrames(context.device);
    const uint32_t* pixels = static_cast<const uint32_t*>(readback->Map(kMemoryMapReadOnly));
    // Rows are tightly packed, so pixel (5, 3) is word 3 * 64 + 5 = 197. The mask drops alpha:
    // opaque red reads as 0x0000FF, and 0xDEAD stands for a failed read.
    const uint32_t pixel = pixels != nullptr ? pixels[y * 64 + x] & 0xFFFFFF : 0xDEAD;
    readback->Release(false);
    return pixel;
}
