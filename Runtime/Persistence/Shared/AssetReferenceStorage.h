#pragma once
#include <cstdint>
#include "Runtime/Foundation/Containers/OpenHashMap.h"

class UnusedAssetMarker;

// Counted references from engine code that keep assets alive across
// unused-asset collections. One storage per process, built at start-up.
class AssetReferenceStorage
{
public:
    AssetReferenceStorage() = default;
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    void AddReference(int32_t instanceID);
    void RemoveReference(int32_t instanceID);
    // The count of an id (0 when it has none).
    int32_t GetReferenceCount(int32_t instanceID) const;
    // The roots callback: marks every id with a count.
    static void MarkRoots(const void* storage, UnusedAssetMarker& marker);

private:
    struct IDTraits
    {
        static uint32_t Hash(const int32_t& key) { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
        static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
    };
    OpenHashMap<int32_t, int32_t, IDTraits> m_Counts{kMemAssetReference};
};

// The process's storage; null before start-up and after shut-down.
AssetReferenceStorage* GetAssetReferenceStorage();
// The deferred static's create and destroy functions: build the storage and
// register its roots callback; unregister it and free the storage.
void CreateAssetReferenceStorage(void* userData = nullptr);
void DestroyAssetReferenceStorage(void* userData = nullptr);

// A handle holding one instance id counted in the storage. Id 0 counts
// nothing and releases nothing.
class AssetReference
{
public:
    AssetReference() = default;
    explicit AssetReference(int32_t instanceID);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    AssetReference& operator=(int32_t instanceID);
    ~AssetReference() { Release(); }
    void Release();
    int32_t GetInstanceID() const { return m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};
