/*
 * Implements the core of engine objects: their packed flags word, event callbacks, registration
 * under an instance id, and the steps of deletion. The type registry and id map are created
 * together and shared by the functions here, which take the object lock unless their name says
 * NoLock or the caller decides. An object gets its memory, is constructed, then registered, which
 * stores its type index and makes it findable. Deletion runs the other way: PrepareForDelete tells
 * observers and removes the id, then FreeObjectMemory destroys the object and returns its storage.
 */
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"

#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ObjectInternals.h"

// A node of an object's event-callback list. A node stays linked while any
// walk still holds a reference; a removed node that a walk holds has a null
// callback until the walk passes it.
struct Object::EventNode
{
    void* userData;
    EventNode* next;
    ObjectEventCallback callback;
    // One reference belongs to the list and one to each walk in progress, so an idle node stands
    // at 1.
    std::atomic<int32_t> refCount;
};

namespace
{
// This and the map are null before CreateTypeSystem and after DestroyTypeSystem, which is why
// users test them first.
TypeRegistry* s_TypeRegistry = nullptr;
InstanceIDMap* s_InstanceIDMap = nullptr;
FixedBlockPool* s_EventNodePool = nullptr;
// Run-time ids: -12, -14, ... (each step is one atomic subtraction).
std::atomic<int32_t> s_InstanceIDCounter{-10};
int s_ObjectActivityFlags = 0;

// A function-local static is built on first use, so the lock works even when it is needed during
// static initialisation.
CriticalSection& GetObjectLock()
{
    static CriticalSection lock;
    return lock;
}

FixedBlockPool& GetEventNodePool()
{
    if (s_EventNodePool == nullptr)
    {
        void* memory =
            LabelAlloc(sizeof(FixedBlockPool), alignof(FixedBlockPool), kMemPoolAlloc, 0, __FILE__, __LINE__);
        s_EventNodePool = new (memory) FixedBlockPool();
        s_EventNodePool->Init(kMemPoolAlloc, sizeof(Object::EventNode), 4096, 16, "EventManager");
    }
    return *s_EventNodePool;
}

void DestroyEventNodePool()
{
    if (s_EventNodePool == nullptr)
        return;
    s_EventNodePool->Reset();
    // The pool was built with placement new, so its destructor is called by hand before the memory
    // goes back under the same label. Clearing the pointer lets GetEventNodePool build a new pool
    // later.
    s_EventNodePool->~FixedBlockPool();
    LabelFree(s_EventNodePool, kMemPoolAlloc);
    s_EventNodePool = nullptr;
}

void CreateTypeSystemEntry(void*)
{
    CreateTypeSystem();
}
void DestroyTypeSystemEntry(void*)
{
    DestroyTypeSystem();
}
// The comma expression runs the registration while statics are initialised and leaves 0 as the
// value to store.
[[maybe_unused]] const int s_TypeSystemEntry =
    (RegisterDeferredStaticFunction(&CreateTypeSystemEntry, &DestroyTypeSystemEntry, kDeferredOrderNormal, nullptr), 0);
} // namespace

// ---- The type system's lifetime -------------------------------------------

TypeRegistry* GetTypeRegistry()
{
    return s_TypeRegistry;
}

InstanceIDMap* GetInstanceIDMap()
{
    return s_InstanceIDMap;
}

void CreateTypeSystem()
{
    if (s_TypeRegistry != nullptr)
        return;
    void* registryMemory =
        LabelAlloc(sizeof(TypeRegistry), alignof(TypeRegistry), kMemBaseObject, 0, __FILE__, __LINE__);
    s_TypeRegistry = new (registryMemory) TypeRegistry();
    void* mapMemory = LabelAlloc(sizeof(InstanceIDMap), alignof(InstanceIDMap), kMemBaseObject, 0, __FILE__, __LINE__);
    s_InstanceIDMap = new (mapMemory) InstanceIDMap();

    TypeRegistration r;
    r.className = "Object";
    r.persistentId = 0;
    r.size = static_cast<int32_t>(sizeof(Object));
    r.isAbstract = true;
    r.descriptor = TypeOf<Object>();
    s_TypeRegistry->RegisterType(r);
}

void DestroyTypeSystem()
{
    if (s_InstanceIDMap != nullptr)
    {
        s_InstanceIDMap->~InstanceIDMap();
        LabelFree(s_InstanceIDMap, kMemBaseObject);
        s_InstanceIDMap = nullptr;
    }
    if (s_TypeRegistry != nullptr)
    {
        s_TypeRegistry->~TypeRegistry();
        LabelFree(s_TypeRegistry, kMemBaseObject);
        s_TypeRegistry = nullptr;
    }
    DestroyEventNodePool();
}

// Has the signature of ProduceObjectOfClass, so it fits where a creation function is expected but
// yields no object.
Object* ProduceNothing(MemoryLabel label, ObjectCreationMode mode)
{
    (void)label;
    (void)mode;
    return nullptr;
}

// ---- Object basics ----------------------------------------------------------

