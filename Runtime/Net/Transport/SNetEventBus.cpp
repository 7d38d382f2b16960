#include "Runtime/Net/Transport/SNetEventBus.h"

#include <new>
#include <utility>

namespace SNet
{
ReceivedEventBus::ReceivedEventBus(uint32_t prepared)
    : m_Allocator((prepared != 0 ? prepared : 1u) * (sizeof(Node) + ThreadsafeLinearAllocator::kHeaderSize), 16,
                  "ReceivedEventBus")
{
    Node* placeholder = NewNode();
    m_Head.store(placeholder);
    m_Tail.store(placeholder);
}

ReceivedEventBus::~ReceivedEventBus()
{
    // No reader is left: the queue from its placeholder on and the deferred chain go.
    for (Node* node = m_Head.load(); node != nullptr;)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        node->retired = nullptr;
        Free(node);
        node = next;
    }
    Free(m_Deferred.exchange(nullptr));
}

ReceivedEventBus::Node* ReceivedEventBus::NewNode()
{
    return new (m_Allocator.Allocate(sizeof(Node), alignof(Node))) Node();
}

void ReceivedEventBus::Free(Node* chain)
{
    while (chain != nullptr)
    {
        Node* next = chain->retired;
        chain->~Node();
        m_Allocator.Deallocate(chain);
        chain = next;
    }
}

void ReceivedEventBus::Defer(Node* first, Node* last)
{
    Node* head = m_Deferred.load(std::memory_order_relaxed);
    do
        last->retired = head;
    while (!m_Deferred.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

void ReceivedEventBus::Push(Event&& event)
{
    Node* node = NewNode();
    node->event = std::move(event);
    m_Size.fetch_add(1, std::memory_order_release);
    // The old tail cannot be taken before it is linked: taking needs a next node.
    Node* previous = m_Tail.exchange(node, std::memory_order_acq_rel);
    previous->next.store(node, std::memory_order_release);
}

ReceivedEventBus::Reader::Reader(ReceivedEventBus& bus) : m_Bus(bus)
{
    m_Bus.m_Readers.fetch_add(1);
}

ReceivedEventBus::Reader::~Reader()
{
    if (m_Bus.m_Readers.load() != 1)
    {
        // Another reader may still look at what this one unlinked.
        if (m_Retired != nullptr)
            m_Bus.Defer(m_Retired, m_RetiredLast);
        m_Bus.m_Readers.fetch_sub(1);
        return;
    }
    // Alone: no reader that came in since can reach the nodes unlinked so far,
    // and those deferred by readers gone are free too unless one came in meanwhile.
    Node* deferred = m_Bus.m_Deferred.exchange(nullptr);
    if (m_Bus.m_Readers.fetch_sub(1) == 1)
        m_Bus.Free(deferred);
    else if (deferred != nullptr)
    {
        Node* last = deferred;
        while (last->retired != nullptr)
            last = last->retired;
        m_Bus.Defer(deferred, last);
    }
    m_Bus.Free(m_Retired);
}

const Event* ReceivedEventBus::Reader::Front()
{
    m_Head = m_Bus.m_Head.load();
    m_Next = m_Head->next.load(std::memory_order_acquire);
    return m_Next != nullptr ? &m_Next->event : nullptr;
}

bool ReceivedEventBus::Reader::Take()
{
    Node* head = m_Head;
    if (m_Next == nullptr || !m_Bus.m_Head.compare_exchange_strong(head, m_Next))
        return false;
    m_Bus.m_Size.fetch_sub(1, std::memory_order_acq_rel);
    m_Bus.m_Taken.fetch_add(1, std::memory_order_acq_rel);
    head->retired = m_Retired;
    if (m_Retired == nullptr)
        m_RetiredLast = head;
    m_Retired = head;
    return true;
}
} // namespace SNet
