#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// Objects that cache Vulkan handles hear of a handle before the object behind
// it is destroyed. Every operation does nothing unless a listener overrides it.
class VKResourceListener
{
public:
    virtual void OnDescriptorSetLayoutDestroyed(VkDescriptorSetLayout) {}
    virtual void OnBufferDestroyed(VkBuffer) {}
    virtual void OnDescriptorBufferDestroyed(VkBuffer) {}
    virtual void OnImageDestroyed(VkImage) {}
    virtual void OnImageViewDestroyed(VkImageView) {}
    virtual void OnFrameEnd() {}
    virtual void OnBufferViewDestroyed(VkBufferView) {}

    // The event lists the listener is in; set before it adds itself.
    uint32_t subscriptionMask = 0;

protected:
    ~VKResourceListener() = default;
};

// Subscription bits, one per list; buffer-view events take the bit after the
// frame end.
enum VKResourceEventBits : uint32_t
{
    kVKEventDescriptorSetLayout = 0x1,
    kVKEventBuffer = 0x2,
    kVKEventDescriptorBuffer = 0x4,
    kVKEventImage = 0x8,
    kVKEventImageView = 0x10,
    kVKEventFrameEnd = 0x20,
    kVKEventBufferView = 0x40,
};

// The buffer usages whose destruction is announced as a descriptor-buffer event.
constexpr VkBufferUsageFlags kVKDescriptorBufferUsage = 0x3C;

// The process-wide registry. Listeners may be added or removed on one thread
// while events are sent on others: notifications hold the lists for reading,
// changes for writing, so a removal returns only once no notification calls
// the listener any more. A listener must not add or remove listeners from
// inside one of its operations.
class VKResourceListenerRegistry
{
public:
    static constexpr int kListCount = 7;

    VKResourceListenerRegistry();
    ~VKResourceListenerRegistry();
    VKResourceListenerRegistry(const VKResourceListenerRegistry&) = delete;
    VKResourceListenerRegistry& operator=(const VKResourceListenerRegistry&) = delete;

    // Appends the listener to the list of every bit of the mask; a listener
    // added twice is called twice.
    void AddListener(VKResourceListener* listener, uint32_t mask);
    // Takes the listener's first occurrence out of every list of its own
    // subscription mask, the last entry moving into its place.
    void RemoveListener(VKResourceListener* listener);

    void NotifyDescriptorSetLayoutDestroyed(VkDescriptorSetLayout layout);
    void NotifyBufferDestroyed(VkBuffer buffer);
    void NotifyDescriptorBufferDestroyed(VkBuffer buffer);
    void NotifyImageDestroyed(VkImage image);
    void NotifyImageViewDestroyed(VkImageView view);
    void NotifyFrameEnd();
    void NotifyBufferViewDestroyed(VkBufferView view);

    // The listeners of one list in order (tests).
    DynamicArray<VKResourceListener*> GetListeners(int list);

private:
    template <typename Call> void Notify(int list, Call call);

    DynamicArray<VKResourceListener*> m_Lists[kListCount];
    ReadWriteLock m_Lock;
};

VKResourceListenerRegistry& GetResourceListenerRegistry();
