#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/AnimationEvaluation/StateMachineUpdate.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Playables/AnimationPlayables.h"

class AnimationClip;
class Animator;
class RuntimeAnimatorController;
struct AnimationSetBindings;
struct ControllerMemory;
struct ControllerRequestRecord;
struct ControllerWorkspace;

// Bits of a parameter operation's result.
enum ParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterMissing = 4,
    kParameterNotInitialized = 8,
    kParameterControlledByCurve = 16,
    kParameterNoPlayable = 64,
};

struct AnimatorTransitionInfo
{
    uint32_t fullPathID = 0;
    uint32_t userID = 0;
    uint32_t id = 0;
    float normalizedTime = 0.0f;
    int32_t anyState = 0;
    int32_t transitionType = 0;
};

struct AnimatorControllerParameter
{
    String name{kMemAnimation};
    uint32_t type = 0;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

// Runs one controller inside a playable graph: it owns the controller's
// runtime data, mirrors its layers with an internal subtree of mixers and
// clip playables, steps the state machines when the graph prepares a frame
// and blends the subtree when evaluated, letting clip curves drive
// parameters.
class AnimatorControllerPlayable final : public AnimationPlayable, private StateMachineBehaviourHost
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Nothing when unchanged; otherwise new runtime data and subtree.
    void SetController(RuntimeAnimatorController* controller);
    // Keeps the runtime data, rebuilds the subtree.
    void ReplaceController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const;
    void BuildSubtree();
    void StepStateMachines(float delta);
    void UpdateLayerWeights();
    void MarkFirstUpdateDone();
    bool IsInitialized() const { return m_Memory != nullptr; }
    const ControllerConstant* GetConstant() const { return m_Constant; }
    ControllerMemory* GetMemory() const { return m_Memory; }
    // Puts a memory still held as pieces into one block of the playable's
    // allocator; false when there is no memory or the copy fails.
    bool CompactMemory();
    // Shows a recorded frame: the recorded memory is copied into the memory's
    // block (into a new block when it does not fit) and marked as played
    // back. False, with the memory unchanged, for a recording of another
    // layout; when even a new block fails the playable is left uninitialised.
    bool RestoreMemory(const ControllerMemory& recorded);
    ControllerRequestRecord* GetRequestRecord() const { return m_Requests; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    // The layer node of a layer (its state machine's table at its motion set).
    AnimationMixerPlayable* GetLayerNode(int32_t layer) const;

    bool CanRunInJob() const override { return m_JobSafe; }
    void PrepareFrame(const PlayableVisit& visit) override;
    void Release() override;
    ScriptingClassPtr GetScriptClass() const override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectClips(DynamicArray<int32_t>& clips) override;
    void CapturePose(const AnimationEvaluationConstant& constant, const AnimationNodeState* state) override;
    void CollectControllerPlayables(DynamicArray<AnimationPlayable*>& list) override;
    void Bind(const AnimationBindingContext& context) override;
    void Unbind() override;
    int32_t GetSourceAsset() const override;

    // Parameters, by id; each answers a ParameterResult.
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t IsParameterControlledByCurve(uint32_t id) const;
    // One warning per bit of result other than done.
    void ReportParameterResult(int32_t result, const char* name) const;
    void ReportParameterResult(int32_t result, uint32_t id) const;
    std::vector<AnimatorControllerParameter> GetParameters() const;

    // Layers and states.
    bool ValidateLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    String GetLayerName(int32_t layer) const;
    int32_t GetLayerIndex(const char* name) const;
    float GetLayerWeight(int32_t layer) const;
    void SetLayerWeight(int32_t layer, float weight);
    bool IsInTransition(int32_t layer) const;
    // which: 0 current, 1 next, 2 exit, 3 interrupted.
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const;
    int32_t GetAnimatorClipInfoCount(int32_t layer, bool current) const;
    bool GetAnimatorClipInfo(int32_t layer, bool current, DynamicArray<AnimatorClipInfo>& list) const;
    bool HasState(int32_t layer, uint32_t id) const;
    String ResolveHash(uint32_t id) const;
    // Requests for the next step: go to a state with a transition of the
    // given duration (normalised, respectively in seconds).
    void CrossFade(int32_t layer, uint32_t stateID, float normalizedTime, float duration, float offset);
    void CrossFadeInFixedTime(int32_t layer, uint32_t stateID, float time, float duration, float offset);

    // State machine behaviours. The instances are made once, for the
    // Animator the playable drives: shared behaviours are the controller's
    // own objects, the others copies owned by the playable.
    bool CreateBehaviourInstances(Animator* target);
    void DestroyBehaviourInstances();
    // Whether messages may still be sent: the target Animator exists and is
    // initialised.
    bool IsAlive() const;
    bool SendStateMessage(const AnimatorStateInfo& info, int32_t layer, uint32_t message);
    bool SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t message) override;
    // The state messages of the mask for every layer, from the last step.
    bool FireBehaviourMessages(uint32_t mask);
    // The first instance whose managed class is the class or derives from it.
    ScriptingObjectPtr GetBehaviour(ScriptingClassPtr klass) const;
    void GetBehaviours(ScriptingClassPtr klass, DynamicArray<ScriptingObjectPtr>& list) const;
    // Tests call behaviours through a recorder; the default calls scripts.
    void SetBehaviourInvoker(StateMachineBehaviourInvoker* invoker);

private:
    class LayerMixers;
    struct StateMachineInputs;

