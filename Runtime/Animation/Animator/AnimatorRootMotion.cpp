// The Animator's root motion, avatar root, human goals and target matching:
// the records the evaluation reads and writes, the per-frame root-motion
// step and its application to the scene.
#include <cmath>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Animator/AnimatorUpdate.h"
#include "Runtime/Animation/Animator/AnimatorValueConversions.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator/AnimatorMotionAccess.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"
#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/AnimationPlayables.h"

namespace
{
// Bits of ReadRootTransform's flags.
constexpr uint32_t kReadPosition = 0x1;
constexpr uint32_t kReadRotation = 0x2;
constexpr uint32_t kReadScale = 0x8;
// Highest target index SetTarget and MatchTarget accept. In the matching, 1 is the body and 2 to 5
// are the goals 0 to 3.
constexpr int32_t kLastTarget = 5;

// a then b in b's space; scale lanes of (almost) zero divide as 1.
xform RelativeTo(const xform& root, const xform& x)
{
    xform out;
    // The conjugate is the inverse only for a unit quaternion, so root.q has to be normalized.
    const float4 inverse = QuaternionConjugate(root.q);
    const float3 d = RotateVector(inverse, x.t - root.t);
    const auto divide = [](float a, float b) { return std::fabs(b) < kScaleGuard ? a : a / b; };
    // With the root at x = 1, scale 2 and no rotation, a point at x = 5 lies 4 away and comes out
    // as 2.
    out.t = float3{divide(d.x, root.s.x), divide(d.y, root.s.y), divide(d.z, root.s.z), 0.0f};
    out.q = NormalizeFast(QuaternionProduct(inverse, x.q));
    out.s = float3{divide(x.s.x, root.s.x), divide(x.s.y, root.s.y), divide(x.s.z, root.s.z), 0.0f};
    return out;
}
} // namespace

// --- evaluation records ---------------------------------------------------------

void Animator::CreateAvatarData()
{
    // Frees the former records before new ones are made, and with them drops any target match in
    // progress.
    ReleaseAvatarData();
    Avatar* avatar = GetAvatar();
    // Without an avatar asset the records are still built, from the m_NoAvatar constant, so the
    // code below needs no separate path for that case.
    const AvatarConstant& constant =
        avatar != nullptr && avatar->GetAsset() != nullptr ? *avatar->GetAsset() : m_NoAvatar;
    // On the avatar's users while its data is in use: a changed or destroyed
    // avatar drops it (each rebuild links anew).
    m_AvatarUsers.Clear();
    if (avatar != nullptr)
        if (BackLinkedList* users = m_AvatarUsers.Get())
            UserListSeam()->LinkBoth(avatar->GetUsers(), users);
    m_AvatarMemory = CreateAvatarMemory(constant, m_BlobAllocator);
    m_AvatarInput = CreateAvatarEvalInput(m_BlobAllocator);
    m_AvatarWorkspace = CreateAvatarWorkspace(constant, m_BlobAllocator);
    m_AvatarOutput = CreateAvatarEvalOutput(m_BlobAllocator);
    if (m_AvatarOutput != nullptr)
    {
        InitHumanPose(m_AvatarOutput->m_HumanPose);
        InitHumanPose(m_AvatarOutput->m_HumanPoseOutput);
    }
    // The setting is kept on the Animator because the input record is made anew here and would
    // lose it.
    if (m_AvatarInput != nullptr)
        m_AvatarInput->m_LinearVelocityBlending = m_LinearVelocityBlending;
    if (constant.IsHuman() && m_HasTransformHierarchy && GetGameObject() != nullptr)
        m_HumanSkeletonBindings = CreateSkeletonBindings(GetAvatarRoot(), constant, m_BlobAllocator);
    // Starts the evaluated root where the object stands in the world, so that root motion adds to
    // its present place.
    if (Transform* transform = GetGameObject() != nullptr ? GetTransform() : nullptr; m_AvatarMemory != nullptr)
        if (transform != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            m_AvatarMemory->m_AvatarX.t = ToEvaluationVector(position);
            m_AvatarMemory->m_AvatarX.q = ToEvaluationQuaternion(rotation);
            m_AvatarMemory->m_AvatarX.s = ToEvaluationVector(transform->GetLossyScale());
        }
}

