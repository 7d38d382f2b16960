#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Objects/TypeRegistry.h"

class TypeTreeReadTransfer;
class TypeTreeBuildTransfer;
class RemapTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class BinaryWriteTransfer;
struct SerializedObjectIdentifier;

// Value passed to OnCreatedOrLoaded. The object model itself passes 0 and 8;
// the loaders pass their own values.
using AwakeMode = int32_t;
constexpr AwakeMode kAwakeModeDefault = 0;
constexpr AwakeMode kAwakeModeLoaded = 3;
constexpr AwakeMode kAwakeModeCloned = 4;
constexpr AwakeMode kAwakeModeActivated = 8;

// Event types raised on an object's event-callback list.
enum ObjectEventType : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillBeDestroyed = 2,
    kObjectEventAnimation = 3,
};
using ObjectEventCallback = void (*)(void* userData, class Object* object, int eventType);

// Declares a class's place in the type registry: its base (Super), its
// descriptor record and the GetType override. Leaves the class in public access.
#define SORVI_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                                \
public:                                                                                                                \
    using Super = BaseName;                                                                                            \
    static const TypeDescriptor* GetTypeStatic()                                                                       \
    {                                                                                                                  \
        return TypeOf<ClassName>();                                                                                    \
    }                                                                                                                  \
    const TypeDescriptor* GetType() const override                                                                     \
    {                                                                                                                  \
        return TypeOf<ClassName>();                                                                                    \
    }

// The root of every engine object: instance id, one packed flags word, the
// event-callback list and the handle of the managed wrapper.
class Object
{
public:
    // Flags word layout.
    static constexpr uint32_t kMemoryLabelBits = 11;
    static constexpr uint32_t kMemoryLabelMask = (1u << kMemoryLabelBits) - 1;
    // The object's memory was carved from a load's block (ObjectLoadBlocks).
    static constexpr uint32_t kLoadBlockBit = 1u << 11;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7f;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kRuntimeTypeIndexShift = 21;
    static constexpr uint32_t kRuntimeTypeIndexMask = 0x7ff;
    // Runtime type index of an object not yet registered (all ones).
    static constexpr uint32_t kUnregisteredTypeIndex = kRuntimeTypeIndexMask;

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual ~Object();
    // Called while the object is destroyed, after its id left the map and
    // before the managed wrapper is detached.
    virtual void BeforeDestroy() {}
    // Called once the object's data is complete (created, loaded, activated).
    virtual void OnCreatedOrLoaded(AwakeMode awakeMode) { (void)awakeMode; }
    // Called by the loader right after it read the object, on the reading thread.
    virtual void OnLoadedThreaded() {}
    // Repairs references after loading.
    virtual void CheckConsistency() {}
    // Restores default field values.
    virtual void Reset() {}
    // A second hook after Reset; its users lie outside the object model.
    virtual void PostReset() {}
    virtual const TypeDescriptor* GetType() const;
    // Never null; the default is one shared empty text.
    virtual const char* GetName() const;
    virtual void SetName(const char* name) { (void)name; }
    // A yes/no query some asset classes answer yes; its users lie outside the
    // object model.
    virtual bool IgnoresDependencyTracking() const { return false; }
    // Stores the low 7 bits in flags bits 13-19, nothing else.
    virtual void SetHideFlags(uint32_t hideFlags);
    // A size query some asset classes answer; 0 by default.
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    virtual void SetManagedWrapper(ScriptingObjectPtr managedObject);
    // Yes only for classes whose fields live in a script instance.
    virtual bool IsScriptBacked() const { return false; }
    // Transfer entry points of the serialization layer; Object has no fields.
    virtual void TransferTypeTreeRead(TypeTreeReadTransfer& transfer) { (void)transfer; }
    virtual void TransferBinaryReadSwapped(SwappedBinaryReadTransfer& transfer) { (void)transfer; }
    virtual void TransferTypeTreeBuild(TypeTreeBuildTransfer& transfer) { (void)transfer; }
    virtual void TransferRemap(RemapTransfer& transfer) { (void)transfer; }
    virtual void TransferBinaryRead(BinaryReadTransfer& transfer) { (void)transfer; }
    virtual void TransferBinaryWrite(BinaryWriteTransfer& transfer) { (void)transfer; }

    // The fields of this class (none); subclasses call it first.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { (void)transfer; }

    static const TypeDescriptor* GetTypeStatic() { return TypeOf<Object>(); }

