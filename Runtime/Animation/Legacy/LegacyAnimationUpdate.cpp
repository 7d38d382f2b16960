// The two process-wide update lists of the legacy Animation components, the
// player-loop phase that walks them and the per-component step.
#include "Runtime/Animation/Legacy/LegacyAnimationUpdate.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationStateInterface.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// Null before the module is initialised and again after cleanup, so every user checks it first.
LegacyAnimationUpdateLists* s_UpdateLists = nullptr;
AnimationStateInterface* s_StateInterface = nullptr;

using Node = Animation::UpdateListNode;

void InitHead(Node& head)
{
    head.next = head.previous = &head;
}

// A null next pointer marks a node that is in no list, which makes unlinking twice harmless. Both
// pointers must be cleared here to keep that rule.
void Unlink(Node& node)
{
    if (node.next == nullptr)
        return;
    node.next->previous = node.previous;
    node.previous->next = node.next;
    node.next = node.previous = nullptr;
}

void LinkAfter(Node& head, Node& node)
{
    Unlink(node);
    node.next = head.next;
    node.previous = &head;
    head.next->previous = &node;
    head.next = &node;
}

// A changed clip refreshes the states that play it; a gone clip detaches them.
class LegacyClipChanged final : public LegacyClipChangedInterface
{
public:
    void OnClipChanged(AnimationClip* clip, AttachedLegacyStates& attached) override
    {
        for (void* entry : attached.states)
            static_cast<AnimationState*>(entry)->BindClip(clip);
        // Every state has been given the null clip by now, so the registrations are dropped rather
        // than kept for a clip that is gone.
        if (clip == nullptr)
            attached.states.Clear();
    }
};
constinit LegacyClipChanged s_LegacyClipChanged;
} // namespace

void InstallLegacyClipChanged()
{
    LegacyClipChangedSeam().Install(&s_LegacyClipChanged);
}

LegacyAnimationUpdateLists::LegacyAnimationUpdateLists()
{
    for (Node& head : m_Lists)
        InitHead(head);
}

void LegacyAnimationUpdateLists::Link(Animation& animation, int list)
{
    LinkAfter(m_Lists[list], animation.GetUpdateListNode());
}

// The whole ring moves to a local head, and each node is put back into the real list just before
// its step. Taking nodes from the oldest end and relinking each after the head restores the order:
// C, B, A is visited as A, B, C and ends as C, B, A. A component that joins during the walk lands
// in the real list and waits for the next walk.
void LegacyAnimationUpdateLists::Update()
{
    const TimeManager* timeManager = GetTimeManager();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetCurTime();
    Node& list = m_Lists[timeManager->IsInFixedTimeStep() ? kPhysicsList : kFrameList];
    // An empty list must leave here, because the splice below would otherwise tie the local head
    // to the list's own head.
    if (list.next == &list)
        return;
    // Walk a detached copy so joins and leaves during the walk are safe.
    Node local;
    local.next = list.next;
    local.previous = list.previous;
    local.next->previous = &local;
    local.previous->next = &local;
    // The head is reset only after its end pointers were copied and its neighbours redirected to
    // the local head.
    InitHead(list);
    while (local.next != &local)
    {
        Node* node = local.previous;
        // Relinking comes before the step, and the node is not touched afterwards, so the step may
        // unlink it or move it to another list.
        LinkAfter(list, *node);
        node->owner->UpdateAnimation(time);
    }
}

LegacyAnimationUpdateLists* GetLegacyAnimationUpdateLists()
{
    return s_UpdateLists;
}

// Both phases run this one function; Update picks the list by asking the time manager whether a
// fixed step is running.
void UpdateLegacyAnimations()
{
    if (s_UpdateLists != nullptr && IsPlayModeThisFrame())
        s_UpdateLists->Update();
}

void InstallLegacyAnimationPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kAnimationFixedUpdate, &UpdateLegacyAnimations);
    SetPlayerLoopPhase(PlayerLoopPhase::kAnimationUpdate, &UpdateLegacyAnimations);
}

void InitializeLegacyAnimationModule()
{
    if (s_UpdateLists == nullptr)
        s_UpdateLists = new LegacyAnimationUpdateLists();
    if (s_StateInterface == nullptr)
        s_StateInterface = new AnimationStateInterface();
    SetAnimationSyncInterface(s_StateInterface);
}

void CleanupLegacyAnimationModule()
{
    delete s_UpdateLists;
    s_UpdateLists = nullptr;
    // The slot is cleared only if it still holds this object, so an interface installed by someone
    // else stays. It has to happen before the delete, or the slot would keep a dangling pointer.
    if (GetAnimationSyncInterface() == s_StateInterface)
        SetAnimationSyncInterface(nullptr);
    delete s_StateInterface;
    s_StateInterface = nullptr;
}

