/*
 * Looks objects up by path and loads what they depend on before handing them out. LoadResource and
 * LoadAllResources pick entries, ResolveEntry turns an entry into an object and starts the
 * preload, and MatchResource then applies the type. Lookups are binary searches, so the path table
 * must stay sorted by key and the dependency records by instance ID; reading and editing both keep
 * those orders.
 */
#include "Runtime/Shell/Objects/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{
// Unsigned byte order, the shorter string first on a common prefix.
bool KeyLess(const String& a, const String& b)
{
    // For "ab" and "abc" the two common bytes compare equal, so the lengths 2 and 3 decide and
    // "ab" sorts first.
    const size_t common = std::min(a.Length(), b.Length());
    const int order = std::memcmp(a.CStr(), b.CStr(), common);
    return order != 0 ? order < 0 : a.Length() < b.Length();
}

String Lowered(const char* text)
{
    // Null is treated as an empty path. Only ASCII letters change, so the length and the bytes of
    // other characters stay as they were.
    String lower(text != nullptr ? text : "", kMemResource);
    char* data = lower.GetMutableData();
    for (size_t i = 0; i < lower.Length(); ++i)
        data[i] = ToLowerAscii(data[i]);
    return lower;
}

// Backslashes become "/".
String ForwardSlashes(const char* path)
{
    String result(path != nullptr ? path : "", kMemResource);
    result.ConvertToForwardSlashes();
    return result;
}

// The class must be the script asset's own (TypeFacts::scriptRole): the class
// of the object in memory, else the class the registry gives for it.
bool IsMonoScript(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    // The class is found without Object::FindByInstanceID, so the scripts-only pass of Gather can
    // pass over other objects without loading them through that call.
    const Object* object = FindInstanceIDInMap(instanceID);
    const TypeDescriptor* type =
        object != nullptr ? object->GetType() : GetSerializedFileRegistry().GetTypeOfInstanceID(instanceID);
    return type != nullptr && type->facts.scriptRole == kScriptRoleAsset;
}

// The object when its class is the type or derives from it; for a game
// object, its component of the type.
Object* MatchResource(Object* object, const TypeDescriptor* type)
{
    if (object == nullptr)
        return nullptr;
    // The object's own class is tested first, so a request for the game object type gives the
    // object itself and not a component.
    if (object->IsKindOf(type))
        return object;
    if (const GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject->FindComponentOfType(type);
    return nullptr;
}

Object* ResolveEntry(const ResourceManagerEntry& entry, ResourceManager& manager)
{
    if (entry.second.IsNull())
        return nullptr;
    Object* object = Object::FindByInstanceID(entry.second.GetInstanceID());
    // This runs before the type is tested, so an entry that MatchResource then rejects has still
    // had its dependencies preloaded.
    if (object != nullptr)
        manager.PreloadDependencies(entry.second.GetInstanceID());
    return object;
}
} // namespace

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void ResourceManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "ResourceManager"};
    info.facts.globalManagerSlot = kResourceManagerSlot;
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<ResourceManager>(registry, info);
}

void ResourceManager::SortAfterRead()
{
    // The sort must be stable: LoadResource returns the first match among equal keys, so their
    // order decides the result.
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const ResourceManagerEntry& a, const ResourceManagerEntry& b)
                     { return KeyLess(a.first, b.first); });
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
              { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

void ResourceManager::AddEntry(const char* path, int32_t instanceID)
{
    ResourceManagerEntry entry;
    entry.first = path;
    entry.second = PPtr<Object>::FromInstanceID(instanceID);
    // upper_bound places the entry behind those with an equal key, which keeps insertion order
    // among them. The path is stored as given while GetPathRange searches in lower case, so it has
    // to be passed in lower case to be found there.
    const auto at = std::upper_bound(m_Container.begin(), m_Container.end(), entry,
                                     [](const ResourceManagerEntry& a, const ResourceManagerEntry& b)
                                     { return KeyLess(a.first, b.first); });
    m_Container.insert(at, entry);
}

void ResourceManager::AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>::FromInstanceID(instanceID);
    for (int32_t id : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(id));
    m_DependentAssets.push_back(record);
    // The new record was put at the end, and FindRecord needs ID order. The path table is already
    // sorted, and the stable sort leaves it as it is.
    SortAfterRead();
}

ResourceManager::Range ResourceManager::GetPathRange(const char* path) const
{
    ResourceManagerEntry key;
    key.first = Lowered(path);
    const auto range = std::equal_range(m_Container.begin(), m_Container.end(), key,
                                        [](const ResourceManagerEntry& a, const ResourceManagerEntry& b)
                                        { return KeyLess(a.first, b.first); });
    // Offsets from data() avoid dereferencing an end iterator; with no match both pointers are
    // equal. The range is valid only until the table changes.
    return Range(m_Container.data() + (range.first - m_Container.begin()),
                 m_Container.data() + (range.second - m_Container.begin()));
}

