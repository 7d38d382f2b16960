/*
 * Sorts a stream of queued event records into sessions kept in a few fixed slots. QueueEvent hands
 * a record to the job queue; the job adds it to the open slot, or to a free one, then closes the
 * session or arms its time-out. Update watches that time-out and schedules the close as a further
 * job, so the main thread and the worker meet in atomics and the header lock. Init comes first,
 * then Start.
 */
#include "Runtime/OnlineServices/Cloud/SessionContainer.h"

#include "Runtime/OnlineServices/Cloud/CloudClock.h"
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"

namespace
{
uint64_t PackTimedSession(uint16_t slot, uint32_t creationTime)
{
    // The slot sits above the 32 bits of the time: slot 2 at time 5 packs to 0x200000005, and a
    // right shift by 32 gives the slot back.
    return (static_cast<uint64_t>(slot) << 32) | creationTime;
}
} // namespace

bool SessionContainer::Init(const String& archiveFolder, CloudJobQueue* queue)
{
    if (GetState() != kNone)
        return false;
    for (uint32_t i = 0; i < kSlotCount; ++i)
        m_Slots[i].Attach(archiveFolder, this, static_cast<uint16_t>(i));
    m_Queue = queue;
    m_CurrentSlot = kSlotCount;
    // Stored last, so a thread that reads kReady also sees the slots and the queue.
    m_State.store(kReady, std::memory_order_release);
    return true;
}

bool SessionContainer::Start(const String& header, int32_t eventThreshold, int32_t sessionTimeout)
{
    const State state = GetState();
    if (state == kNone)
        return false;
    if (state == kRunning)
        return true;
    {
        // Events queued while paused or ready may be taking a slot (and the
        // header with it) on the cloud worker right now.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Header = header;
    }
    m_EventThreshold.store(eventThreshold, std::memory_order_relaxed);
    m_SessionTimeout.store(sessionTimeout, std::memory_order_relaxed);
    Disarm();
    m_TimedSession.store(0, std::memory_order_release);
    m_SeenTimedSession = 0;
    m_State.store(kRunning, std::memory_order_release);
    return true;
}

bool SessionContainer::Pause(bool flushNow)
{
    if (GetState() != kRunning)
        return false;
    m_State.store(kPaused, std::memory_order_release);
    if (flushNow)
        ScheduleCloseCurrent();
    return true;
}

bool SessionContainer::Stop()
{
    if (!IsRunningOrPaused())
        return false;
    m_State.store(kReady, std::memory_order_release);
    Disarm();
    // With events still queued the close is left to AddEvent: a job that finds the container
    // stopped and itself the last one closes the session.
    if (GetQueuedEventJobs() == 0 && IsRecording())
        ScheduleCloseCurrent();
    return true;
}

bool SessionContainer::ScheduleCloseCurrent()
{
    return m_Queue != nullptr && m_Queue->ScheduleJob(&CloseCurrentJob, this);
}

bool SessionContainer::QueueEvent(CloudEventRecord* record)
{
    if (record == nullptr || !IsRunningOrPaused() || m_Queue == nullptr)
        return false;
    // Counted before scheduling, as the job may run and subtract before ScheduleJob returns.
    m_QueuedEventJobs.fetch_add(1, std::memory_order_acq_rel);
    record->container = this;
    record->AddRef();
    if (!m_Queue->ScheduleJob(&AddEventJob, record))
    {
        m_QueuedEventJobs.fetch_sub(1, std::memory_order_acq_rel);
        record->Release();
        return false;
    }
    return true;
}

void SessionContainer::AddEventJob(void* userData)
{
    CloudEventRecord* record = static_cast<CloudEventRecord*>(userData);
    SessionContainer& self = *record->container;
    self.AddEvent(*record);
    record->Release();
    // Lowered after the event is stored, so the count includes the running job and AddEvent reads
    // 1 when nothing waits behind it.
    self.m_QueuedEventJobs.fetch_sub(1, std::memory_order_acq_rel);
}

void SessionContainer::CloseCurrentJob(void* userData)
{
    SessionContainer& self = *static_cast<SessionContainer*>(userData);
    if (!self.IsRecording())
        return;
    self.Disarm();
    self.CloseSession(self.m_CurrentSlot);
}

