/*
 * Uploads session events batch by batch, with m_InFlight marking the session being sent. After
 * Init and Start, the DispatchNext job picks a stored session and PrepareBatch builds and sends
 * its first batch. Update polls the request on the main thread, and its completion reaches
 * OnRequestDone, which either sets a wait that ends in Resend or schedules RequestFinished. That
 * job drops the delivered events, then sends the next batch or deletes the folder and moves on.
 * Jobs and the main thread share the request through m_RequestLock.
 */
#include "Runtime/OnlineServices/Cloud/DataDispatcher.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/OnlineServices/Cloud/CloudClock.h"
#include "Runtime/OnlineServices/Cloud/CloudEvent.h"
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"

namespace
{
constexpr int32_t kDefaultRetryWait = 60;

String CountText(unsigned long value)
{
    return FormatString("%lu", value);
}

// The 128-bit hash as 32 lower-case digits of its bytes in memory order.
String BlockId(const String& body)
{
    // The halves go in as zero seeds and come back as the hash, so equal bodies give equal ids.
    uint64_t halves[2] = {0, 0};
    SpookyHash128(body.CStr(), body.Length(), &halves[0], &halves[1]);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(halves);
    String text;
    for (int i = 0; i < 16; ++i)
        text += FormatString("%02x", bytes[i]);
    return text;
}
} // namespace

DataDispatcher::~DataDispatcher()
{
    // The request is owned elsewhere and may live longer, while the handler it points to is a
    // member that dies here.
    m_Request.SetHandler(nullptr);
}

bool DataDispatcher::Init(const String& archiveFolder, char* readBuffer, size_t bufferSize, CloudJobQueue* queue)
{
    if (GetState() != kNone)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = bufferSize;
    m_Queue = queue;
    m_InFlight = nullptr;
    m_StoredSession.Clear();
    m_RecordingFolder.Clear();
    m_StoredSession.SetArchiveFolder(archiveFolder);
    m_Handler.SetListener(this);
    m_Request.SetHandler(&m_Handler);
    // Stored last with release order, so a thread that reads kReady also sees the fields set
    // above.
    m_State.store(kReady, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig& config, const CloudHeaderMap& headers)
{
    const State state = GetState();
    if (state == kNone)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        m_Config = config;
        m_Configured = true;
        m_Request.RequestHeaders() = headers;
    }
    if (state == kRunning)
        return true;
    m_State.store(kRunning, std::memory_order_release);
    // A batch left in flight by Stop is picked up by Update's polling once the state is running
    // again, so it needs no new dispatch.
    if (m_InFlight == nullptr)
        Schedule(&DispatchNextJob);
    return true;
}

bool DataDispatcher::Stop()
{
    if (!IsRunning())
        return false;
    m_State.store(kReady, std::memory_order_release);
    return true;
}

bool DataDispatcher::ScheduleDispatch()
{
    if (m_Queue == nullptr)
        return false;
    Schedule(&DispatchNextJob);
    return true;
}

void DataDispatcher::ResetRetryBackoff()
{
    m_RetryIndex.store(0, std::memory_order_release);
    // A wait of 0 means no resend is pending and must stay 0. A pending one is shortened to the
    // first interval, still counted from the old failure time.
    if (m_Wait.load(std::memory_order_acquire) != 0)
        m_Wait.store(m_Configured && !m_Config.retryIntervals.empty() ? m_Config.retryIntervals[0] : kDefaultRetryWait,
                     std::memory_order_release);
}

void DataDispatcher::Update()
{
    if (GetState() != kRunning)
        return;
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        // Poll can call OnRequestDone before it returns, so that callback runs with this
        // non-recursive lock held and must not take it again.
        m_Request.Poll();
    }
    const int32_t wait = m_Wait.load(std::memory_order_acquire);
    if (wait != 0 && GetCloudTime() - m_FailureTime.load(std::memory_order_acquire) >= wait)
    {
        // Cleared before scheduling, so that the next frame does not queue a second resend for the
        // same wait.
        m_Wait.store(0, std::memory_order_release);
        Schedule(&ResendJob);
    }
}