    int32_t GetInstanceID() const { return m_InstanceID; }
    // The byte offset of the instance id in an object (managed code reads it there).
    static int32_t GetInstanceIDOffset();
    int32_t InstanceId() const { return m_InstanceID; }
    // For loaders and tests that assign ids themselves before registration.
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    uint32_t GetFlags() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kMemoryLabelMask); }
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> kRuntimeTypeIndexShift; }
    uint32_t GetHideFlags() const { return (m_Flags >> kHideFlagsShift) & kHideFlagsMask; }
    const char* GetTypeName() const;
    bool BelongsToFile() const { return (m_Flags & kPersistentBit) != 0; }
    void SetBelongsToFile(bool value);
    bool IsPersistent() const { return BelongsToFile(); }

    // Range test of the object's runtime type index against the type.
    bool IsKindOf(const TypeDescriptor* type) const
    {
        return TypeDescriptor::IsRuntimeIndexKindOf(GetRuntimeTypeIndex(), type);
    }
    template <class T> bool Is() const { return IsKindOf(TypeOf<T>()); }

    const ManagedHandle& GetScriptingHandle() const { return m_ScriptingHandle; }

    // Event callbacks.
    void AddObserver(ObjectEventCallback callback, void* userData);
    bool HasObserver(ObjectEventCallback callback, void* userData) const;
    void RemoveObserver(ObjectEventCallback callback, void* userData);
    void NotifyObservers(int eventType);
    bool HasObservers() const { return m_EventList != nullptr; }

    // Registration in the instance-id map.
    static void RegisterNewInstance(Object* object);
    static void RegisterNewInstanceNoLock(Object* object);
    static void RegisterInstanceWithID(Object* object);
    static void RegisterInstanceWithIDNoLock(Object* object);

    // Creation and lookup.
    static Object* ProduceFromType(const TypeDescriptor* type, int32_t instanceID, MemoryLabel label,
                                   ObjectCreationMode mode);
    template <class T>
    static T* Produce(int32_t instanceID = 0, MemoryLabel label = kMemBaseObject,
                      ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(ProduceFromType(TypeOf<T>(), instanceID, label, mode));
    }
    static Object* FindByInstanceID(int32_t instanceID);
    static Object* LoadByInstanceID(int32_t instanceID);
    // Every live object of the type's range; sorted by ascending id when asked.
    static void FindObjectsOfType(const TypeDescriptor* type, DynamicArray<Object*>& out, bool sorted = false);

    // Deletion core shared by every destroy path (caller decides the lock):
    // observers told, id erased, BeforeDestroy, id 0, wrapper detached.
    void PrepareForDelete();

    // Storage the object was allocated in, for deletion.
    static void FreeObjectMemory(Object* object);
    // Memory for an object of the class: from the calling thread's load
    // block when one is open, else from the label's heap; inLoadBlock tells
    // which (for MarkInLoadBlock once the object is constructed).
    static void* AllocateObjectMemory(size_t size, size_t alignment, MemoryLabel label, bool& inLoadBlock);
    void MarkInLoadBlock() { m_Flags |= kLoadBlockBit; }

    // A node of the event-callback list (pool blocks of the "EventManager" pool).
    struct EventNode;

private:
    void SetRuntimeTypeIndexFromType();
    void UnlinkEventNode(EventNode* node);
    void ReleaseEventNode(EventNode* node);

    int32_t m_InstanceID = 0;
    uint32_t m_Flags = 0;
    EventNode* m_EventList = nullptr;
    ManagedHandle m_ScriptingHandle;
};

// Type test helpers: the object when it is of class T or derived, else null.
template <class T> T* ObjectCast(Object* object)
{
    return object != nullptr && object->IsKindOf(TypeOf<T>()) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* ObjectCast(const Object* object)
{
    return object != nullptr && object->IsKindOf(TypeOf<T>()) ? static_cast<const T*>(object) : nullptr;
}

// The object lock: guards the instance-id map and the steps of registration
// and deletion. Recursive.
void LockObjects();
void UnlockObjects();
class AutoObjectLock
{
public:
    AutoObjectLock() { LockObjects(); }
    ~AutoObjectLock() { UnlockObjects(); }
    AutoObjectLock(const AutoObjectLock&) = delete;
    AutoObjectLock& operator=(const AutoObjectLock&) = delete;
};

// A new run-time instance id (-12, -14, ...) without touching the map.
int32_t AllocateInstanceIDLockFree();

// The object-activity word: 4 while awake and consistency processing runs.
int GetObjectActivityFlags();
int SetObjectActivityFlags(int value); // returns the previous value
bool IsPlayModeActive();

// Lookups meant for loading code.
Object* ResolveInstanceID(int32_t instanceID, bool threaded);
Object* FindObjectDuringLoad(int32_t instanceID, bool includeLoading);

// Enumeration by type.
void FindAllDerivedInstanceIDs(const TypeDescriptor* type, DynamicArray<int32_t>& out, bool sorted = false);
// Further types follow the first, ending with null.
void FindAllDerivedInstanceIDsOfTypes(DynamicArray<int32_t>& out, const TypeDescriptor* firstType, ...);

// Destruction and unloading.
void DestroyObjectInstance(Object* object);
void DeleteObjectUnlocked(Object* object); // caller holds the object lock
void DeleteObjectLocked(Object* object);
void DeleteUnregisteredObject(Object* object);
void UnloadObjectByInstanceID(int32_t instanceID);
void ClearLiveInstanceIDs(int32_t* instanceIDs, size_t count);

// Translation between instance ids and (file index, local id) references.
void GetSerializedReference(const Object* object, SerializedObjectIdentifier& out);
void InstanceIDFromSerializedReference(const SerializedObjectIdentifier& reference, int32_t& outInstanceID);

template <class T> Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode mode)
{
    constexpr size_t alignment = alignof(T) < 16 ? 16 : alignof(T);
    bool inLoadBlock = false;
    void* memory = Object::AllocateObjectMemory(sizeof(T), alignment, label, inLoadBlock);
    if (memory == nullptr)
        return nullptr;
    T* object = new (memory) T(label, mode);
    if (inLoadBlock)
        object->MarkInLoadBlock();
    return object;
}
