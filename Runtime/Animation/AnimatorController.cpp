/*
 * Holds a controller's constant data in a blob, together with the clips, names and state
 * behaviours that belong to it. The animation set bindings are allocated from the same blob, so
 * the code that releases the blob first drops the bindings pointer. Loading builds the bindings
 * when a controller is present, and SetControllerConstant swaps in a new controller by writing it
 * to bytes and reading it back.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/TypeRegistry.h"

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
{
}

AnimatorController::~AnimatorController()
{
    // BeforeDestroy runs ClearAll as well, so ClearAll must stay harmless when it is called a
    // second time.
    ClearAll();
}

void AnimatorController::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AnimatorController>(registry, {91, "AnimatorController"});
}

void AnimatorController::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // A repeated call keeps bindings that already exist. SetControllerConstant resets the pointer,
    // so the next call here builds them for the new controller.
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
    // An unknown id gives an empty string, which a caller cannot tell from a stored empty name.
    const String* found = m_TOS.Find(id);
    return found != nullptr ? String(found->CStr(), kMemAnimation) : String(kMemAnimation);
}

// Makes a deep copy: the record is serialized to temporary bytes and read back with the blob's
// allocator, so that what it points to lands in the blob too. On failure the former controller is
// already gone.
bool AnimatorController::SetControllerConstant(const ControllerConstant& constant)
{
    HeapBlobAllocator scratch(kMemTempAlloc);
    BlobTransferContext context;
    context.allocator = &scratch;
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer write(bytes, 0);
        SetBlobTransferContext(write, &context);
        // Transfer takes a mutable reference because the same function also does the reading
        // below.
        SerializeTraits<ControllerConstant>::Transfer(const_cast<ControllerConstant&>(constant), write);
    }
    // The bytes are complete by now, so the constant may even be the one this blob holds.
    m_AnimationSetBindings = nullptr;
    m_Blob.Release();
    // The memory image of a record is at most a few times its stored bytes.
    m_Blob.SetControllerSize(uint32_t(bytes.Size() * kMaxBlobBytesPerStoredByte + kBlobSizeSlack));
    ControllerConstant* root =
        m_Blob.GetAllocator().Reserve(m_Blob.GetControllerSize()) ? m_Blob.GetOrCreateController() : nullptr;
    if (root == nullptr)
        return false;
    BlobTransferContext readContext;
    readContext.allocator = &m_Blob.GetAllocator();
    BinaryReadTransfer read(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    SetBlobTransferContext(read, &readContext);
    SerializeTraits<ControllerConstant>::Transfer(*root, read);
    String reason(kMemTempAlloc);
    // Reading must end exactly at the last byte; a shorter or longer read means that the two
    // transfers disagree about the layout.
    if (!readContext.failed && read.GetPosition() == bytes.Size() && ValidateControllerConstant(*root, reason))
        return true;
    m_Blob.Release();
    return false;
}

DynamicArray<int32_t> AnimatorController::CopyAnimationClipIDs()
{
    // One id per list entry, with order and repeats kept.
    DynamicArray<int32_t> ids(kMemAnimation);
    for (const PPtr<AnimationClip>& clip : GetAnimationClips())
        ids.PushBack(clip.GetInstanceID());
    return ids;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
