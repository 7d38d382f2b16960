#pragma once

#include <cstdint>

#include "Runtime/AnimationData/StateMachineBehaviourDescription.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class BlobAllocator;
class MonoBehaviour;
struct AnimationSetBindings;
struct ControllerConstant;
struct ValueArrayConstant;

// A clip of a controller and the clip an override controller plays instead.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;
};

// The base of what an Animator or a controller playable runs. Its users are
// told "OnDidModifyAnimatorController" before it goes; it is a user of each
// of its clips.
class RuntimeAnimatorController : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    void BeforeDestroy() override;

    virtual ControllerConstant* GetControllerConstant(bool forceBuild = false) = 0;
    virtual const AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const DynamicArray<PPtr<AnimationClip>>& GetAnimationClips() = 0;
    virtual String GetStringFromID(uint32_t id) const = 0;
    virtual const DynamicArray<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // The clips played instead of the controller's own; null in the base.
    virtual const DynamicArray<AnimationClipOverride>* GetOverrides() const { return nullptr; }
    virtual void RegisterAsClipUser();
    // The instance ids of the clip list, in order.
    virtual DynamicArray<int32_t> CopyAnimationClipIDs() = 0;

    BackLinkedList* GetUsers() { return m_Users.Get(); }
    void NotifyUsers();

protected:
    AssetUserList m_Users{this};
    AssetUserList m_ClipLinks{this};
};

template <class TransferFunction> void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
