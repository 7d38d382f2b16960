#include "Runtime/Persistence/Loading/AssetReferenceStorage.h"

#include <unordered_map>
#include "Runtime/Persistence/Loading/UnloadUnusedAssets.h"

struct AssetReferenceStorage::Map
{
    std::unordered_map<int32_t, int32_t> counts;
};

namespace
{
AssetReferenceStorage* s_Storage = nullptr;
}

AssetReferenceStorage::AssetReferenceStorage() : m_Map(new Map()) {}

AssetReferenceStorage::~AssetReferenceStorage()
{
    delete m_Map;
}

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    if (instanceID != 0)
        ++m_Map->counts[instanceID];
}

void AssetReferenceStorage::RemoveReference(int32_t instanceID)
{
    auto it = m_Map->counts.find(instanceID);
    if (it != m_Map->counts.end() && --it->second <= 0)
        m_Map->counts.erase(it);
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    auto it = m_Map->counts.find(instanceID);
    return it != m_Map->counts.end() ? it->second : 0;
}

void AssetReferenceStorage::MarkRoots(const void* storage, UnusedAssetMarker& marker)
{
    for (const auto& entry : static_cast<const AssetReferenceStorage*>(storage)->m_Map->counts)
        MarkInstanceID(entry.first, marker);
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return s_Storage;
}

void CreateAssetReferenceStorage(void* userData)
{
    (void)userData;
    if (s_Storage != nullptr)
        return;
    s_Storage = new AssetReferenceStorage();
    GetUnusedAssetRootsCallbacks().Register(nullptr, &AssetReferenceStorage::MarkRoots, s_Storage);
}

void DestroyAssetReferenceStorage(void* userData)
{
    (void)userData;
    if (s_Storage == nullptr)
        return;
    GetUnusedAssetRootsCallbacks().Unregister(&AssetReferenceStorage::MarkRoots, s_Storage);
    delete s_Storage;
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
    m_InstanceID = 0;
}
