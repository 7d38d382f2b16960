#include <algorithm>
#include <cstdarg>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"

Object* Object::ProduceFromType(const TypeDescriptor* type, int32_t instanceID, MemoryLabel label,
                                ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->SetRuntimeTypeIndexFromType();
        if (mode == kCreateObjectDefault)
            RegisterInstanceWithID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceWithIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        RegisterNewInstanceNoLock(object);
    }
    else
    {
        RegisterNewInstance(object);
    }
    return object;
}

Object* Object::LoadByInstanceID(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectStore().LoadByInstanceID(instanceID);
}

Object* ResolvePPtr(int32_t instanceID)
{
    return Object::FindByInstanceID(instanceID);
}

Object* ResolveInstanceID(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return ResolvePPtr(instanceID);
    if (instanceID == 0)
        return nullptr;
    return GetPersistentObjectStore().LoadObjectThreaded(instanceID);
}

Object* FindObjectDuringLoad(int32_t instanceID, bool includeLoading)
{
    if (!includeLoading)
        return ResolveInstanceID(instanceID, false);
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindInstanceIDInMap(instanceID))
        return object;
    return GetPersistentObjectStore().FindLoadingObject(instanceID);
}

namespace
{
// Calls f(id, object) for every live object of the type's range, under the lock.
template <class F> void ForEachObjectOfType(const TypeDescriptor* type, F&& f)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (type == nullptr || map == nullptr)
        return;
    AutoObjectLock lock;
    map->ForEach(
        [&](int32_t id, Object* object)
        {
            if (object->IsKindOf(type))
                f(id, object);
        });
}
} // namespace

void Object::FindObjectsOfType(const TypeDescriptor* type, DynamicArray<Object*>& out, bool sorted)
{
    const size_t first = out.Size();
    ForEachObjectOfType(type, [&](int32_t, Object* object) { out.PushBack(object); });
    if (sorted)
        std::sort(out.begin() + first, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindAllDerivedInstanceIDs(const TypeDescriptor* type, DynamicArray<int32_t>& out, bool sorted)
{
    const size_t first = out.Size();
    ForEachObjectOfType(type, [&](int32_t id, Object*) { out.PushBack(id); });
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

void FindAllDerivedInstanceIDsOfTypes(DynamicArray<int32_t>& out, const TypeDescriptor* firstType, ...)
{
    // A null first type ends the list at once: nothing follows it to read.
    if (firstType == nullptr)
        return;
    DynamicArray<const TypeDescriptor*> types(kMemBaseObject);
    types.PushBack(firstType);
    va_list args;
    va_start(args, firstType);
    while (const TypeDescriptor* type = va_arg(args, const TypeDescriptor*))
        types.PushBack(type);
    va_end(args);

    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    AutoObjectLock lock;
    map->ForEach(
        [&](int32_t id, Object* object)
        {
            for (const TypeDescriptor* type : types)
            {
                if (object->IsKindOf(type))
                {
                    out.PushBack(id);
                    break;
                }
            }
        });
}

void DestroyObjectInstance(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentObjectStore().ForgetInstanceID(object->GetInstanceID(), kForgetDestroyed);
    AutoObjectLock lock;
    object->PrepareForDelete();
    Object::FreeObjectMemory(object);
}

void DeleteObjectUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    object->PrepareForDelete();
    Object::FreeObjectMemory(object);
}

void DeleteObjectLocked(Object* object)
{
    AutoObjectLock lock;
    DeleteObjectUnlocked(object);
}

void DeleteUnregisteredObject(Object* object)
{
    if (object != nullptr)
        Object::FreeObjectMemory(object);
}

void UnloadObjectByInstanceID(int32_t instanceID)
{
    GetPersistentObjectStore().ForgetInstanceID(instanceID, kForgetUnloaded);
    InstanceIDMap* map = GetInstanceIDMap();
    if (instanceID == 0 || map == nullptr)
        return;
    AutoObjectLock lock;
    if (Object* object = map->Find(instanceID))
    {
        object->PrepareForDelete();
        Object::FreeObjectMemory(object);
    }
}

void ClearLiveInstanceIDs(int32_t* instanceIDs, size_t count)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (instanceIDs == nullptr || map == nullptr)
        return;
    // A few lookups ahead are fetched while one is probed: the ids of a file
    // are scattered over the whole map.
    constexpr size_t kAhead = 8;
    AutoObjectLock lock;
    // Ids above any key the map ever held are not in it.
    const int32_t highest = map->HighestKeyEver();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count && instanceIDs[i + kAhead] <= highest)
            map->Prefetch(instanceIDs[i + kAhead]);
        if (instanceIDs[i] != 0 && instanceIDs[i] <= highest && map->Find(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void GetSerializedReference(const Object* object, SerializedObjectIdentifier& out)
{
    GetPersistentObjectStore().GetFileAndLocalID(object, out);
}

void InstanceIDFromSerializedReference(const SerializedObjectIdentifier& reference, int32_t& outInstanceID)
{
    GetPersistentObjectStore().InstanceIDFromFileAndLocalID(reference, outInstanceID);
}

namespace
{
class NoPersistentObjects final : public PersistentObjectStore
{
public:
    int32_t GetInstanceIDFromPathAndFileID(const String&, int64_t) override { return 0; }
    void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier&, int32_t& outInstanceID) override
    {
        outInstanceID = 0;
    }
    void GetFileAndLocalID(const Object*, SerializedObjectIdentifier&) override {}
    bool IsObjectAvailable(int32_t) override { return false; }
    void ForgetInstanceID(int32_t, ForgetInstanceIDMode) override {}
    Object* LoadByInstanceID(int32_t) override { return nullptr; }
    Object* LoadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindLoadingObject(int32_t) override { return nullptr; }
    int LoadFileCompletely(const String&) override { return 1; }
    int64_t GetRefusedObjectID(const String&) override { return 0; }
};
} // namespace

PersistentObjectStore& NullPersistentObjectStoreInterface::GetStore()
{
    static NoPersistentObjects s_None;
    return s_None;
}

SORVI_DEFINE_SEAM(PersistentObjectStoreSeam, PersistentObjectStoreInterface, NullPersistentObjectStoreInterface,
                  Objects, kRequired)
