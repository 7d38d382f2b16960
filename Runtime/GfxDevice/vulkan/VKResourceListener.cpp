/*
 * Sends events about dying Vulkan handles and ended frames to the listeners that subscribed to
 * them. A list's index is the bit number of its event in the subscription mask, so the index each
 * sender passes to Notify has to stay in step with the event bits.
 */
#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

namespace
{
VKResourceListenerRegistry s_Registry;
}

VKResourceListenerRegistry& GetResourceListenerRegistry()
{
    return s_Registry;
}

VKResourceListenerRegistry::VKResourceListenerRegistry()
{
    for (DynamicArray<VKResourceListener*>& list : m_Lists)
        list.SetLabel(kMemGfxDevice);
}

VKResourceListenerRegistry::~VKResourceListenerRegistry()
{
    // The lists hold bare pointers: their storage is freed here, the listeners are not.
    for (int list = kListCount - 1; list >= 0; --list)
        m_Lists[list].ClearDealloc();
}

void VKResourceListenerRegistry::AddListener(VKResourceListener* listener, uint32_t mask)
{
    ReadWriteLock::AutoWriteLock guard(m_Lock);
    // A mask of 0x12 puts the listener in lists 1 and 4; bits from 7 up have no list and are
    // ignored.
    for (int list = 0; list < kListCount; ++list)
        if ((mask & (1u << list)) != 0)
            m_Lists[list].PushBack(listener);
}

void VKResourceListenerRegistry::RemoveListener(VKResourceListener* listener)
{
    ReadWriteLock::AutoWriteLock guard(m_Lock);
    for (int list = 0; list < kListCount; ++list)
    {
        // Goes by the listener's own mask, not the one given to AddListener. The two must agree,
        // or a list keeps a pointer to a listener that believes it has left.
        if ((listener->subscriptionMask & (1u << list)) == 0)
            continue;
        DynamicArray<VKResourceListener*>& entries = m_Lists[list];
        for (size_t i = 0; i < entries.Size(); ++i)
        {
            if (entries[i] == listener)
            {
                // Order is not kept: taking B out of A, B, C, D leaves A, D, C.
                entries.EraseSwapBack(i);
                break;
            }
        }
    }
}

template <typename Call> void VKResourceListenerRegistry::Notify(int list, Call call)
{
    ReadWriteLock::AutoReadLock guard(m_Lock);
    for (VKResourceListener* listener : m_Lists[list])
        call(*listener);
}

void VKResourceListenerRegistry::NotifyDescriptorSetLayoutDestroyed(VkDescriptorSetLayout layout)
{
    Notify(0, [layout](VKResourceListener& l) { l.OnDescriptorSetLayoutDestroyed(layout); });
}

void VKResourceListenerRegistry::NotifyBufferDestroyed(VkBuffer buffer)
{
    Notify(1, [buffer](VKResourceListener& l) { l.OnBufferDestroyed(buffer); });
}

void VKResourceListenerRegistry::NotifyDescriptorBufferDestroyed(VkBuffer buffer)
{
    Notify(2, [buffer](VKResourceListener& l) { l.OnDescriptorBufferDestroyed(buffer); });
}

void VKResourceListenerRegistry::NotifyImageDestroyed(VkImage image)
{
    Notify(3, [image](VKResourceListener& l) { l.OnImageDestroyed(image); });
}

void VKResourceListenerRegistry::NotifyImageViewDestroyed(VkImageView view)
{
    Notify(4, [view](VKResourceListener& l) { l.OnImageViewDestroyed(view); });
}

void VKResourceListenerRegistry::NotifyFrameEnd()
{
    Notify(5, [](VKResourceListener& l) { l.OnFrameEnd(); });
}

void VKResourceListenerRegistry::NotifyBufferViewDestroyed(VkBufferView view)
{
    Notify(6, [view](VKResourceListener& l) { l.OnBufferViewDestroyed(view); });
}

// The copy is made under the lock, so the caller can walk it without holding anything. An index
// outside 0 to 6 gives an empty array.
DynamicArray<VKResourceListener*> VKResourceListenerRegistry::GetListeners(int list)
{
    ReadWriteLock::AutoReadLock guard(m_Lock);
    return list >= 0 && list < kListCount ? m_Lists[list] : DynamicArray<VKResourceListener*>();
}
