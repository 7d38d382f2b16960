/*
 * Runs the human IK stage for a batch of Animators. Retargeting, solving and writing back are
 * separate parallel phases, each finished for the whole batch before the next begins. Then, layer
 * by layer, the calling thread sends the IK callbacks, and a further solve and write-back apply
 * what they changed. The phases communicate through flags in each Animator's avatar workspace,
 * which are set between the parallel runs and not during them.
 */
#include "Runtime/Animation/AnimatorIKPass.h"

#include <algorithm>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Data/ControllerConstants.h"
#include "Runtime/Animation/Evaluation/AvatarMemory.h"
#include "Runtime/Animation/Evaluation/AvatarPosePasses.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Playables/PlayableHandle.h"

namespace
{
using AnimatorStep = void (*)(Animator&);

// Lives on the stack of RunParallel, which is sound because that function waits for the group
// before it returns.
struct IKJob
{
    std::vector<Animator*>* animators;
    AnimatorStep step;
};

void RunIKStep(void* data, unsigned index)
{
    IKJob& job = *static_cast<IKJob*>(data);
    // The iteration index picks the Animator, so the list must not hold one twice, or two
    // iterations could step it at the same time.
    Animator& animator = *(*job.animators)[index];
    // Callbacks run between the phases, so an Animator that was initialized when it was listed may
    // no longer be.
    if (animator.IsInitialized())
        job.step(animator);
}

// One iteration per Animator over the job system; waited for at once.
void RunParallel(std::vector<Animator*>& animators, AnimatorStep step)
{
    if (animators.empty())
        return;
    IKJob job{&animators, step};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunIKStep, &job, int(animators.size()), nullptr);
    WaitForJobGroup(fence);
}

void Retarget(Animator& animator)
{
    animator.RetargetPose();
}

void Solve(Animator& animator)
{
    animator.SolveIK();
}

void WriteBack(Animator& animator)
{
    animator.WriteBackPose(AnimatorOutputRecord());
}

int32_t LayerCountOf(const Animator& animator)
{
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    animator.CollectControllerPlayables(controllers);
    // The maximum and not the sum, because controllers are asked about the same layer index
    // together: controllers with 2 and 3 layers give 3. Without controllers the count is 0.
    int32_t count = 0;
    for (const AnimatorControllerPlayable* controller : controllers)
        count = std::max(count, controller->GetLayerCount());
    return count;
}

// Whether a running controller of the Animator has a layer `layer` that
// asks for an IK pass.
bool HasIKPassLayer(const Animator& animator, int32_t layer)
{
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    animator.CollectControllerPlayables(controllers);
    for (const AnimatorControllerPlayable* controller : controllers)
    {
        if (!animator.IsInitialized())
            return false;
        const ControllerConstant* constant = controller->GetConstant();
        // The layer comes from the largest count in the batch, so it can lie past this
        // controller's last layer; the bound must be tested before the array is indexed.
        if (controller->IsInitialized() && constant != nullptr && uint32_t(layer) < constant->m_LayerCount &&
            constant->m_LayerArray[uint32_t(layer)]->m_IKPass)
            return true;
    }
    return false;
}

void SendIKCallbacks(Animator& animator, int32_t layer)
{
    // The flag covers both kinds of callback: the components' message first, then the state
    // behaviours' messages.
    animator.SetStateFlag(Animator::kInIKPass, true);
    GameObject* gameObject = animator.GetGameObject();
    if (gameObject != nullptr && gameObject->AnyComponentHandles(kOnAnimatorIK))
        gameObject->SendMessage(kOnAnimatorIK, MessagePayload::WithInt(layer));
    // The call hands back the former flags, which are restored as soon as the behaviours have run.
    const int activity = SetObjectActivityFlags(1);
    animator.FireBehaviourMessages(kOnStateIK);
    SetObjectActivityFlags(activity);
    animator.SetStateFlag(Animator::kInIKPass, false);
}
} // namespace

