// The state machine behaviours of a controller playable: their instances
// and the messages sent to them.
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Hide and don't save: the copies exist only while the playable runs.
constexpr uint32_t kBehaviourCopyHideFlags = 61;

// Lets the message table ask for liveness through a plain function pointer. The cast is unchecked:
// owner has to be the playable itself, as BehaviourTable sets it.
bool PlayableIsAlive(const void* owner)
{
    return static_cast<const AnimatorControllerPlayable*>(owner)->IsAlive();
}
} // namespace

void AnimatorControllerPlayable::SetBehaviourInvoker(StateMachineBehaviourInvoker* invoker)
{
    // Null goes back to the script invoker, which BehaviourTable then picks. The pointer is
    // borrowed and is not deleted here.
    m_BehaviourInvoker = invoker;
}

bool AnimatorControllerPlayable::IsAlive() const
{
    // One its Animator let go (a new controller, or the Animator destroyed)
    // sends nothing more, though the graph frees it only later.
    if (IsMarkedForDestroy())
        return false;
    // The Animator is held by instance ID and looked up at each call, so one that was destroyed
    // resolves to null instead of leaving a dangling pointer.
    const Animator* animator = PPtr<Animator>::FromInstanceID(m_BehaviourTargetID).Resolve();
    return animator != nullptr && animator->IsInitialized();
}

// Fills m_BehaviourInstances with one ID per reference in the controller's list, in the same
// order, and adds an entry even where no copy can be made, so positions in both lists match.
// Returns false when there is no controller or no behaviour. A second call keeps the existing
// instances and the first target.
bool AnimatorControllerPlayable::CreateBehaviourInstances(Animator* target)
{
    if (!m_BehaviourInstances.Empty())
        return true;
    RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr)
        return false;
    const DynamicArray<PPtr<MonoBehaviour>>& behaviours = controller->GetBehaviours();
    if (behaviours.Empty())
        return false;
    m_BehaviourTargetID = target != nullptr ? target->GetInstanceID() : 0;
    m_BehaviourInstances.Reserve(behaviours.Size());
    for (const PPtr<MonoBehaviour>& reference : behaviours)
    {
        MonoBehaviour* behaviour = reference.Resolve();
        const ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        const ScriptingClassPtr shared =
            klass != nullptr ? GetAnimationScriptingClasses().sharedBetweenAnimatorsAttribute : nullptr;
        // A class marked as shared, or a behaviour that does not resolve, is entered under its own
        // ID and not copied. Only copies go into m_OwnedBehaviourCopies, which is what
        // DestroyBehaviourInstances destroys. For a shared behaviour, a normal one and one whose
        // cloning fails, the instances are the asset's ID, the copy's ID and 0, while the owned
        // list holds just the copy's ID.
        if (klass == nullptr || (shared != nullptr && ScriptingClassHasAttribute(klass, shared)))
        {
            m_BehaviourInstances.PushBack(reference.GetInstanceID());
            continue;
        }
        Object* copy = CloneObject(behaviour);
        if (copy == nullptr)
        {
            // The 0 holds the place of the failed copy; ForEachMatchingBehaviour passes over it.
            m_BehaviourInstances.PushBack(0);
            continue;
        }
        copy->SetHideFlags(kBehaviourCopyHideFlags);
        m_BehaviourInstances.PushBack(copy->GetInstanceID());
        m_OwnedBehaviourCopies.PushBack(copy->GetInstanceID());
    }
    return !m_BehaviourInstances.Empty();
}

void AnimatorControllerPlayable::DestroyBehaviourInstances()
{
    // A copy may have been destroyed by other means already, so each ID is looked up again before
    // it is destroyed.
    for (int32_t id : m_OwnedBehaviourCopies)
        if (Object* copy = Object::FindByInstanceID(id))
            DestroyObjectInstance(copy);
    m_OwnedBehaviourCopies.ClearDealloc();
    m_BehaviourInstances.ClearDealloc();
    m_BehaviourTargetID = 0;
}

// Builds the table afresh for each send. It borrows the controller's description and this
// playable's instance list, so it should not be kept beyond the call. The description is null when
// the controller no longer resolves.
StateBehaviourTable AnimatorControllerPlayable::BehaviourTable() const
{
    StateBehaviourTable table;
    RuntimeAnimatorController* controller = GetController();
    table.description = controller != nullptr ? &controller->GetBehaviourVectorDescription() : nullptr;
    table.instances = &m_BehaviourInstances;
    table.invoker = m_BehaviourInvoker != nullptr ? m_BehaviourInvoker : &GetScriptStateMachineBehaviourInvoker();
    table.isAlive = &PlayableIsAlive;
    table.owner = this;
    Animator* animator = PPtr<Animator>::FromInstanceID(m_BehaviourTargetID).Resolve();
    table.logContext = animator != nullptr ? static_cast<Object*>(animator->GetGameObject()) : nullptr;
    return table;
}

