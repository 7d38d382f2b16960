/*
 * Presents a base controller's state machines with some clips swapped: the controller constant,
 * strings and behaviours are forwarded to the base, while the clip list is the base list with the
 * entries of m_Clips applied. The effective clips, the original clips and the binding table are
 * built on request and dropped together by ClearCaches. A change of base or a message from a
 * source clears them first and then tells this controller's own users, so a user that asks again
 * during the notification gets rebuilt data. Without a base the forwarding getters fall back to
 * null, empty or false.
 */
#include "Runtime/Animation/Animator/AnimatorOverrideController.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// The cast holds because the handler is registered for AnimatorOverrideController only.
void OnSourceMessage(Object* receiver, int, MessagePayload&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnSourceChanged();
}

void InitializeOverrideControllerClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    // All three messages end in the same full reset, whichever clip or controller changed.
    for (const ScriptMessageID* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion})
        table.SetMessageHandler(TypeOf<AnimatorOverrideController>(), *message, &OnSourceMessage, nullptr);
}

// The getters return references, so the case without a base needs empty objects that outlive the
// call.
const DynamicArray<PPtr<MonoBehaviour>> kNoBehaviours{kMemAnimation};
const StateMachineBehaviourVectorDescription kNoDescription;
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The table was built with m_Allocator, which still exists here because members are destroyed
    // after the destructor body.
    DestroyBindingTable(m_AnimationSet, m_Allocator);
}

void AnimatorOverrideController::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{221, "AnimatorOverrideController"};
    info.initCallback = &InitializeOverrideControllerClass;
    RegisterObjectClass<AnimatorOverrideController>(registry, info);
}

void AnimatorOverrideController::LinkToBase(RuntimeAnimatorController* base)
{
    // The old link goes first, so a change of base does not leave this controller linked to the
    // previous one; a null base leaves it unlinked.
    m_BaseLink.Clear();
    if (base != nullptr)
        if (BackLinkedList* link = m_BaseLink.Get())
            UserListSeam()->LinkBoth(base->GetUsers(), link);
}

void AnimatorOverrideController::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // The base reference may have just been loaded, so the link is made here and not in the
    // constructor.
    LinkToBase(GetBaseController());
    NotifyUsers();
    // A user may already have caused the table to be built while being notified.
    if (m_AnimationSet == nullptr)
        GetAnimationSetBindings();
}

void AnimatorOverrideController::BeforeDestroy()
{
    m_BaseLink.Clear();
    Super::BeforeDestroy();
}

void AnimatorOverrideController::ClearCaches()
{
    DestroyBindingTable(m_AnimationSet, m_Allocator);
    // Must be reset: GetAnimationSetBindings takes a non-null pointer as a finished table, and the
    // destructor hands it to DestroyBindingTable again.
    m_AnimationSet = nullptr;
    m_OriginalClips.ClearDealloc();
    m_EffectiveClips.ClearDealloc();
}

void AnimatorOverrideController::OnSourceChanged()
{
    ClearCaches();
    NotifyUsers();
}

void AnimatorOverrideController::SendNotification()
{
    ClearCaches();
    m_Users.Send(kOnDidModifyOverrideClip);
}

ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool forceBuild)
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetControllerConstant(forceBuild) : nullptr;
}

const AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_AnimationSet != nullptr)
        return m_AnimationSet;
    // The clip list may have been filled by an earlier call without a table, so it is dropped to
    // build both from the same state.
    ClearCaches();
    if (GetControllerConstant() == nullptr)
    {
        // This empties the override entries themselves, not just a cache, so they are not there
        // when a base arrives later.
        m_Clips.ClearDealloc();
        return nullptr;
    }
    RegisterAsClipUser();
    const DynamicArray<PPtr<AnimationClip>>& clips = GetAnimationClips();
    m_AnimationSet = CreateAnimationSetBindingsFromClipRefs(clips.Data(), uint32_t(clips.Size()), m_Allocator);
    return m_AnimationSet;
}

const DynamicArray<PPtr<AnimationClip>>& AnimatorOverrideController::GetAnimationClips()
{
    RuntimeAnimatorController* base = GetBaseController();
    // An empty list counts as not yet built, so a base without clips is simply walked again on
    // each call.
    if (!m_EffectiveClips.Empty() || base == nullptr)
        return m_EffectiveClips;
    for (const PPtr<AnimationClip>& clip : base->GetAnimationClips())
    {
        const AnimationClipOverride* entry = FindEntry(clip.GetInstanceID());
        // An override applies only if it resolves; otherwise the base clip stays. The result keeps
        // the base list's length, order and duplicates, so an index means the same clip slot in
        // both.
        const bool replaced = entry != nullptr && entry->m_OverrideClip.Resolve() != nullptr;
        m_EffectiveClips.PushBack(replaced ? entry->m_OverrideClip : clip);
    }
    return m_EffectiveClips;
}