void Animator::ReleaseAvatarData()
{
    DestroyAvatarMemory(m_AvatarMemory, m_BlobAllocator);
    DestroyAvatarEvalInput(m_AvatarInput, m_BlobAllocator);
    DestroyAvatarWorkspace(m_AvatarWorkspace, m_BlobAllocator);
    DestroyAvatarEvalOutput(m_AvatarOutput, m_BlobAllocator);
    DestroySkeletonBindings(m_HumanSkeletonBindings, m_BlobAllocator);
    m_HumanSkeletonBindings = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarOutput = nullptr;
    // The same resting values that InterruptMatchTarget sets: a match cannot outlive the input
    // record that holds its target index and time.
    m_MatchStartTime = -1.0f;
    m_MatchStateID = -1;
    m_MatchCompleteRequested = false;
}

float Animator::BoundHumanScale() const
{
    // Reads the bound constant and does not resolve the avatar, as the evaluation calls this from
    // job threads. The 1 for anything but a human lets callers multiply or divide by the result
    // without a test.
    const AvatarConstant* avatar = m_EvaluationConstant->avatar;
    return m_EvaluationConstant->humanoid && avatar != nullptr && !avatar->m_Human.IsNull()
               ? avatar->m_Human.Get()->m_Scale
               : 1.0f;
}

bool Animator::IsHumanBound() const
{
    return m_Initialized && m_AvatarOutput != nullptr && IsHuman();
}

bool Animator::ReceivesOnAnimatorMove() const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->AnyComponentHandles(kOnAnimatorMove);
}

// Root motion is evaluated when it is applied or asked for, for avatars
// that carry it, and for clips with motion or root curves (so that a later
// switch of applyRootMotion finds the motion there).
bool Animator::EvaluatesRootMotion() const
{
    if (m_ApplyRootMotion || ReceivesOnAnimatorMove() || IsHuman() || HasRootMotion())
        return true;
    // Reached only when none of the tests above hold. Ids that no longer resolve to a clip, and
    // clips without muscle data, are passed over; the first clip with motion or root curves
    // settles it.
    for (int32_t id : m_ClipStatistics)
        if (const AnimationClip* clip = ObjectCast<AnimationClip>(Object::FindByInstanceID(id)))
            if (const ClipMuscleConstant* muscle = clip->GetMuscleClip())
                if (ClipHasMotionCurves(*muscle) || ClipHasRootCurves(*muscle))
                    return true;
    return false;
}

// --- results ----------------------------------------------------------------------

Quaternionf Animator::GetTargetRotation() const
{
    // The leading :: picks the free function, since the plain name would find this method. It
    // corrects the stored rotation for the target index in use.
    if (m_Initialized && m_AvatarInput != nullptr)
        return ::GetTargetRotation(m_TargetRotation, m_AvatarInput->m_TargetIndex);
    return m_TargetRotation;
}

float Animator::GetPivotWeight() const
{
    return m_Initialized && m_AvatarMemory != nullptr ? m_AvatarMemory->m_PivotWeight : 0.0f;
}

float Animator::GetGravityWeight() const
{
    return m_Initialized && m_AvatarOutput != nullptr ? m_AvatarOutput->m_MotionOutput.m_GravityWeight : 0.0f;
}

bool Animator::IsRootPositionOrRotationControlledByCurves() const
{
    const GenericBindingSet* set = m_Bindings != nullptr ? m_Bindings->set : nullptr;
    // An index of -1 means the binding set has no such root curve; either one being bound is
    // enough.
    return set != nullptr && (set->rootPositionIndex != -1 || set->rootRotationIndex != -1);
}

Vector3f Animator::GetRootPosition() const
{
    return m_Initialized && m_AvatarMemory != nullptr ? ToEngineVector(m_AvatarMemory->m_AvatarX.t) : Vector3f(0, 0, 0);
}

void Animator::SetRootPosition(const Vector3f& position)
{
    // Changes the evaluated root alone and leaves the scene's Transform as it is. Before
    // initialization the value is dropped.
    if (m_Initialized && m_AvatarMemory != nullptr)
        m_AvatarMemory->m_AvatarX.t = ToEvaluationVector(position);
}

Quaternionf Animator::GetRootRotation() const
{
    if (!m_Initialized || m_AvatarMemory == nullptr)
        return Quaternionf::Identity();
    // SetRootRotation and ReadRootTransform store rotations as they come, so the result is
    // normalized on the way out.
    return NormalizeOrIdentity(ToEngineQuaternion(m_AvatarMemory->m_AvatarX.q));
}

void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (m_Initialized && m_AvatarMemory != nullptr)
        m_AvatarMemory->m_AvatarX.q = ToEvaluationQuaternion(rotation);
}

