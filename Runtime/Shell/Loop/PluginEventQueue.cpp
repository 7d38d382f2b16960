/*
 * Carries events from any sending thread to handlers on the owner thread through a ring of
 * records, each a 16-byte id followed by its payload. SendEvent writes a record; Dispatch copies
 * records one by one into a single buffer and walks the handler list filed under the id. Handlers
 * come and go by direct call or by an event carrying a handler pointer, which two built-in
 * listeners turn into the same calls during Dispatch. The handler map has no lock, so direct calls
 * belong on the owner thread. One process-wide queue is created and destroyed through deferred
 * static registration.
 */
#include "Runtime/Shell/Loop/PluginEventQueue.h"

#include <cstring>
#include <new>
#include <sched.h>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/PluginPreload.h"

namespace
{
PluginEventQueue* s_Queue = nullptr;

void CreateQueueDeferred(void*)
{
    EnsurePluginEventQueue();
}

void DestroyQueueDeferred(void*)
{
    DestroyPluginEventQueue();
}

// The comma expression performs the registration while statics are initialised; the 0 only gives
// the constant something to hold.
[[maybe_unused]] const int s_Registered =
    (RegisterDeferredStaticFunction(&CreateQueueDeferred, &DestroyQueueDeferred, kDeferredOrderNormal, nullptr), 0);

PluginEventId IdOf(PluginEventHandler* handler)
{
    PluginEventId id{};
    handler->GetEventId(&id);
    return id;
}
} // namespace

void PluginEventQueue::HandlerListener::HandleEvent(const PluginEventId*, const void* payload)
{
    PluginEventHandler* handler;
    // The payload is the bytes of a pointer, not the handler itself, so it is copied out rather
    // than cast.
    std::memcpy(&handler, payload, sizeof handler);
    if (handler == nullptr)
        return;
    if (m_Add)
        m_Queue->AddEventHandler(handler);
    else
        m_Queue->RemoveEventHandler(handler);
}

// The constructing thread becomes the owner, the one thread on which SendEvent may drain a full
// ring itself.
PluginEventQueue::PluginEventQueue(MemoryLabel label)
    : m_DispatchBuffer{}, m_Ring(kRingSize), m_AddListener(this, kPluginEventAddHandlerId, true),
      m_RemoveListener(this, kPluginEventRemoveHandlerId, false), m_OwnerThread(GetCurrentThreadID()), m_Label(label)
{
    // The listeners must be linked by direct call: until they are, an add-handler event would find
    // nobody to act on it.
    AddEventHandler(&m_AddListener);
    AddEventHandler(&m_RemoveListener);
}

PluginEventQueue::~PluginEventQueue()
{
    RemoveEventHandler(&m_AddListener);
    RemoveEventHandler(&m_RemoveListener);
}

// Links at the head, so the handler added last is called first. A handler has a single next link
// and so can sit in one list, once, at a time.
void PluginEventQueue::AddEventHandler(PluginEventHandler* handler)
{
    if (handler == nullptr)
        return;
    HandlerEntry& entry = m_Handlers[IdOf(handler)];
    handler->next = entry.head;
    entry.head = handler;
    if (PluginEventHandler* finalHandler = handler->GetFinalHandler())
        static_cast<IPluginEventQueue*>(this)->SetFinalHandler(finalHandler);
}

void PluginEventQueue::RemoveEventHandler(PluginEventHandler* handler)
{
    if (handler == nullptr)
        return;
    auto found = m_Handlers.find(IdOf(handler));
    if (found == m_Handlers.end())
        return;
    // Walking the links instead of the handlers lets the head be unlinked like any other element.
    // The map entry stays, keeping its final handler.
    for (PluginEventHandler** link = &found->second.head; *link != nullptr; link = &(*link)->next)
    {
        if (*link == handler)
        {
            *link = handler->next;
            break;
        }
    }
    handler->next = nullptr;
}

