/*
 * Runs linking and generation of procedural materials on a worker thread, driven by the main
 * thread's Update. Main-thread calls append requests to m_Pending, which Update swaps into the
 * worker's queue once the worker is idle. The worker answers through m_ResultsQueue, guarded by
 * m_ResultsLock, and Update executes those answers. Requests carry material IDs and owned
 * snapshots, so a material may vanish while its request is under way. Generated outputs wait in
 * m_Integration until Integrate uploads them, and counters of outstanding work tell the waiting
 * calls when everything has drained.
 */
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/ProceduralMaterials/Kit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceGeneration.h"
#include "Runtime/Shell/System/SystemInfo.h"

namespace
{
SubstanceSystem* s_System = nullptr;
// A processed queue shorter than this keeps its storage for reuse; a longer one gives it back.
constexpr size_t kKeptQueueStorage = 43;
// Caps the uploads of one Update; the remaining materials stay in m_Integration for the next.
constexpr size_t kMaterialsIntegratedPerFrame = 40;
constexpr int kDeferredSteps = 600;
// Guards m_HandleUse, the record of which materials' texture inputs each kit handle has used.
std::mutex s_HandleUseLock;

// Gives null when the object no longer exists, so callers test the result each time instead of
// keeping pointers.
template <class T> T* ResolveID(int32_t id)
{
    return PPtr<T>::FromInstanceID(id).Resolve();
}
} // namespace

SubstanceSystem* CreateSubstanceSystem()
{
    if (s_System == nullptr)
        s_System = new SubstanceSystem();
    return s_System;
}

void DestroySubstanceSystem()
{
    delete s_System;
    s_System = nullptr;
}

SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

SubstanceSystem::SubstanceSystem()
{
    // The kit context and its callbacks must be in place before the thread runs, since the worker
    // uses them without further checks.
    substanceContextInit(&m_Kit, this, kSubstanceKitEngineVersion, 0);
    RegisterSubstanceKitCallbacks(m_Kit);
    m_Thread.SetName("SorviSubstanceThread");
    m_Thread.SetPriority(Thread::kLowPriority);
    m_Thread.Run(&SubstanceSystem::ThreadMain, this);
}

SubstanceSystem::~SubstanceSystem()
{
    // Quit is signalled before the wake-up, so a worker sleeping on the semaphore sees it as soon
    // as it wakes. After the join no other thread touches the queues, and they are emptied without
    // the results lock.
    m_Thread.SignalQuit();
    m_WakeUp.Signal();
    m_Thread.WaitForExit();
    for (std::vector<SubstanceRequest>* queue : {&m_Pending, &m_WorkerQueue, &m_ResultsQueue})
        for (SubstanceRequest& request : *queue)
        {
            // Requests never executed still own their snapshot and, for outputs, their pixels.
            delete request.snapshot;
            if (request.kind == kSubstanceRequestOutput)
                FreeSubstanceOutputPixels(request.image.pixels);
        }
    for (ProceduralMaterialData* snapshot : m_LinkList)
        delete snapshot;
    for (auto& entry : m_Integration)
        for (auto& output : entry.second)
            FreeSubstanceOutputPixels(output.second.pixels);
    {
        std::lock_guard<std::mutex> lock(s_HandleUseLock);
        m_HandleUse.clear();
    }
    // Handles released from here on go straight to the kit.
    if (s_System == this)
        s_System = nullptr;
    substanceContextRelease(m_Kit);
}

uint64_t SubstanceSystem::GetComputeCount() const
{
    return substanceContextGetComputeCount(m_Kit);
}

bool SubstanceSystem::IsBusy() const
{
    // Work moves from one counter to the next on its way, from requests to outputs to fences, so
    // all of them have to be looked at.
    return m_OutstandingRequests.load() > 0 || m_OutstandingOutputs.load() > 0 || m_Fences.load() > 0 ||
           !m_Integration.empty();
}

void SubstanceSystem::Enqueue(SubstanceRequest request)
{
    // m_Pending has no lock, so this belongs to the main thread; the worker posts through
    // EnqueueResult.
    m_OutstandingRequests.fetch_add(1);
    m_Pending.push_back(std::move(request));
}