// Membership is decided afresh on each call: the node is unlinked first, so a component that no
// longer qualifies simply stays out. Outside play mode an active object is enough and the frame
// list is always used; in play mode the component must also be enabled, not culled and have
// states.
void Animation::JoinUpdateList()
{
    Unlink(m_UpdateNode);
    m_UpdateNode.owner = this;
    if (s_UpdateLists == nullptr)
        return;
    GameObject* go = GetGameObject();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    if (!IsPlayModeActive())
    {
        if (active)
            s_UpdateLists->Link(*this, LegacyAnimationUpdateLists::kFrameList);
        return;
    }
    const bool culled = !m_Visible && m_CullingType != kCullingAlwaysAnimate;
    if (GetEnabled() && !culled && active && !m_States.Empty())
        s_UpdateLists->Link(*this, m_AnimatePhysics ? LegacyAnimationUpdateLists::kPhysicsList
                                                    : LegacyAnimationUpdateLists::kFrameList);
}

void Animation::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // Old registrations go first, so repeated calls do not register twice and a changed culling
    // type takes effect.
    UnregisterVisibilityCallbacks();
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.Empty())
        RegisterFromOwnTransform();
    GameObject* go = GetGameObject();
    // Only modes with bit 1, 4 or 8 start playback. The value 16 that curve sampling sends after
    // writing fields has none of them (16 & 0xD is 0), so being animated does not restart the
    // default clip.
    if (m_PlayAutomatically && (mode & 0xD) != 0 && go != nullptr && go->IsActiveInHierarchy() && IsPlayModeActive())
        PlayDefaultAnimation(4);
}

void Animation::LeaveUpdateList()
{
    Unlink(m_UpdateNode);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // A component outside the lists stays outside and only remembers the setting. A linked one
    // moves to the newest end of the chosen list.
    if (m_UpdateNode.next != nullptr && s_UpdateLists != nullptr)
        s_UpdateLists->Link(*this, animatePhysics ? LegacyAnimationUpdateLists::kPhysicsList
                                                  : LegacyAnimationUpdateLists::kFrameList);
}

// Queue entries that refer to the state are removed before it is freed, because DrainQueue reads
// the layer through that pointer. The caller still has to erase the state from m_States.
void Animation::DeleteState(AnimationState* state)
{
    for (size_t q = 0; q < m_Queue.Size();)
        if (m_Queue[q].state == state)
            m_Queue.Erase(q);
        else
            ++q;
    delete state;
}

void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.Clear();
    m_Queue.Clear();
}

Animation::~Animation()
{
    UnregisterVisibilityCallbacks();
    // The ring neighbours hold raw pointers to this node, so it must leave the ring before its
    // memory goes.
    Unlink(m_UpdateNode);
    DeleteAllStates();
}

void Animation::SyncLayerTimes(int32_t layer)
{
    float weights = 0.0f, speed = 0.0f, time = 0.0f;
    for (AnimationState* state : m_States)
    {
        // States of an empty clip range would make the synced time infinite.
        if (state->m_Layer != layer || !state->IsEnabled() || !(state->m_Stop > 0.0f))
            continue;
        const float w = std::max(state->m_Weight, 0.0f);
        weights += w;
        speed += state->m_Speed / state->m_Stop * w;
        time += static_cast<float>(state->m_Time / state->m_Stop) * w;
    }
    // With almost no weight the division would be meaningless, so times and synced speeds stay as
    // they were.
    if (!(weights > kLegacyWeightEpsilon))
        return;
    for (AnimationState* state : m_States)
    {
        if (state->m_Layer != layer || !state->IsEnabled() || !(state->m_Stop > 0.0f))
            continue;
        state->m_SyncedSpeed = state->m_Stop * speed / weights;
        state->SetTime(state->m_Stop * time / weights);
    }
}

// Reports how long the enabled states still run, over all layers and on the given one. States that
// loop, ping-pong or clamp forever count as infinite; with nothing enabled both results are 0, and
// a state past its end adds nothing.
void Animation::RemainingTimes(int32_t layer, double& all, double& sameLayer) const
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    all = sameLayer = 0.0;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        const bool onLayer = state->m_Layer == layer;
        if (state->m_WrapMode == kWrapDefault || state->m_WrapMode == kWrapOnce)
        {
            const double r = static_cast<float>(state->m_Stop - static_cast<float>(state->m_Time));
            all = std::max(all, r);
            if (onLayer)
                sameLayer = std::max(sameLayer, r);
        }
        else
        {
            all = kInf;
            if (onLayer)
                sameLayer = kInf;
        }
    }
}