void DataDispatcher::OnRequestDone(CloudRequestHandler& handler)
{
    if (!IsRunning())
        return;
    const int code = m_Request.GetResponseCode();
    // A 4xx answer would be the same on every retry, so the batch counts as delivered and its
    // events are removed.
    const bool clientError = code >= 400 && code <= 499;
    if (handler.IsError() && !clientError)
    {
        const size_t count = m_Config.retryIntervals.size();
        const uint32_t index = m_RetryIndex.load(std::memory_order_acquire);
        // The index moves on before it is used and stops at the last entry: with intervals 10, 30
        // and 60, successive failures wait 30, 60 and 60 seconds.
        const uint32_t next = index + 1 < count ? index + 1 : index;
        m_RetryIndex.store(next, std::memory_order_release);
        m_FailureTime.store(GetCloudTime(), std::memory_order_release);
        m_Wait.store(count == 0 ? kDefaultRetryWait : m_Config.retryIntervals[next], std::memory_order_release);
        return;
    }
    m_Wait.store(0, std::memory_order_release);
    m_RetryIndex.store(0, std::memory_order_release);
    Schedule(&RequestFinishedJob);
}

void DataDispatcher::SetRecordingFolder(SessionData& session)
{
    m_RecordingFolder = session.GetFolderName();
}

void DataDispatcher::OnSessionClosed(SessionData& session)
{
    m_RecordingFolder.Clear();
    if (m_Idle.load(std::memory_order_acquire))
        SendStoredSession(session);
}

void DataDispatcher::DispatchNext()
{
    if (m_InFlight != nullptr)
        return;
    while (IsRunning())
    {
        SessionData* found = FindStoredSession();
        if (found == nullptr || !IsRunning())
            break;
        // A session without events is deleted at once and leaves m_InFlight null, so the loop goes
        // on to the next folder.
        SendStoredSession(*found);
        if (m_InFlight != nullptr)
            return;
    }
    m_Idle.store(true, std::memory_order_release);
    m_ContinuousCount = 0;
}

bool DataDispatcher::SendStoredSession(SessionData& session)
{
    if (!IsRunning())
        return false;
    m_Idle.store(false, std::memory_order_release);
    session.inUse = true;
    session.held = true;
    m_InFlight = &session;
    // Zero means there was nothing to send. Any other result keeps the session in flight, even if
    // the batch is only held for a pause.
    if (PrepareBatch(session) != 0)
        return true;
    DeleteFolder(session, session.GetFolderName());
    ReleaseInFlight();
    return false;
}

void DataDispatcher::ReleaseInFlight()
{
    if (m_InFlight != nullptr)
        m_InFlight->Clear();
    m_InFlight = nullptr;
    m_Idle.store(true, std::memory_order_release);
}

bool DataDispatcher::IsExpired(uint32_t creationTime, int64_t now)
{
    int32_t expiry;
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        expiry = m_Config.sessionExpiry;
    }
    // With an expiry of 2592000, a session created at 1700000000 expires at 1702592000. The sum is
    // made in 64 bits so that it cannot wrap. An expiry or creation time of 0 means the session
    // never expires.
    return expiry != 0 && creationTime != 0 && now >= static_cast<int64_t>(creationTime) + expiry;
}

bool DataDispatcher::DeleteFolder(SessionData& session, const String& folderName)
{
    // A session never written has no folder; the archive folder itself is never deleted.
    if (folderName.Empty())
        return true;
    const bool deleted = session.DeleteSessionFolder(folderName);
    if (deleted)
        m_Undeletable.erase(folderName);
    else
        m_Undeletable.insert(folderName);
    return deleted;
}

