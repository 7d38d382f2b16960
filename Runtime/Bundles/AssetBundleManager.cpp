/*
 * Keeps track of loaded asset bundles and works out which objects a load must read and in what
 * order. Registration files a plain bundle under its name and a scene bundle under its scene paths
 * and short names, and the lookups read those tables. Preload collection follows preload ranges
 * from bundle to bundle through the name table, then sorts the result by position in the
 * serialized files. CollectLocked, FindContainingLocked, FindByNameLocked, NamePlace and
 * FindBundleForScene expect the manager's lock to be held already, whereas
 * CollectPreloadObjectsLocked takes it itself.
 */
#include "Runtime/Bundles/AssetBundleManager.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/AssetBundleStartupObjects.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// The empty key marks a free slot and kDeletedKey a removed one, so neither may be stored as a
// real key: a probe would take the entry for a gap.
bool IsReservedKey(const String& key)
{
    return key.Empty() || key == BundleNameTable::kDeletedKey;
}

// Has to order names exactly as m_BundlesByName is sorted, since the binary searches use it both
// to insert and to find.
bool ByName(const std::pair<String, AssetBundle*>& entry, const String& name)
{
    return std::strcmp(entry.first.CStr(), name.CStr()) < 0;
}

bool StartsWithIgnoringCase(const String& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.Length() >= length && strncasecmp(text.CStr(), prefix, length) == 0;
}

bool EndsWith(const String& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.Length() >= length && std::strcmp(text.CStr() + text.Length() - length, suffix) == 0;
}

// The scene paths a bundle brings: every container key of a scene bundle.
std::vector<String> ScenePathsOf(const AssetBundle& bundle)
{
    return bundle.m_IsStreamedSceneAssetBundle ? bundle.GetContainerKeys() : std::vector<String>();
}

// Where the registry would read the object: its file and its offset there.
struct ReadPosition
{
    bool script = false;
    int32_t fileIndex = 0;
    uint64_t offset = 0;
    int32_t instanceID = 0;
};

bool IsMonoScriptType(const TypeDescriptor* type)
{
    return type != nullptr && std::strcmp(type->className, "MonoScript") == 0;
}

// An object the registry can't identify keeps file index 0 and offset 0, and one missing from its
// file's object list keeps offset 0. Neither is dropped, so the caller still gets a position for
// each id.
ReadPosition PositionOf(SerializedFileRegistry& registry, int32_t instanceID)
{
    ReadPosition position;
    position.instanceID = instanceID;
    position.script = IsMonoScriptType(registry.GetTypeOfInstanceID(instanceID));
    SerializedObjectIdentifier identifier;
    if (!registry.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return position;
    position.fileIndex = identifier.serializedFileIndex;
    // The load lock is held while the file record and its object list are walked, and released
    // only after the offset has been copied out.
    registry.LockLoad();
    if (SerializedFileRecord* record = registry.GetFileRecord(identifier.serializedFileIndex))
        if (record->file != nullptr)
            for (const SerializedObjectInfo& info : record->file->GetObjects())
                if (info.localID == identifier.localIdentifierInFile)
                {
                    position.offset = info.byteStart;
                    break;
                }
    registry.UnlockLoad();
    return position;
}
} // namespace

// ---- The string-keyed tables ---------------------------------------------------

BundleNameTable::BundleNameTable() : m_Slots(kMinimumSlots) {}

// Answers the slot that holds the key or, failing that, the slot where it should go: the first
// removed slot on the probe path, else the free slot that ended it. SIZE_MAX means neither was
// met. Callers must therefore compare the slot's key before treating the result as a hit.
size_t BundleNameTable::FindSlot(const String& key) const
{
    // Masking replaces a modulo, which works only while the slot count is a power of two.
    const size_t mask = m_Slots.size() - 1;
    size_t index = XXH32(key.CStr(), key.Length(), kHashSeed) & mask;
    size_t firstDeleted = SIZE_MAX;
    for (size_t step = 1; step <= m_Slots.size(); ++step)
    {
        const Slot& slot = m_Slots[index];
        if (slot.key.Empty())
            return firstDeleted != SIZE_MAX ? firstDeleted : index;
        if (slot.key == key)
            return index;
        // The search goes on past a removed slot, because the key may still sit further along the
        // path.
        if (firstDeleted == SIZE_MAX && slot.key == kDeletedKey)
            firstDeleted = index;
        // The growing step visits each slot once when the count is a power of two. Starting at 5
        // of 32, the path runs 5, 6, 8, 11, 15.
        index = (index + step) & mask;
    }
    return firstDeleted;
}

