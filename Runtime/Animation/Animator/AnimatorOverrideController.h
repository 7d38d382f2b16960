#pragma once

#include <cstdint>

#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/BlobAllocator.h"

// A controller that runs another controller's state machines with some of
// its clips replaced. Its effective clip list and animation set are caches,
// rebuilt when the base controller, a clip or an override changes.
// Serialized after the name: m_Controller, m_Clips.
class AnimatorOverrideController : public RuntimeAnimatorController
{
    SORVI_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void BeforeDestroy() override;

    ControllerConstant* GetControllerConstant(bool forceBuild = false) override;
    const AnimationSetBindings* GetAnimationSetBindings() override;
    const DynamicArray<PPtr<AnimationClip>>& GetAnimationClips() override;
    String GetStringFromID(uint32_t id) const override;
    const DynamicArray<PPtr<MonoBehaviour>>& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    const DynamicArray<AnimationClipOverride>* GetOverrides() const override { return &m_Clips; }
    DynamicArray<int32_t> CopyAnimationClipIDs() override;

    RuntimeAnimatorController* GetBaseController() const { return m_Controller.Resolve(); }
    // Refuses an override controller (an error naming both); nothing when unchanged.
    void SetBaseController(RuntimeAnimatorController* controller);
    // The base controller's clips sorted by instance id, each once.
    const DynamicArray<PPtr<AnimationClip>>& GetOriginalClips();
    int32_t GetOverridesCount() { return int32_t(GetOriginalClips().Size()); }
    // Null unless the clip is one of the base controller's; the effective or
    // the stored override of its entry, or the clip itself without one.
    AnimationClip* GetClip(AnimationClip* original, bool effective);
    // Nothing unless the clip is one of the base controller's.
    void SetClip(AnimationClip* original, AnimationClip* replacement, bool notify);
    AnimationClip* FindOriginalClipByName(const char* name);
    // Clears the caches and tells the users "OnDidModifyOverrideClip".
    void SendNotification();
    // The caches went stale: cleared, and the users are told to rebind.
    void OnSourceChanged();
    void ClearCaches();

private:
    bool IsOriginalClip(const AnimationClip* clip);
    AnimationClipOverride* FindEntry(int32_t original);
    void LinkToBase(RuntimeAnimatorController* base);

    PPtr<RuntimeAnimatorController> m_Controller;
    DynamicArray<AnimationClipOverride> m_Clips{kMemDynamicArray};
    HeapBlobAllocator m_Allocator{kMemAnimation};
    AnimationSetBindings* m_AnimationSet = nullptr;
    DynamicArray<PPtr<AnimationClip>> m_OriginalClips{kMemAnimation};
    DynamicArray<PPtr<AnimationClip>> m_EffectiveClips{kMemAnimation};
    AssetUserList m_BaseLink{this};
};

template <> struct SerializeTraits<AnimationClipOverride>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction> static void Transfer(AnimationClipOverride& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(data.m_OverrideClip, "m_OverrideClip");
    }
};

template <class TransferFunction> void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}
