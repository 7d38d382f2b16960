/*
 * Reads and writes a bundle's record, then derives the tables used to find its assets. Transfer
 * takes the old or the current layout, sorts the container when reading and calls RebuildLookups,
 * which has to follow the sort because m_AssetLookup stores container positions. FindAsset gives
 * an entry, whose range AppendPreloadRange expands into instance ids. Separately, an archive's
 * nodes are turned into "archive:/" paths, with the first node's name deciding the folder for all
 * of them.
 */
#include "Runtime/Bundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

namespace
{
bool StartsWith(const String& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    // The length test comes first, so std::equal does not read past a text shorter than the
    // prefix.
    return text.Length() >= length && std::equal(prefix, prefix + length, text.CStr());
}

template <class Value> bool ByKey(const AssetBundleContainerPair<Value>& a, const AssetBundleContainerPair<Value>& b)
{
    // Compares bytes, so case counts and "B" sorts before "a". Normalize and EqualRange must share
    // this order, or the binary search misses keys.
    return std::strcmp(a.first.CStr(), b.first.CStr()) < 0;
}

// Type version 1 kept only the container and the main asset, as plain
// pointers; they become entries without preload ranges.
template <class TransferFunction> void TransferVersion1(AssetBundle& bundle, TransferFunction& transfer)
{
    AssetBundleContainer<PPtr<Object>> container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    bundle.m_Container.clear();
    for (const AssetBundleContainerPair<PPtr<Object>>& entry : container)
    {
        AssetBundleContainerEntry converted;
        converted.first = entry.first;
        // Index and size stay 0, a range CheckPreloadRange accepts even against the emptied
        // preload table.
        converted.second.asset = entry.second;
        bundle.m_Container.push_back(converted);
    }
    bundle.m_MainAsset = AssetInfo();
    bundle.m_MainAsset.asset = mainAsset;
    bundle.m_PreloadTable.clear();
}
} // namespace

template <class Value> void AssetBundleContainer<Value>::Normalize()
{
    std::stable_sort(this->begin(), this->end(), &ByKey<Value>);
}

template <class Value>
std::pair<const AssetBundleContainerPair<Value>*, const AssetBundleContainerPair<Value>*>
AssetBundleContainer<Value>::EqualRange(const String& key) const
{
    AssetBundleContainerPair<Value> probe;
    probe.first = key;
    // The binary search relies on Normalize having run since the entries last changed.
    auto range = std::equal_range(this->begin(), this->end(), probe, &ByKey<Value>);
    const AssetBundleContainerPair<Value>* base = this->data();
    // Iterator offsets become pointers: with keys a, b, b, c, looking up b gives base + 1 and base
    // + 3. A missing key gives two equal pointers.
    return {base + (range.first - this->begin()), base + (range.second - this->begin())};
}

template class AssetBundleContainer<AssetInfo>;
template class AssetBundleContainer<PPtr<Object>>;

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Cleared first because records of versions 1 and 2 do not supply the field, and an earlier
    // value would otherwise survive the read.
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0;
    bool version1 = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        version1 = transfer.IsVersionAtMost(1);
    if (version1)
    {
        // version1 is a run-time value, so this compile-time test is what keeps TransferVersion1
        // from being instantiated for other transfers.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            TransferVersion1(*this, transfer);
    }
    else
    {
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        bool hasCompatibility = true;
        // Only a type-tree read can meet a version 2 record; other transfers always include the
        // field.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            hasCompatibility = !transfer.IsVersion(2);
        if (hasCompatibility)
            transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }
    if constexpr (TransferFunction::IsReading())
        m_Container.Normalize();
    RebuildLookups();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

void AssetBundle::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{142, "AssetBundle"};
    info.facts.collector = kCollectorHoldsNoReferences | kCollectorSkipped;
    info.facts.scriptUnloadRefused = true;
    RegisterObjectClass<AssetBundle>(registry, info);
}

String GetContainerKeyFileName(const String& key)
{
    String name = GetLastPathNameComponent(key);
    // Only the last extension is cut: "trees/oak.v2.prefab" gives "oak.v2".
    const size_t dot = name.FindLast(".");
    return dot != String::npos ? name.Substr(0, dot) : name;
}

