#include "Runtime/Objects/Lifetime/BatchDelete.h"

#include <atomic>
#include <new>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"

namespace
{
// Deactivation made while a hierarchy is destroyed.
constexpr DeactivateMode kDestroyDeactivate = 2;

struct BatchDeleteThread
{
    BatchDeleteThread() : buffer(CommandRingBuffer::kModeThreaded, kBatchDeleteBufferSize, kMemGarbageCollector) {}

    Thread thread;
    CommandRingBuffer buffer;
};

BatchDeleteThread* s_Thread = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    CommandRingBuffer& buffer = static_cast<BatchDeleteThread*>(userData)->buffer;
    for (;;)
    {
        uint32_t count = 0;
        if (!buffer.ReadValueType(count) || count == 0)
            break;
        Object* const* objects =
            static_cast<Object* const*>(buffer.GetReadDataPointer(count * sizeof(Object*), alignof(Object*)));
        if (objects == nullptr)
            break;
        BatchDeleteCommandObserverSeam()->CommandRead(count, objects);
        for (uint32_t i = 0; i < count; ++i)
            if (objects[i] != nullptr)
                DeleteUnregisteredObject(objects[i]);
        buffer.ReleaseReads();
    }
    buffer.ReleaseReads();
    return nullptr;
}

// Entries made without the deletion thread.
Object** AllocateLocalEntries(uint32_t count)
{
    return static_cast<Object**>(
        LabelAlloc(count * sizeof(Object*), alignof(Object*), kMemGarbageCollector, 0, __FILE__, __LINE__));
}
} // namespace

void InitBatchDeleteThread()
{
    if (s_Thread != nullptr)
        return;
    void* memory =
        LabelAlloc(sizeof(BatchDeleteThread), alignof(BatchDeleteThread), kMemGarbageCollector, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_Thread = new (memory) BatchDeleteThread();
    s_Thread->thread.SetName("BatchDeleteObjects");
    s_Thread->thread.SetPriority(Thread::kBelowNormalPriority);
    if (!s_Thread->thread.Run(&BatchDeleteThreadMain, s_Thread))
    {
        s_Thread->~BatchDeleteThread();
        LabelFree(memory, kMemGarbageCollector);
        s_Thread = nullptr;
    }
}

void ShutdownBatchDeleteThread()
{
    if (s_Thread == nullptr)
        return;
    s_Thread->buffer.WriteValueType(uint32_t(0));
    s_Thread->buffer.SubmitWrites();
    s_Thread->thread.WaitForExit();
    s_Thread->~BatchDeleteThread();
    LabelFree(s_Thread, kMemGarbageCollector);
    s_Thread = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_Thread != nullptr;
}

void CreateBatchDelete(BatchDelete& batch, size_t n)
{
    const uint32_t reserved = static_cast<uint32_t>(n < kMaxBatchDeleteObjects ? n : kMaxBatchDeleteObjects);
    batch = BatchDelete();
    if (reserved == 0)
        return;
    Object** entries = nullptr;
    if (s_Thread != nullptr)
    {
        CommandRingBuffer& buffer = s_Thread->buffer;
        if (buffer.WriteValueType(reserved))
            entries = static_cast<Object**>(buffer.GetWriteDataPointer(reserved * sizeof(Object*), alignof(Object*)));
    }
    else
    {
        entries = AllocateLocalEntries(reserved);
    }
    if (entries == nullptr)
        return;
    batch.reservedCount = reserved;
    batch.objects = entries;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    const uint32_t count = batch.count < batch.reservedCount ? batch.count : batch.reservedCount;
    LockObjects();
    for (uint32_t i = 0; i < count; ++i)
        if (batch.objects[i] != nullptr)
            batch.objects[i]->PrepareForDelete();
    for (uint32_t i = count; i < batch.reservedCount; ++i)
        batch.objects[i] = nullptr;
    UnlockObjects();

    if (s_Thread != nullptr)
    {
        s_Thread->buffer.SubmitWrites();
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            DeleteUnregisteredObject(batch.objects[i]);
        LabelFree(batch.objects, kMemGarbageCollector);
    }
    batch = BatchDelete();
}

void AddToBatchDelete(BatchDelete& batch, Object* object)
{
    if (batch.objects == nullptr || batch.count == batch.reservedCount)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, kMaxBatchDeleteObjects);
        if (batch.objects == nullptr)
        {
            // No room for a batch: the object is deleted here.
            DestroyObjectInstance(object);
            return;
        }
    }
    if (object != nullptr && object->IsPersistent())
        GetPersistentObjectStore().ForgetInstanceID(object->GetInstanceID(), kForgetDestroyed);
    batch.objects[batch.count++] = object;
}