void SubstanceSystem::EnqueueResult(SubstanceRequest request)
{
    // The caller must hold the results lock. Leaving it to the caller lets several results be
    // posted as one unbroken group.
    m_OutstandingRequests.fetch_add(1);
    m_ResultsQueue.push_back(std::move(request));
}

void SubstanceSystem::WaitAlertable(Semaphore& semaphore)
{
    semaphore.WaitForSignal();
}

void SubstanceSystem::LockResults()
{
    int32_t expected = 0;
    // A failed exchange writes the current lock value into expected, so it is set back to 0 before
    // the next try. The waiter flag asks Update to signal the semaphore after it has let go of the
    // lock.
    while (!m_ResultsLock.compare_exchange_strong(expected, 1))
    {
        m_ResultsWaiter.store(1);
        m_Results.WaitForSignal(1);
        expected = 0;
    }
}

// Main thread -----------------------------------------------------------------

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool clearCache)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.IsBroken() || !material.CheckNotFrozen("QueueSubstance"))
        return;
    const bool playing = IsSubstancePlayModeActive();
    if (data.linked == nullptr || data.linked->handle == nullptr)
    {
        if (playing &&
            (data.loadingBehavior == kSubstanceNoGeneration || data.loadingBehavior == kSubstanceNoGenerationCached))
            data.SetFlag(kProceduralFlagForceGeneration, true);
        // True means a link request was already waiting. This call merges into it, so its share of
        // the pending count is taken off.
        if (QueueLink(material) && !(playing && data.loadingBehavior == kSubstanceBakeAndDiscard))
            material.ChangePendingRebuilds(-1);
        return;
    }
    if (clearCache)
    {
        ReleaseTextureInputsOfHandle(data.linked->handle);
        // Compared by linked data and not by material: two materials sharing the same linked data
        // need only one clearing. No generation is queued on this path.
        for (const SubstanceRequest& request : m_Pending)
            if (request.kind == kSubstanceRequestClearCache && request.snapshot->linked == data.linked)
                return;
        SubstanceRequest request;
        request.kind = kSubstanceRequestClearCache;
        request.snapshot = material.CreateSnapshot();
        Enqueue(std::move(request));
        return;
    }
    // A generation still waiting gets the newest snapshot in its old place in the queue. Two calls
    // then end in one completion, which lowers the pending count once, so the other one is lowered
    // here.
    for (SubstanceRequest& request : m_Pending)
        if (request.kind == kSubstanceRequestGenerate && request.snapshot->materialID == data.materialID)
        {
            delete request.snapshot;
            request.snapshot = material.CreateSnapshot();
            material.ChangePendingRebuilds(-1);
            return;
        }
    SubstanceRequest request;
    request.kind = kSubstanceRequestGenerate;
    request.snapshot = material.CreateSnapshot();
    Enqueue(std::move(request));
}

// Returns true only when a link request for this material is already waiting in m_Pending; false
// covers both a newly queued request and a refused one.
bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.IsBroken() || data.linked != nullptr)
        return false;
    for (const SubstanceRequest& request : m_Pending)
        if (request.kind == kSubstanceRequestAddToLinkList && request.snapshot->materialID == data.materialID)
            return true;
    SubstanceRequest request;
    request.kind = kSubstanceRequestAddToLinkList;
    request.snapshot = material.CreateSnapshot();
    Enqueue(std::move(request));
    // Update turns this count into a single link request, so materials queued together are packed
    // together.
    m_LinkPending.fetch_add(1);
    return false;
}

void SubstanceSystem::StopAll()
{
    // Takes effect at once, so generations the worker has not begun are cancelled. The request
    // queued here restores acceptance when the worker reaches it, after everything already waiting
    // in front of it.
    m_Accept.store(0);
    SubstanceRequest request;
    request.kind = kSubstanceRequestAcceptAgain;
    Enqueue(std::move(request));
}

void SubstanceSystem::DeferPreparation(ProceduralMaterial& material)
{
    m_Deferred.push_back({material.GetInstanceID(), 0});
}