// Rebuilds the table at the given size, which must be a power of two with room for the live
// entries. Rehashing to the same size is useful too, as it clears out the removed markers.
void BundleNameTable::Rehash(size_t slotCount)
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.resize(slotCount);
    // Both counters restart at zero because Insert counts the live entries again.
    m_Count = 0;
    m_Deleted = 0;
    for (Slot& slot : old)
        if (!IsReservedKey(slot.key))
            Insert(slot.key, slot.bundle, false);
}

AssetBundle* BundleNameTable::Insert(const String& key, AssetBundle* bundle, bool keep)
{
    if (IsReservedKey(key))
        return nullptr;
    // Removed slots count as taken, since they lengthen probes just as live ones do. With 32 slots
    // and 15 taken, 16 * 2 reaches 32 and a rehash follows: 15 live entries give 16 > 8 and grow
    // the table to 64, while 5 live and 10 removed give 6 and stay at 32. This has to come before
    // FindSlot, whose index a rehash would make stale.
    if ((m_Count + m_Deleted + 1) * 2 >= m_Slots.size())
        Rehash(m_Count + 1 > m_Slots.size() / 4 ? m_Slots.size() * 2 : m_Slots.size());
    const size_t index = FindSlot(key);
    Slot& slot = m_Slots[index];
    if (slot.key == key)
    {
        if (!keep)
            slot.bundle = bundle;
        return slot.bundle;
    }
    // Reusing a removed slot turns it live, so it leaves one counter and enters the other.
    if (slot.key == kDeletedKey)
        --m_Deleted;
    slot.key = key;
    slot.bundle = bundle;
    ++m_Count;
    return bundle;
}

bool BundleNameTable::Erase(const String& key, const AssetBundle* onlyIf)
{
    if (IsReservedKey(key))
        return false;
    const size_t index = FindSlot(key);
    // FindSlot may have answered a free or removed slot, so the key is compared before anything is
    // erased.
    if (index == SIZE_MAX || m_Slots[index].key != key || (onlyIf != nullptr && m_Slots[index].bundle != onlyIf))
        return false;
    // The slot is marked, not emptied: an empty key here would end the probe early for keys stored
    // beyond it.
    m_Slots[index].key = String(kDeletedKey);
    m_Slots[index].bundle = nullptr;
    --m_Count;
    ++m_Deleted;
    // Shrinks by half once less than an eighth is live. With 64 slots, 7 entries (56 < 64) shrink
    // the table to 32, while 8 entries leave it alone.
    if (m_Slots.size() > kMinimumSlots && m_Count * 8 < m_Slots.size())
        Rehash(std::max(kMinimumSlots, m_Slots.size() / 2));
    return true;
}

// Scans each slot, as the table is keyed by text. Free and removed slots hold a null bundle, so
// without the null test a null argument would match them.
bool BundleNameTable::MapsTo(const AssetBundle* bundle) const
{
    for (const Slot& slot : m_Slots)
        if (slot.bundle == bundle && bundle != nullptr)
            return true;
    return false;
}

AssetBundle* BundleNameTable::Find(const String& key) const
{
    if (IsReservedKey(key))
        return nullptr;
    const size_t index = FindSlot(key);
    return index != SIZE_MAX && m_Slots[index].key == key ? m_Slots[index].bundle : nullptr;
}

// ---- Registration -------------------------------------------------------------

