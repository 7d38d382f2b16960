// The navigation work of a frame (player-loop phases 51 and 57), the
// transform write-back jobs, and the module's lifetime with its callbacks.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Navigation/Builder/NavMeshBuildQueue.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Navigation/System/OffMeshLink.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// The cap is reached at 150 agents, where count / 10 + 1 gives 16. Beyond that the jobs get longer
// instead of more numerous.
constexpr int kMaxWriteBackJobs = 16;
// The scene's navigation settings among its own managers (slot 28 is the last of four).
constexpr int kNavMeshSettingsLevelIndex = 3;

// Owned by this module: set by InitializeNavigationModule, deleted and nulled by
// CleanupNavigationModule. Phases and callbacks can run outside that span, so those that use it
// test it first.
NavigationSystem* s_System = nullptr;
// The managed pre-update hook, looked up once per script domain.
ScriptingMethod s_PreUpdateMethod;
// Kept apart from the method itself, so that a lookup that found nothing is remembered too and not
// repeated every frame.
bool s_PreUpdateLookedUp = false;

// Without a time manager the step is 0, which UpdateCrowd takes as a reason to do nothing.
float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void CallManagedPreUpdate()
{
    if (!s_PreUpdateLookedUp)
    {
        ManagedCall lookup("SorviEngine.dll", "SorviEngine.AI", "NavMesh", "Internal_CallOnNavMeshPreUpdate");
        s_PreUpdateMethod = lookup.method;
        s_PreUpdateLookedUp = true;
    }
    // Scripts without the hook are a normal case; the frame goes on without the call.
    if (s_PreUpdateMethod.IsNull())
        return;
    ManagedCall call(s_PreUpdateMethod);
    call.logException = true;
    call.Invoke(nullptr);
}

// Runs after scripts are reloaded and at module cleanup, because the cached method belongs to the
// script domain it was found in. The next update looks it up again.
void ForgetManagedPreUpdate()
{
    s_PreUpdateLookedUp = false;
    s_PreUpdateMethod = ScriptingMethod();
}

// One write-back job: its agents (indices into the order) and their results.
struct WriteBackWork
{
    NavMeshAgent* const* agents;
    const int32_t* order;
    const int32_t* firstOfJob; // jobCount + 1 borders into order
    // The order holds each agent index once, so no two jobs write the same element and no lock is
    // needed.
    uint32_t* flags;           // per agent index
    float deltaTime;
};

// Runs on a worker thread for one range of the order, from its own border up to the next one,
// which is excluded.
void WriteBackJob(void* userData, unsigned job)
{
    const WriteBackWork& work = *static_cast<const WriteBackWork*>(userData);
    for (int32_t k = work.firstOfJob[job]; k < work.firstOfJob[job + 1]; ++k)
    {
        const int32_t agent = work.order[k];
        // Stored by agent index and not by k, so that UpdateCrowd can read the flags in the order
        // of m_Agents.
        work.flags[agent] = work.agents[agent]->WriteBackTransform(work.deltaTime);
    }
}

void NavigationUpdatePhase()
{
    if (s_System != nullptr)
        s_System->Update();
}

void NavigationObstaclesPhase()
{
    if (s_System != nullptr)
        s_System->UpdateObstacles();
}

void OnSceneUnloading(int32_t sceneHandle)
{
    if (s_System != nullptr)
        s_System->RemoveSceneNavMeshData(sceneHandle);
}

// Before the scene's objects wake, so that its agents find their floor when
// they join (after the awakening they would warn that there is none).
void OnSceneLoaded(int32_t sceneHandle, AwakeFromLoadQueue&, int32_t loadMode)
{
    if (s_System == nullptr)
        return;
    NavMeshSettings* settings = nullptr;
    // Additive loads take the data of their own settings, not the active scene's.
    if (loadMode == kSceneLoadAdditive || loadMode == 5)
    {
        // A handle with no scene leaves the settings null, and then no data is added.
        if (SceneRecord* scene = GetSceneManager().FindSceneByHandle(sceneHandle))
            settings = ObjectCast<NavMeshSettings>(ResolvePPtr(scene->GetLevelManagerID(kNavMeshSettingsLevelIndex)));
    }
    else
        settings = GetNavMeshSettings();
    if (settings != nullptr)
        s_System->AddSceneNavMeshData(sceneHandle, settings->GetNavMeshData());
}

// Loaded data is filed under a scene handle, so it has to move to the destination's handle for a
// later unload of that scene to find it.
void OnScenesMerged(SceneRecord* source, SceneRecord* destination)
{
    if (s_System != nullptr && source != nullptr && destination != nullptr)
        s_System->MoveSceneNavMeshData(source->GetHandle(), destination->GetHandle());
}