Object::Object(MemoryLabel label, ObjectCreationMode mode)
    : m_Flags((static_cast<uint32_t>(label) & kMemoryLabelMask) | (kUnregisteredTypeIndex << kRuntimeTypeIndexShift))
{
    (void)mode;
}

Object::~Object() = default;

const TypeDescriptor* Object::GetType() const
{
    return TypeOf<Object>();
}

const char* Object::GetName() const
{
    static const char kEmptyName[] = "";
    return kEmptyName;
}

// Clears the field before writing, so old bits do not linger and neighbouring fields survive. For
// example, 0x85 is cut to 5 and stored as 5 << 13, or 0xA000.
void Object::SetHideFlags(uint32_t hideFlags)
{
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) | ((hideFlags & kHideFlagsMask) << kHideFlagsShift);
}

const char* Object::GetTypeName() const
{
    const TypeRegistry* registry = GetTypeRegistry();
    const uint32_t index = GetRuntimeTypeIndex();
    // An unregistered object carries index 2047; when the registry has no such entry, the virtual
    // GetType still supplies a name.
    if (registry != nullptr && index < registry->GetRuntimeTypeCount())
        return registry->GetTypeByRuntimeIndex(index)->className;
    return GetType()->className;
}

void Object::SetBelongsToFile(bool value)
{
    m_Flags = value ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
}

// GetType is virtual, so this must run once the object is fully constructed; from a base
// constructor it would record the base class.
void Object::SetRuntimeTypeIndexFromType()
{
    const uint32_t index = GetType()->runtimeIndex;
    // The field holds 11 bits. An index of 2047 or more becomes the unregistered mark instead of
    // being truncated into another type's index.
    const uint32_t stored = index < kUnregisteredTypeIndex ? index : kUnregisteredTypeIndex;
    const uint32_t flags =
        (m_Flags & ~(kRuntimeTypeIndexMask << kRuntimeTypeIndexShift)) | (stored << kRuntimeTypeIndexShift);
    // An object a load made already carries its index when the main thread
    // registers it, while the loading thread may still be reading its flags
    // to resolve a reference to it: only a change is written.
    if (flags != m_Flags)
        m_Flags = flags;
}

void Object::SetManagedWrapper(ScriptingObjectPtr managedObject)
{
    if (managedObject != nullptr)
    {
        m_ScriptingHandle.AcquireStrong(managedObject);
        return;
    }
    if (m_ScriptingHandle.IsEmpty())
        return;
    // The wrapper's pointer back to this object must be cleared before the handle is released,
    // because the handle is how the wrapper is reached.
    ScriptingObjectPtr wrapper = m_ScriptingHandle.GetTarget();
    if (wrapper != nullptr)
        GetScriptingBackend().SetNativeObjectPointer(wrapper, nullptr);
    m_ScriptingHandle.Release();
}

// ---- Event callbacks ----------------------------------------------------------

void Object::AddObserver(ObjectEventCallback callback, void* userData)
{
    void* memory = GetEventNodePool().AllocateBlock();
    if (memory == nullptr)
        return;
    EventNode* node = new (memory) EventNode();
    node->userData = userData;
    node->callback = callback;
    node->refCount.store(1, std::memory_order_relaxed);
    // New nodes go in at the head, so the latest observer is called first, and one added from
    // inside a callback is not reached by the walk in progress.
    node->next = m_EventList;
    m_EventList = node;
}

