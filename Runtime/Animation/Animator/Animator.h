#pragma once

#include <cstdint>

#include "Runtime/Animation/Animator/AnimatorRecorder.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Playables/PlayableHandle.h"

class Avatar;
class AnimationClip;
class AnimatorControllerPlayable;
class Playable;
class Renderer;
class PlayableGraph;
class RuntimeAnimatorController;
class Transform;
struct AnimationBindings;
struct AnimationEvaluationConstant;
struct AnimationNodeState;
struct AnimationSetBindings;
struct AnimatorClipEventRange;
struct AnimatorStateInfo;
struct AnimatorTransitionInfo;
struct AnimatorClipInfo;
struct AnimatorOutputRecord;
struct AnimatorSkeletonPose;
struct AvatarMemory;
struct MotionOutput;
struct AnimationEvaluationOutput;
struct SkeletonBindings;
struct AvatarWorkspace;
struct AvatarEvalInput;
struct AvatarEvalOutput;

// The stored reference to the controller asset an Animator runs.
struct AnimatorControllerReference
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<RuntimeAnimatorController>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

// The component that plays animation on its game object: its stored
// settings, its own playable graph with one animation output, its update
// mode, speed and recorder, and the playables animation outputs bind to it.
// Serialized (version 3): the Behaviour fields, m_Avatar, m_Controller,
// m_CullingMode, m_UpdateMode, m_ApplyRootMotion, m_LinearVelocityBlending,
// align, m_HasTransformHierarchy, m_AllowConstantClipSamplingOptimization,
// align.
class Animator : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // Leaving the update list stops the own graph; joining it plays the
    // graph when the Animator runs a controller of its own.
    void AddToManager() override;
    void RemoveFromManager() override;

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;

    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum RecorderMode : int32_t
    {
        kRecorderOffline = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2,
    };
    // Bits of the state flags.
    enum StateFlags : uint8_t
    {
        kInMovePass = 0x2,
        kInIKPass = 0x4,
        kFiringEvents = 0x8,
        kUpdating = 0x10,
    };

    // Stored settings.
    Avatar* GetAvatar() const;
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    // A new controller: the own controller playable is made again for it.
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_ControllerPlayable; }
    int32_t GetCullingMode() const { return m_CullingMode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value)
    {
        if (value != m_ApplyRootMotion)
            m_ApplyRootMotion = value;
    }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value)
    {
        if (value != m_LinearVelocityBlending)
            m_LinearVelocityBlending = value;
    }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    // A changed value drops the runtime data.
    void SetHasTransformHierarchy(bool value);
    // Nothing when it is the current one; otherwise the bound playables
    // pause or play by the new mode.
    void SetCullingMode(int32_t mode);
    // Stores a new avatar and rebuilds unless busy.
    void SetAvatar(Avatar* avatar);

    uint8_t GetStateFlags() const { return m_StateFlags; }
    // Marks the Animator as updating for its lifetime: rebuilding and
    // clearing wait until it ends.
    class UpdatingScope
    {
    public:
        explicit UpdatingScope(Animator& animator) : m_Animator(animator), m_Was(animator.IsBusy())
        {
            m_Animator.m_StateFlags |= kUpdating;
        }
        ~UpdatingScope()
        {
            if (m_Was)
                return;
            m_Animator.m_StateFlags &= uint8_t(~kUpdating);
            // An asset changed or destroyed meanwhile: what was built from
            // it goes now.
            if (m_Animator.m_AssetChangePending)
                m_Animator.OnAssetChanged();
        }
        UpdatingScope(const UpdatingScope&) = delete;
        UpdatingScope& operator=(const UpdatingScope&) = delete;

    private:
        Animator& m_Animator;
        bool m_Was;
    };
    // A bound avatar, controller or clip changed or goes away: the data
    // built from it is dropped, at once or, while updating, as soon as the
    // update ends.
    void OnAssetChanged();
    bool IsInitialized() const { return m_Initialized; }
    bool IsVisible() const { return m_Visible; }
    // Becoming visible while playing brings the pose up to date at once.
    void SetVisible(bool visible);
    // The renderers of the hierarchy whose visibility the Animator follows
    // (none in culling mode 0): watched again whenever the set or the mode
    // may have changed; visible is then whether one of them is.
    void RewatchRenderers();
    const DynamicArray<int32_t>& GetCullingRenderers() const { return m_CullingRenderers; }
    void RemoveCullingRenderer(Renderer* renderer);
    // Whether a watched renderer is in the scene and was seen last frame.
    bool IsAnyCullingRendererVisible() const;
    // A renderer joined the game object: the renderers are watched again.
    void OnComponentAdded(Component* component);
    // Drops the property blocks the bindings gave renderers.
    void ClearAnimatedPropertyBlocks();

    // Avatar queries; without an avatar: false, false, false, 1, 0, 0.
    bool IsOptimizable() const;
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    // The game object's Transform.
    Transform* GetAvatarRoot() const;
    // The transform bound to the human bone (an exposed one while the
    // hierarchy is optimised away); null unless initialised with a human
    // avatar that maps the bone.
    Transform* GetBoneTransform(int32_t humanBone) const;
    // Sets the rotation of the bone in the human skeleton's local pose (what
    // the IK pass then writes); nothing under the same conditions.
    void SetBoneLocalRotation(int32_t humanBone, const Quaternionf& rotation);

    // Root-motion outputs of the last evaluation.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    // Turned by the limb offset while a limb is the target.
    Quaternionf GetTargetRotation() const;
    float GetPivotWeight() const;
    float GetGravityWeight() const;
    bool IsRootPositionOrRotationControlledByCurves() const;

    // The avatar root the next evaluation starts from (see AnimatorRootMotion.cpp).
    Vector3f GetRootPosition() const;
    void SetRootPosition(const Vector3f& position);
    // Normalised; the identity for a quaternion of (almost) no length.
    Quaternionf GetRootRotation() const;
    void SetRootRotation(const Quaternionf& rotation);
    // The Transform's world position (bit 0), rotation (bit 1) and lossy
    // scale (bit 3) re-seed the avatar root.
    void ReadRootTransform(uint32_t flags);
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool value);
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool value);
    bool CheckIfInIKPass() const { return (m_StateFlags & kInIKPass) != 0; }
    // Whether the transform is one the Animator writes.
    bool IsBoneTransform(int32_t instanceID) const;

    // Human goals, hints, look-at and body: nothing (and zeros) unless the
    // Animator is human; goals and hints 0-3.
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);
    Vector3f GetIKPosition(int32_t goal) const;
    void SetIKPosition(int32_t goal, const Vector3f& position);
    Quaternionf GetIKRotation(int32_t goal) const;
    void SetIKRotation(int32_t goal, const Quaternionf& rotation);
    float GetIKPositionWeight(int32_t goal) const;
    void SetIKPositionWeight(int32_t goal, float weight);
    float GetIKRotationWeight(int32_t goal) const;
    void SetIKRotationWeight(int32_t goal, float weight);
    Vector3f GetIKHintPosition(int32_t hint) const;
    void SetIKHintPosition(int32_t hint, const Vector3f& position);
    float GetIKHintPositionWeight(int32_t hint) const;
    void SetIKHintPositionWeight(int32_t hint, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtWeightLane(int32_t lane, float value);

    // Target matching over layer 0's current state. Targets: 0 root, 1 body,
    // 2-5 left foot, right foot, left hand, right hand.
    struct MatchTargetWeightMask
    {
        Vector3f position{1.0f, 1.0f, 1.0f};
        float rotation = 0.0f;
    };
    void SetTarget(int32_t target, float targetNormalizedTime);
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int32_t target,
                     const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime);
    void InterruptMatchTarget(bool completeMatch);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    bool IsMatchTargetStateCurrent() const;
    float GetMatchStartTime() const { return m_MatchStartTime; }
    float GetMatchTargetTime() const;
    // The evaluation's step of an active match: the body part moves towards
    // the match by the share of the window this frame covers.
    void TargetMatchStep();

    // The state pass's step: the entry's playables evaluated into the node
    // state, the root motion results and the avatar root (job threads).
    void EvaluateRootMotion(const AnimatorOutputRecord& entry);
    // The move pass (main thread): "OnAnimatorMove", the behaviours'
    // "OnStateMove", then the body placed from the pose or the built-in root
    // motion unless one of them took it, then the root's own curve values.
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    // With it set, the move pass places the object at the evaluated body
    // (a human's, or a generic pose's root) instead of moving it by the
    // root motion. Off unless asked for.
    void SetBodyFromPose(bool value) { m_BodyFromPose = value; }
    // The avatar passes of the evaluation pass (job threads).
    void RetargetPose(bool keepPose);
    // Whether the retargeting keeps the evaluated body (main thread).
    bool RetargetKeepsPose() const;
    void SolveIK();
    // The write-back writes once per mark.
    void MarkWritePending();
    // The human skeleton's pose onto its bones (job threads).
    void WriteHumanPose();
    AvatarWorkspace* GetAvatarWorkspace() const { return m_AvatarWorkspace; }
    void SetStateFlag(uint8_t flag, bool on)
    {
        m_StateFlags = on ? uint8_t(m_StateFlags | flag) : uint8_t(m_StateFlags & ~flag);
    }

    // Drops every runtime structure so that the next update rebuilds it;
    // nothing while the Animator updates.
    void ClearInternalData();
    // Rebuilds the evaluation data and the own graph; nothing while busy or
    // while the game object is inactive.
    void Rebuild();
    // Rebuilds unless busy, after writing the bound properties' default
    // values back when asked (nothing is bound yet, so there are none).
    void Rebind(bool writeDefaultValues);
    // The script's Update: the own graph prepared with the delta and both
    // passes run at once, also on a disabled Animator.
    void Update(float deltaTime);
    // Rebuilds when not initialised or without bound values; then the
    // controller step takes the Animator's speed. Whether the Animator is
    // initialised with bound values.
    bool EnsureInitialized();
    bool HasBoundValues() const { return m_Bindings != nullptr; }
    bool IsFirstEvaluation() const { return m_FirstEval; }
    // Parameters, layers and states, answered by the first controller
    // playable of the bound playables (the own one first); a ParameterResult.
    // Without any: 64 (no playable), -1 for the layer weight and index.
    void CollectControllerPlayables(DynamicArray<AnimatorControllerPlayable*>& list) const;
    // The own controller playable when it is the one playable bound (the
    // usual case, and one no script can add inputs to); null otherwise.
    AnimatorControllerPlayable* GetSoleControllerPlayable() const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetTrigger(uint32_t id);
    int32_t ResetTrigger(uint32_t id);
    // Moves the parameter towards value by |deltaTime| / (|deltaTime| + dampTime).
    int32_t SetFloatDamped(uint32_t id, float value, float dampTime, float deltaTime);
    float GetLayerWeight(int32_t layer) const;
    void SetLayerWeight(int32_t layer, float weight);
    // A go-to request to every controller; nothing without an own controller.
    void CrossFade(int32_t layer, uint32_t stateID, float time, float duration, bool fixed);
    int32_t GetLayerIndex(const char* name) const;
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool IsInTransition(int32_t layer) const;
    int32_t GetLayerCount() const;
    String GetLayerName(int32_t layer) const;
    bool HasState(int32_t layer, uint32_t stateID) const;
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const;
    int32_t GetAnimatorClipInfoCount(int32_t layer, bool current) const;
    bool GetAnimatorClipInfo(int32_t layer, bool current, DynamicArray<AnimatorClipInfo>& list) const;
    int32_t IsParameterControlledByCurve(uint32_t id) const;
    // The script calls' reporter of failed results.
    void ReportParameterResult(int32_t result, const char* name) const;

    // The driver's per-Animator steps (see AnimatorUpdate.cpp).
    void SetEvaluationDelta(float delta) { m_EvaluationDelta = delta; }
    void EvaluateState(const AnimatorOutputRecord& entry);
    // The event ranges of the clips the entry's playables advanced; nothing
    // while events are being fired.
    void CollectAnimationEvents(const AnimatorOutputRecord& entry, DynamicArray<AnimatorClipEventRange>& ranges);
    void WriteBackPose(const AnimatorOutputRecord& entry);
    void FinishEvaluation(float delta);
    void ClearFirstEvaluation(float delta);

    // The own graph and its one animation output "AnimatorOuput".
    void CreateInternalGraph();
    // Only marks the own controller playable: the graph frees it later, as a
    // behaviour or script it runs may be the caller (destroying the Animator,
    // swapping or changing its controller).
    void DestroyInternalGraph();
    void UpdateGraphPhase();
    const PlayableGraphHandle& GetInternalGraph() const { return m_Graph; }
    const PlayableOutputHandle& GetInternalOutput() const { return m_Output; }
    // Nothing when the mode is the current one.
    void SetUpdateMode(int32_t mode);
    void ApplyUpdateMode();

    // Speed, recording and playback.
    // Whether parameter and layer misuse is reported to the console.
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool value) { m_LogWarnings = value; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    void StartRecording(int32_t frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    float GetRecorderStartTime() const { return m_Recorder.GetStartTime(); }
    float GetRecorderStopTime() const { return m_Recorder.GetStopTime(); }
    // The played-back time in playback mode, else -1.
    float GetPlaybackTime() const;
    void SetPlaybackTime(float time);
    // In playback, the state pass steps the restored state by what the seek
    // left of the playback time.
    void StepPlayback();
    void RecordFrame(float deltaTime);
    const AnimatorRecorder& GetRecorder() const { return m_Recorder; }

    // A playable an animation output feeds this Animator from, with the
    // output's source input port.
    struct BoundPlayable
    {
        Playable* playable;
        int32_t port;
    };
    void AddBoundPlayable(Playable* playable, int32_t port);
    // Removes the first entry of the pair; nothing when absent.
    void RemoveBoundPlayable(Playable* playable, int32_t port);
    // The source tree of a bound playable changed: its bindings are rebuilt
    // before the next evaluation.
    void OnSourcePlayableChanged(Playable* playable, int32_t port);
    const DynamicArray<BoundPlayable>& GetBoundPlayables() const { return m_BoundPlayables; }
    bool IsRebindPending() const { return m_RebindPending; }
    void ClearRebindPending() { m_RebindPending = false; }
    // Every bound source plays while the Animator is visible or does not cull
    // completely, and pauses otherwise.
    void ApplyVisibilityToPlayables();

    // Delivers the events of every range in order, then empties the list;
    // nothing while events are being fired already.
    void FireAnimationEvents(DynamicArray<AnimatorClipEventRange>& ranges);
    bool GetFireEvents() const { return m_FireEvents; }
    // The state messages of the mask (bits of StateMachineBehaviourMessage)
    // to the behaviours of every controller playable driving the Animator;
    // false at once while none has behaviours.
    bool FireBehaviourMessages(uint32_t mask);
    bool HasBehaviours() const { return m_HasBehaviours; }
    // The first behaviour instance, over the controller playables in order,
    // whose managed class is the class or derives from it; null for none.
    ScriptingObjectPtr GetBehaviour(ScriptingClassPtr klass) const;
    void GetBehaviours(ScriptingClassPtr klass, DynamicArray<ScriptingObjectPtr>& list) const;
    void SetFireEvents(bool value) { m_FireEvents = value; }

    // The clips the bound playables hold, gathered into the clip statistics
    // list (instance ids, in the order the playables reach them).
    void CollectClipStatistics();
    // The clip count and the summed curve counts of those clips; all zero
    // while the Animator is not initialised or holds no clips.
    struct ClipStatistics
    {
        int32_t clipCount = 0;
        ClipStats stats;
    };
    ClipStatistics GetClipStatistics();
    // The three-line report of the same clips.
    String GetClipStatisticsText();

    // The playables this Animator evaluates, in order; an invalid or listed
    // playable is ignored.
    void AddSourcePlayable(const PlayableHandle& playable);
    void RemoveSourcePlayable(const PlayableHandle& playable);
    const DynamicArray<PlayableHandle>& GetSourcePlayables() const { return m_SourcePlayables; }
    // Whether the playable is the controller playable the Animator made for
    // itself (none exists until it runs a controller).
    bool IsOwnControllerPlayable(const PlayableHandle& playable) const;

    // While the hierarchy is optimised away: the avatar skeleton's pose of
    // the last evaluation with the transforms still driven (null otherwise).
    const AnimatorSkeletonPose* GetSkeletonPose() const { return m_SkeletonPose; }
    // Receivers told on the main thread (event 3) when the skeleton binding
    // goes; a receiver may remove itself from inside its call.
    using BindingReceiver = void (*)(void* receiver, int event);
    void AddBindingReceiver(BindingReceiver callback, void* receiver);
    void RemoveBindingReceiver(BindingReceiver callback, void* receiver);
    size_t GetBindingReceiverCount() const { return m_BindingReceivers.Size(); }

    // Samples one clip onto the hierarchy at the unwrapped time; false for a
    // legacy clip, without a controller or when the clip has no runtime data.
    bool SampleClip(AnimationClip& clip, float time);

private:
    template <class TransferFunction> void TransferSettings(TransferFunction& transfer);
    bool IsBusy() const { return (m_StateFlags & kUpdating) != 0; }

public:
    bool IsGameObjectActiveInHierarchy() const;

private:
    void CreateControllerPlayable();
    void CatchUpAfterCulling();
    void WatchRenderers(Transform& transform);
    void UnwatchRenderers();
    static void OnCullingRendererEvent(void* userData, Object* object, int eventType);
    void RunOwnGraphFrame(PlayableGraph& graph, float delta, bool statePass);
    void SetControllerInPlayback(bool playback);
    void SeekPlayback(float time);
    void CreateBindings();
    // The bound playables are unbound too unless they may be gone already
    // (at destruction).
    void ReleaseBindings(bool unbindPlayables = true);
    void RebindBoundPlayables();
    bool IsGameObjectActive() const;
    void ResetRootMotion();
    void ReleaseRuntimeData();
    void CreateAvatarData();
    void ReleaseAvatarData();
    bool IsHumanBound() const;
    float BoundHumanScale() const;
    bool IsMatchedStateCurrent() const;
    bool ReceivesOnAnimatorMove() const;
    bool EvaluatesRootMotion() const;
    bool EvaluatePlayables(const AnimatorOutputRecord& entry, AnimationEvaluationOutput& output);
    void StoreRootMotion(const MotionOutput& motion);
    bool HasEvaluatedRoot() const;
    bool PlaceBodyFromPose(Transform& transform);
    void WriteRootCurveValues(Transform& root);
    void MoveHumanPoseTowardsMatch(float share);

    PPtr<Avatar> m_Avatar;
    AnimatorControllerReference m_Controller;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_LogWarnings = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    float m_Speed = 1.0f;
    uint8_t m_StateFlags = 0;
    bool m_Initialized = false;
    bool m_Visible = true;
    bool m_FireEvents = true;
    bool m_BodyFromPose = false;
    bool m_AssetChangePending = false;

    Vector3f m_DeltaPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_DeltaRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_AngularVelocity{0.0f, 0.0f, 0.0f};

    Vector3f m_PivotPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};

    // Target matching: no match while the start time is below 0.
    float m_MatchStartTime = -1.0f;
    int32_t m_MatchStateID = -1;
    Vector3f m_MatchPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_MatchRotation{0.0f, 0.0f, 0.0f, 1.0f};
    MatchTargetWeightMask m_MatchWeightMask;
    bool m_MatchCompleteRequested = false;

    // The avatar's evaluation records (made when the Animator binds).
    AvatarMemory* m_AvatarMemory = nullptr;
    AvatarWorkspace* m_AvatarWorkspace = nullptr;
    AvatarEvalInput* m_AvatarInput = nullptr;
    AvatarEvalOutput* m_AvatarOutput = nullptr;
    // A human avatar's skeleton tied to its transforms, with the pose the
    // IK pass leaves for the write-back.
    SkeletonBindings* m_HumanSkeletonBindings = nullptr;

    PlayableGraphHandle m_Graph;
    PlayableOutputHandle m_Output;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;

    // What the evaluation writes to, and what playables bind with.
    HeapBlobAllocator m_BlobAllocator{kMemAnimation};
    AvatarConstant m_NoAvatar;
    AnimationBindings* m_Bindings = nullptr;
    AnimationSetBindings* m_OwnSetBindings = nullptr;
    AnimationNodeState* m_NodeState = nullptr;
    // What playables bind and evaluate with (made with the Animator).
    AnimationEvaluationConstant* m_EvaluationConstant;
    float m_EvaluationDelta = 0.0f;
    bool m_FirstEval = true;
    // Linked with the controller's users: a changed controller reaches us.
    AssetUserList m_AssetUsers{this};
    // Linked with the bound avatar's users while the avatar data exists: a
    // changed or destroyed avatar reaches us.
    AssetUserList m_AvatarUsers{this};

    int32_t m_RecorderMode = kRecorderOffline;
    float m_PlaybackTime = -1.0f;
    float m_PlaybackLeftover = 0.0f;
    AnimatorRecorder m_Recorder{kMemAnimation};

    DynamicArray<BoundPlayable> m_BoundPlayables{kMemAnimation};
    DynamicArray<PlayableHandle> m_SourcePlayables{kMemAnimation};
    DynamicArray<int32_t> m_ClipStatistics{kMemAnimation};
    // Instance ids: the renderers carrying the visibility callback, and those
    // whose material properties the bindings set.
    DynamicArray<int32_t> m_CullingRenderers{kMemAnimation};
    DynamicArray<int32_t> m_PropertyBlockRenderers{kMemAnimation};
    bool m_RebindPending = false;
    bool m_HasBehaviours = false;

    void CreateSkeletonPose(const AvatarConstant& avatar, const AnimationSetBindings& set);
    void DropSkeletonPose();
    struct BindingReceiverEntry
    {
        BindingReceiver callback;
        void* receiver;
    };
    AnimatorSkeletonPose* m_SkeletonPose = nullptr;
    DynamicArray<BindingReceiverEntry> m_BindingReceivers{kMemAnimation};
};

// The playables the animation outputs of a frame feed one Animator from,
// with their output weights.
struct AnimatorOutputRecord
{
    struct Source
    {
        PlayableHandle playable;
        float weight;
    };
    Animator* animator = nullptr;
    // Scripts may destroy the Animator between steps: the driver finds it
    // again by id after each callback.
    int32_t instanceID = 0;
    DynamicArray<Source> sources{kMemAnimation};
    // The clip playables below the sources that play with weight (each
    // weight the product of the port weights on the way): the state step
    // finds them for the animation events.
    DynamicArray<Source> weightedClips{kMemAnimation};

    // The Animator's own controller playable goes first; others are appended.
    void AddSource(const PlayableHandle& playable, float weight);
};

// Makes Animators the targets of animation outputs (the area's start-up
// installs it).
void InstallAnimatorOutputTarget();

// Drops the runtime data of every live Animator: what it bound refers to
// script classes of a domain that was just replaced. Each rebuilds it when
// next needed.
void RebindAllAnimators();
