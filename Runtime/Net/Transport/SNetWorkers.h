#pragma once

// The pieces between the reactor and the worker threads: pooled datagram
// buffers shared by reference count, the lock-free queue that carries them
// to a worker, and the worker itself.

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Net/Transport/SNetTimerWheel.h"

namespace SNet
{
class PacketPool;

// One datagram from a socket, stamped by the reactor.
struct PacketBuffer
{
    std::atomic<PacketBuffer*> next{nullptr};
    std::atomic<int> references{0};
    PacketPool* pool = nullptr;
    std::vector<uint8_t> data;
    size_t size = 0;
    int hostId = 0;
    uint8_t generation = 0;
    uint32_t time = 0;
    // How many buffers of the pool were in use once this one was taken.
    uint32_t ordinal = 0;
    // The sender of a received datagram; the destination of one being sent.
    sockaddr_storage from = {};
    unsigned fromLength = 0;
};

// A pool of datagram buffers of one size. Taking never blocks: an empty free
// list gives a fresh buffer, and the capacity is left to the consumer to
// enforce (0 means no limit). Buffers are released by any thread. A pool
// taken from by one thread pops its free list (pushed by many, popped by one)
// without a tag; a pool of many takers serialises its takers (releasing
// stays lock-free).
class PacketPool
{
public:
    enum Takers : uint8_t
    {
        kOneTaker,
        kManyTakers,
    };
    PacketPool(const char* name, uint32_t capacity, size_t bufferSize, Takers takers = kOneTaker);
    ~PacketPool();
    PacketPool(const PacketPool&) = delete;
    PacketPool& operator=(const PacketPool&) = delete;

    // The taking thread only (any thread for many takers). The buffer holds one reference.
    PacketBuffer* Take();
    static void AddReference(PacketBuffer* buffer);
    // Back to the free list when the last holder lets go.
    static void Release(PacketBuffer* buffer);

    const char* Name() const { return m_Name; }
    uint32_t Capacity() const { return m_Capacity; }
    uint32_t InUse() const { return m_InUse.load(std::memory_order_relaxed); }
    // Buffers ever made: the pool's memory, which it keeps until it goes.
    uint32_t Made() const { return m_Made.load(std::memory_order_relaxed); }
    // True when the buffer was taken beyond the capacity.
    bool Beyond(const PacketBuffer& buffer) const { return m_Capacity != 0 && buffer.ordinal > m_Capacity; }

private:
    PacketBuffer* Fresh();
    PacketBuffer* Pop();
    void Return(PacketBuffer* buffer);

    const char* m_Name;
    Takers m_Takers;
    std::mutex m_TakeLock;
    uint32_t m_Capacity;
    size_t m_BufferSize;
    std::atomic<PacketBuffer*> m_Free{nullptr};
    std::atomic<uint32_t> m_InUse{0};
    std::atomic<uint32_t> m_Made{0};
    // Every buffer ever made, freed with the pool (touched by a taker only).
    std::vector<std::unique_ptr<PacketBuffer>> m_All;
};

// Many producers, one consumer: a producer swaps the tail and links the old
// tail; the consumer pops from the head. Nodes are the records themselves
// (anything with an atomic `next`).
template <typename Node> class IntrusiveQueue
{
public:
    IntrusiveQueue() : m_Head(&m_Stub), m_Tail(&m_Stub) {}
    IntrusiveQueue(const IntrusiveQueue&) = delete;
    IntrusiveQueue& operator=(const IntrusiveQueue&) = delete;

    void Push(Node* node)
    {
        node->next.store(nullptr, std::memory_order_relaxed);
        Node* previous = m_Tail.exchange(node, std::memory_order_acq_rel);
        previous->next.store(node, std::memory_order_release);
    }

    // Null when empty (or a producer is between its two steps).
    Node* Pop()
    {
        Node* head = m_Head;
        Node* next = head->next.load(std::memory_order_acquire);
        if (head == &m_Stub)
        {
            if (next == nullptr)
                return nullptr;
            m_Head = next;
            head = next;
            next = next->next.load(std::memory_order_acquire);
        }
        if (next != nullptr)
        {
            m_Head = next;
            return head;
        }
        if (head != m_Tail.load(std::memory_order_acquire))
            return nullptr;
        // The last node: put the stub behind it so it can be taken out.
        Push(&m_Stub);
        next = head->next.load(std::memory_order_acquire);
        if (next != nullptr)
        {
            m_Head = next;
            return head;
        }
        return nullptr;
    }

private:
    Node m_Stub;
    Node* m_Head;
    std::atomic<Node*> m_Tail;
};

using PacketQueue = IntrusiveQueue<PacketBuffer>;

// What the caller's side asks of a connection's worker.
enum class WorkerEventKind : uint8_t
{
    Connect,
    Flush,
    Disconnect,
    // A message (or one piece of a fragmented one) for the send queue.
    Message,
    // The caller wants OnConnectionSendable once the send queue has room.
    NotifySendable,
    // The connection went to another worker: its entries leave this wheel.
    Forget,
    // The host is being removed: its timers leave the wheel and the worker lets go.
    RemoveHost,
};

struct WorkerEvent
{
    std::atomic<WorkerEvent*> next{nullptr};
    WorkerEventKind kind = WorkerEventKind::Flush;
    uint8_t generation = 0;
    int hostId = 0;
    int connection = 0;
    uint32_t assignment = 0;
    // A message's "SentMessagesBus" buffer (one reference, released with the
    // record unless the worker took it over), its channel and fragment place.
    PacketBuffer* message = nullptr;
    uint8_t channel = 0, fragmentSet = 0, fragmentIndex = 0, fragmentCount = 0;
};

// The records of the workers' event queues, from the "Worker events
// allocator": taken by any thread, given back by the worker that ran them.
// A block of records is used again once all of its records are back; past
// the 16 blocks records come from the overflow label.
class WorkerEventPool
{
public:
    // One record's room in a block, header included.
    static constexpr size_t kRecordSize = sizeof(WorkerEvent) + ThreadsafeLinearAllocator::kHeaderSize;
    // Blocks of `records` records, 65535 when 0.
    explicit WorkerEventPool(uint32_t records);
    WorkerEvent* Take();
    void Give(WorkerEvent* event);

private:
    ThreadsafeLinearAllocator m_Allocator;
};

struct Worker
{
    int index = 0;
    // Connections ever given to this worker.
    std::atomic<uint64_t> assigned{0};
    // The timers of the worker's connections (touched by the worker only).
    std::unique_ptr<TimerWheel> wheel;
    PacketQueue received;
    // The caller's requests for this worker's connections, in order.
    IntrusiveQueue<WorkerEvent> events;
    // The manager's, shared by every worker.
    WorkerEventPool* eventRecords = nullptr;
    std::counting_semaphore<0x7FFFFFFF> wake{0};
    std::thread thread;
};
} // namespace SNet
