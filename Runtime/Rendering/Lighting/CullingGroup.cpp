/*
 * Tracks, for groups of bounding spheres, whether each sphere is visible to a camera and in which
 * distance band it lies, and reports the changes. A state byte per sphere holds the band in its
 * low seven bits plus a visible flag, and is kept twice: as last evaluated and as last sent.
 * Enabled groups sit in a shared list. For a camera, EvaluateCullingGroups frees queued groups,
 * gathers work from the enabled ones, evaluates their spheres in parallel jobs, waits, and only
 * then compares the two states and sends events.
 */
#include "Runtime/Rendering/Lighting/CullingGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/CullingStartupObjects.h"
#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

// Stores the pointer without copying, so the spheres must stay alive while the group uses them.
// The capacity is set first because the count is checked against it.
void CullingGroupData::SetBoundingSpheres(Vector4f* spheres, int32_t capacity)
{
    m_Spheres = spheres;
    m_Capacity = spheres != nullptr ? std::max(capacity, 0) : 0;
    SetBoundingSphereCount(m_Capacity);
}

// A refused count leaves the old one in force. New spheres start at 0 in both arrays, so one that
// evaluates to hidden in band 0 causes no event.
void CullingGroupData::SetBoundingSphereCount(int32_t n)
{
    if (n > m_Capacity || n < 0)
    {
        WarningString("Bounding sphere count must be less or equal to the bounding sphere array.");
        return;
    }
    m_CurrentStates.resize(size_t(n), 0);
    m_SentStates.resize(size_t(n), 0);
    m_Count = n;
}

// The last sphere fills the gap, so its index changes: erasing 1 of 4 moves sphere 3 to 1, in the
// caller's array too. Both states move with it, else the next comparison would report a change
// that never took place.
void CullingGroupData::EraseSwapBack(int32_t index)
{
    if (index < 0 || index >= m_Count)
    {
        ErrorString("CullingGroup index is out of bounds");
        return;
    }
    --m_Count;
    m_Spheres[index] = m_Spheres[m_Count];
    m_CurrentStates[size_t(index)] = m_CurrentStates[size_t(m_Count)];
    m_SentStates[size_t(index)] = m_SentStates[size_t(m_Count)];
    m_CurrentStates.resize(size_t(m_Count));
    m_SentStates.resize(size_t(m_Count));
}

// In options, the bit of value 1 ignores visibility and that of value 2 ignores the band. A null
// result only counts.
int32_t CullingGroupData::QueryIndices(bool visible, int32_t distanceIndex, int32_t options, int32_t* result,
                                       int32_t resultLength, int32_t firstIndex) const
{
    if (firstIndex < 0)
        return 0;
    // The length limits the spheres looked at, so matches cannot overrun the buffer: from 10 with
    // length 4 it scans 10 to 13 at most. The sum is made in 64 bits because it could overflow 32.
    const int32_t end =
        result != nullptr ? int32_t(std::min<int64_t>(int64_t(firstIndex) + resultLength, m_Count)) : m_Count;
    int32_t matches = 0;
    for (int32_t i = firstIndex; i < end; ++i)
    {
        const uint8_t state = m_CurrentStates[size_t(i)];
        const bool visibleMatch = (options & 1) != 0 || ((state & kCullingGroupVisible) != 0) == visible;
        const bool distanceMatch = (options & 2) != 0 || int32_t(state & 0x7F) == distanceIndex;
        if (visibleMatch && distanceMatch)
        {
            if (result != nullptr)
                result[matches] = i;
            ++matches;
        }
    }
    return matches;
}

bool CullingGroupData::SetBoundingDistances(const float* distances, int32_t count)
{
    if (distances == nullptr || count <= 0)
    {
        m_SquaredDistances.clear();
        m_LastDistanceInfinite = false;
        return true;
    }
    if (count > kCullingGroupMaxDistances)
    {
        ErrorString(
            FormatString("CullingGroup only supports a maximum of %i bounding distances.", kCullingGroupMaxDistances));
        return false;
    }
    // The checks come before the assignment, so a refused list leaves the earlier distances in
    // place. Equal neighbours are accepted.
    for (int32_t i = 0; i + 1 < count; ++i)
        if (distances[i] > distances[i + 1])
        {
            ErrorString("CullingGroup bounding distances must be sorted in ascending order.");
            return false;
        }
    m_SquaredDistances.assign(size_t(count), 0.0f);
    for (int32_t i = 0; i < count; ++i)
        m_SquaredDistances[size_t(i)] = distances[i] * distances[i];
    m_LastDistanceInfinite = distances[count - 1] >= std::numeric_limits<float>::infinity();
    return true;
}

