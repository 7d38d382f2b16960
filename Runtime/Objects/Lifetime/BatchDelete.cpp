#include "Runtime/Objects/Lifetime/BatchDelete.h"

#include <atomic>
#include <new>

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

// Marks every game object of the hierarchy as being destroyed and counts
// its objects. A game object in the middle of an activation is left out
// with its children, and so is one that another destruction marked.
size_t CountHierarchyForDestroy(GameObject& gameObject, HierarchyDestruction& destruction)
{
    if (gameObject.IsBeingDestroyed())
    {
        destruction.othersMarked.PushBack(&gameObject);
        return 0;
    }
    if (gameObject.IsActivationInProgress())
    {
        ErrorStringObject(kBusyGameObjectMessage, &gameObject);
        return 0;
    }
    MarkForDestroy(gameObject);
    size_t count = gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.GetTransform())
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i)->GetGameObject())
                count += CountHierarchyForDestroy(*child, destruction);
    return count;
}

// Children first, then the components in list order, then the game object.
// parentDestroyed tells whether the game object's parent goes too.
void QueueHierarchyForBatchDelete(GameObject& gameObject, HierarchyDestruction& destruction, bool parentDestroyed)
{
    Transform* transform = gameObject.GetTransform();
    if (destruction.IsOthers(gameObject))
    {
        // Whole, for the other destruction, without the parent that goes here.
        if (parentDestroyed && transform != nullptr)
            transform->RemoveFromParent();
        return;
    }
    const bool busy = gameObject.IsActivationInProgress();
    if (transform != nullptr)
    {
        if (busy)
        {
            // The game object stays. The children that go are detached from
            // it before anything of theirs is unhooked, and each is destroyed
            // as a hierarchy of its own: deactivated, marked, queued.
            DynamicArray<GameObject*> children(kMemTempAlloc);
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                if (GameObject* child = transform->GetChild(i)->GetGameObject())
                    if (!child->IsActivationInProgress() && !child->IsBeingDestroyed())
                        children.PushBack(child);
            for (GameObject* child : children)
            {
                child->GetTransform()->RemoveFromParent();
                child->Deactivate(kDestroyDeactivate);
                CountHierarchyForDestroy(*child, destruction);
                QueueHierarchyForBatchDelete(*child, destruction, false);
            }
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                if (GameObject* child = transform->GetChild(i)->GetGameObject())
                    QueueHierarchyForBatchDelete(*child, destruction, false);
        }
        else
        {
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                if (GameObject* child = transform->GetChild(i)->GetGameObject())
                    QueueHierarchyForBatchDelete(*child, destruction, true);
        }
    }
    if (busy)
    {
        ErrorStringObject(kBusyGameObjectMessage, &gameObject);
        // Its parent is queued after it and still whole.
        if (parentDestroyed && transform != nullptr)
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
    QueueHierarchyForBatchDelete(gameObject, destruction, false);
    CommitBatchDelete(destruction.batch);
}

void DestroyObjectHierarchy(GameObject& gameObject)
{
    DestroyGameObjectHierarchy(gameObject);
}