void Animator::ReadRootTransform(uint32_t flags)
{
    Transform* transform = GetGameObject() != nullptr ? GetTransform() : nullptr;
    if (!m_Initialized || m_AvatarMemory == nullptr || transform == nullptr)
        return;
    xform& root = m_AvatarMemory->m_AvatarX;
    // Position and rotation are fetched in one call, then only the requested halves are stored.
    // Flags of 0x9, for example, take position and scale and keep the evaluated rotation.
    if ((flags & (kReadPosition | kReadRotation)) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        if ((flags & kReadPosition) != 0)
            root.t = ToEvaluationVector(position);
        if ((flags & kReadRotation) != 0)
            root.q = ToEvaluationQuaternion(rotation);
    }
    if ((flags & kReadScale) != 0)
        root.s = ToEvaluationVector(transform->GetLossyScale());
}

float Animator::GetFeetPivotActive() const
{
    return m_Initialized && m_AvatarInput != nullptr ? m_AvatarInput->m_FeetPivotActive : 0.0f;
}

void Animator::SetFeetPivotActive(float value)
{
    // These settings live in the input record, so a value set while there is no such record is
    // dropped, and the getters then answer 0 or false.
    if (m_Initialized && m_AvatarInput != nullptr)
        m_AvatarInput->m_FeetPivotActive = value;
}

bool Animator::GetStabilizeFeet() const
{
    return m_Initialized && m_AvatarInput != nullptr && m_AvatarInput->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (m_Initialized && m_AvatarInput != nullptr)
        m_AvatarInput->m_StabilizeFeet = value;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return m_Initialized && m_AvatarInput != nullptr && m_AvatarInput->m_LayersAffectMassCenter;
}

void Animator::SetLayersAffectMassCenter(bool value)
{
    if (m_Initialized && m_AvatarInput != nullptr)
        m_AvatarInput->m_LayersAffectMassCenter = value;
}

namespace
{
// Whether the id is an exposed transform that stands for a skeleton node.
bool IsExposedBone(const SkeletonBindings* skeleton, int32_t instanceID)
{
    if (skeleton == nullptr || skeleton->exposed == nullptr)
        return false;
    // A node of -1 marks an exposed transform that stands for no skeleton node, so it does not
    // count as a bone.
    for (uint32_t i = 0; i < skeleton->exposedCount; ++i)
        if (const ExposedTransform& exposed = skeleton->exposed[i];
            exposed.node != -1 && exposed.transform != nullptr && exposed.transform->GetInstanceID() == instanceID)
            return true;
    return false;
}
} // namespace

bool Animator::IsBoneTransform(int32_t instanceID) const
{
    // Instance id 0 stands for no object and is turned away before any search.
    if (!m_Initialized || instanceID == 0)
        return false;
    // Optimised away: only the exposed transforms that carry a node.
    if (!m_HasTransformHierarchy)
        return IsExposedBone(m_SkeletonPose != nullptr ? m_SkeletonPose->skeleton : nullptr, instanceID) ||
               IsExposedBone(m_HumanSkeletonBindings, instanceID);
    const GenericBindingSet* set = m_Bindings != nullptr ? m_Bindings->set : nullptr;
    if (set == nullptr)
        return false;
    // The generic bindings are searched first; a bound transform may be null and is then skipped.
    for (uint32_t i = 0; i < set->transformBindingCount; ++i)
        if (const Transform* transform = set->transformBindings[i].transform)
            if (transform->GetInstanceID() == instanceID)
                return true;
    // A human's bones are bound through its skeleton.
    if (const SkeletonBindings* skeleton = m_HumanSkeletonBindings; skeleton != nullptr && skeleton->transforms)
        for (uint32_t i = 0; i < skeleton->nodeCount; ++i)
            if (skeleton->transforms[i] != nullptr && skeleton->transforms[i]->GetInstanceID() == instanceID)
                return true;
    return false;
}

namespace
{
// The human skeleton node of the bone; -1 when the avatar does not map it.
int32_t HumanNodeOfBone(const AvatarConstant* avatar, int32_t humanBone)
{
    const Human* human = avatar != nullptr ? avatar->m_Human.Get() : nullptr;
    const Skeleton* skeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // Refuses indices outside the human bone table before it is read, and a skeleton with no
    // nodes.
    if (skeleton == nullptr || skeleton->m_Count == 0 || humanBone < 0 || humanBone >= int32_t(kHumanBoneCount))
        return -1;
    const int32_t node = human->m_HumanBoneIndex[size_t(humanBone)];
    // A result other than -1 is a valid index into the human skeleton, and it also proves to
    // callers that the avatar constant is not null.
    return node >= 0 && uint32_t(node) < skeleton->m_Count ? node : -1;
}
} // namespace

