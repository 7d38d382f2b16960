/*
 * Delivers speech events to their targets and runs a recogniser's operations one after another.
 * Sending packs a target and an event pointer into the plugin event queue, whose handler runs the
 * event only if the target is still in the live set. The operation queue keeps its state in
 * m_Current: idle, starting, closed, or the address of the current node. Enqueue and Pump start
 * work when it is idle, and Complete recycles the finished node and takes the next.
 */
#include "Runtime/Media/Speech/SpeechOperationQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "Runtime/Shell/Loop/PluginEventQueue.h"
#include "Runtime/Shell/Services/ErrorText.h"

namespace
{
NullSpeechScriptEventsInterface s_NullScriptEvents;
// The core script module raises the events in scripts.
constinit Seam<SpeechScriptEventsInterface> s_ScriptEventsSeam("Media", "SpeechScriptEventsInterface",
                                                               SeamNeed::kRequired, s_NullScriptEvents);

constexpr PluginEventId kSpeechEventId = MakePluginEventId(0x5be3c1a0, 0x4d1e7f52, 0x9a6b0c3d, 0x17e4f8a9);

// The targets alive on the main thread: an event of a destroyed target is only freed.
std::unordered_set<SpeechEventTarget*>& LiveTargets()
{
    static std::unordered_set<SpeechEventTarget*> targets;
    return targets;
}

struct SpeechEventPayload
{
    SpeechEventTarget* target;
    SpeechEvent* event;
};
// Two pointers fill this exactly in a 64-bit build: 8 + 8 = 16 bytes.
static_assert(sizeof(SpeechEventPayload) <= 16);

class SpeechEventHandler final : public PluginEventHandler
{
public:
    void HandleEvent(const PluginEventId*, const void* payload) override
    {
        SpeechEventPayload event;
        std::memcpy(&event, payload, sizeof(event));
        if (LiveTargets().count(event.target) != 0)
            event.event->Run(*event.target);
        // Nothing reads the target after Run, so an event may destroy its own target and still be
        // freed.
        delete event.event;
    }
    void GetEventId(PluginEventId* id) override { *id = kSpeechEventId; }
    PluginEventHandler* GetFinalHandler() override { return nullptr; }
};

SpeechEventHandler s_Handler;
bool s_HandlerAdded = false;
} // namespace

Seam<SpeechScriptEventsInterface>& SpeechScriptEventsSeam()
{
    return s_ScriptEventsSeam;
}

SpeechEventTarget::SpeechEventTarget()
{
    EnsurePluginEventQueue();
    // The flag is set only when a queue exists, so a later target retries; once set, the handler
    // is not added again.
    if (!s_HandlerAdded && GetPluginEventQueue() != nullptr)
    {
        GetPluginEventQueue()->AddEventHandler(&s_Handler);
        s_HandlerAdded = true;
    }
    LiveTargets().insert(this);
}

SpeechEventTarget::~SpeechEventTarget()
{
    LiveTargets().erase(this);
}

void SendSpeechEvent(SpeechEventTarget* target, SpeechEvent* event)
{
    PluginEventQueue* queue = GetPluginEventQueue();
    if (queue == nullptr)
    {
        delete event;
        return;
    }
    const SpeechEventPayload payload{target, event};
    queue->SendEvent(kSpeechEventId, &payload, sizeof(payload));
}

String FormatSpeechResult(WinRTResult result)
{
    return DescribeSystemError(result);
}

SpeechOperationQueue::~SpeechOperationQueue()
{
    // A node still held as current is in neither list, so it is deleted separately. The three
    // markers are not node addresses and must not be deleted.
    const intptr_t current = m_Current.load();
    if (current != kIdle && current != kStarting && current != kClosed)
        delete reinterpret_cast<Node*>(current);
    for (Node* node : m_Pending)
        delete node;
    for (Node* node : m_Free)
        delete node;
}

void SpeechOperationQueue::Enqueue(Routine routine, intptr_t argument)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Node* node = nullptr;
        if (!m_Free.empty())
        {
            node = m_Free.back();
            m_Free.pop_back();
        }
        else
            node = new Node();
        node->routine = routine;
        node->argument = argument;
        m_Pending.push_back(node);
    }
    Pump();
}

void SpeechOperationQueue::Pump()
{
    if (m_Closed.load())
    {
        intptr_t idle = kIdle;
        m_Current.compare_exchange_strong(idle, kClosed);
        return;
    }
    intptr_t idle = kIdle;
    // Only the caller that moves idle to starting goes on, so two threads pumping at once cannot
    // both start an operation.
    if (!m_Current.compare_exchange_strong(idle, kStarting))
        return;
    TakeNext();
}

void SpeechOperationQueue::TakeNext()
{
    Node* node = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Pending.empty())
        {
            node = m_Pending.front();
            m_Pending.pop_front();
        }
    }
    if (node == nullptr)
    {
        m_Current.store(kIdle);
        return;
    }
    // Reset before the routine runs, since another thread may report the completion before the
    // routine returns. The node is made current first too, so a routine that fails at once can
    // call Complete from inside.
    m_CompletionSeen.store(false);
    m_Current.store(reinterpret_cast<intptr_t>(node));
    node->routine(m_Owner, node->argument);
}

void SpeechOperationQueue::Recycle(intptr_t current)
{
    if (current == kIdle || current == kStarting || current == kClosed)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Free.push_back(reinterpret_cast<Node*>(current));
}

// With A running and B pending, the first Complete recycles A and runs B; the second finds nothing
// pending and goes idle.
void SpeechOperationQueue::Complete()
{
    const intptr_t current = m_Current.load();
    if (current == kIdle || current == kClosed)
        return;
    Recycle(current);
    if (m_Closed.load())
    {
        m_Current.store(kClosed);
        return;
    }
    m_Current.store(kStarting);
    TakeNext();
}

void SpeechOperationQueue::Open()
{
    m_Closed.store(false);
    m_CompletionSeen.store(false);
    // Pending operations are kept but not started here; the next Pump or Enqueue does that.
    Recycle(m_Current.exchange(kIdle));
}

void SpeechOperationQueue::Close()
{
    m_Closed.store(true);
    intptr_t idle = kIdle;
    if (m_Current.compare_exchange_strong(idle, kClosed))
        return;
    // When the main thread waits here, it cannot dispatch the event that would call Complete, so
    // the loop watches the flag set by the callback. If the queue is still closed when that event
    // arrives, Complete returns at once.
    while (!m_CompletionSeen.load(std::memory_order_acquire) && m_Current.load() != kClosed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Recycle(m_Current.exchange(kClosed));
}

SpeechOperationQueue::Routine SpeechOperationQueue::GetCurrentRoutine() const
{
    const intptr_t current = m_Current.load();
    if (current == kIdle || current == kStarting || current == kClosed)
        return nullptr;
    return reinterpret_cast<Node*>(current)->routine;
}

size_t SpeechOperationQueue::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.size();
}
