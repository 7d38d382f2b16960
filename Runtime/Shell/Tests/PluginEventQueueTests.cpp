#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Shell/Loop/PluginEventQueue.h"

namespace
{
constexpr PluginEventId kTestId = MakePluginEventId(1, 2, 3, 4);
constexpr PluginEventId kOtherId = MakePluginEventId(5, 6, 7, 8);

// Records "<name>:<payload as int or size>" for every event it handles.
class RecordingHandler : public PluginEventHandler
{
public:
    RecordingHandler(std::vector<std::string>& log, const char* name, PluginEventId id = kTestId)
        : m_Log(log), m_Name(name), m_Id(id)
    {
    }
    void HandleEvent(const PluginEventId*, const void* payload) override
    {
        int value = 0;
        std::memcpy(&value, payload, sizeof value);
        m_Log.push_back(m_Name + ":" + std::to_string(value));
        if (onEvent)
            onEvent();
    }
    void GetEventId(PluginEventId* id) override { *id = m_Id; }
    PluginEventHandler* GetFinalHandler() override { return finalHandler; }

    std::function<void()> onEvent;
    PluginEventHandler* finalHandler = nullptr;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    PluginEventId m_Id;
};

class PluginEventQueueTest : public ::testing::Test
{
protected:
    void Send(int value, PluginEventId id = kTestId) { m_Queue->SendEvent(id, &value, sizeof value); }

    std::unique_ptr<PluginEventQueue> m_Queue = std::make_unique<PluginEventQueue>(kMemTempAlloc);
    std::vector<std::string> m_Log;
};

TEST_F(PluginEventQueueTest, NewestHandlerFirstThenTheFinalHandler)
{
    RecordingHandler a(m_Log, "A"), b(m_Log, "B"), last(m_Log, "final");
    m_Queue->AddEventHandler(&a);
    m_Queue->AddEventHandler(&b);
    m_Queue->SetFinalHandler(&last);
    Send(7);
    EXPECT_TRUE(m_Log.empty()); // nothing is delivered inside SendEvent
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"B:7", "A:7", "final:7"}));
}

TEST_F(PluginEventQueueTest, HandlerNamesItsFinalHandlerWhenAdded)
{
    RecordingHandler last(m_Log, "final");
    RecordingHandler a(m_Log, "A");
    a.finalHandler = &last;
    m_Queue->AddEventHandler(&a);
    Send(1);
    Send(2, kOtherId); // no handler: dropped
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A:1", "final:1"}));
}

TEST_F(PluginEventQueueTest, ListChangesDuringDelivery)
{
    RecordingHandler a(m_Log, "A"), b(m_Log, "B"), late(m_Log, "late");
    m_Queue->AddEventHandler(&a);
    m_Queue->AddEventHandler(&b);
    // B removes itself and adds another handler while it is called.
    b.onEvent = [&]
    {
        m_Queue->RemoveEventHandler(&b);
        m_Queue->AddEventHandler(&late);
        b.onEvent = nullptr;
    };
    Send(1);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"B:1", "A:1"}));
    EXPECT_EQ(b.next, nullptr);
    Send(2);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"B:1", "A:1", "late:2", "A:2"}));

    // Removing a handler that is not in its id's list only clears its link;
    // one whose id was never used is left alone.
    RecordingHandler stranger(m_Log, "X"), unknown(m_Log, "Y", kOtherId);
    stranger.next = unknown.next = &a;
    m_Queue->RemoveEventHandler(&stranger);
    m_Queue->RemoveEventHandler(&unknown);
    EXPECT_EQ(stranger.next, nullptr);
    EXPECT_EQ(unknown.next, &a);
    Send(3);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log.back(), "A:3");
}

TEST_F(PluginEventQueueTest, AddHandlerEventFromAnotherThreadTakesEffectAtTheNextDrain)
{
    RecordingHandler a(m_Log, "A");
    std::thread worker(
        [&]
        {
            PluginEventHandler* handler = &a;
            m_Queue->SendEvent(kPluginEventAddHandlerId, &handler, sizeof handler);
            int value = 3;
            m_Queue->SendEvent(kTestId, &value, sizeof value);
        });
    worker.join();
    EXPECT_EQ(a.next, nullptr);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A:3"}));

    PluginEventHandler* handler = &a;
    m_Queue->SendEvent(kPluginEventRemoveHandlerId, &handler, sizeof handler);
    Send(4);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log.size(), 1u);
}

