/*
 * Runs the avatar steps of human Animators over a batch of output records: a retarget, a solve and
 * a write-back for all of them, then one round per controller layer in which script callbacks run
 * before the same solve and write-back. The per-Animator steps go out as parallel jobs, and each
 * batch is waited for before the next begins; callbacks run one after another on the calling
 * thread in between. The two sides meet in flags of each avatar workspace, above all m_SolveIK,
 * without which SolveIK returns early. Because callbacks can destroy Animators, instance ids are
 * kept beside the pointers and the list is pruned before jobs touch it again.
 */
#include "Runtime/Animation/Animator/AnimatorIKPass.h"

#include <algorithm>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Playables/PlayableHandle.h"

namespace
{
using AnimatorStep = void (*)(Animator&);

// Shared by all iterations of one job group. It lives on the submitter's stack, so it is valid
// only until the wait there returns.
struct IKJob
{
    std::vector<Animator*>* animators;
    AnimatorStep step;
};

void RunIKStep(void* data, unsigned index)
{
    IKJob& job = *static_cast<IKJob*>(data);
    Animator& animator = *(*job.animators)[index];
    // An Animator that is not initialized is passed over, yet keeps its index in the list.
    if (animator.IsInitialized())
        job.step(animator);
}

struct RetargetJob
{
    std::vector<Animator*>* animators;
    // Runs parallel to animators: entry i holds the keep-pose answer for Animator i.
    std::vector<uint8_t>* keepPose;
};

void RunRetargetStep(void* data, unsigned index)
{
    RetargetJob& job = *static_cast<RetargetJob*>(data);
    Animator& animator = *(*job.animators)[index];
    if (animator.IsInitialized())
        animator.RetargetPose((*job.keepPose)[index] != 0);
}

void RunRetargeting(std::vector<Animator*>& animators)
{
    std::vector<uint8_t> keepPose;
    // The answers are gathered here before any job starts, so a job reads only its own byte and
    // does not collect controllers itself.
    for (const Animator* animator : animators)
        keepPose.push_back(animator->RetargetKeepsPose() ? 1 : 0);
    RetargetJob job{&animators, &keepPose};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunRetargetStep, &job, int(animators.size()), nullptr);
    // The job data and the keepPose array are locals of this function, so it must not return
    // before the last iteration is done.
    WaitForJobGroup(fence);
}

// One iteration per Animator over the job system; waited for at once.
void RunParallel(std::vector<Animator*>& animators, AnimatorStep step)
{
    // Pruning after callbacks can leave no Animator at all; then no job group is submitted.
    if (animators.empty())
        return;
    IKJob job{&animators, step};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunIKStep, &job, int(animators.size()), nullptr);
    WaitForJobGroup(fence);
}

void Solve(Animator& animator)
{
    animator.SolveIK();
}

void WriteBack(Animator& animator)
{
    // An empty record is passed, since this write-back is not tied to one of the entries.
    animator.WriteBackPose(AnimatorOutputRecord());
}

int32_t LayerCountOf(const Animator& animator)
{
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    animator.CollectControllerPlayables(controllers);
    // Stays 0 for an Animator without controllers, which then adds no rounds.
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
        // Controllers may differ in layer count, so the index is checked against each one: for
        // layer 2, a controller with two layers is passed over instead of being read beyond its
        // array.
        if (controller->IsInitialized() && constant != nullptr && uint32_t(layer) < constant->m_LayerCount &&
            constant->m_LayerArray[uint32_t(layer)]->m_IKPass)
            return true;
    }
    return false;
}

// The script and behaviour calls of one IK round; false when they
// destroyed the Animator.
bool SendIKCallbacks(Animator& animator, int32_t layer)
{
    // Read before any callback runs. Afterwards the pointer may be dangling, so it is only
    // compared with what the id finds, not dereferenced.
    const int32_t id = animator.GetInstanceID();
    animator.SetStateFlag(Animator::kInIKPass, true);
    GameObject* gameObject = animator.GetGameObject();
    if (gameObject != nullptr && gameObject->AnyComponentHandles(kOnAnimatorIK))
        gameObject->SendMessage(kOnAnimatorIK, MessagePayload::WithInt(layer));
    // On this path kInIKPass is not cleared, because there is no longer an Animator to clear it
    // on.
    if (FindLiveAnimator(id) != &animator)
        return false;
    const int activity = SetObjectActivityFlags(1);
    animator.FireBehaviourMessages(kOnStateIK);
    // Restored before the liveness check, so that the early return does not leave the changed
    // activity flags behind.
    SetObjectActivityFlags(activity);
    if (FindLiveAnimator(id) != &animator)
        return false;
    animator.SetStateFlag(Animator::kInIKPass, false);
    return true;
}

// Forgets the Animators a callback destroyed (ids runs beside animators).
void DropDestroyed(std::vector<Animator*>& animators, std::vector<int32_t>& ids)
{
    // Compacts both arrays in place and keeps their order, so index i still names the same
    // Animator in each. With ids 7, 9, 12 and 9 destroyed, 12 moves to slot 1 and both arrays
    // shrink to two.
    size_t kept = 0;
    for (size_t i = 0; i < animators.size(); ++i)
        if (FindLiveAnimator(ids[i]) == animators[i])
        {
            animators[kept] = animators[i];
            ids[kept++] = ids[i];
        }
    animators.resize(kept);
    ids.resize(kept);
}
} // namespace