// Listeners for tests; the player installs neither.
SORVI_DEFINE_SEAM(BatchDeleteCommandObserverSeam, BatchDeleteCommandObserverInterface,
                  NullBatchDeleteCommandObserverInterface, Objects, NullInPlayer)
SORVI_DEFINE_SEAM(GameObjectDestroySeam, GameObjectDestroyInterface, NullGameObjectDestroyInterface, Objects,
                  NullInPlayer)

bool CheckDestructionAllowed(const Object& object)
{
    if ((object.GetHideFlags() & kDontAllowDestructionHideFlag) == 0)
        return true;
    ErrorStringObject(FormatString("Destroying object \"%s\" is not allowed at this time.", object.GetName()), &object);
    return false;
}

void NotifyGameObjectDestroyHook(GameObject& gameObject)
{
    GameObjectDestroySeam()->GameObjectDestroyed(gameObject);
}

namespace
{
const char* const kBusyGameObjectMessage = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kDestroyedMultipleTimesMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void MarkForDestroy(GameObject& gameObject)
{
    NotifyGameObjectDestroyHook(gameObject);
    gameObject.BeginDestruction();
}

// One hierarchy destruction: its batch and the game objects it met that
// another destruction, still under way further up the stack, has marked
// already (a destroy callback destroying an ancestor of its own game object).
// Those stay with the other destruction.
struct HierarchyDestruction
{
    BatchDelete batch;
    DynamicArray<GameObject*> othersMarked{kMemTempAlloc};

    bool IsOthers(const GameObject& gameObject) const
    {
        for (const GameObject* other : othersMarked)
            if (other == &gameObject)
                return true;
        return false;
    }
};

GameObject* ChildObjectAt(Transform& transform, size_t index)
{
    Transform* child = transform.GetChild(index);
    return child != nullptr ? child->GetGameObject() : nullptr;
}

// Marks every game object of the hierarchy as being destroyed and counts
// its objects, parents before children. A game object in the middle of an
// activation is left out with its children, and so is one that another
// destruction marked. An explicit stack: any depth.
size_t CountHierarchyForDestroy(GameObject& root, HierarchyDestruction& destruction)
{
    size_t count = 0;
    DynamicArray<GameObject*> pending(kMemTempAlloc);
    pending.PushBack(&root);
    while (!pending.Empty())
    {
        GameObject& gameObject = *pending.Back();
        pending.PopBack();
        if (gameObject.IsBeingDestroyed())
        {
            destruction.othersMarked.PushBack(&gameObject);
            continue;
        }
        if (gameObject.IsActivationInProgress())
        {
            ErrorStringObject(kBusyGameObjectMessage, &gameObject);
            continue;
        }
        MarkForDestroy(gameObject);
        count += gameObject.GetComponentCount() + 1;
        // Pushed last to first, so the first child is marked next.
        if (Transform* transform = gameObject.GetTransform())
            for (size_t i = transform->GetChildrenCount(); i-- > 0;)
                if (GameObject* child = ChildObjectAt(*transform, i))
                    pending.PushBack(child);
    }
    return count;
}

// One game object of QueueHierarchyForBatchDelete on its stack.
struct QueueFrame
{
    enum Stage
    {
        kEnter,
        kDetachedChildren,
        kChildren,
    };
    GameObject* gameObject;
    // Whether the game object's parent goes too.
    bool parentDestroyed;
    bool busy;
    Stage stage;
    // The next child to queue (kChildren) or detached child (kDetachedChildren).
    size_t next;
    // The transform of the child queued last, to notice when it left the
    // children. Compared, never read: a full batch may already have freed it.
    const Transform* lastChild;
    // The frame's detached children: [detachedBegin, detachedEnd) of the shared list.
    size_t detachedBegin;
    size_t detachedEnd;
};

QueueFrame EnterFrame(GameObject& gameObject, bool parentDestroyed)
{
    return QueueFrame{&gameObject, parentDestroyed, false, QueueFrame::kEnter, 0, nullptr, 0, 0};
}

// The children of a busy game object that go: detached from it before
// anything of theirs is unhooked.
void CollectDetachedChildren(Transform& transform, QueueFrame& frame, DynamicArray<GameObject*>& detached)
{
    frame.detachedBegin = detached.Size();
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (GameObject* child = ChildObjectAt(transform, i))
            if (!child->IsActivationInProgress() && !child->IsBeingDestroyed())
                detached.PushBack(child);
    frame.detachedEnd = detached.Size();
    frame.next = frame.detachedBegin;
}

// The game object's own objects, after its children: its components in list
// order, then the game object; a busy one stays.
void FinishQueueFrame(const QueueFrame& frame, HierarchyDestruction& destruction)
{
    GameObject& gameObject = *frame.gameObject;
    if (frame.busy)
    {
        ErrorStringObject(kBusyGameObjectMessage, &gameObject);
        // Its parent is queued after it and still whole.
        if (frame.parentDestroyed)
            if (Transform* transform = gameObject.GetTransform())
                transform->RemoveFromParent();
        return;
    }
    CheckDestructionAllowed(gameObject);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentAtIndex(i))
            CheckDestructionAllowed(*component);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        AddToBatchDelete(destruction.batch, gameObject.GetComponentAtIndex(i));
    AddToBatchDelete(destruction.batch, &gameObject);
}

