/*
 * Keeps a controller's two link lists: the users to be told of a change, and the links to the
 * clips it plays. Derived classes supply the clip ids from which the clip links are rebuilt.
 */
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<RuntimeAnimatorController>(registry, {93, "RuntimeAnimatorController", "", true});
}

void RuntimeAnimatorController::NotifyUsers()
{
    m_Users.Send(kOnDidModifyAnimatorController);
}

void RuntimeAnimatorController::BeforeDestroy()
{
    // Sent while the users are still linked; after the Clear below it would reach nobody.
    NotifyUsers();
    m_ClipLinks.Clear();
    m_Users.Clear();
    Super::BeforeDestroy();
}

void RuntimeAnimatorController::RegisterAsClipUser()
{
    // Dropping the old links first keeps a repeated call from adding to them.
    m_ClipLinks.Clear();
    BackLinkedList* links = m_ClipLinks.Get();
    if (links == nullptr)
        return;
    for (int32_t id : CopyAnimationClipIDs())
        if (id != 0)
            if (AnimationClip* clip = PPtr<AnimationClip>::FromInstanceID(id).Resolve())
                UserListSeam()->LinkBoth(clip->GetUsers(), links);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)
