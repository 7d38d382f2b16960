/*
 * Counts how many AssetReference values hold each instance id, and reports the counted ids as
 * roots when unused assets are collected. Constructing, assigning or releasing an AssetReference
 * adjusts the count in one global storage, which deferred start-up code creates and destroys.
 * While that storage is absent, references still carry their id but count nothing. Nothing here
 * takes a lock.
 */
#include "Runtime/Persistence/Loading/AssetReferenceStorage.h"

#include <new>
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/OpenHashMap.h"
#include "Runtime/Persistence/Loading/UnloadUnusedAssets.h"

namespace
{
struct IDTraits
{
    // The cast to unsigned makes the multiplication wrap, so negative ids hash without signed
    // overflow.
    static uint32_t Hash(const int32_t& key) { return static_cast<uint32_t>(key) * 0x9e3779b1u; }
    static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
};

template <class T> T* NewWithLabel(MemoryLabel label)
{
    void* memory = LabelAlloc(sizeof(T), alignof(T), label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Returns null when memory runs out, so callers have to check the result.
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T> void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelFree(object, label);
}

AssetReferenceStorage* s_Storage = nullptr;

void CreateStorageEntry(void* data)
{
    CreateAssetReferenceStorage(data);
}

void DestroyStorageEntry(void* data)
{
    DestroyAssetReferenceStorage(data);
}

// The deferred static "AssetReferenceStorage": built once at start-up.
const int s_Registered =
    (RegisterDeferredStaticFunction(&CreateStorageEntry, &DestroyStorageEntry, kDeferredOrderNormal, nullptr), 0);
} // namespace

struct AssetReferenceStorage::Map
{
    OpenHashMap<int32_t, int32_t, IDTraits> counts{kMemAssetReference};
};

// m_Map stays null if its allocation fails; the methods then ignore changes and report a count of
// 0.
AssetReferenceStorage::AssetReferenceStorage() : m_Map(NewWithLabel<Map>(kMemAssetReference)) {}

AssetReferenceStorage::~AssetReferenceStorage()
{
    DeleteWithLabel(m_Map, kMemAssetReference);
}

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    if (instanceID == 0 || m_Map == nullptr)
        return;
    if (int32_t* count = m_Map->counts.Find(instanceID))
        ++*count;
    else
        m_Map->counts.Insert(instanceID, 1);
}

void AssetReferenceStorage::RemoveReference(int32_t instanceID)
{
    if (instanceID == 0 || m_Map == nullptr)
        return;
    int32_t* count = m_Map->counts.Find(instanceID);
    // A count of 2 drops to 1 and stays; a count of 1 drops to 0 and its entry is erased.
    // MarkRoots marks every id in the map whatever its count, so an entry left at 0 would keep its
    // asset alive.
    if (count != nullptr && --*count <= 0)
        m_Map->counts.Erase(instanceID);
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    const int32_t* count = m_Map != nullptr ? m_Map->counts.Find(instanceID) : nullptr;
    return count != nullptr ? *count : 0;
}

void AssetReferenceStorage::MarkRoots(const void* storage, UnusedAssetMarker& marker)
{
    const AssetReferenceStorage& self = *static_cast<const AssetReferenceStorage*>(storage);
    if (self.m_Map == nullptr)
        return;
    self.m_Map->counts.ForEach([&marker](int32_t instanceID, int32_t) { MarkInstanceID(instanceID, marker); });
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    (void)s_Registered;
    return s_Storage;
}

void CreateAssetReferenceStorage(void* userData)
{
    (void)userData;
    // A second call keeps the existing storage and its counts, and does not register the callback
    // twice.
    if (s_Storage != nullptr)
        return;
    s_Storage = NewWithLabel<AssetReferenceStorage>(kMemAssetReference);
    if (s_Storage != nullptr)
        GetUnusedAssetRootsCallbacks().Register(nullptr, &AssetReferenceStorage::MarkRoots, s_Storage);
}

void DestroyAssetReferenceStorage(void* userData)
{
    (void)userData;
    if (s_Storage == nullptr)
        return;
    // Unregistering comes before the delete, because the callback list holds the raw s_Storage
    // pointer and MarkRoots would otherwise read freed memory.
    GetUnusedAssetRootsCallbacks().Unregister(&AssetReferenceStorage::MarkRoots, s_Storage);
    DeleteWithLabel(s_Storage, kMemAssetReference);
    // With the pointer null, an AssetReference that outlives the storage skips it on release.
    s_Storage = nullptr;
}

AssetReference::AssetReference(int32_t instanceID) : m_InstanceID(instanceID)
{
    if (m_InstanceID != 0 && s_Storage != nullptr)
        s_Storage->AddReference(m_InstanceID);
}

AssetReference::AssetReference(const AssetReference& other) : AssetReference(other.m_InstanceID) {}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    return *this = other.m_InstanceID;
}

AssetReference& AssetReference::operator=(int32_t instanceID)
{
    if (instanceID == m_InstanceID)
        return *this;
    // The new id is counted first, while m_InstanceID still names the old one for Release to give
    // back.
    if (instanceID != 0 && s_Storage != nullptr)
        s_Storage->AddReference(instanceID);
    Release();
    m_InstanceID = instanceID;
    return *this;
}

void AssetReference::Release()
{
    if (m_InstanceID != 0 && s_Storage != nullptr)
        s_Storage->RemoveReference(m_InstanceID);
    // Clearing the id makes a second Release do nothing, so one reference is never given back
    // twice.
    m_InstanceID = 0;
}