void AssetBundle::CheckPreloadRange(const String& key, const AssetInfo& info) const
{
    // Added in 64 bits, because two large int32_t values could overflow and slip under the table
    // size as a negative end.
    const int64_t end = int64_t(info.preloadIndex) + int64_t(info.preloadSize);
    if (info.preloadIndex < 0 || info.preloadSize < 0 || end > int64_t(m_PreloadTable.size()))
        WarningString(
            FormatString("AssetBundle '%s' has an invalid preload range for '%s'.", GetAssetBundleName(), key.CStr()));
}

void AssetBundle::RebuildLookups()
{
    m_NameLookup.clear();
    m_AssetLookup.clear();
    for (size_t i = 0; i < m_Container.size(); ++i)
    {
        const AssetBundleContainerEntry& entry = m_Container[i];
        CheckPreloadRange(entry.first, entry.second);
        // Entries sharing a file name are all kept here, while m_AssetLookup ignores an id it
        // already has. This table holds copies, so a later change to m_Container needs another
        // rebuild.
        m_NameLookup.emplace(GetContainerKeyFileName(entry.first).CStr(), entry.second);
        m_AssetLookup.emplace(entry.second.asset.GetInstanceID(), i);
    }
    if (m_MainAsset.preloadSize != 0 || m_MainAsset.preloadIndex != 0)
        CheckPreloadRange(String("main asset"), m_MainAsset);
}

const AssetInfo* AssetBundle::FindAsset(int32_t instanceID) const
{
    // The size test covers a container shortened since the last rebuild, when a stored position
    // could lie past its end.
    auto found = m_AssetLookup.find(instanceID);
    return found != m_AssetLookup.end() && found->second < m_Container.size() ? &m_Container[found->second].second
                                                                              : nullptr;
}

void AssetBundle::AppendPreloadRange(const AssetInfo& info, std::vector<int32_t>& out) const
{
    // Clipped to the table: a damaged range never reads past it.
    const int64_t size = int64_t(m_PreloadTable.size());
    // With 10 table entries, index 8 and size 5 give 8 to 10, so entries 8 and 9 are added; index
    // -2 and size 5 give 0 to 3. A negative size counts as 0 and adds nothing.
    const int64_t begin = std::clamp<int64_t>(info.preloadIndex, 0, size);
    const int64_t end = std::clamp<int64_t>(int64_t(info.preloadIndex) + std::max(info.preloadSize, 0), begin, size);
    for (int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
}

std::vector<String> AssetBundle::GetContainerKeys() const
{
    std::vector<String> keys;
    keys.reserve(m_Container.size());
    for (const AssetBundleContainerEntry& entry : m_Container)
        keys.push_back(entry.first);
    return keys;
}

String GetArchiveMountPrefix(const String& firstNodeName)
{
    if (StartsWith(firstNodeName, "CustomAssetBundle") || StartsWith(firstNodeName, "CAB"))
        return firstNodeName + "/";
    // "BuildPlayer-Main.sharedAssets" gives "BuildPlayer-Main/", whereas the names matched above
    // keep any extension.
    if (StartsWith(firstNodeName, "BuildPlayer"))
        return GetContainerKeyFileName(firstNodeName) + "/";
    return String();
}

std::vector<String> GetSerializedFilePaths(const ArchiveStorageReader& storage)
{
    std::vector<String> paths;
    const ArchiveNodes& nodes = storage.GetNodes();
    if (nodes.empty())
        return paths;
    const String folder = String("archive:/") + GetArchiveMountPrefix(nodes.front().path);
    for (const ArchiveNode& node : nodes)
        if (node.flags & kArchiveNodeSerializedFile)
            paths.push_back(AppendPathName(folder, node.path));
    return paths;
}

std::vector<String> AssetBundle::GetSerializedFilePaths() const
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no argument.
    return m_ArchiveStorage != nullptr ? ::GetSerializedFilePaths(*m_ArchiveStorage) : std::vector<String>();
}
