#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"

// One path of the resource table and the object listed under it.
struct ResourceManagerEntry
{
    String first{kMemResource};
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// An object of the table and the objects it needs.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    TransferVector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// The path table, stored as a "map": kept in key order (keys compared as
// unsigned bytes, the shorter first on a common prefix), several entries
// per key allowed, equal keys in the order they were read.
class ResourceContainer : public TransferVector<ResourceManagerEntry>
{
};
template <> struct SerializeTraits<ResourceContainer> : SerializeTraits<TransferVector<ResourceManagerEntry>>
{
    static const char* GetTypeString() { return "map"; }
};

// The global manager of slot 12: the assets a game loads by path at run time,
// and for each listed object the objects it depends on.
class ResourceManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 147;
    static void RegisterClass(TypeRegistry& registry);

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    using Range = std::pair<const ResourceManagerEntry*, const ResourceManagerEntry*>;
    // The entries whose key equals the path made lower case (ASCII letters).
    Range GetPathRange(const char* path) const;
    Range GetAll() const;

    // Loads the scripts the object depends on, then everything else it needs.
    void PreloadDependencies(int32_t instanceID);
    // Appends the id and, depth first, every id it needs, each once; an id
    // without a record is appended all the same.
    void GatherDependencies(int32_t instanceID, std::vector<int32_t>& ids) const;

    // Editing the table (our writer of test and game data builds it this way).
    void AddEntry(const char* path, int32_t instanceID);
    void AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies);

private:
    const ResourceManager_Dependency* FindRecord(int32_t instanceID) const;
    void Gather(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly);
    // Restores the orders lookups rely on.
    void SortAfterRead();

    ResourceContainer m_Container;
    TransferVector<ResourceManager_Dependency> m_DependentAssets;
};

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortAfterRead();
}

// The manager of slot 12, or null while none is loaded.
ResourceManager* GetResourceManager();

// What scripts' Resources.Load and Resources.LoadAll do over the manager:
// backslashes become "/", the path is made lower case, entries whose object
// is in memory or can be loaded have their dependencies preloaded and count
// when their class is the type or derives from it (for a game object, its
// component of the type).
Object* LoadResource(const char* path, const TypeDescriptor* type);
// Every entry whose key begins with the path (ASCII case ignored) followed by
// "/" or the end of the key, or every entry for an empty path or one ending
// in "/"; in key order.
void LoadAllResources(const char* path, const TypeDescriptor* type, std::vector<Object*>& out);