bool Object::HasObserver(ObjectEventCallback callback, void* userData) const
{
    for (const EventNode* node = m_EventList; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::UnlinkEventNode(EventNode* node)
{
    // Walking the links rather than the nodes lets the head be removed like any other node. A node
    // that is not found, because the list was already detached, is still destroyed below.
    for (EventNode** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        if (*link == node)
        {
            *link = node->next;
            break;
        }
    }
    node->~EventNode();
    GetEventNodePool().Free(node);
}

void Object::ReleaseEventNode(EventNode* node)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        UnlinkEventNode(node);
}

// Removes one match per call, the most recently added first; a pair registered twice needs two
// calls.
void Object::RemoveObserver(ObjectEventCallback callback, void* userData)
{
    for (EventNode* node = m_EventList; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
        {
            // A walk still holding the node unlinks it once it passes.
            node->callback = nullptr;
            ReleaseEventNode(node);
            return;
        }
    }
}

void Object::NotifyObservers(int eventType)
{
    // Every node is held before the first callback runs, so a callback may remove itself or others
    // without freeing a node the walk has yet to reach. A node at 1 rises to 2; removal inside its
    // callback drops it to 1, and the walk's release frees it.
    for (EventNode* node = m_EventList; node != nullptr; node = node->next)
        node->refCount.fetch_add(1, std::memory_order_acq_rel);

    EventNode* node = m_EventList;
    while (node != nullptr)
    {
        if (node->callback != nullptr && node->refCount.load(std::memory_order_acquire) >= 2)
            node->callback(node->userData, this, eventType);
        // Read before the release, which may free the node.
        EventNode* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
}

// ---- Registration -------------------------------------------------------------

void LockObjects()
{
    GetObjectLock().Lock();
}

void UnlockObjects()
{
    GetObjectLock().Unlock();
}

int32_t AllocateInstanceIDLockFree()
{
    // fetch_sub returns the old value, so 2 is subtracted again: the first call moves the counter
    // from -10 to -12 and returns -12. Relaxed order is enough, since only uniqueness matters.
    return s_InstanceIDCounter.fetch_sub(2, std::memory_order_relaxed) - 2;
}

// The caller holds the object lock. The id is assigned first because it is the map key.
void Object::RegisterNewInstanceNoLock(Object* object)
{
    object->m_InstanceID = AllocateInstanceIDLockFree();
    object->SetRuntimeTypeIndexFromType();
    if (s_InstanceIDMap != nullptr)
        s_InstanceIDMap->Insert(object->m_InstanceID, object);
}

void Object::RegisterNewInstance(Object* object)
{
    AutoObjectLock lock;
    RegisterNewInstanceNoLock(object);
}

// Keeps the id already in the object, so SetInstanceID must come first; lookups treat 0 as no
// object. The caller holds the object lock.
void Object::RegisterInstanceWithIDNoLock(Object* object)
{
    object->SetRuntimeTypeIndexFromType();
    if (s_InstanceIDMap != nullptr)
        s_InstanceIDMap->Insert(object->m_InstanceID, object);
}

void Object::RegisterInstanceWithID(Object* object)
{
    AutoObjectLock lock;
    RegisterInstanceWithIDNoLock(object);
}

Object* FindInstanceIDInMap(int32_t instanceID)
{
    if (instanceID == 0 || s_InstanceIDMap == nullptr)
        return nullptr;
    // The lock covers the search only; the caller must keep the object from being deleted while
    // using the result.
    AutoObjectLock lock;
    return s_InstanceIDMap->Find(instanceID);
}

// A cheap filter that takes no lock: false rules the id out, true only means it is worth
// searching. With a highest key of 40, 42 gives false, while 38 and negative ids give true.
bool MayBeInInstanceIDMap(int32_t instanceID)
{
    return instanceID != 0 && s_InstanceIDMap != nullptr && instanceID <= s_InstanceIDMap->HighestKeyEver();
}

Object* Object::FindByInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindInstanceIDInMap(instanceID))
        return object;
    // Only positive ids are handed to loading; a negative run-time id that is not in the map has
    // nothing to load from.
    return instanceID > 0 ? LoadByInstanceID(instanceID) : nullptr;
}

void Object::PrepareForDelete()
{
    if (m_EventList != nullptr)
    {
        // Observers are told while the id is still in the map, so they can still look the object
        // up.
        NotifyObservers(kObjectEventWillBeDestroyed);
        EventNode* node = m_EventList;
        m_EventList = nullptr;
        while (node != nullptr)
        {
            EventNode* next = node->next;
            // Drops the list's own reference. A node that a walk still holds is left for that walk
            // to free.
            if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                node->~EventNode();
                GetEventNodePool().Free(node);
            }
            node = next;
        }
    }
    if (s_InstanceIDMap != nullptr && m_InstanceID != 0)
        s_InstanceIDMap->Erase(m_InstanceID);
    BeforeDestroy();
    // The id is kept until BeforeDestroy has returned, so overrides can still read it. Once it is
    // 0, a repeated call skips the erase.
    m_InstanceID = 0;
    if (!m_ScriptingHandle.IsEmpty())
        SetManagedWrapper(nullptr);
}

void Object::FreeObjectMemory(Object* object)
{
    // The label and the load-block bit live in the object, so both are read before the destructor
    // ends its life.
    const MemoryLabel label = object->GetMemoryLabel();
    const bool inLoadBlock = (object->m_Flags & kLoadBlockBit) != 0;
    object->~Object();
    if (inLoadBlock)
        ObjectLoadBlocks::Free(object);
    else
        LabelFree(object, label);
}

// The constructor sets the flags word afresh, so the result is handed back through inLoadBlock and
// marked after construction. FreeObjectMemory relies on that mark to choose the matching release.
void* Object::AllocateObjectMemory(size_t size, size_t alignment, MemoryLabel label, bool& inLoadBlock)
{
    if (void* carved = ObjectLoadBlocks::Take(size, alignment, label))
    {
        inLoadBlock = true;
        return carved;
    }
    inLoadBlock = false;
    return LabelAlloc(size, alignment, label, 0, __FILE__, __LINE__);
}

// ---- Activity word --------------------------------------------------------------

int GetObjectActivityFlags()
{
    return s_ObjectActivityFlags;
}

// Replaces the whole word; a caller that changes it for a while passes the returned value back to
// restore the outer state.
int SetObjectActivityFlags(int value)
{
    const int previous = s_ObjectActivityFlags;
    s_ObjectActivityFlags = value;
    return previous;
}

bool IsPlayModeActive()
{
    return true;
}

int32_t Object::GetInstanceIDOffset()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return static_cast<int32_t>(offsetof(Object, m_InstanceID));
#pragma GCC diagnostic pop
}
