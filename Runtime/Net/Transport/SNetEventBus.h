#pragma once

// "ReceivedEventBus": a host's events on their way from the workers and the
// reactor to the callers of Receive. Several threads push and several pop,
// without a lock; a caller looks at the front without taking it (a data
// event too large for its buffer stays for the next call).

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Net/Transport/SNetManager.h"

namespace SNet
{
struct Event
{
    SNetEventType type;
    int connection;
    uint8_t channel;
    uint16_t session;
    uint8_t reason;
    std::vector<uint8_t> data;
    // An announcement's sender, its port replaced by the announced one.
    sockaddr_storage from = {};
    unsigned fromLength = 0;
    // A state-update message: its bytes wait in the channel's incoming slot,
    // where a newer state replaces them until the event is taken.
    bool latestState = false;
    // A disconnection: the session the slot takes once the user has seen it.
    uint16_t nextSession = 0;
};

// A linked queue whose first node is a placeholder: pushing swaps the tail
// and links the old one; taking moves the head on by compare-and-swap, and
// the event taken is the one of the new head. Events are never changed once
// pushed, so every caller inside may read the front; the nodes taken are
// given back only when no caller that could still see them is inside.
class ReceivedEventBus
{
    struct Node
    {
        std::atomic<Node*> next{nullptr};
        Node* retired = nullptr;
        Event event;
    };

public:
    // `prepared` records in a block of the allocator; more blocks as needed.
    explicit ReceivedEventBus(uint32_t prepared);
    ~ReceivedEventBus();
    ReceivedEventBus(const ReceivedEventBus&) = delete;
    ReceivedEventBus& operator=(const ReceivedEventBus&) = delete;

    // Any thread.
    void Push(Event&& event);
    // The events waiting (taken ones leave the count at once).
    int Size() const { return m_Size.load(std::memory_order_acquire); }
    // The events taken so far: the front event's place in the stream.
    uint64_t Taken() const { return m_Taken.load(std::memory_order_acquire); }

    // A caller's look at the bus: the nodes it may see stay while it exists.
    class Reader
    {
    public:
        explicit Reader(ReceivedEventBus& bus);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // The oldest event, or null when none waits. It stays readable, even
        // once taken by another caller, until this reader goes.
        const Event* Front();
        // Takes the event Front gave; false when another caller took it first.
        bool Take();

    private:
        ReceivedEventBus& m_Bus;
        Node* m_Head = nullptr;
        Node* m_Next = nullptr;
        // The placeholders this reader unlinked, given back when it goes.
        Node* m_Retired = nullptr;
        Node* m_RetiredLast = nullptr;
    };

private:
    Node* NewNode();
    void Free(Node* chain);
    // Puts a chain of unlinked nodes (first to last) among those waiting to be given back.
    void Defer(Node* first, Node* last);

    ThreadsafeLinearAllocator m_Allocator;
    std::atomic<Node*> m_Head;
    std::atomic<Node*> m_Tail;
    std::atomic<int> m_Size{0};
    std::atomic<uint64_t> m_Taken{0};
    std::atomic<int> m_Readers{0};
    std::atomic<Node*> m_Deferred{nullptr};
};

// "SentEventBus": a host's send events, one for each message record in its
// connections' send queues or on its way there, at most `capacity` at once
// (0: no limit). Callers take the events of a message before they queue it;
// the worker gives them back as the records leave.
class SentEventBus
{
public:
    explicit SentEventBus(uint32_t capacity) : m_Capacity(static_cast<int>(capacity)) {}
    // All `count` events or none.
    bool Take(int count)
    {
        int used = m_InUse.load(std::memory_order_relaxed);
        do
            if (m_Capacity != 0 && used + count > m_Capacity)
                return false;
        while (!m_InUse.compare_exchange_weak(used, used + count, std::memory_order_relaxed));
        return true;
    }
    // For a record that must go even past the capacity.
    void Force(int count) { m_InUse.fetch_add(count, std::memory_order_relaxed); }
    void Give(int count) { m_InUse.fetch_sub(count, std::memory_order_relaxed); }
    int InUse() const { return m_InUse.load(std::memory_order_relaxed); }

private:
    int m_Capacity;
    std::atomic<int> m_InUse{0};
};
} // namespace SNet