void CullingGroupData::PrepareWork(int32_t cameraInstanceId, const Vector3f& reference, CullingGroupWork& work)
{
    work.group = this;
    // The spheres are copied, but states and distances are pointers into this group, so neither
    // array may be resized until the evaluation ends.
    work.spheres.assign(m_Spheres, m_Spheres + m_Count);
    work.states = m_CurrentStates.data();
    work.count = m_Count;
    work.squaredDistances = m_SquaredDistances.data();
    work.distanceCount = int32_t(m_SquaredDistances.size());
    const bool withDistance = !m_SquaredDistances.empty();
    // Id 0 never matches, even when the group's target is 0 as well.
    const bool withVisibility = cameraInstanceId != 0 && cameraInstanceId == m_TargetCamera;
    work.mode = (withVisibility ? 1 : 0) | (withDistance ? 2 : 0);
    work.reference = reference;
    work.cullBeyond = withDistance && !m_LastDistanceInfinite;
}

// Distance goes first because it overwrites the whole state byte, visible flag included; the
// visibility step then sets the flag beside the band. Separate ranges write separate state bytes,
// so jobs can share a group.
void EvaluateCullingGroupRange(const CullingGroupWork& work, const CullingGroupVisibilityTest& test, int32_t first,
                               int32_t end)
{
    end = std::min(end, work.count);
    const size_t distanceCount = size_t(work.distanceCount);
    if ((work.mode & 2) != 0)
        for (int32_t i = first; i < end; ++i)
        {
            const Vector4f& s = work.spheres[size_t(i)];
            const float dx = s.x - work.reference.x, dy = s.y - work.reference.y, dz = s.z - work.reference.z;
            // With bounds 10 and 20, a sphere 15 away with radius 5 has v = 225 - 25 = 200; of 100
            // and 400 only 100 lies below that, so its band is 1. A value equal to a bound stays
            // in the nearer band.
            const float v = dx * dx + dy * dy + dz * dz - s.w * s.w;
            uint8_t band = 0;
            for (size_t d = 0; d < distanceCount; ++d)
                band = uint8_t(band + (work.squaredDistances[d] < v ? 1 : 0));
            work.states[i] = band;
        }
    if ((work.mode & 1) != 0 && test.occlusion != nullptr && test.visibility != nullptr)
    {
        static_assert(sizeof(Vector4f) == sizeof(float[4]));
        test.occlusion->MarkVisibleSpheres(reinterpret_cast<const float(*)[4]>(work.spheres.data()), test.visibility,
                                           first, end, work.states, kCullingGroupVisible, true);
    }
    else if ((work.mode & 1) != 0)
        for (int32_t i = first; i < end; ++i)
        {
            const Vector4f& s = work.spheres[size_t(i)];
            bool visible = true;
            // The sphere must reach inside each plane: with radius 2, a centre distance of -1.5
            // passes and -2 fails. Without planes it counts as visible.
            for (int p = 0; p < test.planeCount && visible; ++p)
                visible = test.planes[p].GetDistanceToPoint(Vector3f(s.x, s.y, s.z)) > -s.w;
            uint8_t& state = work.states[i];
            state = uint8_t(visible ? (state | kCullingGroupVisible) : (state & ~kCullingGroupVisible));
        }
    else if (work.mode == 0)
        for (int32_t i = first; i < end; ++i)
            work.states[i] = uint8_t(work.states[i] & ~kCullingGroupVisible);
    // Past the last finite bound a sphere is hidden even if the camera sees it: with two bounds
    // that is band 2. PrepareWork turns this off when the last bound is infinite.
    if (work.cullBeyond)
        for (int32_t i = first; i < end; ++i)
            if ((work.states[i] & 0x7F) >= distanceCount)
                work.states[i] = uint8_t(work.states[i] & ~kCullingGroupVisible);
}

void CullingGroupData::Evaluate(int32_t cameraInstanceId, const Plane* planes, int planeCount,
                                const Vector3f& reference)
{
    if (m_Count == 0)
        return;
    CullingGroupWork work;
    PrepareWork(cameraInstanceId, reference, work);
    CullingGroupVisibilityTest test;
    test.planes = planes;
    test.planeCount = planeCount;
    EvaluateCullingGroupRange(work, test, 0, work.count);
}