std::vector<String> GetDependencyNames(const AssetBundle& bundle)
{
    std::vector<String> names;
    // A dependency without text becomes an empty name, so the result keeps the length and order of
    // m_Dependencies.
    for (const InternedString& name : bundle.m_Dependencies)
        names.push_back(String(name.CStr() != nullptr ? name.CStr() : ""));
    return names;
}

String GetSceneShortName(const String& scene)
{
    return GetContainerKeyFileName(scene);
}

// A plain bundle goes into the name table, where a later registration under the same name replaces
// the earlier one. A scene bundle goes only into the scene tables, where the first holder of a
// path keeps it.
void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    // The keys are gathered before the write lock is taken, which keeps the locked stretch short.
    const std::vector<String> scenes = ScenePathsOf(*bundle);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        const String name(bundle->GetAssetBundleName());
        auto place = NamePlace(name);
        if (place != m_BundlesByName.end() && place->first == name)
            place->second = bundle;
        else
            m_BundlesByName.insert(place, {name, bundle});
    }
    for (const String& path : scenes)
    {
        // With keep set, Insert answers whoever holds the path: this bundle if the path was free,
        // another bundle if it was taken, or null for a reserved key, which is passed over without
        // a warning.
        const AssetBundle* holder = m_ScenesByPath.Insert(path, bundle, true);
        // The short name is entered only alongside a path this bundle holds. If another bundle
        // already has that short name, it keeps it and no warning is given.
        if (holder == bundle)
            m_ScenesByName.Insert(GetSceneShortName(path), bundle, true);
        else if (holder != nullptr)
            WarningString(FormatString("Scene '%s' from AssetBundle '%s' is already registered with another "
                                       "AssetBundle '%s'.",
                                       path.CStr(), bundle->GetAssetBundleName(), holder->GetAssetBundleName()));
    }
}

// Reads the bundle's name and container keys to find its entries, so it must be called while the
// bundle is alive and those are still what they were at registration.
void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const std::vector<String> scenes = ScenePathsOf(*bundle);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        const String name(bundle->GetAssetBundleName());
        auto place = NamePlace(name);
        if (place != m_BundlesByName.end() && place->first == name)
            m_BundlesByName.erase(place);
    }
    for (const String& path : scenes)
    {
        // Passing the bundle limits the removal to its own entries. A bundle that lost a path to
        // an earlier one leaves that holder's entry in place.
        m_ScenesByPath.Erase(path, bundle);
        m_ScenesByName.Erase(GetSceneShortName(path), bundle);
    }
}

bool AssetBundleManager::IsRegistered(const AssetBundle* bundle)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // Addresses only: the bundle may already be gone.
    if (bundle == nullptr)
        return false;
    for (const auto& entry : m_BundlesByName)
        if (entry.second == bundle)
            return true;
    // The short-name table needs no look, since a bundle enters it only together with a path.
    return m_ScenesByPath.MapsTo(bundle);
}

// The result may be the end or the entry of a different name, so callers compare before using it.
// It serves as the insertion point that keeps the vector sorted, and stays valid only until the
// vector changes.
AssetBundleManager::NameEntries::iterator AssetBundleManager::NamePlace(const String& name)
{
    return std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &ByName);
}

AssetBundle* AssetBundleManager::FindByNameLocked(const String& name) const
{
    auto place = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, &ByName);
    return place != m_BundlesByName.end() && place->first == name ? place->second : nullptr;
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return FindByNameLocked(String(name != nullptr ? name : ""));
}

// ---- Scenes -------------------------------------------------------------------

