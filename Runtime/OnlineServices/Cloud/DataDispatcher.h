#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"
#include "Runtime/OnlineServices/Cloud/CloudWebRequest.h"
#include "Runtime/OnlineServices/Cloud/SessionContainer.h"
#include "Runtime/OnlineServices/Cloud/SessionData.h"

// How stored events are uploaded: the body format (1 an object, 2 lines, 3 a
// single event), the batch and run limits, expiry and the endpoints.
struct DispatchConfig
{
    int32_t format = 1;
    // 0: no limit.
    int32_t maxEventsPerRequest = 1;
    // Seconds; 0 disables expiry.
    int32_t sessionExpiry = 2592000;
    // Back-to-back requests before a pause; 0 disables the limit.
    int32_t maxContinuousRequests = 20;
    int32_t continuousRequestPause = 60;
    String format1HeaderKey = "header";
    String format2HeaderKey = "common";
    String format1EventsKey = "events";
    String format1Url;
    String format2Url;
    std::vector<int32_t> retryIntervals;
};

// Sends stored and freshly closed sessions as event batches, one request at
// a time, retrying failures after the configured waits and deleting a
// session's folder once its events are delivered. Decisions run as jobs of
// the service's queue; polling and the retry clock run on the main thread.
class DataDispatcher : public CloudSessionSink, private CloudRequestListener
{
public:
    enum State
    {
        kNone = 0,
        kRunning = 1,
        kPaused = 2,
        kReady = 3,
    };

    explicit DataDispatcher(CloudWebRequest& request) : m_Request(request) {}
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Init(const String& archiveFolder, char* readBuffer, size_t bufferSize, CloudJobQueue* queue);
    // The upload rules and the headers every batch carries; a running
    // dispatcher takes them for its next batch. Jobs build and send batches
    // from them, so they are replaced under the request lock.
    bool Start(const DispatchConfig& config, const CloudHeaderMap& headers);
    bool ScheduleDispatch();
    // Main thread, once per frame.
    void Update();
    // Running or Paused become Ready.
    bool Stop();
    void SetNone() { m_State.store(kNone, std::memory_order_release); }
    void ResetRetryBackoff();

    void SetRecordingFolder(SessionData& session) override;
    void OnSessionClosed(SessionData& session) override;

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    int32_t GetWait() const { return m_Wait.load(std::memory_order_acquire); }
    uint32_t GetRetryIndex() const { return m_RetryIndex.load(std::memory_order_acquire); }
    const std::set<String>& GetUndeletableFolders() const { return m_Undeletable; }

private:
    bool IsRunning() const
    {
        const int state = m_State.load(std::memory_order_acquire);
        return state == kRunning || state == kPaused;
    }
    void OnRequestDone(CloudRequestHandler& handler) override;
    void Schedule(void (*job)(void*)) { m_Queue->ScheduleJob(job, this); }
    static void DispatchNextJob(void* self) { static_cast<DataDispatcher*>(self)->DispatchNext(); }
    static void ResendJob(void* self) { static_cast<DataDispatcher*>(self)->Resend(); }
    static void RequestFinishedJob(void* self) { static_cast<DataDispatcher*>(self)->RequestFinished(); }

    void DispatchNext();
    bool SendStoredSession(SessionData& session);
    SessionData* FindStoredSession();
    uint32_t PrepareBatch(SessionData& session);
    void SetBatchHeaders();
    void SendBatch();
    void Resend();
    void RequestFinished();
    void ReportDeleteFailed(SessionData& session);
    int32_t FormatOf(const SessionData& session) const;
    bool IsExpired(uint32_t creationTime, int64_t now);
    // Deletes the folder; keeps the undeletable set up to date.
    bool DeleteFolder(SessionData& session, const String& folderName);
    void ReleaseInFlight();

    std::atomic<int> m_State{kNone};
    DispatchConfig m_Config;
    bool m_Configured = false;
    String m_ArchiveFolder;
    CloudJobQueue* m_Queue = nullptr;
    String m_RecordingFolder;
    std::atomic<bool> m_Idle{true};
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    uint32_t m_BatchSize = 0;
    uint32_t m_RetryCount = 0;
    std::atomic<uint32_t> m_RetryIndex{0};
    std::atomic<int64_t> m_FailureTime{0};
    std::atomic<int32_t> m_Wait{0};
    uint32_t m_ContinuousCount = 0;
    uint32_t m_ExpiredDropped = 0;
    CloudWebRequest& m_Request;
    // The request is sent from jobs and polled on the main thread; the lock
    // also holds the configuration, which the main thread replaces.
    std::mutex m_RequestLock;
    CloudRequestHandler m_Handler;
    String m_Body;
    SessionData* m_InFlight = nullptr;
    SessionData m_StoredSession;
    std::set<String> m_Undeletable;
};