Transform* Animator::GetBoneTransform(int32_t humanBone) const
{
    const Avatar* avatar = m_Initialized ? GetAvatar() : nullptr;
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    // Two lookups lead from the bone to its transform: the bone gives a node of the human
    // skeleton, and the map turns that into a node of the avatar's skeleton. If bone 3 has human
    // node 7 and map[7] is 12, the transform wanted is that of node 12.
    const int32_t humanNode = HumanNodeOfBone(constant, humanBone);
    const int32_t* map = humanNode != -1 ? constant->m_HumanSkeletonIndexArray.Get() : nullptr;
    if (map == nullptr || uint32_t(humanNode) >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = map[humanNode];
    const SkeletonBindings* skeleton = m_HumanSkeletonBindings;
    // A negative entry means the human node has no counterpart in the avatar's skeleton.
    if (node < 0 || skeleton == nullptr)
        return nullptr;
    // With a hierarchy the node indexes the transforms directly. Without one only exposed
    // transforms exist, so they are searched for the node, and a bone that is not exposed gives
    // null.
    if (m_HasTransformHierarchy)
        return skeleton->transforms != nullptr && uint32_t(node) < skeleton->nodeCount ? skeleton->transforms[node]
                                                                                       : nullptr;
    for (uint32_t i = 0; skeleton->exposed != nullptr && i < skeleton->exposedCount; ++i)
        if (skeleton->exposed[i].node == node)
            return skeleton->exposed[i].transform;
    return nullptr;
}

void Animator::SetBoneLocalRotation(int32_t humanBone, const Quaternionf& rotation)
{
    const Avatar* avatar = m_Initialized ? GetAvatar() : nullptr;
    const int32_t humanNode = HumanNodeOfBone(avatar != nullptr ? avatar->GetAsset() : nullptr, humanBone);
    // This pose is indexed by human skeleton node, so the bone's node is used as it is, without
    // the map that GetBoneTransform needs.
    SkeletonPose* pose = m_AvatarWorkspace != nullptr ? m_AvatarWorkspace->m_HumanLocalPose : nullptr;
    if (humanNode == -1 || pose == nullptr || uint32_t(humanNode) >= pose->m_Count)
        return;
    // Replaces the rotation alone, in place and without normalizing it; the node's position and
    // scale stay.
    pose->m_X.Get()[humanNode].q = float4{rotation.x, rotation.y, rotation.z, rotation.w};
}

// --- target matching --------------------------------------------------------------

void Animator::SetTarget(int32_t target, float targetNormalizedTime)
{
    // The unsigned comparison covers both ends of the range: -1 becomes 4294967295, which is above
    // 5.
    if (uint32_t(target) > uint32_t(kLastTarget) || !IsInitialized() || m_AvatarInput == nullptr)
        return;
    m_AvatarInput->m_TargetIndex = target;
    m_AvatarInput->m_TargetTime = targetNormalizedTime;
}

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int32_t target,
                           const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime)
{
    // A new match is refused while one is running and while layer 0 is in transition, because the
    // match is tied to one current state of that layer.
    if (uint32_t(target) > uint32_t(kLastTarget) || IsMatchingTarget() || !IsInitialized() ||
        m_AvatarInput == nullptr || m_AvatarOutput == nullptr || m_ControllerPlayable == nullptr ||
        m_ControllerPlayable->IsInTransition(0))
        return;
    AnimatorStateInfo info;
    if (!m_ControllerPlayable->GetAnimatorStateInfo(0, 0, info))
        return;
    const MatchTargetWindow window =
        ComputeMatchTargetWindow(info.m_NormalizedTime, startNormalizedTime, targetNormalizedTime);
    // A state that does not loop will not reach the window again. With a window start of 0.8 and a
    // target time of 0.6 the request is dropped, while a looping state goes on with it.
    if (info.m_Loop == 0 && double(window.start) > double(targetNormalizedTime))
        return;
    m_MatchWeightMask = mask;
    // Remembers the state so that TargetMatchStep can notice when layer 0 has left it.
    m_MatchStateID = info.m_Name;
    m_MatchStartTime = window.start;
    m_MatchPosition = position;
    const float lengthSquared =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // A quaternion of all zeros has no direction to match, so identity takes its place; any other
    // is kept at the length it was given.
    m_MatchRotation = lengthSquared > 0.0f ? rotation : Quaternionf::Identity();
    // Clears a completion asked for earlier, which would otherwise end this match on its first
    // step.
    m_MatchCompleteRequested = false;
    // These are the same two fields SetTarget writes, so a match replaces the target set there.
    m_AvatarInput->m_TargetIndex = target;
    m_AvatarInput->m_TargetTime = MatchTargetEvaluationTime(window);
}

float Animator::GetMatchTargetTime() const
{
    return m_AvatarInput != nullptr ? m_AvatarInput->m_TargetTime : 0.0f;
}