void SubstanceSystem::Update(bool fromLoading)
{
    // Materials whose archive was not there at load finish once it is (or,
    // after kDeferredSteps steps without it, as they are: broken).
    for (size_t i = 0; i < m_Deferred.size();)
    {
        ProceduralMaterial* material = ResolveID<ProceduralMaterial>(m_Deferred[i].first);
        // The step count rises only while the package is missing. A destroyed material falls
        // through and is dropped without FinishLoad.
        if (material != nullptr && material->GetSubstancePackage() == nullptr &&
            ++m_Deferred[i].second < kDeferredSteps)
        {
            ++i;
            continue;
        }
        m_Deferred.erase(m_Deferred.begin() + std::ptrdiff_t(i));
        if (material != nullptr)
            material->FinishLoad();
    }
    // Queued behind the requests that add to the link list, so the worker has the full list when
    // it links.
    if (m_LinkPending.exchange(0) > 0)
    {
        SubstanceRequest request;
        request.kind = kSubstanceRequestLink;
        Enqueue(std::move(request));
    }
    int32_t unlocked = 0;
    // Tries the lock once and does not block the frame; if the worker holds it, the results wait
    // for a later Update.
    if (m_ResultsLock.compare_exchange_strong(unlocked, 1))
    {
        std::vector<SubstanceRequest> results;
        // Swapping into a local vector keeps the lock short and lets the results be executed, and
        // queue new requests, without it.
        results.swap(m_ResultsQueue);
        UnlockResults();
        if (m_ResultsWaiter.exchange(0) != 0)
            m_Results.Signal();
        ProcessRequests(results);
    }
    int32_t idle = 0;
    // The busy flag hands the worker queue over: the main thread touches it only after turning 0
    // into 1, and the worker sets 0 again when it has finished. Results are handled above, so
    // requests they queue can leave in this same step.
    if (!m_Pending.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_Pending.swap(m_WorkerQueue);
        m_WakeUp.Signal();
    }
    // The worker may be blocked in FetchTextureInput at this point, and it does not go on until
    // this call answers.
    ServeTextureInputRequest();
    // Animation pauses during a wait, because updating it could keep adding work to what is being
    // waited for.
    if (!m_Waiting.load() && !fromLoading && IsSubstancePlayModeActive() && !m_Animated.empty())
    {
        TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (ProceduralMaterial* material = ResolveID<ProceduralMaterial>(m_Animated[i]))
            {
                material->UpdateAnimation(now);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + std::ptrdiff_t(i));
        }
    }
    Integrate();
}

void SubstanceSystem::Integrate()
{
    // The count is fixed before the loop: with 100 materials waiting, three updates take 40, 40
    // and 20.
    const size_t count = std::min(m_Integration.size(), kMaterialsIntegratedPerFrame);
    for (size_t n = 0; n < count; ++n)
    {
        auto entry = m_Integration.begin();
        ProceduralMaterial* material = ResolveID<ProceduralMaterial>(entry->first);
        for (auto& output : entry->second)
        {
            ProceduralTexture* texture = material != nullptr ? ResolveID<ProceduralTexture>(output.first) : nullptr;
            if (texture != nullptr)
                texture->UploadSubstanceOutput(output.second);
            // The pixels are freed and the count lowered even when the material or texture is
            // gone; otherwise IsBusy would stay true.
            FreeSubstanceOutputPixels(output.second.pixels);
            m_OutstandingOutputs.fetch_sub(1);
        }
        if (material != nullptr)
        {
            ProceduralMaterialData& data = material->GetData();
            if (data.IsFlagSet(kProceduralFlagFreshlyLinked))
            {
                // The flag stands for one count in the linked data's users, so clearing it and
                // lowering the count belong together.
                data.SetFlag(kProceduralFlagFreshlyLinked, false);
                if (data.linked != nullptr)
                    data.linked->users.fetch_sub(1);
            }
            // Lowered once for the material, however many outputs it had.
            material->ChangePendingRebuilds(-1);
        }
        m_Integration.erase(entry);
    }
    if (count > 0 && m_OutstandingOutputs.load() == 0)
    {
        // The fence passes through the worker behind the requests queued before it, and keeps
        // IsBusy true until the worker has reached it.
        m_Fences.fetch_add(1);
        SubstanceRequest request;
        request.kind = kSubstanceRequestFence;
        Enqueue(std::move(request));
    }
}

