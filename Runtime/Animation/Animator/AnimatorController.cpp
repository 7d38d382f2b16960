/*
 * Keeps a controller asset's constant blob, its clip bindings and the users of both in step.
 * Reading the asset, SetControllerConstant and a clip change all drop the bindings pointer;
 * OnCreatedOrLoaded or RebuildClipBindings then makes it again from the clip list. The bindings
 * come from the blob's allocator, so code that releases the blob must also drop the pointer.
 * Handlers installed at class initialisation lead clip edits and deletions into the same rebuild.
 */
#include "Runtime/Animation/Animator/AnimatorController.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/AnimationData/BlobCopy.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
{
}

AnimatorController::~AnimatorController()
{
    // Repeats the clearing BeforeDestroy does, so an object destroyed without that call still lets
    // its blob go.
    ClearAll();
}

namespace
{
// A changed or deleted clip: the clip bindings are built again and the
// Animators running the controller rebind.
void OnClipChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<AnimatorController*>(receiver)->RebuildClipBindings();
}

void InitializeAnimatorControllerClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    // A deleted clip needs the same rebuild as a modified one, so both messages share one handler.
    for (const ScriptMessageID* message : {&kOnDidModifyMotion, &kOnDidDeleteMotion})
        table.SetMessageHandler(TypeOf<AnimatorController>(), *message, &OnClipChanged, nullptr);
}
} // namespace

void AnimatorController::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{91, "AnimatorController"};
    info.initCallback = &InitializeAnimatorControllerClass;
    RegisterObjectClass<AnimatorController>(registry, info);
}

void AnimatorController::RebuildClipBindings()
{
    // The old bindings stay in the blob's blocks until the blob goes.
    m_AnimationSetBindings = nullptr;
    if (m_Blob.GetController() != nullptr)
        BuildAnimationSetBindings();
    // Users are told last, when the new pointer is in place: one that rebinds in response already
    // reads the new bindings. Without a blob they are still told, and find null.
    NotifyUsers();
}

void AnimatorController::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // Builds only while the pointer is null, so a repeated call on a loaded controller keeps the
    // bindings its users already hold.
    if (m_AnimationSetBindings == nullptr && m_Blob.GetController() != nullptr)
        BuildAnimationSetBindings();
}

void AnimatorController::BuildAnimationSetBindings()
{
    RegisterAsClipUser();
    m_AnimationSetBindings = CreateAnimationSetBindingsFromClipRefs(
        m_AnimationClips.Data(), uint32_t(m_AnimationClips.Size()), m_Blob.GetAllocator());
}

void AnimatorController::ClearAll()
{
    // The bindings live in the blob's blocks: both go together.
    m_AnimationSetBindings = nullptr;
    m_Blob.Release();
    m_TOS.Clear();
    m_AnimationClips.ClearDealloc();
    m_StateMachineBehaviours.ClearDealloc();
    m_StateMachineBehaviourVectorDescription.Clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::BeforeDestroy()
{
    ClearAll();
    Super::BeforeDestroy();
}

ControllerConstant* AnimatorController::GetControllerConstant(bool)
{
    return m_Blob.GetController();
}

const DynamicArray<PPtr<AnimationClip>>& AnimatorController::GetAnimationClips()
{
    GetControllerConstant();
    return m_AnimationClips;
}

String AnimatorController::GetStringFromID(uint32_t id) const
{
    const String* found = m_TOS.Find(id);
    // An unknown id gives an empty string, not an error.
    return found != nullptr ? String(found->CStr(), kMemAnimation) : String(kMemAnimation);
}

bool AnimatorController::SetControllerConstant(const ControllerConstant& constant)
{
    // The old blob goes before the copy is made. A failure therefore leaves the controller with no
    // blob, not with the previous one, and constant must not lie inside this controller's own
    // blob. After success the bindings stay null until OnCreatedOrLoaded or RebuildClipBindings
    // runs.
    m_AnimationSetBindings = nullptr;
    m_Blob.Release();
    uint32_t size = 0;
    ControllerConstant* root = CopyBlobRoot(constant, m_Blob.GetAllocator(), size);
    String reason(kMemTempAlloc);
    if (root != nullptr && ValidateControllerConstant(*root, reason))
    {
        m_Blob.Adopt(root, size);
        return true;
    }
    // A copy that was made but failed validation already occupies the blob's allocator; this
    // second release frees it.
    m_Blob.Release();
    return false;
}

DynamicArray<int32_t> AnimatorController::CopyAnimationClipIDs()
{
    DynamicArray<int32_t> ids(kMemAnimation);
    // Ids are taken without resolving the clips, so a missing clip keeps its entry and positions
    // match the clip list.
    for (const PPtr<AnimationClip>& clip : GetAnimationClips())
        ids.PushBack(clip.GetInstanceID());
    return ids;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
