#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Cloud/SessionData.h"

class CloudJobQueue;

// Where closed sessions go (the data dispatcher).
class CloudSessionSink
{
public:
    // The session being written first went to disk under this folder name.
    virtual void SetRecordingFolder(SessionData& session) = 0;
    // May take the session (marks it held) to send it from memory.
    virtual void OnSessionClosed(SessionData& session) = 0;
    virtual ~CloudSessionSink() = default;
};

// Groups queued events into sessions of four slots, closes them by event
// count, event flags, time-out, group-key change or on request, writes them
// below the archive folder and hands them to the sink. Events and closes run
// as jobs of the service's queue, in the order they were queued.
class SessionContainer
{
public:
    enum State
    {
        kNone = 0,
        kRunning = 1,
        kPaused = 2,
        kReady = 3,
    };
    static constexpr uint32_t kSlotCount = 4;

    SessionContainer() = default;
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    bool Init(const String& archiveFolder, CloudJobQueue* queue);
    void SetSink(CloudSessionSink* sink) { m_Sink = sink; }
    bool Start(const String& header, int32_t eventThreshold, int32_t sessionTimeout);
    bool Pause(bool flushNow);
    bool Stop();
    void SetNone() { m_State.store(kNone, std::memory_order_release); }
    // Takes a reference on the record and queues it.
    bool QueueEvent(CloudEventRecord* record);
    // The session time-out clock (main thread, once per frame).
    void Update();
    // Schedules the close of the session being recorded.
    bool ScheduleCloseCurrent();

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    SessionData& GetSlot(uint32_t index) { return m_Slots[index]; }
    uint32_t GetCurrentSlot() const { return m_CurrentSlot; }
    int32_t GetQueuedEventJobs() const { return m_QueuedEventJobs.load(std::memory_order_acquire); }

private:
    static void AddEventJob(void* record);
    static void CloseCurrentJob(void* container);
    static void TimeoutCloseJob(void* session);

    bool IsRecording() const { return m_CurrentSlot < kSlotCount; }
    bool IsRunningOrPaused() const
    {
        const int state = m_State.load(std::memory_order_acquire);
        return state == kRunning || state == kPaused;
    }
    void AddEvent(CloudEventRecord& record);
    bool AcquireSlot();
    void ArmTimeout(SessionData& session);
    void Disarm() { m_TimeoutArmed.store(0, std::memory_order_release); }
    void CloseSession(uint32_t slot);

    std::atomic<int> m_State{kNone};
    // Set on the main thread when the session starts; read by the event
    // jobs on the cloud worker (the header under m_Lock).
    std::atomic<int32_t> m_EventThreshold{0};
    std::atomic<int32_t> m_SessionTimeout{0};
    String m_Header;
    std::mutex m_Lock;
    CloudJobQueue* m_Queue = nullptr;
    CloudSessionSink* m_Sink = nullptr;
    SessionData m_Slots[kSlotCount];
    // Written by the cloud worker, read by Stop on the main thread too.
    std::atomic<uint32_t> m_CurrentSlot{kSlotCount};
    std::atomic<int32_t> m_QueuedEventJobs{0};
    std::atomic<uint32_t> m_TimeoutArmed{0};
    // The timed session (slot, creation time), packed so both threads see one word.
    std::atomic<uint64_t> m_TimedSession{0};
    uint64_t m_SeenTimedSession = 0;
    int64_t m_TimedSince = 0;
};
