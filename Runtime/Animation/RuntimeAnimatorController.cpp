/*
 * Finds a state's behaviour range by binary search and keeps two user lists: the controller's own
 * users, who get a message through NotifyUsers, and the links to its clips. RegisterAsClipUser
 * rebuilds the clip links from the ids a derived class supplies, and BeforeDestroy drops both
 * lists.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"

const StateRange* StateMachineBehaviourVectorDescription::Find(uint32_t stateID, int32_t layerIndex) const
{
    const StateKey key{stateID, layerIndex};
    const auto& entries = m_StateMachineBehaviourRanges.entries;
    // Needs entries sorted by state, then layer. With keys (5,0) and (5,2), a search for (5,1)
    // stops at (5,2), and the equality test below turns that into null.
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const StateBehaviourRangeEntry& e, const StateKey& k) { return e.first < k; });
    return it != entries.end() && it->first == key ? &it->second : nullptr;
}

void StateMachineBehaviourVectorDescription::Clear()
{
    m_StateMachineBehaviourRanges.entries.ClearDealloc();
    m_StateMachineBehaviourIndices.ClearDealloc();
}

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
    // Must precede m_Users.Clear(), or nobody would be left to tell.
    NotifyUsers();
    m_ClipLinks.Clear();
    m_Users.Clear();
    Super::BeforeDestroy();
}

void RuntimeAnimatorController::RegisterAsClipUser()
{
    // Old links go first, so clips that have left the list do not stay linked.
    m_ClipLinks.Clear();
    UserList* links = m_ClipLinks.Get();
    if (links == nullptr)
        return;
    // Zero ids and ids that resolve to no clip are skipped.
    for (int32_t id : CopyAnimationClipIDs())
        if (id != 0)
            if (AnimationClip* clip = PPtr<AnimationClip>::FromInstanceID(id).Resolve())
                UserListSeam()->LinkBoth(clip->GetUsers(), links);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)