const DynamicArray<PPtr<AnimationClip>>& AnimatorOverrideController::GetOriginalClips()
{
    RuntimeAnimatorController* base = GetBaseController();
    if (!m_OriginalClips.Empty() || base == nullptr)
        return m_OriginalClips;
    std::vector<int32_t> ids;
    for (const PPtr<AnimationClip>& clip : base->GetAnimationClips())
        ids.push_back(clip.GetInstanceID());
    // std::unique removes only neighbouring duplicates, hence the sort: ids 12, 5, 12 become 5,
    // 12.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t id : ids)
        m_OriginalClips.PushBack(PPtr<AnimationClip>::FromInstanceID(id));
    return m_OriginalClips;
}

String AnimatorOverrideController::GetStringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStringFromID(id) : String(kMemAnimation);
}

const DynamicArray<PPtr<MonoBehaviour>>& AnimatorOverrideController::GetBehaviours() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetBehaviours() : kNoBehaviours;
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetBehaviourVectorDescription() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetBehaviourVectorDescription() : kNoDescription;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

DynamicArray<int32_t> AnimatorOverrideController::CopyAnimationClipIDs()
{
    // The clips this controller links to: per original clip, its override.
    DynamicArray<int32_t> ids(kMemAnimation);
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        const AnimationClipOverride* entry = FindEntry(original.GetInstanceID());
        // Takes the stored id without resolving it, and 0 for a clip without an entry, so
        // positions match GetOriginalClips().
        ids.PushBack(entry != nullptr ? entry->m_OverrideClip.GetInstanceID() : 0);
    }
    return ids;
}

void AnimatorOverrideController::SetBaseController(RuntimeAnimatorController* controller)
{
    // Checked before anything is changed, so a refused controller leaves the present base in
    // place.
    if (controller != nullptr && controller->GetType()->IsDerivedFrom(TypeOf<AnimatorOverrideController>()))
    {
        ErrorStringObject(
            FormatString("Cannot nest AnimatorOverrideController '%s' with '%s'.", controller->GetName(), GetName()),
            this);
        return;
    }
    const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
    // Compared by id, where null counts as 0: clearing a base that was never set does nothing and
    // notifies nobody.
    if (id == m_Controller.GetInstanceID())
        return;
    m_Controller.SetInstanceID(id);
    LinkToBase(controller);
    ClearCaches();
    // Comes last, so that users who query during the notification see the new base and no old
    // caches.
    NotifyUsers();
}

// Linear search in which the first match wins. The pointer refers into m_Clips and must not be
// kept across a change of that array.
AnimationClipOverride* AnimatorOverrideController::FindEntry(int32_t original)
{
    for (AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip.GetInstanceID() == original)
            return &entry;
    return nullptr;
}

// Tests against the base controller's list, not the effective one, so a clip that serves only as a
// replacement is not accepted.
bool AnimatorOverrideController::IsOriginalClip(const AnimationClip* clip)
{
    RuntimeAnimatorController* base = GetBaseController();
    if (clip == nullptr || base == nullptr)
        return false;
    for (const PPtr<AnimationClip>& candidate : base->GetAnimationClips())
        if (candidate.GetInstanceID() == clip->GetInstanceID())
            return true;
    return false;
}

AnimationClip* AnimatorOverrideController::GetClip(AnimationClip* original, bool effective)
{
    if (!IsOriginalClip(original))
        return nullptr;
    const AnimationClipOverride* entry = FindEntry(original->GetInstanceID());
    if (entry == nullptr)
        return original;
    AnimationClip* replacement = entry->m_OverrideClip.Resolve();
    // For an entry whose override is null or does not resolve, effective returns the original and
    // otherwise null, which lets a caller see that the slot is empty.
    return effective && replacement == nullptr ? original : replacement;
}

void AnimatorOverrideController::SetClip(AnimationClip* original, AnimationClip* replacement, bool notify)
{
    if (!IsOriginalClip(original))
        return;
    // An existing entry is reused, which keeps one entry per original. A null replacement keeps
    // the entry with an empty override, and the effective clip is then the original again.
    if (AnimationClipOverride* entry = FindEntry(original->GetInstanceID()))
        entry->m_OverrideClip = PPtr<AnimationClip>(replacement);
    else
        m_Clips.PushBack(AnimationClipOverride{PPtr<AnimationClip>(original), PPtr<AnimationClip>(replacement)});
    if (notify)
        ClearCaches();
    m_Users.Send(kOnDidModifyOverrideClip);
}

// Returns the first base clip with exactly this name, case included. It is the original even if an
// override exists, and references that do not resolve are skipped.
AnimationClip* AnimatorOverrideController::FindOriginalClipByName(const char* name)
{
    RuntimeAnimatorController* base = GetBaseController();
    if (base == nullptr || name == nullptr || name[0] == '\0')
        return nullptr;
    for (const PPtr<AnimationClip>& clip : base->GetAnimationClips())
        if (AnimationClip* resolved = clip.Resolve();
            resolved != nullptr && std::strcmp(resolved->GetName(), name) == 0)
            return resolved;
    return nullptr;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)