void RunIKPasses(std::vector<AnimatorOutputRecord>& entries)
{
    std::vector<Animator*> human;
    int32_t passes = 0;
    for (AnimatorOutputRecord& entry : entries)
    {
        Animator& animator = *entry.animator;
        // Counted before the human test, so non-human Animators can raise the number of rounds. In
        // the surplus rounds HasIKPassLayer answers false for an Animator with fewer layers.
        passes = std::max(passes, LayerCountOf(animator));
        if (!animator.IsHuman() || animator.GetAvatarWorkspace() == nullptr)
            continue;
        human.push_back(&animator);
        // Both flags are set for the first solve, which runs before any callback; the layer rounds
        // clear the pending flag.
        animator.GetAvatarWorkspace()->m_IKCallbacksPending = true;
        animator.GetAvatarWorkspace()->m_SolveIK = true;
    }
    if (human.empty())
        return;
    RunParallel(human, &Retarget);
    RunParallel(human, &Solve);
    RunParallel(human, &WriteBack);
    // With two layers of which only layer 1 asks for IK, round 0 clears m_SolveIK, so SolveIK
    // returns early; round 1 sends the callbacks, then solves and marks the pose for writing.
    for (int32_t layer = 0; layer < passes; ++layer)
    {
        for (Animator* animator : human)
        {
            const bool found = HasIKPassLayer(*animator, layer);
            if (found)
                SendIKCallbacks(*animator, layer);
            // Tested again after the callbacks, since they may have uninitialized the Animator or
            // removed its workspace.
            if (animator->IsInitialized() && animator->GetAvatarWorkspace() != nullptr)
            {
                AvatarWorkspace& workspace = *animator->GetAvatarWorkspace();
                workspace.m_IKCallbacksPending = false;
                workspace.m_SolveIK = found;
                workspace.m_WritePending = found;
            }
        }
        RunParallel(human, &Solve);
        RunParallel(human, &WriteBack);
    }
}

// --- the Animator's avatar steps ---------------------------------------------------

void Animator::MarkWritePending()
{
    if (m_AvatarWorkspace != nullptr)
        m_AvatarWorkspace->m_WritePending = true;
}

void Animator::RetargetPose()
{
    const Avatar* avatar = GetAvatar();
    if (!IsInitialized() || avatar == nullptr || avatar->GetAsset() == nullptr || m_AvatarMemory == nullptr ||
        m_AvatarWorkspace == nullptr || m_AvatarInput == nullptr || m_AvatarOutput == nullptr)
        return;
    bool keepPose = m_AvatarInput->m_LayersAffectMassCenter;
    if (!keepPose)
    {
        DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
        CollectControllerPlayables(controllers);
        // Unless the layers affect the mass center, the pose is kept only when there is a
        // controller and none has more than one layer. No controller gives false, a single
        // one-layer controller true, and controllers with 1 and 2 layers false.
        keepPose = !controllers.Empty();
        for (const AnimatorControllerPlayable* controller : controllers)
            if (controller->GetLayerCount() > 1)
                keepPose = false;
    }
    RetargetEvalOutputPose(*avatar->GetAsset(), *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace,
                           keepPose);
}

void Animator::SolveIK()
{
    const Avatar* avatar = GetAvatar();
    // The workspace is tested for null before its m_SolveIK flag is read, and a cleared flag skips
    // the solve for this round.
    if (!IsInitialized() || avatar == nullptr || avatar->GetAsset() == nullptr || m_AvatarMemory == nullptr ||
        m_AvatarWorkspace == nullptr || m_AvatarInput == nullptr || m_AvatarOutput == nullptr ||
        !m_AvatarWorkspace->m_SolveIK)
        return;
    RunHumanIKPass(*avatar->GetAsset(), *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace,
                   m_AvatarWorkspace->m_IKCallbacksPending);
}