void SubstanceSystem::ServeTextureInputRequest()
{
    int32_t requested = 1;
    // Turning 1 into 0 claims the request, so it is served once.
    if (!m_InputRequest.compare_exchange_strong(requested, 0))
        return;
    ServeSubstanceTextureInput(m_InputMaterialID, m_InputTextureID, *m_InputImage);
    // Set before the signal, because the worker tests this flag after waking and would otherwise
    // go back to sleep.
    m_InputServed.store(1);
    m_Results.Signal();
}

void SubstanceSystem::WaitForAll(SubstanceProgress* progress)
{
    m_Waiting.store(true);
    if (progress != nullptr)
        progress->total += float(m_LinkList.size());
    size_t consumed = m_LinkListConsumed;
    while (IsBusy())
    {
        // The main thread has to keep updating while it waits, since results, uploads and texture
        // inputs are handled there. Another thread just sleeps and relies on the main thread's
        // updates.
        if (CurrentThread::IsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            // Adds the materials linked since the last pass, held at the total.
            progress->done = std::min(progress->total, progress->done + float(m_LinkListConsumed - consumed));
            consumed = m_LinkListConsumed;
            // Scaled by the weight of this stage: with weight 0.5 and 3 of 4 done it shows 0.375.
            // A total of 0 shows 1 and avoids the division.
            if (progress->progress != nullptr)
                *progress->progress = progress->total == 0 ? 1.0f : progress->weight * progress->done / progress->total;
        }
        ThreadSleep(0.001);
    }
    m_Waiting.store(false);
}

void SubstanceSystem::WaitForMaterial(ProceduralMaterial& material)
{
    m_Waiting.store(true);
    // Ends when this material's count reaches zero, whatever work other materials still have;
    // Update goes on serving them meanwhile.
    while (material.GetPendingRebuilds() != 0)
    {
        if (CurrentThread::IsMainThread())
            Update(false);
        ThreadSleep(0.001);
    }
    m_Waiting.store(false);
}

void SubstanceSystem::SetProcessorUsage(int usage)
{
    // Read the next time ApplyHardwareResources fills a record; handles already set up keep what
    // they have until then.
    m_ProcessorUsage = usage;
    m_Thread.SetPriority(usage >= 2 ? Thread::kNormalPriority : Thread::kLowPriority);
}

void SubstanceSystem::SetInputValue(ProceduralMaterial& material, SubstanceInput& input, const float value[4],
                                    int32_t texture)
{
    if (!material.IsBroken())
        material.ApplyInputValue(input, value, texture);
}

void SubstanceSystem::RegisterAnimated(ProceduralMaterial& material)
{
    if (!material.GetData().IsFlagSet(kProceduralFlagAnimated))
        return;
    const int32_t id = material.GetInstanceID();
    // Each ID is kept once, so a material registered twice is still updated once per step.
    if (std::find(m_Animated.begin(), m_Animated.end(), id) == m_Animated.end())
        m_Animated.push_back(id);
}

void SubstanceSystem::UnregisterAnimated(ProceduralMaterial& material)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()), m_Animated.end());
}

void SubstanceSystem::ReleaseHandle(SubstanceKitHandle* handle)
{
    if (handle == nullptr)
        return;
    // While the worker is busy it may be using the kit, so the main thread passes the handle on as
    // a request. With the worker idle, or when called on another thread, the handle is released
    // directly.
    if (CurrentThread::IsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceRequest request;
        request.kind = kSubstanceRequestReleaseHandle;
        request.handle = handle;
        Enqueue(std::move(request));
        return;
    }
    substanceHandleRelease(handle);
}