// Children first, then the components in list order, then the game object,
// on an explicit stack (any depth). The children of a game object that is
// being activated are each destroyed as a hierarchy of their own:
// detached, deactivated, marked, queued; the game object stays.
void QueueHierarchyForBatchDelete(GameObject& root, HierarchyDestruction& destruction)
{
    DynamicArray<QueueFrame> stack(kMemTempAlloc);
    DynamicArray<GameObject*> detached(kMemTempAlloc);
    stack.PushBack(EnterFrame(root, false));
    while (!stack.Empty())
    {
        QueueFrame& frame = stack.Back();
        GameObject& gameObject = *frame.gameObject;
        Transform* transform = gameObject.GetTransform();
        if (frame.stage == QueueFrame::kEnter)
        {
            if (destruction.IsOthers(gameObject))
            {
                // Whole, for the other destruction, without the parent that goes here.
                if (frame.parentDestroyed && transform != nullptr)
                    transform->RemoveFromParent();
                stack.PopBack();
                continue;
            }
            frame.busy = gameObject.IsActivationInProgress();
            frame.stage = QueueFrame::kChildren;
            if (frame.busy && transform != nullptr)
            {
                frame.stage = QueueFrame::kDetachedChildren;
                CollectDetachedChildren(*transform, frame, detached);
            }
            continue;
        }
        if (frame.stage == QueueFrame::kDetachedChildren)
        {
            if (frame.next < frame.detachedEnd)
            {
                GameObject* child = detached[frame.next++];
                child->GetTransform()->RemoveFromParent();
                child->Deactivate(kDestroyDeactivate);
                CountHierarchyForDestroy(*child, destruction);
                stack.PushBack(EnterFrame(*child, false));
                continue;
            }
            detached.Resize(frame.detachedBegin);
            frame.stage = QueueFrame::kChildren;
            frame.next = 0;
            continue;
        }
        if (transform != nullptr)
        {
            // A child that left the children on its way (kept for another
            // destruction, or busy) does not hide the one after it.
            if (frame.lastChild != nullptr && frame.next > 0 &&
                (frame.next > transform->GetChildrenCount() || transform->GetChild(frame.next - 1) != frame.lastChild))
                --frame.next;
            frame.lastChild = nullptr;
            if (frame.next < transform->GetChildrenCount())
            {
                Transform* childTransform = transform->GetChild(frame.next++);
                GameObject* child = childTransform != nullptr ? childTransform->GetGameObject() : nullptr;
                if (child != nullptr)
                {
                    frame.lastChild = childTransform;
                    // The children of a busy game object stay with it, so their parent does not go.
                    stack.PushBack(EnterFrame(*child, !frame.busy));
                }
                continue;
            }
        }
        const QueueFrame finished = frame;
        stack.PopBack();
        FinishQueueFrame(finished, destruction);
    }
}
} // namespace

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Marked game objects belong to a destruction under way.
    if (gameObject.IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimesMessage);
        return;
    }
    gameObject.Deactivate(kDestroyDeactivate);
    HierarchyDestruction destruction;
    const size_t count = CountHierarchyForDestroy(gameObject, destruction);
    if (Transform* transform = gameObject.GetTransform())
        transform->RemoveFromParent();
    if (count == 0)
        return;
    CreateBatchDelete(destruction.batch, count);
    QueueHierarchyForBatchDelete(gameObject, destruction);
    CommitBatchDelete(destruction.batch);
}

void DestroyObjectHierarchy(GameObject& gameObject)
{
    DestroyGameObjectHierarchy(gameObject);
}