void Animator::InterruptMatchTarget(bool completeMatch)
{
    // Completion is put off: the next TargetMatchStep takes the whole remaining way in one step
    // and then calls this again with false to end the match.
    if (completeMatch)
    {
        m_MatchCompleteRequested = true;
        return;
    }
    m_MatchStartTime = -1.0f;
    m_MatchStateID = -1;
    m_MatchCompleteRequested = false;
}

bool Animator::IsMatchTargetStateCurrent() const
{
    // Asks for the controller first, which the evaluation must not do on its job threads;
    // TargetMatchStep therefore calls IsMatchedStateCurrent directly.
    return GetRuntimeAnimatorController() != nullptr && IsMatchedStateCurrent();
}

// Without resolving the controller (the evaluation's job threads ask it).
bool Animator::IsMatchedStateCurrent() const
{
    if (!IsInitialized() || m_ControllerPlayable == nullptr)
        return false;
    AnimatorStateInfo info;
    if (!m_ControllerPlayable->GetAnimatorStateInfo(0, 0, info))
        return false;
    // The stored id may equal the state's name, path or full path; one of them is enough.
    return info.m_Name == m_MatchStateID || info.m_Path == m_MatchStateID || info.m_FullPath == m_MatchStateID;
}

void Animator::TargetMatchStep()
{
    if (!IsMatchingTarget())
        return;
    // A transition or a change of state ends the match early, but by completing it, so the body
    // part still gets to the match in this step.
    if ((m_ControllerPlayable != nullptr && m_ControllerPlayable->IsInTransition(0)) || !IsMatchedStateCurrent())
        m_MatchCompleteRequested = true;
    if (!IsInitialized() || m_AvatarInput == nullptr || m_AvatarOutput == nullptr || m_AvatarMemory == nullptr)
        return;
    float t = 0.0f, length = 1.0f;
    AnimatorStateInfo info;
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorStateInfo(0, 0, info))
    {
        t = info.m_NormalizedTime;
        // Keeps the division below away from a state of zero length.
        length = info.m_Length > 0.0f ? info.m_Length : 1.0f;
    }
    // The window has not opened yet. A requested completion does not wait for it.
    if (!m_MatchCompleteRequested && t < m_MatchStartTime)
        return;
    const double step = double(m_EvaluationDelta) / double(length);
    // The state's time already includes this step, so the step is taken off to measure from where
    // it began. With a delta of 0.1 s, length 2 s, time 0.5 and target time 0.7, step is 0.05 and
    // remaining 0.25, so f is 0.2. The next frames give 1/4, 1/3, 1/2 and 1, which spreads the
    // original gap evenly.
    const double remaining = std::max(0.0, double(GetMatchTargetTime()) - (double(t) - step));
    // Nothing remaining means the target time has been reached or passed, so the whole gap is
    // closed at once.
    float f = remaining > 0.0 ? float(step / remaining) : 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    if (m_MatchCompleteRequested)
        f = 1.0f;
    // Only a human pose is moved; without one the match still runs through its timing and ends.
    if (m_EvaluationConstant->humanoid && m_NodeState != nullptr && m_NodeState->m_HasHumanPose)
        MoveHumanPoseTowardsMatch(f);
    // With the full share taken there is nothing left to match, so the state and start time are
    // reset.
    if (f >= 1.0f)
        InterruptMatchTarget(false);
}

