#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class ArchiveStorageReader;
class TypeRegistry;

// One asset of a bundle: its objects are the preloadSize entries of the
// bundle's preload table from preloadIndex on.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// One entry of a string-keyed "map": a "pair" of "first" and "second".
template <class Value> struct AssetBundleContainerPair
{
    String first;
    Value second{};

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Entries kept sorted by key; one key may hold several entries (a multimap),
// in the order they were stored.
template <class Value> class AssetBundleContainer : public TransferVector<AssetBundleContainerPair<Value>>
{
public:
    static const char* GetTypeString() { return "map"; }
    // Sorts what a read gave, keeping the stored order of equal keys.
    void Normalize();
    // The entries of the key, as [first, last).
    std::pair<const AssetBundleContainerPair<Value>*, const AssetBundleContainerPair<Value>*>
    EqualRange(const String& key) const;
};

template <class Value> struct SerializeTraits<AssetBundleContainer<Value>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(AssetBundleContainer<Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

using AssetBundleContainerEntry = AssetBundleContainerPair<AssetInfo>;

// A loaded asset bundle: an archive mounted under "archive:/" whose
// serialized files hold assets or scenes. Registered as "AssetBundle", 142,
// type version 3. The lookups are rebuilt after every transfer.
class AssetBundle : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);

    // Empties both lookups and fills them again from the container: by file
    // name (no folder, no extension) and by asset instance id (the first
    // entry of an id wins).
    void RebuildLookups();

    // "archive:/" + the archive directory joined with the node's name, for
    // every serialized-file node in node order.
    std::vector<String> GetSerializedFilePaths() const;
    // The container keys in key order, every entry (scene bundles list
    // their scene paths this way).
    std::vector<String> GetContainerKeys() const;
    const char* GetAssetBundleName() const
    {
        return m_AssetBundleName.CStr() != nullptr ? m_AssetBundleName.CStr() : "";
    }
    // The entry of the asset instance id, or null.
    const AssetInfo* FindAsset(int32_t instanceID) const;
    // The instance ids of the preload range, clipped to the table.
    void AppendPreloadRange(const AssetInfo& info, std::vector<int32_t>& out) const;

    TransferVector<PPtr<Object>> m_PreloadTable;
    AssetBundleContainer<AssetInfo> m_Container;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility = 0;
    InternedString m_AssetBundleName;
    TransferVector<InternedString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

    // File name (lower case, no folder, no extension) to a copy of the entry.
    std::unordered_multimap<std::string, AssetInfo> m_NameLookup;
    // Asset instance id to the index of its entry in m_Container.
    std::unordered_map<int32_t, size_t> m_AssetLookup;

    // One reference, or null once unloaded.
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    // The folder of the converted archive (a cache entry or a memory folder);
    // empty when the archive is read in place.
    String m_DataFolderPath;
    // The folder belongs to the bundle cache.
    bool m_DataFolderIsCached = false;
    // The folder is a memory folder its loader made for this bundle alone; only
    // such a folder is deleted with the bundle, never a path the loader was given.
    bool m_DataFolderIsTemporary = false;

private:
    // Warns once per entry whose range leaves the preload table.
    void CheckPreloadRange(const String& key, const AssetInfo& info) const;
};

// The mount folder of an archive whose first node has the name: the name and
// "/" for names beginning with "CustomAssetBundle" or "CAB"; the last path
// component without its extension and "/" for names beginning with
// "BuildPlayer"; empty otherwise.
String GetArchiveMountPrefix(const String& firstNodeName);
// The paths of the archive's serialized-file nodes under "archive:/".
std::vector<String> GetSerializedFilePaths(const ArchiveStorageReader& storage);
// The container key's file name: after the last '/', without its extension.
String GetContainerKeyFileName(const String& key);