// Pass 0 takes changed spheres that are now visible, pass 1 the remaining changes, which are now
// hidden. Marking a state as sent at once keeps pass 1 from taking it again.
void CullingGroupData::DeliverEvents(std::vector<CullingGroupEvent>& first, std::vector<CullingGroupEvent>& second)
{
    first.clear();
    second.clear();
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < m_Count; ++i)
        {
            uint8_t& sent = m_SentStates[size_t(i)];
            const uint8_t current = m_CurrentStates[size_t(i)];
            if (current == sent || (pass == 0 && (current & kCullingGroupVisible) == 0))
                continue;
            CullingGroupEvent event;
            event.index = i;
            event.previousState = sent;
            event.currentState = current;
            (pass == 0 ? first : second).push_back(event);
            sent = current;
        }
}

// One job per started 256 spheres, capped by 16 and by twice the workers plus two: 600 spheres and
// 4 workers give min(10, 3, 16) = 3.
int32_t CullingGroupJobCount(int32_t totalSpheres, int32_t workerCount)
{
    if (workerCount <= 0)
        return 1;
    return std::max(1, std::min({2 * workerCount + 2, (totalSpheres + 255) / 256, 16}));
}

void ScriptCullingGroupEventSink::SendEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    if (GetMonoManager() == nullptr)
        return;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingObjectPtr managed = group.GetManagedObject();
    if (common.CullingGroup_SendEvents.IsNull() || managed == nullptr)
        return;
    ManagedCall call(common.CullingGroup_SendEvents);
    call.AddObject(managed);
    // The script gets the raw address of the events, which holds only during the call, as
    // EvaluateCullingGroups refills the vectors for the next group.
    call.AddIntPtr(reinterpret_cast<intptr_t>(events));
    call.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

namespace
{
constinit ScriptCullingGroupEventSink s_ScriptSink;
constinit Seam<CullingGroupEventSinkInterface> s_EventSinkSeam("Rendering", "CullingGroupEventSinkInterface",
                                                               SeamNeed::kOptional, s_ScriptSink);

// Groups the finalizer found undisposed, freed on the main thread.
CriticalSection s_QueuedLock;
std::vector<CullingGroup*> s_QueuedDisposals;

DynamicArray<void*>* EnabledGroups()
{
    return GetCullingModuleArray();
}

struct EvaluationJobs
{
    std::vector<CullingGroupWork> work;
    CullingGroupVisibilityTest test;
    int32_t perJob = 0;
    int32_t total = 0;

    // Job j handles spheres [j x perJob, (j + 1) x perJob) counted across the groups.
    static void Run(void* data, unsigned job)
    {
        EvaluationJobs& jobs = *static_cast<EvaluationJobs*>(data);
        int32_t first = int32_t(job) * jobs.perJob;
        const int32_t last = std::min(first + jobs.perJob, jobs.total);
        int32_t groupStart = 0;
        for (const CullingGroupWork& work : jobs.work)
        {
            const int32_t groupEnd = groupStart + work.count;
            // A job may cross groups: with two groups of 300 and 200 per job, job 1 takes 200 to
            // 300 of the first and then, with first moved on to 300, 0 to 100 of the second.
            if (first < groupEnd && first < last)
            {
                const int32_t end = std::min(groupEnd, last);
                EvaluateCullingGroupRange(work, jobs.test, first - groupStart, end - groupStart);
                first = end;
            }
            groupStart = groupEnd;
        }
    }
};
} // namespace

Seam<CullingGroupEventSinkInterface>& CullingGroupEventSinkSeam()
{
    return s_EventSinkSeam;
}

CullingGroup* CullingGroup::Create(ScriptingObjectPtr managed)
{
    CullingGroup* group = new CullingGroup();
    group->m_Owner.AcquireStrong(managed);
    group->SetEnabled(true);
    return group;
}

void CullingGroup::Dispose(CullingGroup* group)
{
    if (group == nullptr)
        return;
    // The group leaves the enabled list before deletion, which would otherwise leave a dangling
    // pointer there.
    group->SetEnabled(false);
    group->m_Owner.Release();
    group->m_SphereArray.Release();
    delete group;
}

// Only queues the group, because taking it off the enabled list here could collide with the main
// thread walking that list. A null group is logged but not queued.
void CullingGroup::FinalizerFailure(CullingGroup* group)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    if (group == nullptr)
        return;
    CriticalSection::AutoLock lock(s_QueuedLock);
    s_QueuedDisposals.push_back(group);
}

void DisposeQueuedCullingGroups()
{
    std::vector<CullingGroup*> queued;
    {
        CriticalSection::AutoLock lock(s_QueuedLock);
        // Swapping under the lock lets finalizers queue more while the taken groups are disposed
        // outside it.
        queued.swap(s_QueuedDisposals);
    }
    for (CullingGroup* group : queued)
        CullingGroup::Dispose(group);
}