// The matched body part moves by the share f of what is left between it and
// the match: the pose's body and goals move together.
void Animator::MoveHumanPoseTowardsMatch(float f)
{
    const HumanPose& pose = m_AvatarOutput->m_HumanPoseOutput;
    const int32_t target = m_AvatarInput->m_TargetIndex;
    xform part;
    // The part is copied out of the pose, because the loop at the end changes that pose. Target 1
    // is the body and target 3, for example, is goal 1; target 0 leaves the part at its default.
    if (target == 1)
        part = pose.m_RootX;
    else if (target >= 2 && target <= kLastTarget)
    {
        part = pose.m_GoalArray[size_t(target - 2)].m_X;
        // The goal's own offset is added so that its rotation can be compared with the requested
        // one.
        part.q = NormalizeFast(QuaternionProduct(part.q, GetGoalRotationOffset(target - 2)));
    }
    xform match;
    match.t = ToEvaluationVector(m_MatchPosition);
    match.q = ToEvaluationQuaternion(m_MatchRotation);
    // The match in the avatar's space, in the human's units as the pose.
    xform local = RelativeTo(m_AvatarMemory->m_AvatarX, match);
    // The pose is in the human's own units, so the distance is divided by the human scale: 4 units
    // away at scale 2 is 2 in the pose.
    const float k = BoundHumanScale();
    local.t = float3{local.t.x / k, local.t.y / k, local.t.z / k, 0.0f};
    const float3 weights = ToEvaluationVector(m_MatchWeightMask.position * f);
    // Each axis has its own weight, and one of 0 leaves the part where the animation put it on
    // that axis.
    const float3 move = (local.t - part.t) * weights;
    // The rotation that leads from the part to the match. It stands on the left of a product, as
    // it does when it is applied below.
    const float4 turn = QuaternionProduct(local.q, QuaternionConjugate(part.q));
    const float share = m_MatchWeightMask.rotation * f;
    // Blends from identity to the turn and normalizes: a share of 0 gives identity and 1 the whole
    // turn. At a share of 0.25 and a turn w of 0.8, w is 0.75 + 0.2 = 0.95 before normalizing.
    const float4 blended =
        NormalizeFast(float4{turn.x * share, turn.y * share, turn.z * share, 1.0f - share + turn.w * share});
    // The blended pose and the body pose the retargeting places move alike.
    for (HumanPose* moved : {&m_AvatarOutput->m_HumanPoseOutput, &m_AvatarOutput->m_HumanPose})
    {
        // Body and goals get the same move, so the distances between them stay as the animation
        // set them. The rotation turns each about its own origin.
        moved->m_RootX.t = moved->m_RootX.t + move;
        moved->m_RootX.q = NormalizeFast(QuaternionProduct(blended, moved->m_RootX.q));
        for (size_t g = 0; g < kHumanGoalCount; ++g)
        {
            HumanGoal& goal = moved->m_GoalArray[g];
            goal.m_X.t = goal.m_X.t + move;
            goal.m_X.q = NormalizeFast(QuaternionProduct(blended, goal.m_X.q));
        }
    }
}

// --- root motion ------------------------------------------------------------------

void Animator::StoreRootMotion(const MotionOutput& motion)
{
    // Motion is given in the human's units and the root's space. It is scaled here by the human
    // scale and the avatar's scale, and then turned into world space by the root's rotation.
    const float k = BoundHumanScale();
    // Takes the rotation the root had at the start of the step, so this has to run before
    // AdvanceAvatarX changes it.
    const float4 q = ToEvaluationQuaternion(GetRootRotation());
    const float3 s = m_AvatarMemory->m_AvatarX.s;
    const float4 T = DeltaPositionFromVelocity(motion);
    // A delta of 0.5 along x with an avatar scale of 2 and a human scale of 1.5 becomes 1.5.
    const float3 delta{T.x * s.x * k, T.y * s.y * k, T.z * s.z * k, 0.0f};
    const float3 velocity{motion.m_Velocity.x * s.x * k, motion.m_Velocity.y * s.y * k, motion.m_Velocity.z * s.z * k,
                          0.0f};
    m_DeltaPosition = ToEngineVector(RotateVector(q, delta));
    // The delta rotation is not turned by the root's rotation, unlike the other three results.
    m_DeltaRotation = NormalizeOrIdentity(ToEngineQuaternion(RotationFromAngularVelocity(motion)));
    m_Velocity = ToEngineVector(RotateVector(q, velocity));
    m_AngularVelocity = ToEngineVector(RotateVector(
        q, float3{motion.m_AngularVelocity.x, motion.m_AngularVelocity.y, motion.m_AngularVelocity.z, 0.0f}));
}