bool RunIKPasses(std::vector<AnimatorOutputRecord>& entries)
{
    std::vector<Animator*> human;
    std::vector<int32_t> ids;
    for (AnimatorOutputRecord& entry : entries)
    {
        Animator& animator = *entry.animator;
        // Only human Animators with an avatar workspace take part; the later steps rely on this
        // when they write the workspace flags.
        if (!animator.IsHuman() || animator.GetAvatarWorkspace() == nullptr)
            continue;
        human.push_back(&animator);
        ids.push_back(animator.GetInstanceID());
        // For the solve ahead of the first round both flags are set on every listed Animator; the
        // rounds then clear the pending flag and set m_SolveIK per layer.
        animator.GetAvatarWorkspace()->m_IKCallbacksPending = true;
        animator.GetAvatarWorkspace()->m_SolveIK = true;
    }
    if (human.empty())
        return false;
    // The rounds run over the human Animators, as many as the most layers of
    // any entry's controllers.
    int32_t passes = 0;
    // Non-human entries count too. With a human Animator of one layer and another entry of three,
    // three rounds run, and in the last two the human one finds no matching layer.
    for (AnimatorOutputRecord& entry : entries)
        passes = std::max(passes, LayerCountOf(*entry.animator));
    RunRetargeting(human);
    RunParallel(human, &Solve);
    RunParallel(human, &WriteBack);
    for (int32_t layer = 0; layer < passes; ++layer)
    {
        // "OnAnimatorIK" may destroy any Animator of the list: each is found
        // again by id before it is touched.
        for (size_t i = 0; i < human.size(); ++i)
        {
            Animator* animator = FindLiveAnimator(ids[i]);
            if (animator != human[i])
                continue;
            const bool found = HasIKPassLayer(*animator, layer);
            // False means the Animator is gone, so its workspace must not be touched;
            // DropDestroyed removes it below.
            if (found && !SendIKCallbacks(*animator, layer))
                continue;
            if (animator->IsInitialized() && animator->GetAvatarWorkspace() != nullptr)
            {
                AvatarWorkspace& workspace = *animator->GetAvatarWorkspace();
                workspace.m_IKCallbacksPending = false;
                // Without an IK layer in this round the flag goes false and SolveIK skips the
                // Animator, although the job still visits it.
                workspace.m_SolveIK = found;
                workspace.m_WritePending = found;
            }
        }
        // Has to come before the jobs: they dereference the raw pointers without looking the ids
        // up again.
        DropDestroyed(human, ids);
        RunParallel(human, &Solve);
        RunParallel(human, &WriteBack);
    }
    return true;
}

// --- the Animator's avatar steps ---------------------------------------------------

void Animator::MarkWritePending()
{
    if (m_AvatarWorkspace != nullptr)
        m_AvatarWorkspace->m_WritePending = true;
}

// True when the layers affect the mass centre, or when there is at least one controller and none
// has more than one layer. Without controllers, and without that input flag, the answer is false.
bool Animator::RetargetKeepsPose() const
{
    if (m_AvatarInput != nullptr && m_AvatarInput->m_LayersAffectMassCenter)
        return true;
    DynamicArray<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    CollectControllerPlayables(controllers);
    for (const AnimatorControllerPlayable* controller : controllers)
        if (controller->GetLayerCount() > 1)
            return false;
    return !controllers.Empty();
}

// On a job thread: the avatar as bound, not resolved again.
void Animator::RetargetPose(bool keepPose)
{
    const AvatarConstant* avatar = m_EvaluationConstant->avatar;
    if (!IsInitialized() || !m_EvaluationConstant->humanoid || avatar == nullptr || m_AvatarMemory == nullptr ||
        m_AvatarWorkspace == nullptr || m_AvatarInput == nullptr || m_AvatarOutput == nullptr)
        return;
    RetargetEvalOutputPose(*avatar, *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace, keepPose);
}

void Animator::SolveIK()
{
    const AvatarConstant* avatar = m_EvaluationConstant->avatar;
    if (!IsInitialized() || !m_EvaluationConstant->humanoid || avatar == nullptr || m_AvatarMemory == nullptr ||
        m_AvatarWorkspace == nullptr || m_AvatarInput == nullptr || m_AvatarOutput == nullptr ||
        !m_AvatarWorkspace->m_SolveIK)
        return;
    RunHumanIKPass(*avatar, *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace,
                   m_AvatarWorkspace->m_IKCallbacksPending);
    // A bound human skeleton takes precedence; its pose is the one WriteHumanPose later copies to
    // the transforms.
    if (m_HumanSkeletonBindings != nullptr && m_HumanSkeletonBindings->pose != nullptr)
        ApplyHumanPoseToAvatarPose(*avatar, m_AvatarMemory->m_AvatarX, *m_AvatarWorkspace,
                                   *m_HumanSkeletonBindings->pose);
    // Optimised away: the pose goes to the skeleton pose the write-back
    // evaluates.
    else if (m_SkeletonPose != nullptr && m_SkeletonPose->human != nullptr)
    {
        ApplyHumanPoseToAvatarPose(*avatar, m_AvatarMemory->m_AvatarX, *m_AvatarWorkspace, *m_SkeletonPose->human);
        m_SkeletonPose->humanReady = true;
    }
}

void Animator::WriteHumanPose()
{
    const SkeletonBindings* bindings = m_HumanSkeletonBindings;
    if (bindings == nullptr || bindings->pose == nullptr || bindings->transforms == nullptr ||
        m_AvatarMemory == nullptr)
        return;
    // The root is the Animator's own transform, which root motion moves.
    const uint32_t count = std::min(bindings->nodeCount, bindings->pose->m_Count);
    WriteSkeletonPoseToTransforms(bindings->transforms, count, bindings->pose->m_X.Get(), true);
    // Set only after a real write; the early return above leaves the flag as it was.
    m_AvatarMemory->m_SkeletonPoseOutputReady = true;
}
