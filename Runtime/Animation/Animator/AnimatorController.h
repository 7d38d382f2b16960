#pragma once

#include <cstdint>

#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/AnimationEvaluation/AvatarStringTable.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"

class MonoBehaviour;

// The controller asset: its constant blob, the strings of the ids the blob
// holds, the clips its leaves index, its state machine behaviours and
// whether its state machines may run on worker threads. At load it builds
// the animation set bindings of its clips and becomes a user of each.
// Serialized (version 5) after the name: m_ControllerSize, m_Controller,
// m_TOS, m_AnimationClips, m_StateMachineBehaviourVectorDescription,
// m_StateMachineBehaviours, m_MultiThreadedStateMachine, align.
class AnimatorController : public RuntimeAnimatorController
{
    SORVI_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void BeforeDestroy() override;

    ControllerConstant* GetControllerConstant(bool forceBuild = false) override;
    const AnimationSetBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
    const DynamicArray<PPtr<AnimationClip>>& GetAnimationClips() override;
    String GetStringFromID(uint32_t id) const override;
    const DynamicArray<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    DynamicArray<int32_t> CopyAnimationClipIDs() override;
    // After a clip changed: new clip bindings, and the users are told.
    void RebuildClipBindings();

    // Authoring (tools and tests): the blob, strings, clips and behaviours.
    // Replaces the blob by a copy of constant (in the asset's own blocks);
    // false when it cannot be copied or is not a valid controller.
    bool SetControllerConstant(const ControllerConstant& constant);
    ControllerBlob& GetBlob() { return m_Blob; }
    AvatarStringTable& GetStringTable() { return m_TOS; }
    DynamicArray<PPtr<AnimationClip>>& GetAnimationClipsForEdit() { return m_AnimationClips; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescriptionForEdit()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    DynamicArray<PPtr<MonoBehaviour>>& GetBehavioursForEdit() { return m_StateMachineBehaviours; }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }

private:
    void BuildAnimationSetBindings();
    void ClearAll();

    ControllerBlob m_Blob;
    AvatarStringTable m_TOS;
    DynamicArray<PPtr<AnimationClip>> m_AnimationClips{kMemAnimation};
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    DynamicArray<PPtr<MonoBehaviour>> m_StateMachineBehaviours{kMemAnimation};
    bool m_MultiThreadedStateMachine = true;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
};

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (TransferFunction::IsReading())
        m_AnimationSetBindings = nullptr;
    m_Blob.Transfer(transfer, GetName());
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine");
    transfer.Align();
}