void SubstanceSystem::ForgetLinkedData(SubstanceLinkedData* linked)
{
    {
        std::lock_guard<std::mutex> lock(s_HandleUseLock);
        m_HandleUse.erase(linked->handle);
    }
    SubstanceLinkedData* expected = linked;
    // Clears the active entry only if it is still this one; another active linked data stays as it
    // is.
    m_ActiveLinked.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::ReleaseTextureInputsOfHandle(SubstanceKitHandle* handle)
{
    std::set<int32_t> materials;
    {
        std::lock_guard<std::mutex> lock(s_HandleUseLock);
        auto found = m_HandleUse.find(handle);
        if (found == m_HandleUse.end())
            return;
        // Takes the set out under the lock, so the materials are resolved and their images emptied
        // without holding it.
        materials.swap(found->second);
        m_HandleUse.erase(found);
    }
    for (int32_t id : materials)
        if (ProceduralMaterial* material = ResolveID<ProceduralMaterial>(id))
            for (SubstanceTextureInput& input : material->GetData().textureInputs)
                input.image.Reformat(0, 0, kTexFormatRGBA32, true);
}

void SubstanceSystem::PostError(const char* text, int32_t materialID, uint32_t code)
{
    SubstanceRequest request;
    // Sent as a result so that the material's name is looked up and the error logged where Update
    // runs.
    request.kind = kSubstanceRequestError;
    request.materialID = materialID;
    request.text = text;
    request.code = code;
    LockResults();
    EnqueueResult(std::move(request));
    UnlockResults();
}

void SubstanceSystem::QueueTextureInputUse(SubstanceKitHandle* handle, int32_t materialID)
{
    SubstanceRequest request;
    request.kind = kSubstanceRequestTextureInputUsed;
    request.handle = handle;
    request.materialID = materialID;
    LockResults();
    EnqueueResult(std::move(request));
    UnlockResults();
}

void SubstanceSystem::FetchTextureInput(int32_t materialID, int32_t textureID, Image& image)
{
    m_InputMaterialID = materialID;
    m_InputTextureID = textureID;
    m_InputImage = &image;
    // The order matters: the fields and the cleared served flag must be set before the request is
    // raised. Clearing the flag afterwards could wipe out an answer already given and leave this
    // wait without an end. There is a single slot, so one fetch can be under way at a time, and
    // the image must live until this returns.
    m_InputServed.store(0);
    m_InputRequest.store(1);
    // Other signals of the semaphore (the results lock's) do not end this wait.
    while (m_InputServed.load() == 0)
        m_Results.WaitForSignal(1);
}

void SubstanceSystem::LowerPending(int32_t materialID)
{
    if (ProceduralMaterial* material = ResolveID<ProceduralMaterial>(materialID))
        material->ChangePendingRebuilds(-1);
}

void SubstanceSystem::ApplySnapshot(ProceduralMaterialData* snapshot, bool queueGeneration)
{
    ProceduralMaterial* material = ResolveID<ProceduralMaterial>(snapshot->materialID);
    if (material != nullptr)
    {
        // Without queueGeneration only the snapshot's state is taken over. The snapshot is deleted
        // in either case, also when the material is gone.
        material->ApplySnapshot(*snapshot);
        if (queueGeneration)
            QueueSubstance(*material, false);
    }
    delete snapshot;
}

// Both threads ------------------------------------------------------------------

void SubstanceSystem::ProcessRequests(std::vector<SubstanceRequest>& queue)
{
    for (SubstanceRequest& request : queue)
    {
        Execute(request);
        // Lowered after Execute, so follow-up requests are already counted and IsBusy does not
        // drop to false between a request and its successor.
        m_OutstandingRequests.fetch_sub(1);
    }
    // With 42 requests the storage is kept; with 43 the swap with an empty vector frees it.
    if (queue.size() < kKeptQueueStorage)
        queue.clear();
    else
        std::vector<SubstanceRequest>().swap(queue);
}

void SubstanceSystem::Execute(SubstanceRequest& request)
{
    switch (request.kind)
    {
    case kSubstanceRequestTextureInputUsed:
    {
        std::lock_guard<std::mutex> lock(s_HandleUseLock);
        m_HandleUse[request.handle].insert(request.materialID);
        break;
    }
    case kSubstanceRequestClearCache:
        // Clearing means switching the handle from its active budget to the idle one chosen by
        // cacheSize.
        ApplyHardwareResources(request.snapshot->linked, false, false);
        delete request.snapshot;
        break;
    case kSubstanceRequestError:
    {
        ProceduralMaterial* material = ResolveID<ProceduralMaterial>(request.materialID);
        ErrorStringObject(FormatString("%s Material(%s) Error Code (%u)", request.text.CStr(),
                                       material != nullptr ? material->GetName() : "INVALID", request.code),
                          material);
        break;
    }
    case kSubstanceRequestLink:
        LinkPending();
        break;
    case kSubstanceRequestAcceptAgain:
        m_Accept.store(1);
        break;
    case kSubstanceRequestGenerate:
        GenerateMaterial(request.snapshot);
        break;
    case kSubstanceRequestQueueCacheClearing:
        if (ProceduralMaterial* material = ResolveID<ProceduralMaterial>(request.materialID))
            QueueSubstance(*material, true);
        break;
    case kSubstanceRequestAddToLinkList:
        m_LinkList.push_back(request.snapshot);
        break;
    case kSubstanceRequestLinked:
        ApplySnapshot(request.snapshot, true);
        break;
    case kSubstanceRequestReleaseHandle:
        substanceHandleRelease(request.handle);
        break;
    case kSubstanceRequestProcessed:
        ApplySnapshot(request.snapshot, false);
        break;
    case kSubstanceRequestOutput:
        m_Integration[request.materialID].push_back({request.textureID, request.image});
        // Counted here and lowered by Integrate, after the pixels have been uploaded or discarded.
        m_OutstandingOutputs.fetch_add(1);
        break;
    case kSubstanceRequestFence:
        m_Fences.fetch_sub(1);
        break;
    case kSubstanceRequestCancelled:
        LowerPending(request.materialID);
        break;
    default:
        break;
    }
    // Each case that uses a snapshot has deleted it or passed it on, so the request must not keep
    // the pointer.
    request.snapshot = nullptr;
}

// Worker ----------------------------------------------------------------------------

void* SubstanceSystem::ThreadMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    while (!system.m_Thread.IsQuitSignaled())
    {
        WaitAlertable(system.m_WakeUp);
        // The wake-up may be the destructor's, in which case the queue is left for it to clean up.
        if (system.m_Thread.IsQuitSignaled())
            break;
        system.ProcessRequests(system.m_WorkerQueue);
        // Comes last, since from here on the main thread may swap the worker queue.
        system.m_WorkerBusy.store(0);
    }
    return nullptr;
}

