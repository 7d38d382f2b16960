#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Media/Speech/WinRTRuntime.h"

// Runs one asynchronous WinRT operation of a recogniser at a time, in the
// order they were queued: an operation stays current until its completion
// event (on the main thread) or its own synchronous failure completes it.
class SpeechOperationQueue
{
public:
    using Routine = void (*)(void* owner, intptr_t argument);

    explicit SpeechOperationQueue(void* owner) : m_Owner(owner) {}
    ~SpeechOperationQueue();
    SpeechOperationQueue(const SpeechOperationQueue&) = delete;
    SpeechOperationQueue& operator=(const SpeechOperationQueue&) = delete;

    void Enqueue(Routine routine, intptr_t argument = 0);
    void Pump();
    void Complete();
    void Open();
    // Waits (polling every millisecond) for the operation in flight to report its completion.
    void Close();
    // Set by completion callbacks (any thread) before they post their event.
    void MarkCompletionSeen() { m_CompletionSeen.store(true, std::memory_order_release); }

    bool IsIdle() const { return m_Current.load() == kIdle; }
    bool IsClosed() const { return m_Current.load() == kClosed; }
    // The routine of the current operation, or null.
    Routine GetCurrentRoutine() const;
    size_t GetPendingCount() const;

private:
    struct Node
    {
        Routine routine = nullptr;
        intptr_t argument = 0;
    };
    static constexpr intptr_t kIdle = 0;
    static constexpr intptr_t kStarting = 1;
    static constexpr intptr_t kClosed = -1;

    void TakeNext();
    void Recycle(intptr_t current);

    void* m_Owner;
    mutable std::mutex m_Mutex;
    std::deque<Node*> m_Pending;
    std::vector<Node*> m_Free;
    std::atomic<intptr_t> m_Current{kIdle};
    std::atomic<bool> m_Closed{false};
    std::atomic<bool> m_CompletionSeen{false};
};

// What the speech objects hand to scripts: the managed events of the
// recognisers and the system. The script bindings install the managed calls;
// without them (or without a managed object) the events go nowhere.
class SpeechScriptEventsInterface
{
public:
    virtual ~SpeechScriptEventsInterface() = default;
    virtual void DictationHypothesis(void* managed, const String& text) = 0;
    virtual void DictationResult(void* managed, const String& text, int32_t confidence) = 0;
    virtual void DictationCompleted(void* managed, int32_t cause) = 0;
    virtual void DictationError(void* managed, const String& message, int32_t resultCode) = 0;
    virtual void PhraseRecognized(void* managed, const String& text, int32_t confidence,
                                  const std::vector<SpeechSemanticProperty>& meanings, int64_t startTime,
                                  int64_t duration) = 0;
    virtual void SystemError(int32_t errorCode) = 0;
    virtual void SystemStatusChanged(int32_t status) = 0;
};

class NullSpeechScriptEventsInterface final : public SpeechScriptEventsInterface
{
public:
    void DictationHypothesis(void*, const String&) override {}
    void DictationResult(void*, const String&, int32_t) override {}
    void DictationCompleted(void*, int32_t) override {}
    void DictationError(void*, const String&, int32_t) override {}
    void PhraseRecognized(void*, const String&, int32_t, const std::vector<SpeechSemanticProperty>&, int64_t,
                          int64_t) override
    {
    }
    void SystemError(int32_t) override {}
    void SystemStatusChanged(int32_t) override {}
};

Seam<SpeechScriptEventsInterface>& SpeechScriptEventsSeam();

// Speech events: a callback on a WinRT thread posts one to the engine's event
// queue; the main thread's dispatch runs it on its target when the target is
// still alive, then frees it.
class SpeechEventTarget
{
public:
    SpeechEventTarget();
    virtual ~SpeechEventTarget();
    SpeechEventTarget(const SpeechEventTarget&) = delete;
    SpeechEventTarget& operator=(const SpeechEventTarget&) = delete;
};

struct SpeechEvent
{
    virtual ~SpeechEvent() = default;
    virtual void Run(SpeechEventTarget& target) = 0;
};

// A recogniser's destroy event: it keeps the managed object alive with a
// strong handle until the event has been dispatched (or dropped), then frees it.
struct SpeechDestroyEvent : SpeechEvent
{
    explicit SpeechDestroyEvent(void* managed)
    {
        managedObject.AcquireStrong(static_cast<ScriptingObjectPtr>(managed));
    }
    ~SpeechDestroyEvent() override { managedObject.Release(); }
    ManagedHandle managedObject;
};

// Any thread: sends the event (owned by the queue from here) for the target.
void SendSpeechEvent(SpeechEventTarget* target, SpeechEvent* event);

// "%s [%s]" with the result code's system text, logged as an error; false for a failure code.
String FormatSpeechResult(WinRTResult result);
