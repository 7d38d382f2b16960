#include "Runtime/Net/Transport/SNetWorkers.h"

namespace SNet
{
PacketPool::PacketPool(const char* name, uint32_t capacity, size_t bufferSize)
    : m_Name(name), m_Capacity(capacity), m_BufferSize(bufferSize)
{
    m_All.reserve(capacity);
    for (uint32_t i = 0; i < capacity; ++i)
        Return(Fresh());
}

PacketBuffer* PacketPool::Fresh()
{
    m_All.push_back(std::make_unique<PacketBuffer>());
    PacketBuffer* buffer = m_All.back().get();
    buffer->pool = this;
    buffer->data.resize(m_BufferSize);
    return buffer;
}

PacketPool::~PacketPool() = default;

PacketBuffer* PacketPool::Take()
{
    PacketBuffer* buffer = m_Free.load(std::memory_order_acquire);
    // Only this thread pops, so the head cannot be popped and pushed again
    // between the load and the exchange.
    while (buffer != nullptr && !m_Free.compare_exchange_weak(buffer, buffer->next.load(std::memory_order_relaxed),
                                                              std::memory_order_acquire, std::memory_order_acquire))
    {
    }
    if (buffer == nullptr)
        buffer = Fresh();
    buffer->next.store(nullptr, std::memory_order_relaxed);
    buffer->references.store(1, std::memory_order_relaxed);
    buffer->ordinal = m_InUse.fetch_add(1, std::memory_order_relaxed) + 1;
    return buffer;
}

void PacketPool::AddReference(PacketBuffer* buffer)
{
    buffer->references.fetch_add(1, std::memory_order_relaxed);
}

void PacketPool::Release(PacketBuffer* buffer)
{
    if (buffer->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    buffer->pool->m_InUse.fetch_sub(1, std::memory_order_relaxed);
    buffer->pool->Return(buffer);
}

void PacketPool::Return(PacketBuffer* buffer)
{
    PacketBuffer* head = m_Free.load(std::memory_order_relaxed);
    do
        buffer->next.store(head, std::memory_order_relaxed);
    while (!m_Free.compare_exchange_weak(head, buffer, std::memory_order_release, std::memory_order_relaxed));
}

void PacketQueue::Push(PacketBuffer* buffer)
{
    buffer->next.store(nullptr, std::memory_order_relaxed);
    PacketBuffer* previous = m_Tail.exchange(buffer, std::memory_order_acq_rel);
    previous->next.store(buffer, std::memory_order_release);
}

PacketBuffer* PacketQueue::Pop()
{
    PacketBuffer* head = m_Head;
    PacketBuffer* next = head->next.load(std::memory_order_acquire);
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
} // namespace SNet