SessionData* DataDispatcher::FindStoredSession()
{
    const int64_t now = GetCloudTime();
    // The second pass lists the folder again after the first has deleted what it could not use,
    // which gives failed deletions another try.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<String> entries;
        if (!GetDirectoryContents(m_ArchiveFolder, entries, kDirectoryContentsAbsolute) || entries.empty())
            return nullptr;
        for (const String& entry : entries)
        {
            const String name = GetLastPathNameComponent(entry);
            // The search ends at the folder still being recorded; neither it nor the entries
            // listed after it are touched.
            if (!m_RecordingFolder.Empty() && name == m_RecordingFolder)
                return nullptr;
            if (m_Undeletable.count(name) == 0)
            {
                // The key divided by 100000 is the creation time: 170000000012345 gives
                // 1700000000.
                const uint64_t key = ParseSessionKey(name.CStr());
                if (IsExpired(static_cast<uint32_t>(key / 100000), now))
                    ++m_ExpiredDropped;
                else if (!m_StoredSession.HasDoneMarker(name) &&
                         m_StoredSession.LoadSession(name, m_ReadBuffer, m_ReadBufferSize))
                    return &m_StoredSession;
            }
            // Reached by folders that are expired, marked done, unloadable or known as
            // undeletable. A failed load may leave partial data, so the session is cleared before
            // it is reused.
            m_StoredSession.Clear();
            DeleteFolder(m_StoredSession, name);
        }
    }
    return nullptr;
}

int32_t DataDispatcher::FormatOf(const SessionData& session) const
{
    const String& key = session.GetGroupKey();
    // The group key starts with the format number, and atoi stops at the first non-digit, so
    // "3|abc" gives 3.
    return key.Empty() ? m_Config.format : std::atoi(key.CStr());
}

uint32_t DataDispatcher::PrepareBatch(SessionData& session)
{
    std::lock_guard<std::mutex> lock(m_RequestLock);
    size_t count = session.GetEventCount();
    if (m_Config.maxEventsPerRequest != 0 && count > static_cast<size_t>(m_Config.maxEventsPerRequest))
        count = static_cast<size_t>(m_Config.maxEventsPerRequest);
    // RequestFinished removes this many events. With 7 events and a limit of 5, the first batch
    // takes 5 and the next one 2.
    m_BatchSize = static_cast<uint32_t>(count);
    if (count == 0)
        return 0;
    const int32_t format = FormatOf(session);
    if (format == 3)
    {
        const String& key = session.GetGroupKey();
        const size_t bar = key.Find('|');
        // The URL is the part after the bar; a key with no bar, or with nothing behind it, is used
        // whole.
        m_Request.SetURL(bar == String::npos || bar + 1 >= key.Length() ? key : key.Substr(bar + 1));
        m_Body = session.GetEvents()[0]->text;
        m_BatchSize = 1;
    }
    else if (format == 1)
    {
        m_Request.SetURL(m_Config.format1Url);
        m_Body = session.BuildObjectBody(count, m_Config.format1HeaderKey, m_Config.format1EventsKey, nullptr);
    }
    else
    {
        m_Request.SetURL(m_Config.format2Url);
        m_Body = session.BuildLinesBody(count, m_Config.format2HeaderKey, nullptr);
    }
    SetBatchHeaders();
    ++m_ContinuousCount;
    // With a limit of 20, batches 1 to 20 go out directly and the 21st is held. It then counts as
    // the first of the new run.
    if (m_Config.maxContinuousRequests != 0 && m_Config.continuousRequestPause != 0 &&
        m_ContinuousCount > static_cast<uint32_t>(m_Config.maxContinuousRequests))
    {
        // Held: the pause runs from now, and Resend sends it afterwards.
        m_ContinuousCount = 1;
        m_FailureTime.store(GetCloudTime(), std::memory_order_release);
        m_Wait.store(m_Config.continuousRequestPause, std::memory_order_release);
    }
    else
        SendBatch();
    return m_BatchSize;
}