void SubstanceSystem::GenerateMaterial(ProceduralMaterialData* snapshot)
{
    SubstanceRequest done;
    done.materialID = snapshot->materialID;
    // Cancelling still posts a result, because the pending count has to come down for
    // WaitForMaterial to end.
    if (m_Accept.load() == 0)
    {
        done.kind = kSubstanceRequestCancelled;
        LockResults();
        EnqueueResult(std::move(done));
        UnlockResults();
        delete snapshot;
        return;
    }
    m_Current = snapshot;
    m_OutputMap.clear();
    const bool produced = snapshot->Generate(m_OutputMap);
    // The lock is held across all the posts. Once enqueued, the snapshot belongs to the main
    // thread, which could delete it, yet materialID is still read below for each output. Processed
    // goes first, so the material has its new state before its outputs are uploaded.
    LockResults();
    SubstanceRequest processed;
    processed.kind = kSubstanceRequestProcessed;
    processed.snapshot = snapshot;
    EnqueueResult(std::move(processed));
    if (produced && !m_OutputMap.empty())
        for (auto& output : m_OutputMap)
        {
            SubstanceRequest request;
            request.kind = kSubstanceRequestOutput;
            request.materialID = snapshot->materialID;
            request.textureID = output.first;
            request.image = output.second;
            EnqueueResult(std::move(request));
        }
    else
    {
        // With no outputs Integrate gets no entry for this material, so this result lowers the
        // pending count instead.
        done.kind = kSubstanceRequestCancelled;
        EnqueueResult(std::move(done));
    }
    UnlockResults();
    m_OutputMap.clear();
    m_Current = nullptr;
}