AssetBundle* AssetBundleManager::FindBundleForScene(const char* sceneText, String& scenePath)
{
    const String scene(sceneText != nullptr ? sceneText : "");
    // Text without a slash is taken as a short name, anything else as a path.
    if (scene.Find("/") == String::npos)
    {
        AssetBundle* bundle = m_ScenesByName.Find(scene);
        if (bundle == nullptr)
            return nullptr;
        // The short-name table gives only the bundle, so the full path is recovered from the first
        // container key whose short name matches regardless of case. If none does, scenePath keeps
        // its old value.
        for (const AssetBundleContainerEntry& entry : bundle->m_Container)
            if (strcasecmp(GetSceneShortName(entry.first).CStr(), scene.CStr()) == 0)
            {
                scenePath = entry.first;
                break;
            }
        return bundle;
    }
    String path = scene;
    // Completes a partial path to the form of the stored keys: "Levels/One" becomes
    // "Assets/Levels/One.sorvi". The prefix is recognised in any letter case, the extension only
    // as written here.
    if (!(StartsWithIgnoringCase(path, "Assets/") && EndsWith(path, ".sorvi")))
    {
        if (!StartsWithIgnoringCase(path, "Assets/"))
            path = String("Assets/") + path;
        if (!EndsWith(path, ".sorvi"))
            path += ".sorvi";
    }
    AssetBundle* bundle = m_ScenesByPath.Find(path);
    if (bundle != nullptr)
        scenePath = path;
    return bundle;
}

// The output strings are meaningful only on true: scenePath can already be set when a missing or
// empty archive makes the answer false.
bool AssetBundleManager::GetSceneArchivePath(const char* scene, String& scenePath, String& filePath)
{
    // Copied out under the lock, so that the path can be put together afterwards without touching
    // the bundle.
    String firstNode;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        AssetBundle* bundle = FindBundleForScene(scene, scenePath);
        if (bundle == nullptr || bundle->m_ArchiveStorage == nullptr || bundle->m_ArchiveStorage->GetNodes().empty())
            return false;
        firstNode = bundle->m_ArchiveStorage->GetNodes().front().path;
    }
    String folder = String("archive:/") + GetArchiveMountPrefix(firstNode);
    if (!folder.Empty() && folder[folder.Length() - 1] != '/')
        folder += "/";
    // The file name comes from the requested text, not from scenePath. With a mount prefix "p", a
    // request for "One" gives "archive:/p/BuildPlayer-One".
    filePath = folder + "BuildPlayer-" + GetSceneShortName(String(scene != nullptr ? scene : ""));
    return true;
}

// ---- Preload order ------------------------------------------------------------

AssetBundle* AssetBundleManager::FindContainingLocked(int32_t instanceID, AssetBundle* hint,
                                                      const std::vector<String>& dependencies,
                                                      std::vector<int32_t>& preload)
{
    if (hint != nullptr)
        if (const AssetInfo* info = hint->FindAsset(instanceID))
        {
            hint->AppendPreloadRange(*info, preload);
            return hint;
        }
    // Names are tried in the given order and those with no registered bundle are skipped. When
    // nothing holds the object, the preload list is left untouched.
    for (const String& name : dependencies)
        if (AssetBundle* bundle = FindByNameLocked(name))
            if (const AssetInfo* info = bundle->FindAsset(instanceID))
            {
                bundle->AppendPreloadRange(*info, preload);
                return bundle;
            }
    return nullptr;
}

AssetBundle* AssetBundleManager::FindBundleContainingObject(int32_t instanceID, AssetBundle* hint,
                                                            const std::vector<String>& dependencies,
                                                            std::vector<int32_t>& preload)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return FindContainingLocked(instanceID, hint, dependencies, preload);
}