void DataDispatcher::SetBatchHeaders()
{
    m_Request.SetRequestHeader("Accept", "*/*");
    m_Request.SetRequestHeader("Content-Type", "application/json");
    m_Request.SetRequestHeader("event_count", CountText(m_BatchSize));
    // The request keeps a pointer into m_Body, so the body must stay unchanged until the transfer
    // ends.
    m_Request.SetUploadData(m_Body.CStr(), static_cast<uint32_t>(m_Body.Length()));
    m_Request.SetRequestHeader("data_block_id", BlockId(m_Body));
    m_Request.SetRequestHeader("expired_session_dropped", CountText(m_ExpiredDropped));
    // The count has been handed to this batch's header, so the next batch reports only later
    // drops.
    m_ExpiredDropped = 0;
    m_RetryCount = 0;
}

// Called with the request lock held.
void DataDispatcher::SendBatch()
{
    // The first send of a batch carries 1, its first resend 2. Body and block id stay the same
    // across resends.
    ++m_RetryCount;
    m_Request.SetRequestHeader("data_retry_count", CountText(m_RetryCount));
    m_Request.SetRequestHeader("continuous_request", CountText(m_ContinuousCount));
    m_Request.Send();
}

void DataDispatcher::Resend()
{
    if (m_InFlight == nullptr || GetState() != kRunning)
        return;
    if (IsExpired(m_InFlight->GetCreationTime(), GetCloudTime()))
    {
        ++m_ExpiredDropped;
        const String folderName = m_InFlight->GetFolderName();
        if (DeleteFolder(*m_InFlight, folderName))
        {
            ReleaseInFlight();
            DispatchNext();
            return;
        }
        // The marker keeps FindStoredSession from loading the folder again, which now only has to
        // be deleted.
        m_InFlight->CreateDoneMarker(folderName);
        ReportDeleteFailed(*m_InFlight);
        return;
    }
    // Taken this late because IsExpired and ReportDeleteFailed lock the same mutex themselves.
    std::lock_guard<std::mutex> lock(m_RequestLock);
    SendBatch();
}

void DataDispatcher::RequestFinished()
{
    // Done before the state check, so that a stopped dispatcher saves only the events not yet
    // delivered. After a delete-failed report no session is in flight and nothing is removed.
    if (m_InFlight != nullptr)
        m_InFlight->RemoveFirst(m_BatchSize);
    if (!IsRunning())
    {
        if (m_InFlight != nullptr)
        {
            if (m_InFlight->GetEventCount() == 0)
                DeleteFolder(*m_InFlight, m_InFlight->GetFolderName());
            else
                m_InFlight->Save();
        }
        ReleaseInFlight();
        return;
    }
    if (m_InFlight != nullptr)
    {
        // Zero means the session has no events left, so its folder can go.
        if (PrepareBatch(*m_InFlight) != 0)
            return;
        const String folderName = m_InFlight->GetFolderName();
        if (!DeleteFolder(*m_InFlight, folderName))
        {
            m_InFlight->CreateDoneMarker(folderName);
            ReportDeleteFailed(*m_InFlight);
            return;
        }
        ReleaseInFlight();
    }
    DispatchNext();
}

void DataDispatcher::ReportDeleteFailed(SessionData& session)
{
    m_Undeletable.insert(session.GetFolderName());
    std::lock_guard<std::mutex> lock(m_RequestLock);
    const int32_t format = FormatOf(session);
    m_BatchSize = 0;
    if (format != 3)
    {
        const String event = BuildDeleteFailedEvent(session);
        if (format == 1)
        {
            m_Request.SetURL(m_Config.format1Url);
            m_Body = session.BuildObjectBody(0, m_Config.format1HeaderKey, m_Config.format1EventsKey, &event);
        }
        else
        {
            m_Request.SetURL(m_Config.format2Url);
            m_Body = session.BuildLinesBody(0, m_Config.format2HeaderKey, &event);
        }
        m_BatchSize = 1;
    }
    // The body is already built from the session, which this call clears. With m_InFlight null,
    // the end of this request leads straight to DispatchNext.
    ReleaseInFlight();
    SetBatchHeaders();
    SendBatch();
}
