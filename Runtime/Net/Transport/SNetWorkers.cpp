/*
 * Recycles datagram buffers and worker requests so that threads can hand them on by pointer. A
 * buffer goes from Take through its reference holders to the last Release, which pushes it back on
 * the list Pop reads. A request is built in allocator memory and ends in Give, which also drops
 * its message's reference.
 */
#include "Runtime/Net/Transport/SNetWorkers.h"

#include <new>

namespace SNet
{
PacketPool::PacketPool(const char* name, uint32_t capacity, size_t bufferSize, Takers takers)
    : m_Name(name), m_Takers(takers), m_Capacity(capacity), m_BufferSize(bufferSize)
{
    m_All.reserve(capacity);
    for (uint32_t i = 0; i < capacity; ++i)
        Return(Fresh());
}

PacketBuffer* PacketPool::Fresh()
{
    m_All.push_back(std::make_unique<PacketBuffer>());
    m_Made.fetch_add(1, std::memory_order_relaxed);
    PacketBuffer* buffer = m_All.back().get();
    buffer->pool = this;
    buffer->data.resize(m_BufferSize);
    return buffer;
}

PacketPool::~PacketPool() = default;

PacketBuffer* PacketPool::Pop()
{
    PacketBuffer* buffer = m_Free.load(std::memory_order_acquire);
    // Only one thread pops at a time, so the head cannot be popped and pushed
    // again between the load and the exchange.
    while (buffer != nullptr && !m_Free.compare_exchange_weak(buffer, buffer->next.load(std::memory_order_relaxed),
                                                              std::memory_order_acquire, std::memory_order_acquire))
    {
    }
    return buffer != nullptr ? buffer : Fresh();
}

PacketBuffer* PacketPool::Take()
{
    PacketBuffer* buffer;
    if (m_Takers == kManyTakers)
    {
        std::lock_guard<std::mutex> guard(m_TakeLock);
        buffer = Pop();
    }
    else
        buffer = Pop();
    buffer->next.store(nullptr, std::memory_order_relaxed);
    buffer->references.store(1, std::memory_order_relaxed);
    // fetch_add returns the count before this take: with a capacity of 2 and two buffers out, the
    // third gets ordinal 3 and Beyond is true for it.
    buffer->ordinal = m_InUse.fetch_add(1, std::memory_order_relaxed) + 1;
    return buffer;
}

void PacketPool::AddReference(PacketBuffer* buffer)
{
    // Relaxed is enough because the caller must already hold a reference, which keeps the count
    // above zero.
    buffer->references.fetch_add(1, std::memory_order_relaxed);
}

void PacketPool::Release(PacketBuffer* buffer)
{
    // Acquire-release lets the last holder see the others' writes before the buffer is reused.
    if (buffer->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    buffer->pool->m_InUse.fetch_sub(1, std::memory_order_relaxed);
    buffer->pool->Return(buffer);
}

void PacketPool::Return(PacketBuffer* buffer)
{
    PacketBuffer* head = m_Free.load(std::memory_order_relaxed);
    // A failed exchange reloads head, so next is stored again; the release publishes it to Pop's
    // acquire.
    do
        buffer->next.store(head, std::memory_order_relaxed);
    while (!m_Free.compare_exchange_weak(head, buffer, std::memory_order_release, std::memory_order_relaxed));
}

WorkerEventPool::WorkerEventPool(uint32_t records)
    : m_Allocator((records != 0 ? records : 65535u) * kRecordSize, 16, "Worker events allocator")
{
}

WorkerEvent* WorkerEventPool::Take()
{
    return new (m_Allocator.Allocate(sizeof(WorkerEvent), alignof(WorkerEvent))) WorkerEvent();
}

void WorkerEventPool::Give(WorkerEvent* event)
{
    // A worker that keeps the message must null this pointer first, or its reference is dropped
    // here.
    if (event->message != nullptr)
        PacketPool::Release(event->message);
    event->~WorkerEvent();
    m_Allocator.Deallocate(event);
}
} // namespace SNet
