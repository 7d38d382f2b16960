#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/LockFreeRingBuffer.h"

// The event queue through which native plug-ins and the engine exchange
// events: a 128-bit id and up to 8,196 payload bytes. Any thread sends;
// the owner thread (the main thread) delivers once per frame to the handlers
// of the event's id. Plug-ins get the queue from SorviSetEventQueue or from
// the plug-in interface registry.

// Two 64-bit halves, first then second, each little-endian; ordered by the
// first half, then the second, unsigned.
struct PluginEventId
{
    uint64_t first;
    uint64_t second;

    bool operator==(const PluginEventId& other) const { return first == other.first && second == other.second; }
    bool operator<(const PluginEventId& other) const
    {
        return first != other.first ? first < other.first : second < other.second;
    }
};
static_assert(sizeof(PluginEventId) == 16);

// An id from its four 32-bit words in memory order.
constexpr PluginEventId MakePluginEventId(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return {uint64_t(w0) | uint64_t(w1) << 32, uint64_t(w2) | uint64_t(w3) << 32};
}

constexpr PluginEventId kPluginEventQueueInterfaceId =
    MakePluginEventId(0xf5ae374d, 0x9959c347, 0x8ef49e7f, 0x9bade6fc);
constexpr PluginEventId kPluginEventAddHandlerId = MakePluginEventId(0x584b24b, 0x19d73640, 0x26d3f3c9, 0x98b9efbe);
constexpr PluginEventId kPluginEventRemoveHandlerId = MakePluginEventId(0x4f577f4a, 0x8d4a317c, 0x7566a905, 0x851d6e45);

constexpr uint32_t kPluginEventMaxPayload = 8196;

// What plug-ins implement. The queue links handlers of one id through next,
// which follows the table of virtual operations.
class PluginEventHandler
{
public:
    virtual ~PluginEventHandler() = default;
    virtual void HandleEvent(const PluginEventId* id, const void* payload) = 0;
    virtual void GetEventId(PluginEventId* id) = 0;
    // A handler to install as the final handler of this handler's id, or null.
    virtual PluginEventHandler* GetFinalHandler() = 0;

    PluginEventHandler* next = nullptr;
};

// The queue as plug-ins call it.
class IPluginEventQueue
{
public:
    virtual ~IPluginEventQueue() = default;
    virtual void AddEventHandler(PluginEventHandler* handler) = 0;
    virtual void RemoveEventHandler(PluginEventHandler* handler) = 0;
    // Refuses (drops) a payload above 8,196 bytes.
    virtual void SendEvent(PluginEventId id, const void* payload, uint32_t size) = 0;
    virtual void SetFinalHandler(PluginEventHandler* handler) = 0;
};

// The empty base every interface registry entry points to.
class IPluginInterface
{
};

class PluginEventQueue : public IPluginEventQueue, public IPluginInterface
{
public:
    static constexpr size_t kRingSize = 0x400000;

    explicit PluginEventQueue(MemoryLabel label);
    ~PluginEventQueue() override;

    void AddEventHandler(PluginEventHandler* handler) override;
    void RemoveEventHandler(PluginEventHandler* handler) override;
    void SendEvent(PluginEventId id, const void* payload, uint32_t size) override;
    void SetFinalHandler(PluginEventHandler* handler) override;

    // Delivers every queued event, including those sent meanwhile. Owner
    // thread only.
    void Dispatch();

    MemoryLabel GetLabel() const { return m_Label; }

private:
    // Adds or removes the handler whose pointer is the payload.
    class HandlerListener : public PluginEventHandler
    {
    public:
        HandlerListener(PluginEventQueue* queue, PluginEventId id, bool add) : m_Queue(queue), m_Id(id), m_Add(add) {}
        void HandleEvent(const PluginEventId* id, const void* payload) override;
        void GetEventId(PluginEventId* id) override { *id = m_Id; }
        PluginEventHandler* GetFinalHandler() override { return nullptr; }

    private:
        PluginEventQueue* m_Queue;
        PluginEventId m_Id;
        bool m_Add;
    };

    struct HandlerEntry
    {
        PluginEventHandler* head = nullptr;
        PluginEventHandler* finalHandler = nullptr;
    };

    alignas(16) uint8_t m_DispatchBuffer[16 + kPluginEventMaxPayload];
    LockFreeRingBuffer m_Ring;
    std::map<PluginEventId, HandlerEntry> m_Handlers;
    HandlerListener m_AddListener;
    HandlerListener m_RemoveListener;
    ThreadId m_OwnerThread;
    MemoryLabel m_Label;
};

// Creates the process-wide queue when there is none, registers it with the
// plug-in interface registry and hands it to plug-ins loaded from now on.
void EnsurePluginEventQueue();
// Hands the queue, while it exists, to the plug-ins registered meanwhile.
void InstallNativePluginEventQueue();
// Destroys the process-wide queue (handlers added by plug-ins are not).
void DestroyPluginEventQueue();
// Delivers the queued events when the queue exists.
void DispatchPluginEvents();
PluginEventQueue* GetPluginEventQueue();