void CullingGroup::SetEnabled(bool enabled)
{
    DynamicArray<void*>* list = EnabledGroups();
    if (list == nullptr || enabled == GetEnabled())
        return;
    if (enabled)
    {
        m_ListIndex = int32_t(list->Size());
        list->PushBack(this);
        return;
    }
    // The last group moves into the freed slot: from A, B, C, removing A leaves C, B. This group's
    // index becomes -1 only at the end, since for the last entry moved is this very group.
    const size_t last = list->Size() - 1;
    CullingGroup* moved = static_cast<CullingGroup*>((*list)[last]);
    (*list)[size_t(m_ListIndex)] = moved;
    moved->m_ListIndex = m_ListIndex;
    list->PopBack();
    m_ListIndex = -1;
}

void CullingGroup::SetBoundingSpheres(Vector4f* spheres, int32_t capacity, ScriptingObjectPtr array)
{
    if (spheres == nullptr)
        array = nullptr;
    // The strong handle keeps the script array alive while its spheres are used by pointer. The
    // second test catches a handle still held although its target reads as null.
    if (array != m_SphereArray.GetTarget() || m_SphereArray.IsEmpty() != (array == nullptr))
    {
        m_SphereArray.Release();
        if (array != nullptr)
            m_SphereArray.AcquireStrong(array);
    }
    CullingGroupData::SetBoundingSpheres(spheres, capacity);
}

void CullingGroup::SetDistanceReferencePoint(const Vector3f& point)
{
    m_Point = point;
    m_ReferenceTransform = PPtr<Transform>();
    CullingGroupData::SetDistanceReferencePoint(point);
}

void CullingGroup::SetDistanceReferenceTransform(Transform* transform)
{
    m_ReferenceTransform = PPtr<Transform>(transform);
}

// The transform is read anew at each call, so the reference follows its movement; when it does not
// resolve, the last point set is used.
Vector3f CullingGroup::GetDistanceReference() const
{
    if (Transform* transform = m_ReferenceTransform.Resolve())
        return transform->GetPosition();
    return m_Point;
}

size_t GetEnabledCullingGroupCount()
{
    DynamicArray<void*>* list = EnabledGroups();
    return list != nullptr ? list->Size() : 0;
}

CullingGroup* GetEnabledCullingGroup(size_t index)
{
    return static_cast<CullingGroup*>((*EnabledGroups())[index]);
}

void EvaluateCullingGroups(const CullingGroupVisibilityTest& test, int32_t cameraInstanceId)
{
    // Disposal changes the enabled list, so it comes before the groups are counted.
    DisposeQueuedCullingGroups();
    const size_t groups = GetEnabledCullingGroupCount();
    if (groups == 0)
        return;
    EvaluationJobs jobs;
    jobs.test = test;
    jobs.work.resize(groups);
    for (size_t i = 0; i < groups; ++i)
    {
        CullingGroup* group = GetEnabledCullingGroup(i);
        group->PrepareWork(cameraInstanceId, group->GetDistanceReference(), jobs.work[i]);
        jobs.total += jobs.work[i].count;
    }
    if (jobs.total == 0)
        return;
    const int32_t jobCount = CullingGroupJobCount(jobs.total, GetJobWorkerCount());
    // Rounded up so that the jobs cover the total: 601 spheres in 3 jobs are 201 each, and the
    // last one stops at the total.
    jobs.perJob = (jobs.total + jobCount - 1) / jobCount;
    JobGroupHandle fence;
    SubmitParallelJob(fence, &EvaluationJobs::Run, &jobs, jobCount, nullptr);
    // The jobs read this stack object and write the groups' states, so the wait must come before
    // both the return and the event comparison.
    WaitForJobGroup(fence);

    std::vector<CullingGroupEvent> first, second;
    // The count is read again each time because handlers of the events may enable or disable
    // groups.
    for (size_t i = 0; i < GetEnabledCullingGroupCount(); ++i)
    {
        CullingGroup* group = GetEnabledCullingGroup(i);
        // A group's events go out only for its target camera; evaluations for another camera or
        // for id 0 send nothing.
        if (cameraInstanceId == 0 || group->GetTargetCamera() != cameraInstanceId)
            continue;
        group->DeliverEvents(first, second);
        s_EventSinkSeam->SendEvents(*group, first.data(), int32_t(first.size()));
        s_EventSinkSeam->SendEvents(*group, second.data(), int32_t(second.size()));
    }
}