void SessionContainer::TimeoutCloseJob(void* userData)
{
    SessionData& session = *static_cast<SessionData*>(userData);
    SessionContainer& self = *session.GetContainer();
    // Closing clears both flags, so a time-out job that comes after another close does nothing.
    if (session.pending && session.timedOut && self.IsRunningOrPaused())
        self.CloseSession(session.GetSlotIndex());
}

bool SessionContainer::AcquireSlot()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (uint32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_Slots[i].inUse)
            continue;
        m_Slots[i].inUse = true;
        m_Slots[i].SetHeader(m_Header);
        m_CurrentSlot = i;
        return true;
    }
    // Slots stay taken while the sink holds their sessions; with none free, AddEvent drops the
    // event.
    m_CurrentSlot = kSlotCount;
    return false;
}

void SessionContainer::AddEvent(CloudEventRecord& record)
{
    if (!IsRecording() && !AcquireSlot())
        return;
    SessionData* session = &m_Slots[m_CurrentSlot];
    const String groupKey = record.GetGroupKey();
    // A change of key closes the session and opens another. Kind 3 does so even for an equal key,
    // so three such events with one url make three sessions.
    if (!groupKey.Empty() || !session->GetGroupKey().Empty())
    {
        if (session->GetEventCount() == 0)
            session->SetGroupKey(groupKey);
        else if (!(groupKey == session->GetGroupKey()) || record.kind == 3)
        {
            Disarm();
            CloseSession(m_CurrentSlot);
            if (!AcquireSlot())
                return;
            session = &m_Slots[m_CurrentSlot];
            session->SetGroupKey(groupKey);
        }
    }
    session->AddEvent(&record);
    const int32_t threshold = m_EventThreshold.load(std::memory_order_relaxed);
    bool close = threshold > 0 && session->GetEventCount() >= static_cast<size_t>(threshold);
    if (IsRunningOrPaused())
    {
        if ((record.flags & 1u) != 0)
            close = true;
        else if ((record.flags & 2u) != 0)
        {
            session->Save();
            if (session->GetEventCount() == 1 && m_Sink != nullptr)
                m_Sink->SetRecordingFolder(*session);
        }
        // Armed by the first event that leaves the session open; later events find pending set and
        // do not extend the time.
        if (!session->pending && !close)
        {
            ArmTimeout(*session);
            return;
        }
    }
    else if (GetQueuedEventJobs() == 1)
        close = true;
    if (close)
    {
        Disarm();
        CloseSession(m_CurrentSlot);
    }
}

void SessionContainer::ArmTimeout(SessionData& session)
{
    // Published before the flag, so that Update, once it sees the flag, loads this session's word.
    m_TimedSession.store(PackTimedSession(session.GetSlotIndex(), session.GetCreationTime()),
                         std::memory_order_release);
    session.pending = true;
    session.timedOut = false;
    m_TimeoutArmed.store(1, std::memory_order_release);
}

void SessionContainer::Update()
{
    if (GetState() != kRunning || m_TimeoutArmed.load(std::memory_order_acquire) == 0)
        return;
    const uint64_t timed = m_TimedSession.load(std::memory_order_acquire);
    const int64_t now = GetCloudTime();
    // Time runs from the first update that sees a new word, not from the creation time in it: seen
    // at 1000 with a time-out of 30, the close is scheduled at 1030.
    if (timed != m_SeenTimedSession)
    {
        m_SeenTimedSession = timed;
        m_TimedSince = now;
    }
    if (now - m_TimedSince < m_SessionTimeout.load(std::memory_order_relaxed))
        return;
    // The side that swaps 1 for 0 owns the time-out; if a close disarmed it first, nothing is
    // scheduled.
    if (m_TimeoutArmed.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    SessionData& session = m_Slots[(timed >> 32) % kSlotCount];
    session.timedOut = true;
    m_Queue->ScheduleJob(&TimeoutCloseJob, &session);
}

void SessionContainer::CloseSession(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    if (slot == m_CurrentSlot)
        m_CurrentSlot = kSlotCount;
    SessionData& session = m_Slots[slot];
    if (session.dirty)
        session.Save();
    session.pending = false;
    session.timedOut = false;
    // The sink runs before the clearing below and may mark the session held, which keeps its
    // contents and its slot.
    if (m_Sink != nullptr && IsRunningOrPaused())
        m_Sink->OnSessionClosed(session);
    if (!session.held)
        session.Clear();
}