// Takes call by value because it fills in the Animator and the playable, which the callers leave
// open.
bool AnimatorControllerPlayable::SendBehaviourCall(uint32_t key, StateBehaviourCall call)
{
    if (m_BehaviourInstances.Empty())
        return false;
    call.animator = PPtr<Animator>::FromInstanceID(m_BehaviourTargetID).Resolve();
    call.playable = this;
    return SendStateBehaviourMessage(BehaviourTable(), key, call);
}

bool AnimatorControllerPlayable::SendStateMessage(const AnimatorStateInfo& info, int32_t layer, uint32_t message)
{
    StateBehaviourCall call;
    call.message = message;
    call.stateInfo = info;
    call.layerIndex = layer;
    // GetAnimatorStateInfo stored the unsigned path ID in a signed field; the cast gives back the
    // same bits for use as the key.
    return SendBehaviourCall(uint32_t(info.m_FullPath), call);
}

bool AnimatorControllerPlayable::SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t message)
{
    StateBehaviourCall call;
    call.message = message;
    // There is no state to describe here, so the receiver gets the state machine's path ID instead
    // of a state info.
    call.pathID = int32_t(fullPathID);
    call.layerIndex = layer;
    return SendBehaviourCall(fullPathID, call);
}

// Sends the messages picked by mask, according to the event codes the last step left in each state
// machine's output. Does nothing unless that step ran to its end, and returns true if at least one
// send reported success.
bool AnimatorControllerPlayable::FireBehaviourMessages(uint32_t mask)
{
    if (m_BehaviourInstances.Empty() || !m_StateMachinesRan || !IsInitialized())
        return false;
    bool sent = false;
    for (uint32_t s = 0; s < m_Constant->m_StateMachineCount; ++s)
        for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            if (!IsAlive() || !IsInitialized())
                return sent;
            // Synced layers share one state machine, so its events go out once for each layer that
            // uses it, each time with that layer's own index.
            if (m_Constant->m_LayerArray[l]->m_StateMachineIndex != s)
                continue;
            const StateMachineOutput& events = *m_Workspace->outputs[s];
            ForEachLayerBehaviourSend(mask, events.currentEventCode, events.nextEventCode, events.interruptedEventCode,
                                      [&](int32_t slot, uint32_t bits)
                                      {
                                          // The slot is the which argument of
                                          // GetAnimatorStateInfo: 0 current, 1 next, 2 exited, 3
                                          // interrupted. A slot that holds no state makes the call
                                          // return false, and nothing is sent.
                                          AnimatorStateInfo info;
                                          if (GetAnimatorStateInfo(int32_t(l), slot, info))
                                              sent |= SendStateMessage(info, int32_t(l), bits);
                                          return IsAlive() && IsInitialized();
                                      });
        }
    return sent;
}

namespace
{
// Visits the script objects whose class is klass, derives from it or implements it, in instance
// order, until visit returns false. A null klass matches nothing; entries with ID 0, destroyed
// behaviours and those without a script object are skipped.
template <class Visit>
void ForEachMatchingBehaviour(const DynamicArray<int32_t>& instances, ScriptingClassPtr klass, Visit visit)
{
    if (klass == nullptr)
        return;
    for (int32_t id : instances)
    {
        MonoBehaviour* behaviour = id != 0 ? PPtr<MonoBehaviour>::FromInstanceID(id).Resolve() : nullptr;
        const ScriptingClassPtr own = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (own != nullptr && behaviour->GetInstance() != nullptr &&
            (own == klass || ScriptingClassIsSubclassOfWithInterfaces(own, klass)))
            if (!visit(behaviour->GetInstance()))
                return;
    }
}
} // namespace

ScriptingObjectPtr AnimatorControllerPlayable::GetBehaviour(ScriptingClassPtr klass) const
{
    ScriptingObjectPtr found = nullptr;
    ForEachMatchingBehaviour(m_BehaviourInstances, klass,
                             [&](ScriptingObjectPtr object)
                             {
                                 found = object;
                                 // Stopping here makes the result the first match in the
                                 // controller's order.
                                 return false;
                             });
    return found;
}

void AnimatorControllerPlayable::GetBehaviours(ScriptingClassPtr klass, DynamicArray<ScriptingObjectPtr>& list) const
{
    ForEachMatchingBehaviour(m_BehaviourInstances, klass,
                             [&](ScriptingObjectPtr object)
                             {
                                 // Matches are appended; what list held before stays.
                                 list.PushBack(object);
                                 return true;
                             });
}
