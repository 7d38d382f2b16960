#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

class AssetBundle;
class AssetBundleRequest;
class InternedString;

// An open-addressing map from a text to a bundle: a power-of-two number of
// slots (at least 32), probing by 1, 2, 3 ... from the key's xxHash32 (seed
// 0x8F37154B). Free slots hold the empty key; removed ones hold a key no path
// can be. Fewer than half of the slots are ever taken; sparse tables shrink.
class BundleNameTable
{
public:
    static constexpr size_t kMinimumSlots = 32;
    static constexpr uint32_t kHashSeed = 0x8F37154B;
    static constexpr const char* kDeletedKey = "/\\?%*:|\"<>";

    BundleNameTable();

    // Adds the key, or answers the bundle it already maps to (unchanged)
    // when keep is set; replaces it otherwise. Null for the reserved keys.
    AssetBundle* Insert(const String& key, AssetBundle* bundle, bool keep);
    // Removes the key when it maps to the bundle (any bundle when null).
    bool Erase(const String& key, const AssetBundle* onlyIf);
    AssetBundle* Find(const String& key) const;
    // Whether some key maps to the bundle (compared by address only).
    bool MapsTo(const AssetBundle* bundle) const;
    size_t Size() const { return m_Count; }
    size_t SlotCount() const { return m_Slots.size(); }

private:
    struct Slot
    {
        String key;
        AssetBundle* bundle = nullptr;
    };
    size_t FindSlot(const String& key) const;
    void Rehash(size_t slotCount);

    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
    size_t m_Deleted = 0;
};

// The process-wide registry of loaded bundles: asset bundles by name, the
// scenes of scene bundles by path and by short name, and the asset requests
// that are alive. One read-write lock guards the four tables.
class AssetBundleManager
{
public:
    void RegisterAssetBundle(AssetBundle* bundle);
    // Null does nothing.
    void UnregisterAssetBundle(AssetBundle* bundle);
    bool IsRegistered(const AssetBundle* bundle);

    // The bundle registered under the name (bundles that hold no scenes).
    AssetBundle* FindBundleByName(const char* name);
    // True when a loaded bundle holds the scene: its stored path, and the
    // bundle's file "archive:/<prefix>/BuildPlayer-<short name>".
    bool GetSceneArchivePath(const char* scene, String& scenePath, String& filePath);
    // The caller holds the read lock.
    AssetBundle* FindBundleForScene(const char* scene, String& scenePath);

    // The bundle that holds the object: the hint when it does, else the
    // first of the named bundles; its preload range is appended to the list.
    AssetBundle* FindBundleContainingObject(int32_t instanceID, AssetBundle* hint,
                                            const std::vector<String>& dependencies, std::vector<int32_t>& preload);
    // Puts the ids into read order (scripts first, then by file and by
    // position in the file), adding the objects they need from the bundles
    // of the dependency names, transitively.
    void CollectPreloadObjects(AssetBundle* bundle, const std::vector<String>& dependencies, bool onlyScripts,
                               std::vector<int32_t>& instanceIDs);
    // The same for the bundle of the instance id, under the read lock; a
    // bundle unloaded meanwhile leaves the list as it is (with a warning).
    void CollectPreloadObjectsLocked(int32_t bundleInstanceID, bool onlyScripts, std::vector<int32_t>& instanceIDs);
    // The objects of the requests that are done, ascending, each once.
    void GetObjectsHeldByRequests(std::vector<int32_t>& instanceIDs);

    void AddRequest(AssetBundleRequest* request);
    void RemoveRequest(AssetBundleRequest* request);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    void CollectLocked(AssetBundle* bundle, const std::vector<String>& dependencies, bool onlyScripts,
                       std::vector<int32_t>& instanceIDs);
    AssetBundle* FindContainingLocked(int32_t instanceID, AssetBundle* hint, const std::vector<String>& dependencies,
                                      std::vector<int32_t>& preload);
    AssetBundle* FindByNameLocked(const String& name) const;
    using NameEntries = std::vector<std::pair<String, AssetBundle*>>;
    // The first entry not before the name.
    NameEntries::iterator NamePlace(const String& name);

    NameEntries m_BundlesByName; // sorted by bytes
    std::unordered_set<AssetBundleRequest*> m_Requests;
    BundleNameTable m_ScenesByPath;
    BundleNameTable m_ScenesByName;
    ReadWriteLock m_Lock;
};
AssetBundleManager& GetAssetBundleManager();

// The bundle's dependency names as texts.
std::vector<String> GetDependencyNames(const AssetBundle& bundle);
// The scene's short name: its last path component without its extension.
String GetSceneShortName(const String& scene);