void CollectUsedNavMeshData(UnusedAssetMarker& marker)
{
    if (s_System != nullptr)
        s_System->MarkUsedNavMeshData(marker);
}

// The builder's changes to navigation data reach its loaded instances.
class LoadedDataTiles final : public NavMeshDataTilesInterface
{
public:
    void TilesRemoving(NavMeshData& data, const DynamicArray<int32_t>& removedIndices) override
    {
        if (s_System == nullptr || removedIndices.Empty())
            return;
        // The surfaces are gathered into a local list first, so the loop does not walk the
        // system's own records while tiles are being removed.
        std::vector<int32_t> surfaces;
        s_System->GetSurfacesUsingData(data, surfaces);
        const std::vector<int32_t> removed(removedIndices.begin(), removedIndices.end());
        for (int32_t surface : surfaces)
            s_System->RemoveSurfaceTiles(surface, removed);
    }
    void TilesChanged(NavMeshData& data, const NavMeshBuildSettings& settings,
                      const DynamicArray<int32_t>& addedIndices) override
    {
        // Unlike in TilesRemoving, an empty index list does not end the call: the surfaces still
        // receive the settings.
        if (s_System == nullptr)
            return;
        std::vector<int32_t> surfaces;
        s_System->GetSurfacesUsingData(data, surfaces);
        const std::vector<int32_t> added(addedIndices.begin(), addedIndices.end());
        for (int32_t surface : surfaces)
            s_System->UpdateSurfaceTiles(surface, settings, added);
    }
};
// constinit guarantees initialization before any dynamic initializer runs, so the address can be
// installed at any point of startup.
constinit LoadedDataTiles s_LoadedDataTiles;

// Destroyed navigation data takes its loaded instances along.
class LoadedDataInstances final : public NavMeshDataInstancesInterface
{
public:
    void DataDestroyed(const NavMeshData& data) override
    {
        if (s_System != nullptr)
            s_System->RemoveNavMeshDataObject(data);
    }
};
constinit LoadedDataInstances s_LoadedDataInstances;

// The static cast relies on the registration in InitializeNavigationModule, which ties this
// handler to NavMeshAgent and to an int payload. That int carries the change flags.
void AgentTransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(uint32_t(data.GetInt()));
}
} // namespace

// ---------------------------------------------------------------------------
// Write-back ranges

void PartitionAgentJobs(const std::vector<const void*>& roots, const std::vector<int32_t>& depths,
                        std::vector<int32_t>& order, WriteBackJobSizes& sizes)
{
    const int32_t count = int32_t(roots.size());
    // Each root's agents together, roots in the order of their first agent,
    // and within a root the shallower transforms first.
    std::unordered_map<const void*, int32_t> firstOfRoot;
    // The rank of an agent is the index of the first agent with the same root. emplace keeps an
    // existing entry and returns it, so roots A, B, A give the ranks 0, 1, 0.
    std::vector<int32_t> rootRank(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        rootRank[size_t(i)] = firstOfRoot.emplace(roots[size_t(i)], i).first->second;
    order.resize(size_t(count));
    std::iota(order.begin(), order.end(), 0);
    // With ranks 0, 1, 0 and depths 2, 0, 1 the order becomes 2, 0, 1: root A's agents come first,
    // the shallower one leading. The stable sort keeps equal agents in index order, so the same
    // input always gives the same split.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b)
                     {
                         if (rootRank[size_t(a)] != rootRank[size_t(b)])
                             return rootRank[size_t(a)] < rootRank[size_t(b)];
                         // A parent has to be written before its children, since moving it
                         // afterwards would carry along a child that was already placed.
                         return depths[size_t(a)] < depths[size_t(b)];
                     });
    sizes.clear();
    // One job per started ten agents, roughly: 25 agents ask for 3 jobs. No agents still give 1
    // here, but the loop below then never runs and the sizes stay empty.
    const int jobs = std::min(count / 10 + 1, kMaxWriteBackJobs);
    int32_t start = 0;
    for (int job = 0; job < jobs && start < count; ++job)
    {
        // Each job takes an even share of what is left, and the last one takes the rest. With 25
        // agents under separate roots the 3 jobs get 8, 8 and 9.
        int32_t end = job + 1 == jobs ? count : start + (count - start) / (jobs - job);
        // A border never falls inside one root's agents.
        while (end > start && end < count &&
               rootRank[size_t(order[size_t(end)])] == rootRank[size_t(order[size_t(end - 1)])])
            ++end;
        // A large root can use up the shares of later jobs. If 24 of 25 agents share the first
        // root, job 0 grows from 8 to 24, job 1 gets 1 / 2 = 0 agents and is left out, and job 2
        // takes the last one. The sizes are then 24 and 1, and they always add up to count.
        if (end > start)
            sizes.push_back(end - start);
        start = end;
    }
}

// ---------------------------------------------------------------------------
// The frame