void Animator::ApplyRootMotion()
{
    // Scripts called here may destroy this Animator: after each call it is
    // looked up again by id and nothing more is done when it is gone.
    const int32_t id = GetInstanceID();
    // ApplyBuiltinRootMotion does nothing unless this flag is set, so a script's request for it
    // takes effect only during this pass.
    SetStateFlag(kInMovePass, true);
    Transform* transform = GetGameObject() != nullptr ? GetTransform() : nullptr;
    // Recording at a negative speed counts as playback too. No script messages are sent then; the
    // evaluated root goes straight to the transform.
    const bool playback = m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
    if (transform != nullptr && playback)
    {
        if (m_ApplyRootMotion && m_AvatarMemory != nullptr)
            transform->SetPositionAndRotation(ToEngineVector(m_AvatarMemory->m_AvatarX.t),
                                              ToEngineQuaternion(m_AvatarMemory->m_AvatarX.q));
        WriteRootCurveValues(*transform);
    }
    else if (transform != nullptr)
    {
        // Set once a script or a state machine behaviour has taken the move, which keeps the
        // built-in step from being applied on top of it.
        bool handled = false;
        if (ReceivesOnAnimatorMove())
        {
            GetGameObject()->SendMessage(kOnAnimatorMove);
            handled = true;
            if (FindLiveAnimator(id) != this)
                return;
        }
        const int activity = SetObjectActivityFlags(1);
        handled |= FireBehaviourMessages(kOnStateMove);
        // The former flags are put back before the check below, so they are restored on the early
        // return as well.
        SetObjectActivityFlags(activity);
        if (FindLiveAnimator(id) != this)
            return;
        // The pointer is fetched again, since the scripts just called may have changed the object.
        transform = GetGameObject() != nullptr ? GetTransform() : nullptr;
        if (IsInitialized() && HasBoundValues() && transform != nullptr)
        {
            bool written = false;
            // Placing the body from the pose comes before root motion and happens even when a
            // script handled the move. The built-in step is left for objects without it.
            if (m_BodyFromPose && (HasEvaluatedRoot() || IsHuman()))
                written = PlaceBodyFromPose(*transform);
            else if (!handled && m_ApplyRootMotion)
                ApplyBuiltinRootMotion();
            // The built-in step sends a message as well, so the Animator may be gone after it too.
            if (FindLiveAnimator(id) != this)
                return;
            transform = GetGameObject() != nullptr ? GetTransform() : nullptr;
            // Skipped once the body was placed from the pose, because root curves would write over
            // that placement.
            if (!written && IsInitialized() && HasBoundValues() && transform != nullptr)
                WriteRootCurveValues(*transform);
        }
        // Takes the object's actual place back as the evaluated root. The next step then starts
        // from wherever scripts or other components put it, and motion that was not applied does
        // not pile up. Scale is not read again here.
        if (m_AvatarMemory != nullptr && transform != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            m_AvatarMemory->m_AvatarX.t = ToEvaluationVector(position);
            m_AvatarMemory->m_AvatarX.q = ToEvaluationQuaternion(rotation);
        }
    }
    SetStateFlag(kInMovePass, false);
}

bool Animator::HasEvaluatedRoot() const
{
    return m_NodeState != nullptr && m_NodeState->m_MotionOutput != nullptr && m_NodeState->m_HasRootMotion;
}

// The evaluated body as the object's local position and rotation: a human's
// body in the avatar's units, else the root the generic evaluation gave.
bool Animator::PlaceBodyFromPose(Transform& transform)
{
    xform body;
    if (m_EvaluationConstant->humanoid && m_AvatarOutput != nullptr && m_NodeState != nullptr &&
        m_NodeState->m_HasHumanPose)
    {
        // Takes the pose the mass centre follows, not the blended output pose, and scales its
        // position from the human's units; the rotation needs no scaling.
        body = m_AvatarOutput->m_HumanPose.m_RootX;
        const float k = BoundHumanScale();
        body.t = float3{body.t.x * k, body.t.y * k, body.t.z * k, 0.0f};
    }
    else if (HasEvaluatedRoot())
        body = m_NodeState->m_MotionOutput->m_RootX;
    else
        return false;
    // Written as local values, relative to the parent, unlike the world placement used by the
    // built-in root motion.
    transform.SetLocalPosition(ToEngineVector(body.t));
    transform.SetLocalRotation(NormalizeOrIdentity(ToEngineQuaternion(body.q)));
    return true;
}

// The root's own position, rotation and scale curves; root motion keeps the
// position and rotation when it is applied.
void Animator::WriteRootCurveValues(Transform& root)
{
    const GenericBindingSet* set = m_Bindings != nullptr ? m_Bindings->set : nullptr;
    // Nothing is written when no values were evaluated or the set does not animate the root under
    // the present applyRootMotion setting.
    if (set == nullptr || m_NodeState == nullptr || m_NodeState->m_Values == nullptr ||
        !IsRootAnimated(*set, m_ApplyRootMotion))
        return;
    WriteRootTransformValues(*set, *m_NodeState->m_Values, root, m_ApplyRootMotion,
                             m_UpdateMode == kUpdateAnimatePhysics);
}