void AssetBundleManager::CollectLocked(AssetBundle* bundle, const std::vector<String>& dependencies, bool onlyScripts,
                                       std::vector<int32_t>& instanceIDs)
{
    if (instanceIDs.empty())
        return;
    std::vector<int32_t> candidates;
    // Without dependency names the ids are only filtered and sorted; nothing is added and
    // duplicates stay.
    if (dependencies.empty())
        candidates = instanceIDs;
    else
    {
        // The closure over the dependency bundles, each id once.
        std::set<int32_t> seen;
        struct Pending
        {
            int32_t id;
            AssetBundle* bundle;
        };
        std::vector<Pending> pending;
        // Pushed in reverse so that the stack hands them out in their original order. For ids 10
        // and 20, where 10 needs 30 and 31, the candidates become 10, 30, 31, 20.
        for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
            pending.push_back({*it, bundle});
        while (!pending.empty())
        {
            const Pending next = pending.back();
            pending.pop_back();
            // Besides removing duplicates, this ends the walk when preload ranges refer back to
            // each other.
            if (!seen.insert(next.id).second)
                continue;
            candidates.push_back(next.id);
            // An object already in memory stays a candidate, but what it needs isn't followed.
            if (FindInstanceIDInMap(next.id) != nullptr)
                continue;
            // Each object is resolved through the dependencies of the bundle it was reached from;
            // the names passed in serve only where no bundle is known.
            const std::vector<String> names = next.bundle != nullptr ? GetDependencyNames(*next.bundle) : dependencies;
            std::vector<int32_t> range;
            AssetBundle* holder = FindContainingLocked(next.id, next.bundle, names, range);
            // The holder becomes the first place to look for the objects in its range.
            for (auto it = range.rbegin(); it != range.rend(); ++it)
                pending.push_back({*it, holder});
        }
    }
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    std::vector<ReadPosition> positions;
    positions.reserve(candidates.size());
    for (int32_t id : candidates)
    {
        ReadPosition position = PositionOf(registry, id);
        // Filtering waits until the closure is complete, so scripts reached through other objects
        // are still found.
        if (!onlyScripts || position.script)
            positions.push_back(position);
    }
    // A script in file 3 comes before plain objects in file 1, which follow by offset, say 100
    // before 900. Stability keeps equal positions in the order they were collected.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const ReadPosition& a, const ReadPosition& b)
                     {
                         if (a.script != b.script)
                             return a.script;
                         if (a.fileIndex != b.fileIndex)
                             return a.fileIndex < b.fileIndex;
                         return a.offset < b.offset;
                     });
    instanceIDs.clear();
    for (const ReadPosition& position : positions)
        instanceIDs.push_back(position.instanceID);
}

void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<String>& dependencies,
                                               bool onlyScripts, std::vector<int32_t>& instanceIDs)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    CollectLocked(bundle, dependencies, onlyScripts, instanceIDs);
}

void AssetBundleManager::CollectPreloadObjectsLocked(int32_t bundleInstanceID, bool onlyScripts,
                                                     std::vector<int32_t>& instanceIDs)
{
    // Taken before the lookup and held through the whole collection, so the tables can't change
    // between the two.
    ReadWriteLock::AutoReadLock lock(m_Lock);
    // On the loading thread: asked of the map, never loaded.
    AssetBundle* bundle = ObjectCast<AssetBundle>(FindInstanceIDInMap(bundleInstanceID));
    if (bundle == nullptr)
    {
        WarningString("Asset bundle was already unloaded.");
        return;
    }
    CollectLocked(bundle, GetDependencyNames(*bundle), onlyScripts, instanceIDs);
}

// ---- Requests -----------------------------------------------------------------

void AssetBundleManager::AddRequest(AssetBundleRequest* request)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Requests.insert(request);
}

void AssetBundleManager::RemoveRequest(AssetBundleRequest* request)
{
    // The set holds raw pointers that GetObjectsHeldByRequests dereferences, so a request has to
    // be removed before it is destroyed.
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Requests.erase(request);
}

void AssetBundleManager::GetObjectsHeldByRequests(std::vector<int32_t>& instanceIDs)
{
    // The set provides the ascending order and drops ids shared by several requests. The result is
    // appended, so ids the caller already had in the list stay and may appear again.
    std::set<int32_t> held;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (AssetBundleRequest* request : m_Requests)
        {
            // Requests still in progress are left out entirely, including the ids they have yet to
            // load.
            if (!request->IsDone())
                continue;
            held.insert(request->GetToLoad().begin(), request->GetToLoad().end());
            held.insert(request->GetLoaded().begin(), request->GetLoaded().end());
        }
    }
    instanceIDs.insert(instanceIDs.end(), held.begin(), held.end());
}

AssetBundleManager& GetAssetBundleManager()
{
    // The deferred start-up row's manager, built here when asked for earlier.
    return *GetAssetBundleManagerInstance(true);
}
