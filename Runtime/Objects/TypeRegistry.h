#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/TypeFacts.h"

class Object;

// How an object is being created; passed to every factory and constructor.
enum ObjectCreationMode : int32_t
{
    // On the main thread; registration takes the object lock.
    kCreateObjectDefault = 0,
    // On a loading thread; an object produced under a given instance id stays
    // out of the instance-id map until the loader integrates it.
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the object lock.
    kCreateObjectDefaultNoLock = 2,
};

using ObjectFactory = Object* (*)(MemoryLabel label, ObjectCreationMode mode);
using TypeCallback = void (*)();

constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;
// Room of the runtime index table.
constexpr uint32_t kMaxRuntimeTypeIndices = 1023;

// The registered record of an engine object class or built-in value type. A
// record lives in static storage of its class (see TypeOf) and reads as
// "[UNREGISTERED]" until the class registers.
struct TypeDescriptor
{
    const TypeDescriptor* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* namespaceName = "";
    int32_t persistentId = -1;
    int32_t size = -1;
    uint32_t runtimeIndex = kRuntimeTypeIndexUnassigned;
    uint32_t subtreeCount = 0;
    bool isAbstract = false;
    bool declaredFinal = false;
    // A per-class mark a class's init callback may set on its own record; the
    // registry only stores it.
    uint32_t classMark = 0;
    // What the class's area registered about it (TypeFacts.h).
    TypeFacts declaredFacts{};
    // The facts in effect for the class: its own and its bases' by each
    // fact's rule, worked out when the runtime type indices are assigned
    // (until then its own).
    TypeFacts facts{};

    // This class is the type or derives from it: one unsigned range test.
    bool IsKindOf(const TypeDescriptor* type) const { return IsRuntimeIndexKindOf(runtimeIndex, type); }
    bool IsDerivedFrom(const TypeDescriptor* type) const { return IsKindOf(type); }

    static bool IsRuntimeIndexKindOf(uint32_t index, const TypeDescriptor* type)
    {
        return index - type->runtimeIndex < type->subtreeCount;
    }
};

// The descriptor record of a class or value type. Works on incomplete types, so
// code may name the record of a class that lives in another module.
template <class T> struct TypeDescriptorStorage
{
    static inline constinit TypeDescriptor descriptor{};
};
template <class T> inline TypeDescriptor* TypeOf()
{
    return &TypeDescriptorStorage<T>::descriptor;
}

// The argument of registration: the ten descriptor fields, the record they are
// copied into, and the optional per-class callbacks.
struct TypeRegistration
{
    const TypeDescriptor* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = "";
    const char* namespaceName = "";
    int32_t persistentId = -1;
    int32_t size = 0;
    uint32_t runtimeIndex = kRuntimeTypeIndexUnassigned;
    uint32_t subtreeCount = 0;
    bool isAbstract = false;
    bool declaredFinal = false;
    TypeDescriptor* descriptor = nullptr;
    TypeCallback initCallback = nullptr;
    TypeCallback postInitCallback = nullptr;
    TypeCallback cleanupCallback = nullptr;
    TypeFacts facts{};
};

class ReadWriteLock;

// Process-wide registry of type descriptors by persistent id, by name and by
// runtime type index. Filled on the main thread at start-up; read-only (bar
// the placeholder map) afterwards.
class TypeRegistry
{
public:
    TypeRegistry();
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    void RegisterType(const TypeRegistration& registration);
    void InitializeRuntimeTypeIndices();

    TypeDescriptor* FindByPersistentTypeID(int32_t id) const
    {
        // Engine classes have small ids: a table answers them without a probe.
        return static_cast<uint32_t>(id) < kSmallIdCount ? m_SmallIds[id] : FindLargePersistentTypeID(id);
    }
    TypeDescriptor* FindByName(const char* name, bool caseInsensitive = false) const;
    // No bounds check: the index comes from a live object.
    TypeDescriptor* GetTypeByRuntimeIndex(uint32_t index) const { return m_RuntimeTable[index]; }
    // Number of runtime indices assigned (object classes and value types).
    uint32_t GetRuntimeTypeCount() const { return m_RuntimeCount; }

    void FindAllDerivedTypes(const TypeDescriptor* type, DynamicArray<const TypeDescriptor*>& out,
                             bool onlyNonAbstract) const;

    // The placeholder of a persistent id no class registered; the same record
    // on every request. Safe from any thread.
    const TypeDescriptor* FindOrCreateUnregisteredType(int32_t persistentId);

    void CallInitCallbacks() const;
    void CallPostInitCallbacks() const;
    void CallCleanupCallbacks() const;

private:
    static constexpr uint32_t kSmallIdCount = 2048;
    TypeDescriptor* FindLargePersistentTypeID(int32_t id) const;

    struct Maps;
    // The runtime index table: the count, then the descriptor of each index.
    uint32_t m_RuntimeCount = 0;
    TypeDescriptor** m_RuntimeTable;
    // The descriptors of persistent ids below kSmallIdCount, by id.
    TypeDescriptor** m_SmallIds;
    Maps* m_Maps;
    ReadWriteLock* m_PlaceholderLock;
};

// The process-wide registry; null before the type system was created.
TypeRegistry* GetTypeRegistry();
// Creates the registry, the instance-id map and registers Object; the destroy
// routine undoes both. Registered with the deferred create/destroy table.
void CreateTypeSystem();
void DestroyTypeSystem();

// Registers a value type with no base, no factory and size 0.
void RegisterNonObjectType(int32_t persistentId, TypeDescriptor* descriptor, const char* name,
                           const char* namespaceName);
// Registers the twelve built-in value types ("int", "bool", ...).
void RegisterBuiltinNonObjectTypes();

// Value types that only serve as message and serialization type names.
struct Polygon2D;
struct Vector3f;
struct AudioMixerLiveUpdateBool;
struct AudioMixerLiveUpdateFloat;
struct Collision;
struct Collision2D;
struct RootMotionData;
struct MonoObjectValueType; // the record of "MonoObject"

// Factory helpers for object classes (T has a (MemoryLabel, ObjectCreationMode)
// constructor). Defined in BaseObject.h.
template <class T> Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode mode);
Object* ProduceNothing(MemoryLabel label, ObjectCreationMode mode);

// Registration of an object class T (declared with SORVI_DECLARE_OBJECT_CLASS).
struct ObjectClassInfo
{
    int32_t persistentId;
    const char* className;
    const char* namespaceName = "";
    bool isAbstract = false;
    bool declaredFinal = false;
    TypeCallback initCallback = nullptr;
    TypeCallback postInitCallback = nullptr;
    TypeCallback cleanupCallback = nullptr;
    TypeFacts facts{};
};
template <class T> void RegisterObjectClass(TypeRegistry& registry, const ObjectClassInfo& info)
{
    TypeRegistration r;
    r.base = TypeOf<typename T::Super>();
    r.factory = &ProduceNothing;
    if constexpr (!std::is_abstract_v<T>)
    {
        if (!info.isAbstract)
            r.factory = &ProduceObjectOfClass<T>;
    }
    r.className = info.className;
    r.namespaceName = info.namespaceName;
    r.persistentId = info.persistentId;
    r.size = static_cast<int32_t>(sizeof(T));
    r.isAbstract = info.isAbstract;
    r.declaredFinal = info.declaredFinal;
    r.descriptor = TypeOf<T>();
    r.initCallback = info.initCallback;
    r.postInitCallback = info.postInitCallback;
    r.cleanupCallback = info.cleanupCallback;
    r.facts = info.facts;
    registry.RegisterType(r);
}
