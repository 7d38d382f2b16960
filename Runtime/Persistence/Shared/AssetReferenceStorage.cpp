/*
 * Keeps a count per instance id and reports the counted ids as roots when unused assets are
 * collected. AssetReference handles add and drop counts through the process-wide storage, which
 * deferred static functions create and destroy. While there is no storage, handles still carry
 * their id but count nothing.
 */
#include "Runtime/Persistence/Shared/AssetReferenceStorage.h"

#include <new>
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"

namespace
{
AssetReferenceStorage* s_Storage = nullptr;

// The deferred static "AssetReferenceStorage": built once at start-up.
const int s_Registered = (RegisterDeferredStaticFunction(&CreateAssetReferenceStorage, &DestroyAssetReferenceStorage,
                                                         kDeferredOrderNormal, nullptr),
                          0);
} // namespace

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    if (int32_t* count = m_Counts.Find(instanceID))
        ++*count;
    else
        m_Counts.Insert(instanceID, 1);
}

void AssetReferenceStorage::RemoveReference(int32_t instanceID)
{
    int32_t* count = instanceID != 0 ? m_Counts.Find(instanceID) : nullptr;
    // An entry is erased when its count reaches zero, so each id left in the map is a live root
    // and MarkRoots need not look at counts. Unknown ids are ignored.
    if (count != nullptr && --*count <= 0)
        m_Counts.Erase(instanceID);
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    const int32_t* count = m_Counts.Find(instanceID);
    return count != nullptr ? *count : 0;
}

void AssetReferenceStorage::MarkRoots(const void* storage, UnusedAssetMarker& marker)
{
    const AssetReferenceStorage& self = *static_cast<const AssetReferenceStorage*>(storage);
    self.m_Counts.ForEach([&marker](int32_t instanceID, int32_t) { MarkInstanceID(instanceID, marker); });
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    (void)s_Registered;
    return s_Storage;
}

void CreateAssetReferenceStorage(void* userData)
{
    (void)userData;
    if (s_Storage != nullptr)
        return;
    void* memory = LabelAlloc(sizeof(AssetReferenceStorage), 16, kMemAssetReference,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // On a failed allocation the pointer stays null and no callback is registered, which the
    // handles and DestroyAssetReferenceStorage both allow for.
    if (memory == nullptr)
        return;
    s_Storage = new (memory) AssetReferenceStorage();
    GetGlobalCallbacks().unusedAssetRoots.Register(nullptr, &AssetReferenceStorage::MarkRoots, s_Storage);
}

void DestroyAssetReferenceStorage(void* userData)
{
    (void)userData;
    if (s_Storage == nullptr)
        return;
    // Unregistering takes the same function and pointer as registering, and comes first so that
    // the callback cannot run on a destroyed storage.
    GetGlobalCallbacks().unusedAssetRoots.Unregister(&AssetReferenceStorage::MarkRoots, s_Storage);
    s_Storage->~AssetReferenceStorage();
    LabelFree(s_Storage, kMemAssetReference);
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
    // Goes through the id assignment, whose equal-id check also covers self-assignment.
    return *this = other.m_InstanceID;
}

AssetReference& AssetReference::operator=(int32_t instanceID)
{
    if (instanceID == m_InstanceID)
        return *this;
    if (instanceID != 0 && s_Storage != nullptr)
        s_Storage->AddReference(instanceID);
    // Release drops the old id's count and zeroes the member, so the new id has to be stored after
    // it. Going from 7 to 9 adds one to 9 and takes one from 7.
    Release();
    m_InstanceID = instanceID;
    return *this;
}

void AssetReference::Release()
{
    if (m_InstanceID != 0 && s_Storage != nullptr)
        s_Storage->RemoveReference(m_InstanceID);
    // Clearing the id makes a second Release, such as the destructor's, do nothing.
    m_InstanceID = 0;
}