    bool IsValid() const override { return IsAlive(); }
    bool HasBehaviours() const override { return !m_BehaviourInstances.Empty(); }
    StateBehaviourTable BehaviourTable() const;
    bool SendBehaviourCall(uint32_t key, StateBehaviourCall call);

    void CreateRuntimeData();
    void ReleaseRuntimeData();
    // Every change of the constant or of the memory block goes through these,
    // so the parameter list and values kept beside them stay valid.
    void SetConstant(ControllerConstant* constant);
    void SetMemory(ControllerMemory* memory);
    void DestroySubtree();
    void BuildInput(uint32_t machine, float delta, StateMachineInput& input, StateMachineControllerContext& context);
    void SyncClipPlayables();
    void GoToState(int32_t layer, uint32_t stateID, float time, float duration, float offset, bool fixed);
    // Where a parameter sits: its entry in the constant, its stored type and
    // its slot among the values of that type.
    struct ParameterEntry
    {
        uint32_t entry = 0;
        uint32_t type = 0;
        uint32_t index = 0;
    };
    int32_t FindParameter(uint32_t id, ParameterEntry& found) const;
    // Reads into read and writes from write (either may be null) the
    // parameter of script type T (float, int32_t or bool) with this id.
    template <class T> int32_t AccessParameter(uint32_t id, T* read, const T* write) const;
    bool IsCurveDriven(const ParameterEntry& found) const;
    const StateMachineConstant* LayerMachine(int32_t layer) const;
    StateMachineMemory* LayerMemory(int32_t layer) const;
    AnimationClip* ResolveClip(int32_t clipIndex) const;
    AnimationClipSampleSource SampleSourceOf(int32_t clipIndex) const;
    int ClipInfoInput(int32_t layer, bool current) const;

    int32_t m_ControllerID = 0;
    ControllerConstant* m_Constant = nullptr;
    ControllerRequestRecord* m_Requests = nullptr;
    ControllerMemory* m_Memory = nullptr;
    // The constant's parameter entries and the memory's values, read out of
    // the two blocks when either is set: a parameter call by hash reads
    // nothing else.
    const ValueConstant* m_ParameterEntries = nullptr;
    uint32_t m_ParameterEntryCount = 0;
    ValueArray* m_ParameterValues = nullptr;
    ControllerWorkspace* m_Workspace = nullptr;
    size_t m_MemoryBlockSize = 0;
    int32_t* m_ParameterCurveMap = nullptr;
    uint32_t m_ParameterCount = 0;
    ValueArray* m_ControllerValues = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    std::vector<LayerMixers*> m_Mixers;
    std::vector<const ClipMuscleConstant*> m_ClipConstants;
    const AnimationSetBindings* m_SetBindings = nullptr;
    bool m_JobSafe = true;
    bool m_StateMachinesRan = false;
    DynamicArray<int32_t> m_BehaviourInstances{kMemAnimation};
    DynamicArray<int32_t> m_OwnedBehaviourCopies{kMemAnimation};
    int32_t m_BehaviourTargetID = 0;
    StateMachineBehaviourInvoker* m_BehaviourInvoker = nullptr;
};