void PluginEventQueue::SetFinalHandler(PluginEventHandler* handler)
{
    if (handler == nullptr)
        return;
    // Filed under the id that the final handler itself reports; a later one for that id replaces
    // it.
    m_Handlers[IdOf(handler)].finalHandler = handler;
}

void PluginEventQueue::SendEvent(PluginEventId id, const void* payload, uint32_t size)
{
    if (size > kPluginEventMaxPayload)
        return;
    LockFreeRingBuffer::Record record;
    const bool owner = GetCurrentThreadID() == m_OwnerThread;
    // With the ring full, the owner must deliver events itself, since nobody else would make room.
    // Other threads yield for 64 attempts, then sleep between attempts. The largest record is 16 +
    // 8196 = 8212 bytes, exactly the size of the dispatch buffer.
    for (int attempt = 0; !m_Ring.TryReserve(16 + size, record); ++attempt)
    {
        if (owner)
            Dispatch();
        else if (attempt < 64)
            sched_yield();
        else
            ThreadSleep(0.001);
    }
    m_Ring.WriteAt(record, &id, 0, sizeof id);
    // The payload starts at offset 16, where Dispatch looks for it. A null payload copies nothing,
    // though its size stays reserved.
    m_Ring.Commit(record, payload, 16, payload != nullptr ? size : 0);
}

void PluginEventQueue::Dispatch()
{
    while (m_Ring.TryRead(m_DispatchBuffer))
    {
        PluginEventId id;
        std::memcpy(&id, m_DispatchBuffer, sizeof id);
        const void* payload = m_DispatchBuffer + 16;
        auto found = m_Handlers.find(id);
        if (found == m_Handlers.end())
            continue;
        for (PluginEventHandler* handler = found->second.head; handler != nullptr;)
        {
            // Read before the call, because a handler that removes itself has its next link
            // cleared.
            PluginEventHandler* next = handler->next;
            handler->HandleEvent(&id, payload);
            handler = next;
        }
        // The map may have grown during the calls; look the entry up again.
        found = m_Handlers.find(id);
        if (found != m_Handlers.end() && found->second.finalHandler != nullptr)
            found->second.finalHandler->HandleEvent(&id, payload);
    }
}

namespace
{
// Plug-ins registered while the queue exists are handed it.
class ShellNativePluginEventQueue final : public NativePluginEventQueueInterface
{
public:
    void* GetEventQueue() override { return s_Queue != nullptr ? static_cast<IPluginEventQueue*>(s_Queue) : nullptr; }
};
ShellNativePluginEventQueue s_NativeEventQueue;
} // namespace

void InstallNativePluginEventQueue()
{
    NativePluginEventQueueSeam().Install(&s_NativeEventQueue);
}

void EnsurePluginEventQueue()
{
    if (s_Queue != nullptr)
        return;
    void* block = LabelAllocAligned(sizeof(PluginEventQueue), kMemPermanent, 16, __FILE__, __LINE__);
    if (block == nullptr)
        return;
    s_Queue = new (block) PluginEventQueue(kMemPermanent);
    const PluginInterfaceGUID guid{kPluginEventQueueInterfaceId.first, kPluginEventQueueInterfaceId.second};
    GetPluginInterfaceRegistry()->RegisterInterface(guid, static_cast<IPluginInterface*>(s_Queue));
}

void DestroyPluginEventQueue()
{
    if (s_Queue == nullptr)
        return;
    PluginEventQueue* queue = s_Queue;
    // Cleared first, so that lookups during the teardown already find no queue.
    s_Queue = nullptr;
    RemovePluginInterface({kPluginEventQueueInterfaceId.first, kPluginEventQueueInterfaceId.second});
    // The label lives inside the queue and must be read before the destructor runs; the free still
    // needs it.
    const MemoryLabel label = queue->GetLabel();
    queue->~PluginEventQueue();
    LabelFree(queue, label);
}

void DispatchPluginEvents()
{
    if (s_Queue != nullptr)
        s_Queue->Dispatch();
}

PluginEventQueue* GetPluginEventQueue()
{
    return s_Queue;
}