void SubstanceSystem::LinkPending()
{
    if (m_LinkList.empty())
        return;
    PackSubstances(m_LinkList);
    const bool playing = IsSubstancePlayModeActive();
    bool generating = false;
    int32_t last = 0;
    LockResults();
    for (ProceduralMaterialData* snapshot : m_LinkList)
    {
        const int behavior = snapshot->loadingBehavior;
        const bool generatesAtLoad = behavior != kSubstanceNoGeneration && behavior != kSubstanceNoGenerationCached;
        SubstanceRequest request;
        request.snapshot = snapshot;
        request.kind = kSubstanceRequestProcessed;
        // Linked also queues a generation, Processed only applies the state. In play mode a
        // material set to kSubstanceNoGeneration without the force flag gets Processed; outside
        // play mode it gets Linked.
        if (!snapshot->IsBroken() &&
            (snapshot->IsFlagSet(kProceduralFlagForceGeneration) || !playing || generatesAtLoad))
        {
            request.kind = kSubstanceRequestLinked;
            generating = generating || generatesAtLoad;
        }
        last = snapshot->materialID;
        EnqueueResult(std::move(request));
    }
    // Posted behind the Linked results, so the generations they queue come before the cache
    // clearing. One request, made with the last material of the list, serves the whole batch.
    if (generating)
    {
        SubstanceRequest request;
        request.kind = kSubstanceRequestQueueCacheClearing;
        request.materialID = last;
        EnqueueResult(std::move(request));
    }
    UnlockResults();
    m_LinkListConsumed += m_LinkList.size();
    m_LinkList.clear();
}

int SubstanceSystem::ProcessorCount() const
{
    return std::max(GetProcessorCount(), 1);
}

void SubstanceSystem::FillHardwareResources(uint8_t* record, int usage, int processors, uint32_t budget)
{
    std::memset(record, 0, kSubstanceKitResourcesSize);
    // At least one, so a single processor still counts as a half of 1.
    const int half = std::max(processors / 2, 1);
    // Usage 1 marks only the first entry and usage 2 the first half, entries 0 to 3 with 8
    // processors; other values mark all 32, whatever the processor count.
    for (int i = 0; i < 32; ++i)
    {
        bool use = true;
        if (usage == 1)
            use = i == 0;
        else if (usage == 2)
            use = i < half;
        record[4 + i] = use ? 9 : 1;
    }
    std::memcpy(record + 68, &budget, 4);
}

void SubstanceSystem::ApplyHardwareResources(SubstanceLinkedData* linked, bool active, bool raise)
{
    if (linked == nullptr || linked->handle == nullptr)
        return;
    // Raised before the budget is chosen: an active handle at level 0 moves to level 1 and gets
    // 268435456.
    if (raise)
        ++linked->budgetLevel;
    static const uint32_t kLevelBudget[4] = {134217728u, 268435456u, 536870912u, 0u};
    static const uint32_t kIdleBudget[4] = {134217728u, 268435456u, 536870912u, 0u};
    const int level = linked->budgetLevel, cache = linked->cacheSize;
    // An active handle goes by its budget level, an idle one by its cache size. Outside 0 to 3 the
    // level falls back to 134217728 and the cache size to 1.
    const uint32_t budget = active ? (level >= 0 && level <= 3 ? kLevelBudget[level] : 134217728u)
                                   : (cache >= 0 && cache <= 3 ? kIdleBudget[cache] : 1u);
    uint8_t record[kSubstanceKitResourcesSize];
    FillHardwareResources(record, m_ProcessorUsage, ProcessorCount(), budget);
    if (substanceHandleSwitchHard(linked->handle, nullptr, record, nullptr, nullptr) != 0)
        ErrorString("Failed to set substance memory budget");
    // A raise only switches the resources; the other calls also start the handle to bring the new
    // budget into effect.
    if (!raise && substanceHandleStart(linked->handle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

void SubstanceSystem::SetActiveLinkedData(SubstanceLinkedData* linked)
{
    SubstanceLinkedData* previous = m_ActiveLinked.exchange(nullptr);
    // The previous handle drops to its idle budget only when a different one takes over. Passing
    // null just clears the active entry, as ApplyHardwareResources returns at once for it.
    if (previous != nullptr && linked != nullptr && previous->handle != linked->handle)
        ApplyHardwareResources(previous, false, false);
    ApplyHardwareResources(linked, true, false);
    m_ActiveLinked.store(linked);
}
