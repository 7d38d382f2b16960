/*
 * Checks how the Vulkan resource listener registry routes its notifications. A recording listener
 * turns callbacks into entries of a shared log, NotifyAll sends the events in a fixed order, and
 * the first test compares the log with what the subscription masks let through. The other tests
 * look at the order a removal leaves behind, and at listeners that are added and removed while
 * another thread is sending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKResourceListener.h"

namespace
{
class RecordingListener final : public VKResourceListener
{
public:
    explicit RecordingListener(std::vector<std::string>* log, const char* name, uint32_t mask)
        : m_Log(log), m_Name(name)
    {
        subscriptionMask = mask;
    }
    void OnDescriptorSetLayoutDestroyed(VkDescriptorSetLayout) override { Note("layout"); }
    void OnBufferDestroyed(VkBuffer) override { Note("buffer"); }
    void OnDescriptorBufferDestroyed(VkBuffer) override { Note("descriptor-buffer"); }
    void OnImageDestroyed(VkImage) override { Note("image"); }
    void OnImageViewDestroyed(VkImageView) override { Note("image-view"); }
    void OnFrameEnd() override { Note("frame-end"); }
    void OnBufferViewDestroyed(VkBufferView) override { Note("buffer-view"); }

private:
    void Note(const char* event)
    {
        // Tests that inspect the registry's lists rather than the events pass a null log, which
        // keeps the listener silent.
        if (m_Log != nullptr)
            m_Log->push_back(std::string(m_Name) + ":" + event);
    }
    std::vector<std::string>* m_Log;
    const char* m_Name;
};

// The order of these calls fixes the order of the expected logs: frame end goes out before buffer
// views, so its entries come first.
void NotifyAll(VKResourceListenerRegistry& registry)
{
    registry.NotifyDescriptorSetLayoutDestroyed(VK_NULL_HANDLE);
    registry.NotifyBufferDestroyed(VK_NULL_HANDLE);
    registry.NotifyDescriptorBufferDestroyed(VK_NULL_HANDLE);
    registry.NotifyImageDestroyed(VK_NULL_HANDLE);
    registry.NotifyImageViewDestroyed(VK_NULL_HANDLE);
    registry.NotifyFrameEnd();
    registry.NotifyBufferViewDestroyed(VK_NULL_HANDLE);
}
} // namespace

TEST(VulkanListenerTest, ListenersHearOnlyTheirEvents)
{
    VKResourceListenerRegistry registry;
    std::vector<std::string> log;
    // 0x14 is 0x10 + 0x04, so bits 2 and 4 are set; of the seven events sent, just the descriptor
    // buffer and the image view get through.
    RecordingListener caches(&log, "cache", 0x14);
    registry.AddListener(&caches, caches.subscriptionMask);
    NotifyAll(registry);
    EXPECT_EQ(log, (std::vector<std::string>{"cache:descriptor-buffer", "cache:image-view"}));

    // Buffer views have a bit of their own; a listener added twice hears twice.
    log.clear();
    RecordingListener views(&log, "views", kVKEventBufferView | kVKEventFrameEnd);
    registry.AddListener(&views, views.subscriptionMask);
    registry.AddListener(&views, views.subscriptionMask);
    NotifyAll(registry);
    EXPECT_EQ(log, (std::vector<std::string>{"cache:descriptor-buffer", "cache:image-view", "views:frame-end",
                                             "views:frame-end", "views:buffer-view", "views:buffer-view"}));
    // One call takes out one of the two registrations, so the next frame end is heard once; a
    // second call is needed to silence the listener.
    registry.RemoveListener(&views);
    log.clear();
    registry.NotifyFrameEnd();
    EXPECT_EQ(log, std::vector<std::string>{"views:frame-end"});
    registry.RemoveListener(&views);
    registry.RemoveListener(&caches);
    log.clear();
    NotifyAll(registry);
    EXPECT_TRUE(log.empty());
}

TEST(VulkanListenerTest, RemovalMovesTheLastEntryIntoThePlace)
{
    VKResourceListenerRegistry registry;
    RecordingListener first(nullptr, "first", 0x4), second(nullptr, "second", 0x4), third(nullptr, "third", 0x4);
    for (RecordingListener* listener : {&first, &second, &third})
        registry.AddListener(listener, listener->subscriptionMask);
    // The list goes from first, second, third to third, second: the last entry fills slot 0 and
    // nothing shifts down, so callers cannot rely on registration order after a removal.
    registry.RemoveListener(&first);
    // The argument is a bit index, not a mask: 2 selects the list that mask 0x4 registers in.
    const DynamicArray<VKResourceListener*> left = registry.GetListeners(2);
    ASSERT_EQ(left.Size(), 2u);
    EXPECT_EQ(left[0], &third);
    EXPECT_EQ(left[1], &second);
    // A list without the listener stays as it is.
    RecordingListener stranger(nullptr, "stranger", 0x4);
    registry.RemoveListener(&stranger);
    EXPECT_EQ(registry.GetListeners(2).Size(), 2u);
    EXPECT_EQ(&GetResourceListenerRegistry(), &GetResourceListenerRegistry());
}

TEST(VulkanListenerConcurrencyTest, ListenersComeAndGoWhileEventsAreSent)
{
    VKResourceListenerRegistry registry;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> heard{0};
    class Counter final : public VKResourceListener
    {
    public:
        explicit Counter(std::atomic<int64_t>& count) : m_Count(count) { subscriptionMask = 0x14; }
        void OnImageViewDestroyed(VkImageView) override { m_Count.fetch_add(1); }

    private:
        std::atomic<int64_t>& m_Count;
    };
    Counter steady(heard);
    registry.AddListener(&steady, steady.subscriptionMask);
    std::thread sender(
        [&]
        {
            while (!stop.load())
                registry.NotifyImageViewDestroyed(VK_NULL_HANDLE);
        });
    // Both goals must be met, 2000 rounds and 100 callbacks, so the loop cannot end before the
    // sender thread has really overlapped with it.
    for (int round = 0; round < 2000 || heard.load() < 100; ++round)
    {
        Counter* passing = new Counter(heard);
        registry.AddListener(passing, passing->subscriptionMask);
        registry.RemoveListener(passing);
        // Once removed, no notification reaches it: it can go.
        delete passing;
    }
    stop.store(true);
    sender.join();
    EXPECT_GT(heard.load(), 0);
    EXPECT_EQ(registry.GetListeners(4).Size(), 1u);
}