void Animator::ApplyBuiltinRootMotion()
{
    const bool playback = m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
    GameObject* gameObject = GetGameObject();
    // Scripts can reach this at other times, but outside the move pass or in playback the stored
    // deltas do not belong to a step being applied.
    if ((m_StateFlags & kInMovePass) == 0 || playback || gameObject == nullptr)
        return;
    // Lives on the stack for the length of the message, so receivers must not keep the pointer.
    RootMotionData motion;
    motion.deltaPosition = m_DeltaPosition;
    // The evaluated root has already been advanced by this step, so this is the rotation to arrive
    // at, whereas the position is passed as a delta.
    motion.targetRotation =
        m_AvatarMemory != nullptr ? ToEngineQuaternion(m_AvatarMemory->m_AvatarX.q) : GetRootRotation();
    motion.gravityWeight = GetGravityWeight();
    const int32_t id = GetInstanceID();
    gameObject->SendMessage(kOnAnimatorMoveBuiltin, MessagePayload::WithObject<RootMotionData>(&motion));
    // A receiver that moved the object itself sets didApply, and the transform is then left alone.
    // The Animator is looked up first because the receiver may have destroyed it.
    if (FindLiveAnimator(id) != this || !IsInitialized() || motion.didApply || m_AvatarMemory == nullptr)
        return;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // Without any velocity the transform is not written, so an idle Animator does not touch it
    // each frame.
    if (m_Velocity == zero && m_AngularVelocity == zero)
        return;
    // Sets the advanced root as an absolute world place; adding the delta as well would count the
    // step twice.
    GetTransform()->SetPositionAndRotation(ToEngineVector(m_AvatarMemory->m_AvatarX.t),
                                           ToEngineQuaternion(m_AvatarMemory->m_AvatarX.q));
}

void Animator::EvaluateRootMotion(const AnimatorOutputRecord& entry)
{
    // Comes before the early returns, so a failed evaluation does not skip the reset.
    ResetRootMotion();
    AnimationEvaluationOutput output;
    if (!EvaluatePlayables(entry, output) || m_AvatarMemory == nullptr || m_AvatarInput == nullptr ||
        m_AvatarOutput == nullptr || m_AvatarWorkspace == nullptr)
        return;
    m_AvatarInput->m_DeltaTime = m_EvaluationDelta;
    m_AvatarInput->m_FootIK = output.footIK;
    // Copied on each step, so a change of the setting takes effect without rebuilding the records.
    m_AvatarInput->m_LinearVelocityBlending = m_LinearVelocityBlending;
    // The skeleton pose held from the last step no longer fits the new evaluation and must not be
    // taken as ready.
    m_AvatarMemory->m_SkeletonPoseOutputReady = false;
    const MotionOutput* motion = m_NodeState->m_MotionOutput;
    // Copied into the avatar's output so that the steps below work on that record; the node's own
    // result is only read.
    if (motion != nullptr)
        m_AvatarOutput->m_MotionOutput = *motion;
    // On a job thread: the avatar as bound, not resolved again.
    const AvatarConstant& constant =
        m_EvaluationConstant->avatar != nullptr ? *m_EvaluationConstant->avatar : m_NoAvatar;
    const bool human = m_EvaluationConstant->humanoid;
    if (human && m_NodeState->m_HasHumanPose && m_NodeState->m_HumanPose != nullptr)
    {
        // The blended pose, and the body the mass centre follows: the second
        // pose when the evaluation keeps one, else the same. Both stay in
        // the human's own units until the retargeting scales and places them.
        m_AvatarOutput->m_HumanPoseOutput = *m_NodeState->m_HumanPose;
        m_AvatarOutput->m_HumanPose =
            m_NodeState->m_SecondHumanPose != nullptr ? *m_NodeState->m_SecondHumanPose : *m_NodeState->m_HumanPose;
    }
    // Runs after the poses are copied, since it moves them in place, and before the return below,
    // since a match needs no root motion to go on.
    TargetMatchStep();
    if (motion == nullptr)
        return;
    UpdateFeetPivot(constant, *m_AvatarInput, *m_AvatarMemory, *m_AvatarWorkspace, *m_AvatarOutput);
    // Has to stay between the feet pivot and the advance: it turns the motion by the root's
    // rotation from before this step.
    StoreRootMotion(m_AvatarOutput->m_MotionOutput);
    AdvanceAvatarX(constant, *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory);
    const xform& root = m_AvatarMemory->m_AvatarX;
    // The pivot is kept in the root's space, so it is scaled, turned and moved into the world.
    // With the root at x = 10, scale 2 and no rotation, a pivot at x = 0.5 lands at 11.
    if (human)
        m_PivotPosition = ToEngineVector(root.t + RotateVector(root.q, root.s * m_AvatarMemory->m_Pivot));
    // -1 means no target was chosen, and the last target position and rotation then stay.
    // Otherwise the target is placed relative to the root as already advanced.
    if (m_AvatarInput->m_TargetIndex != -1)
    {
        const xform target = XFormCompose(root, m_AvatarOutput->m_MotionOutput.m_TargetX);
        m_TargetPosition = ToEngineVector(target.t);
        m_TargetRotation = ToEngineQuaternion(target.q);
    }
}