ResourceManager::Range ResourceManager::GetAll() const
{
    return Range(m_Container.data(), m_Container.data() + m_Container.size());
}

const ResourceManager_Dependency* ResourceManager::FindRecord(int32_t instanceID) const
{
    const auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                                        [](const ResourceManager_Dependency& record, int32_t id)
                                        { return record.m_Object.GetInstanceID() < id; });
    // lower_bound stops at the first ID not below the wanted one, so equality must still be
    // checked: with records 10 and 30, a search for 20 lands on 30 and gives null.
    return found != m_DependentAssets.end() && found->m_Object.GetInstanceID() == instanceID ? &*found : nullptr;
}

void ResourceManager::Gather(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly)
{
    if (visited.count(instanceID) != 0)
        return;
    const ResourceManager_Dependency* record = FindRecord(instanceID);
    if (record == nullptr)
        return;
    // Marking before the recursion ends cycles: if A needs B and B needs A, the second visit to A
    // returns at once. IDs without a record are not marked, as there is nothing below them to
    // walk.
    visited.insert(instanceID);
    // The record may not move while its dependencies load: the table is only
    // changed by reading the manager itself.
    for (const PPtr<Object>& dependency : record->m_Dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (!scriptsOnly || IsMonoScript(id))
            Object::FindByInstanceID(id);
        // The walk also descends through objects the scripts-only pass did not load, so a script
        // behind a non-script dependency is still reached.
        Gather(id, visited, scriptsOnly);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::set<int32_t> visited;
    Gather(instanceID, visited, true);
    // Without this the second pass would find the starting ID already visited and load nothing.
    visited.clear();
    Gather(instanceID, visited, false);
}

void ResourceManager::GatherDependencies(int32_t instanceID, std::vector<int32_t>& ids) const
{
    // IDs already in the list count as visited, so several roots can share one list. If 1 needs 2
    // and 3, and 2 needs 3, the result is 1, 2, 3.
    if (std::find(ids.begin(), ids.end(), instanceID) != ids.end())
        return;
    ids.push_back(instanceID);
    if (const ResourceManager_Dependency* record = FindRecord(instanceID))
        for (const PPtr<Object>& dependency : record->m_Dependencies)
            GatherDependencies(dependency.GetInstanceID(), ids);
}

ResourceManager* GetResourceManager()
{
    return ObjectCast<ResourceManager>(GlobalManagerSlots::GetManager(kResourceManagerSlot));
}

Object* LoadResource(const char* path, const TypeDescriptor* type)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || type == nullptr)
        return nullptr;
    const String key = ForwardSlashes(path);
    const ResourceManager::Range range = manager->GetPathRange(key.CStr());
    // Walked over a copy: loading may replace the manager's own table when it
    // is read again from its file.
    const std::vector<ResourceManagerEntry> entries(range.first, range.second);
    // Entries of another type are skipped, so objects of different types can share one path and
    // the requested type selects between them.
    for (const ResourceManagerEntry& entry : entries)
        if (Object* found = MatchResource(ResolveEntry(entry, *manager), type))
            return found;
    return nullptr;
}

void LoadAllResources(const char* path, const TypeDescriptor* type, std::vector<Object*>& out)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || type == nullptr || path == nullptr)
        return;
    const String prefix = ForwardSlashes(path);
    // An empty prefix is tested first, which keeps the index Length() - 1 from wrapping below
    // zero.
    const bool everything = prefix.Empty() || prefix[prefix.Length() - 1] == '/';
    const ResourceManager::Range range = manager->GetAll();
    const std::vector<ResourceManagerEntry> entries(range.first, range.second);
    for (const ResourceManagerEntry& entry : entries)
    {
        const String& key = entry.first;
        if (!BeginsWithCaseInsensitive(key.CStr(), prefix.CStr()))
            continue;
        // The prefix must end at a path boundary: "ui" takes "ui" and "ui/icon" but not "uiskin",
        // where the next character is "s". For "ui/" the boundary is already in the prefix, so
        // this test is waived.
        const char next = key.Length() > prefix.Length() ? key[prefix.Length()] : '\0';
        if (!everything && next != '\0' && next != '/')
            continue;
        // Results are appended without clearing the list or removing duplicates, so an object
        // listed under two matching keys appears twice.
        if (Object* found = MatchResource(ResolveEntry(entry, *manager), type))
            out.push_back(found);
    }
}