void Animation::DrainQueue(bool& needsSample)
{
    // -1 means not computed yet, which cannot clash with a result because remaining times are
    // never negative.
    double all = -1.0, sameLayer = -1.0;
    int32_t cachedLayer = 0;
    bool haveLayer = false;
    for (size_t i = 0; i < m_Queue.Size();)
    {
        const QueuedPlay entry = m_Queue[i];
        const bool stopAll = entry.playMode == 4;
        const int32_t layer = entry.state->m_Layer;
        if ((stopAll && all < 0.0) || (!stopAll && (!haveLayer || layer != cachedLayer || sameLayer < 0.0)))
        {
            double a = 0.0, l = 0.0;
            RemainingTimes(layer, a, l);
            all = a;
            sameLayer = l;
            cachedLayer = layer;
            haveLayer = true;
        }
        const double remaining = stopAll ? all : sameLayer;
        // A queued play starts once its fade fits into what is left: with 0.25 s remaining, a 0.3
        // s fade starts now and a 0.2 s fade waits.
        if (static_cast<double>(entry.fadeLength) >= remaining)
        {
            // The entry was copied above and leaves the queue before the cross-fade runs. The
            // cached times are then discarded, since the newly started state changes them.
            m_Queue.Erase(i);
            CrossFadeState(entry.state, entry.fadeLength, entry.playMode, false);
            needsSample = true;
            all = sameLayer = -1.0;
        }
        else
            ++i;
    }
}

void Animation::UpdateAnimation(double time)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayerTimes(layer);

    DynamicArray<AnimationState*> stopped(kMemTempAlloc);
    bool needsSample = false;
    for (size_t i = 0; i < m_States.Size();)
    {
        AnimationState* state = m_States[i];
        // A state about to be destroyed is kept out of the list, because it is deleted further
        // down this loop and the final sample would use a dangling pointer.
        if (state->IsEnabled() && state->UpdateAnimationState(time, *this) && !state->HasFlag(kStatePendingDestroy))
            stopped.PushBack(state);
        if (state->m_Clip != nullptr && state->IsEnabled() && state->m_Weight > kLegacyWeightEpsilon)
            needsSample = true;
        m_DirtyMask |= state->m_ChangeMask;
        state->m_ChangeMask = 0;
        if (state->HasFlag(kStatePendingDestroy))
        {
            DeleteState(state);
            m_States.Erase(i);
            m_DirtyMask |= 2;
            // The active cache holds raw state pointers, so it is emptied whenever a state is
            // freed.
            m_ActiveStateCount = 0;
        }
        else
            ++i;
    }

    DrainQueue(needsSample);

    if (stopped.Empty())
    {
        if (needsSample)
            SampleInternal();
        return;
    }
    // Stopped states are sampled once more where they stopped, nearly unweighted.
    DynamicArray<float> savedWeights(kMemTempAlloc);
    for (AnimationState* state : stopped)
    {
        // The final sample reads m_WrappedTime, so the stop time is swapped in here and swapped
        // back afterwards.
        std::swap(state->m_WrappedTime, state->m_TimeAtStop);
        savedWeights.PushBack(state->m_Weight);
        // Just above kLegacyWeightEpsilon, so the state passes the weight tests yet barely counts
        // beside normally weighted ones. If it is the only contributor, normalisation raises it to
        // full weight and its end pose is written completely.
        state->m_Weight = 0.0001001f;
        state->m_Flags |= kStateEnabled;
    }
    SampleInternal();
    for (size_t i = 0; i < stopped.Size(); ++i)
    {
        AnimationState* state = stopped[i];
        std::swap(state->m_WrappedTime, state->m_TimeAtStop);
        state->m_Weight = savedWeights[i];
        state->m_Flags &= ~kStateEnabled;
    }
}

void Animation::SortStates()
{
    // Higher layers come first, as the weight computation expects, and names run in descending
    // order within a layer. The stable sort keeps states with equal layer and name in their
    // existing order.
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const AnimationState* a, const AnimationState* b)
                     {
                         if (a->m_Layer != b->m_Layer)
                             return a->m_Layer > b->m_Layer;
                         return std::strcmp(a->m_Name.CStr(), b->m_Name.CStr()) > 0;
                     });
}

void Animation::SampleInternal()
{
    // If a bound object no longer resolves, all bindings are dropped before sampling can write
    // through a stale pointer. Bit 1 of the dirty mask asks for rebinding, bit 2 for sorting.
    if (!BoundTargetsValid())
    {
        m_BoundCurves.Clear();
        m_DirtyMask |= 1;
    }
    if (m_DirtyMask & 1)
        RebuildBoundCurves();
    if (m_DirtyMask & 2)
    {
        SortStates();
        m_DirtyMask &= ~2u;
        m_ActiveStateCount = 0;
    }
    SampleBoundCurves();
}