TEST_F(PluginEventQueueTest, PayloadLimitsAndEmptyPayloads)
{
    RecordingHandler a(m_Log, "A");
    m_Queue->AddEventHandler(&a);
    std::vector<uint8_t> big(kPluginEventMaxPayload + 1, 0);
    m_Queue->SendEvent(kTestId, big.data(), static_cast<uint32_t>(big.size()));
    m_Queue->Dispatch();
    EXPECT_TRUE(m_Log.empty());

    big.resize(kPluginEventMaxPayload);
    big[0] = 9;
    m_Queue->SendEvent(kTestId, big.data(), static_cast<uint32_t>(big.size()));
    m_Queue->SendEvent(kTestId, nullptr, 0);
    m_Queue->Dispatch();
    ASSERT_EQ(m_Log.size(), 2u);
    EXPECT_EQ(m_Log[0], "A:9");
}

TEST_F(PluginEventQueueTest, FullRingOnTheOwnerThreadDeliversFirst)
{
    RecordingHandler a(m_Log, "A");
    m_Queue->AddEventHandler(&a);
    std::vector<uint8_t> payload(kPluginEventMaxPayload, 0);
    const size_t perRing = PluginEventQueue::kRingSize / (4 + 16 + payload.size());
    for (size_t i = 0; i <= perRing; ++i)
        m_Queue->SendEvent(kTestId, payload.data(), static_cast<uint32_t>(payload.size()));
    // The last send found the ring full and delivered the earlier events.
    EXPECT_EQ(m_Log.size(), perRing);
    m_Queue->Dispatch();
    EXPECT_EQ(m_Log.size(), perRing + 1);
}

TEST(PluginEventQueueConcurrencyTest, EventsArriveInReservationOrderPerSender)
{
    PluginEventQueue queue(kMemTempAlloc);
    std::vector<std::string> log;
    std::vector<int> lastSeen(4, -1);
    bool ordered = true;
    class Checker : public PluginEventHandler
    {
    public:
        Checker(std::vector<int>& last, bool& ok) : m_Last(last), m_Ok(ok) {}
        void HandleEvent(const PluginEventId*, const void* payload) override
        {
            int values[2];
            std::memcpy(values, payload, sizeof values);
            m_Ok = m_Ok && values[1] == m_Last[values[0]] + 1;
            m_Last[values[0]] = values[1];
        }
        void GetEventId(PluginEventId* id) override { *id = kTestId; }
        PluginEventHandler* GetFinalHandler() override { return nullptr; }

    private:
        std::vector<int>& m_Last;
        bool& m_Ok;
    } checker(lastSeen, ordered);
    queue.AddEventHandler(&checker);
    constexpr int kEvents = 20000;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < 4; ++sender)
        senders.emplace_back(
            [&, sender]
            {
                for (int i = 0; i < kEvents; ++i)
                {
                    const int values[2] = {sender, i};
                    queue.SendEvent(kTestId, values, sizeof values);
                }
            });
    std::atomic<bool> done{false};
    std::thread joiner(
        [&]
        {
            for (std::thread& t : senders)
                t.join();
            done = true;
        });
    while (!done)
        queue.Dispatch();
    joiner.join();
    queue.Dispatch();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lastSeen, (std::vector<int>(4, kEvents - 1)));
}

TEST(PluginEventQueueProcessTest, ProcessQueueIsInTheInterfaceRegistry)
{
    EnsurePluginEventQueue();
    PluginEventQueue* queue = GetPluginEventQueue();
    ASSERT_NE(queue, nullptr);
    const PluginInterfaceGUID guid{kPluginEventQueueInterfaceId.first, kPluginEventQueueInterfaceId.second};
    void* entry = GetPluginInterfaceRegistry()->GetInterface(guid);
    // The entry is the queue's empty interface base.
    EXPECT_EQ(entry, static_cast<IPluginInterface*>(queue));
    EnsurePluginEventQueue();
    EXPECT_EQ(GetPluginEventQueue(), queue);

    // Destroyed, it leaves no stale entry; made again, it is registered again.
    DestroyPluginEventQueue();
    EXPECT_EQ(GetPluginEventQueue(), nullptr);
    EXPECT_EQ(GetPluginInterfaceRegistry()->GetInterface(guid), nullptr);
    EnsurePluginEventQueue();
    EXPECT_EQ(GetPluginInterfaceRegistry()->GetInterface(guid), static_cast<IPluginInterface*>(GetPluginEventQueue()));
}
} // namespace