void NavigationSystem::Update()
{
    // Called before the mesh test, so scripts get their hook also in frames without any navigation
    // mesh.
    CallManagedPreUpdate();
    if (m_Query != nullptr)
    {
        // Comes first so that the link checks and the crowd step below work on the mesh as carving
        // leaves it.
        FinishCarving();
        struct AgentOnLink
        {
            int32_t agent;
            int32_t owner;
        };
        // Updating the links can replace their connections and so change their refs. Agents in the
        // middle of a link are therefore noted beforehand with the link's owner, which stays the
        // same, and are pointed to the new ref afterwards.
        std::vector<AgentOnLink> onLinks;
        for (size_t i = 0; i < m_Agents.Size(); ++i)
        {
            const CrowdHandle handle = m_Agents[i]->GetCrowdHandle();
            const OffMeshLinkTraversal* traversal = handle != 0 ? m_Crowd->GetAgentLinkTraversal(handle) : nullptr;
            // The user data is the instance ID that OffMeshLink::CreateConnection passed in. A
            // value of 0 means no owning component, and such links are not followed.
            uintptr_t userData = 0;
            if (traversal != nullptr && traversal->link != 0 &&
                !NavStatusFailed(m_Mesh->GetOffMeshLinkUserData(traversal->link, userData)) && userData != 0)
                onLinks.push_back({int32_t(i), int32_t(userData)});
        }
        UpdateOffMeshLinkComponents();
        for (const AgentOnLink& entry : onLinks)
        {
            // The owner is looked up by ID because it may be gone or be of another type; the
            // agent's link ref is then left as it was. The same holds for an owner that has no
            // connection now.
            const OffMeshLink* link = ObjectCast<OffMeshLink>(FindInstanceIDInMap(entry.owner));
            if (link != nullptr && link->GetConnectionRef() != 0 && size_t(entry.agent) < m_Agents.Size())
                m_Crowd->SetAgentLinkRef(m_Agents[size_t(entry.agent)]->GetCrowdHandle(), link->GetConnectionRef());
        }
        // Has to follow the repair of the link refs, or the crowd would step agents along
        // connections that were just removed.
        UpdateCrowd();
    }
    // Finished asynchronous builds are applied also while no mesh exists.
    m_BuildQueue->CompleteFinished();
}

void NavigationSystem::UpdateOffMeshLinkComponents()
{
    for (size_t i = 0; i < m_OffMeshLinks.Size(); ++i)
    {
        // While playing, a link is re-made only when it is flagged or has moved. Otherwise every
        // active link is re-made on each update, whatever its settings.
        if (IsWorldPlaying())
            m_OffMeshLinks[i]->UpdateLink();
        else
            m_OffMeshLinks[i]->RebuildConnection();
    }
}

void NavigationSystem::UpdateCrowd()
{
    const float deltaTime = FrameDeltaTime();
    // Cleared before the early return, so that a frame without a step does not show the job sizes
    // of an earlier one.
    m_LastWriteBackJobs.clear();
    if (deltaTime == 0.0f || m_Agents.Size() == 0 || m_Crowd == nullptr)
        return;
    m_Crowd->Update(deltaTime);

    const size_t count = m_Agents.Size();
    std::vector<const void*> roots(count);
    std::vector<int32_t> depths(count);
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = m_Agents[i]->GetTransform();
        // An agent without a transform counts as its own root, so it neither joins another group
        // nor holds back a border.
        roots[i] = transform != nullptr ? static_cast<const void*>(&transform->GetRoot()) : m_Agents[i];
        depths[i] = transform != nullptr ? transform->GetDepth() : 0;
    }
    std::vector<int32_t> order;
    PartitionAgentJobs(roots, depths, order, m_LastWriteBackJobs);
    // Running sums turn sizes into borders: 8, 8, 9 become 0, 8, 16, 25. The leading 0 gives the
    // first job its start.
    std::vector<int32_t> borders(1, 0);
    for (int32_t size : m_LastWriteBackJobs)
        borders.push_back(borders.back() + size);
    std::vector<uint32_t> flags(count, 0);
    WriteBackWork work{m_Agents.Data(), order.data(), borders.data(), flags.data(), deltaTime};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &WriteBackJob, &work, int(m_LastWriteBackJobs.size()), nullptr);
    // The work record and its arrays live on this stack frame, so the jobs must be done before the
    // function goes on. The flags are complete only from here.
    WaitForJobGroup(fence);

    // The agents do not hear their own moves back.
    MessageDispatchTable& table = GetMessageDispatchTable();
    const uint32_t agentType = TypeOf<NavMeshAgent>()->runtimeIndex;
    const int messageId = kOnTransformChanged.GetMessageID();
    // The switch covers the whole agent type, not just the sender, so it must be turned on again
    // after the loop. A return in between would leave agents deaf to later moves.
    table.SetClassHandlesMessage(agentType, messageId, false);
    // The change messages are sent here on the calling thread, after all positions are written.
    // Flags of 0 mean that the agent's transform has nothing to report.
    for (size_t i = 0; i < count; ++i)
        if (flags[i] != 0)
            if (Transform* transform = m_Agents[i]->GetTransform())
                transform->SendTransformChanged(flags[i]);
    table.SetClassHandlesMessage(agentType, messageId, true);
}

