#pragma once

// The pieces between the reactor and the worker threads: pooled datagram
// buffers shared by reference count, the lock-free queue that carries them
// to a worker, and the worker itself.

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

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
    sockaddr_storage from = {};
    unsigned fromLength = 0;
};

// A pool of datagram buffers of one size. Taking never blocks: an empty free
// list gives a fresh buffer, and the capacity is left to the consumer to
// enforce (0 means no limit). Buffers are taken by one thread and released by
// any, so the free list (pushed by many, popped by one) needs no tag.
class PacketPool
{
public:
    PacketPool(const char* name, uint32_t capacity, size_t bufferSize);
    ~PacketPool();
    PacketPool(const PacketPool&) = delete;
    PacketPool& operator=(const PacketPool&) = delete;

    // The taking thread only. The buffer holds one reference.
    PacketBuffer* Take();
    static void AddReference(PacketBuffer* buffer);
    // Back to the free list when the last holder lets go.
    static void Release(PacketBuffer* buffer);

    const char* Name() const { return m_Name; }
    uint32_t Capacity() const { return m_Capacity; }
    uint32_t InUse() const { return m_InUse.load(std::memory_order_relaxed); }
    // True when the buffer was taken beyond the capacity.
    bool Beyond(const PacketBuffer& buffer) const { return m_Capacity != 0 && buffer.ordinal > m_Capacity; }

private:
    PacketBuffer* Fresh();
    void Return(PacketBuffer* buffer);

    const char* m_Name;
    uint32_t m_Capacity;
    size_t m_BufferSize;
    std::atomic<PacketBuffer*> m_Free{nullptr};
    std::atomic<uint32_t> m_InUse{0};
    // Every buffer ever made, freed with the pool (touched by the taker only).
    std::vector<std::unique_ptr<PacketBuffer>> m_All;
};

// Many producers, one consumer: a producer swaps the tail and links the old
// tail; the consumer pops from the head. Nodes are the buffers themselves.
class PacketQueue
{
public:
    PacketQueue() : m_Head(&m_Stub), m_Tail(&m_Stub) {}
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    void Push(PacketBuffer* buffer);
    // Null when empty (or a producer is between its two steps).
    PacketBuffer* Pop();

private:
    PacketBuffer m_Stub;
    PacketBuffer* m_Head;
    std::atomic<PacketBuffer*> m_Tail;
};

struct Worker
{
    int index = 0;
    // The timers of the worker's connections (touched under the manager's lock).
    std::unique_ptr<TimerWheel> wheel;
    PacketQueue received;
    std::counting_semaphore<0x7FFFFFFF> wake{0};
    std::thread thread;
};
} // namespace SNet