void NavigationSystem::UpdateObstacleRecords()
{
    const float deltaTime = FrameDeltaTime();
    for (size_t i = 0; i < m_Obstacles.Size(); ++i)
    {
        ObstacleEntry& entry = m_Obstacles[i];
        NavMeshObstacle& obstacle = *entry.obstacle;
        // The state is brought up to date first, because the carving slot and CarvesNow below
        // depend on it.
        obstacle.UpdateObstacleState(deltaTime);
        // Done before the crowd test, so carving goes on also when there is no crowd.
        UpdateObstacleCarvingSlot(entry);
        if (m_Crowd == nullptr)
            continue;
        // A carved obstacle is a hole in the mesh, not something to steer around.
        if (obstacle.CarvesNow())
        {
            if (entry.crowdObstacle != 0)
                m_Crowd->RemoveObstacle(entry.crowdObstacle);
            // Set to 0 so that the obstacle is added anew once it stops carving.
            entry.crowdObstacle = 0;
            continue;
        }
        if (entry.crowdObstacle == 0)
            entry.crowdObstacle = m_Crowd->AddObstacle();
        // The crowd may have no room for another obstacle; since the entry stays 0, the next frame
        // tries again.
        if (entry.crowdObstacle == 0)
            continue;
        Vector3f center, axisX, axisY, axisZ;
        obstacle.GetWorldCenterAndAxes(center, axisX, axisY, axisZ);
        m_Crowd->SetObstacleMotion(entry.crowdObstacle, center, obstacle.GetVelocity());
        if (obstacle.GetShape() == kObstacleShapeBox)
            m_Crowd->SetObstacleBox(entry.crowdObstacle, obstacle.GetScaledExtents(), axisX, axisY, axisZ);
        else
            m_Crowd->SetObstacleCapsule(entry.crowdObstacle, obstacle.GetScaledExtents(), axisX, axisY, axisZ);
    }
}

void NavigationSystem::UpdateObstacles()
{
    // The carving pass works from the slots set here, so the records must come first.
    UpdateObstacleRecords();
    RunCarvingPass();
}

// ---------------------------------------------------------------------------
// Module lifetime

NavigationSystem* GetNavigationSystem()
{
    return s_System;
}

void InitializeNavigationModule()
{
    if (s_System != nullptr)
        return;
    s_System = new NavigationSystem();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Register(&OnSceneUnloading);
    callbacks.beforeSceneAwake.Register(&OnSceneLoaded);
    callbacks.unusedAssetRoots.Register(&CollectUsedNavMeshData);
    callbacks.scenesMerged.Register(&OnScenesMerged);
    callbacks.afterScriptsReloaded.Register(&ForgetManagedPreUpdate);
    GetMessageDispatchTable().SetMessageHandler(TypeOf<NavMeshAgent>(), kOnTransformChanged,
                                                &AgentTransformChangedHandler, TypeOf<int>());
}

void CleanupNavigationModule()
{
    if (s_System == nullptr)
        return;
    // Callbacks go before the system is deleted, so none of them can reach it halfway through.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloading);
    callbacks.beforeSceneAwake.Unregister(&OnSceneLoaded);
    callbacks.unusedAssetRoots.Unregister(&CollectUsedNavMeshData);
    callbacks.scenesMerged.Unregister(&OnScenesMerged);
    callbacks.afterScriptsReloaded.Unregister(&ForgetManagedPreUpdate);
    ForgetManagedPreUpdate();
    delete s_System;
    s_System = nullptr;
}

void InstallNavigationServices()
{
    // Both objects are static and do nothing while s_System is null, so this does not depend on
    // the module being initialized.
    NavMeshDataTilesSeam().Install(&s_LoadedDataTiles);
    NavMeshDataInstancesSeam().Install(&s_LoadedDataInstances);
}

void InstallNavigationPlayerLoopPhases()
{
    // Both answer nothing outside the module's lifetime.
    SetPlayerLoopPhase(PlayerLoopPhase::kNavigationDataUpdate, &NavigationUpdatePhase);
    // Despite the phase's name the crowd is not stepped here but in NavigationUpdatePhase; this
    // phase updates obstacles and runs the carving pass.
    SetPlayerLoopPhase(PlayerLoopPhase::kCrowdAndAgentUpdate, &NavigationObstaclesPhase);
}
