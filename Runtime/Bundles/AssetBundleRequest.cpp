/*
 * Turns an asset name and a requested class into loaded objects, either at once or through the
 * preload queue. A name is resolved to container entries, a selection splits their preload objects
 * by whether they are already in memory, and the manager arranges the ids before they are read.
 * The class is tested twice: against the stored type when selecting, and against the real object
 * when gathering. An asynchronous request selects in its constructor, so Start, Perform and
 * GetAssets all work from that one result.
 */
#include "Runtime/Bundles/AssetBundleRequest.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// The cast to unsigned char matters because tolower is undefined for negative values, which bytes
// above 127 have where char is signed. "Assets\Icons\A.PNG" becomes "assets/icons/a.png".
String NormalizedKey(const String& name)
{
    std::string key(name.CStr(), name.Length());
    for (char& c : key)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return String(key.c_str());
}

bool IsMonoBehaviourType(const TypeDescriptor* type)
{
    return type != nullptr && std::strcmp(type->className, "MonoBehaviour") == 0;
}

// A null type accepts any object that exists. A null object never matches, so an asset that failed
// to load drops out of the result.
bool ObjectMatches(const Object* object, const TypeDescriptor* type)
{
    return object != nullptr && (type == nullptr || object->GetType()->IsKindOf(type));
}

Object* LoadOnDemand(int32_t instanceID)
{
    return instanceID != 0 ? ResolvePPtr(instanceID) : nullptr;
}

// The list is taken by value because the manager changes it in place; the caller's selection stays
// as it was.
void LoadInOrder(AssetBundle* bundle, std::vector<int32_t> ids)
{
    GetAssetBundleManager().CollectPreloadObjects(
        bundle, bundle != nullptr ? GetDependencyNames(*bundle) : std::vector<String>(), false, ids);
    for (int32_t id : ids)
        LoadOnDemand(id);
}

// The selected assets of the class, in key order; the first only in
// single-asset mode.
void GatherAssets(const std::vector<AssetBundleContainerEntry>& entries, const TypeDescriptor* type, bool single,
                  std::vector<Object*>& out)
{
    for (const AssetBundleContainerEntry& entry : entries)
    {
        // This resolves the real object, so an entry selected only as a MonoBehaviour is dropped
        // here when its class is not the requested one.
        Object* asset = LoadOnDemand(entry.second.asset.GetInstanceID());
        if (!ObjectMatches(asset, type))
            continue;
        out.push_back(asset);
        if (single)
            return;
    }
}
} // namespace

namespace
{
// The pointers lead into the bundle's container, so the result holds only while that container is
// unchanged.
AssetBundleEntryRange EntriesOf(std::pair<const AssetBundleContainerEntry*, const AssetBundleContainerEntry*> range)
{
    AssetBundleEntryRange entries;
    for (const AssetBundleContainerEntry* entry = range.first; entry != range.second; ++entry)
        entries.push_back(entry);
    return entries;
}
} // namespace

AssetBundleEntryRange AllEntries(const AssetBundle& bundle)
{
    const AssetBundleContainerEntry* base = bundle.m_Container.data();
    return EntriesOf({base, base + bundle.m_Container.size()});
}

AssetBundleEntryRange FindEntries(const AssetBundle& bundle, const String& name)
{
    const String key = NormalizedKey(name);
    // A key with a slash is a path: when it misses, the search ends here instead of falling back
    // to file names.
    AssetBundleEntryRange entries = EntriesOf(bundle.m_Container.EqualRange(key));
    if (!entries.empty() || key.Find("/") != String::npos)
        return entries;
    // A file name without folder and extension: every entry of that name.
    if (bundle.m_NameLookup.count(std::string(key.CStr())) != 0)
    {
        // The lookup only tells that the name exists; this scan gathers every entry that bears it.
        for (const AssetBundleContainerEntry& entry : bundle.m_Container)
            if (GetContainerKeyFileName(entry.first) == key)
                entries.push_back(&entry);
        return entries;
    }
    if (key.Find(".") == String::npos)
        return entries;
    // A file name with its extension, in any letter case.
    for (const AssetBundleContainerEntry& entry : bundle.m_Container)
    {
        const String last = GetLastPathNameComponent(entry.first);
        // The result is the whole range under the found key, so a path that holds several assets
        // yields them all, not just this entry.
        if (last.Length() == name.Length() && strcasecmp(last.CStr(), name.CStr()) == 0)
            return EntriesOf(bundle.m_Container.EqualRange(NormalizedKey(entry.first)));
    }
    return entries;
}

void SelectEntries(const AssetBundle& bundle, AssetBundleEntryRange entries, const TypeDescriptor* type, bool single,
                   AssetBundleSelection& selection)
{
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    for (const AssetBundleContainerEntry* entry : entries)
    {
        const int32_t id = entry->second.asset.GetInstanceID();
        bool byClass = type == nullptr;
        bool byScript = false;
        // Only asked, never loaded: an asset read here, before its preload
        // range is put in order, would be read before its scripts.
        const Object* inMemory = FindInstanceIDInMap(id);
        if (!byClass)
        {
            // An object in memory answers with its own type, otherwise the registry is asked by
            // id. When neither knows the type, the entry is skipped.
            const TypeDescriptor* stored = inMemory != nullptr ? inMemory->GetType() : registry.GetTypeOfInstanceID(id);
            byClass = stored != nullptr && stored->IsKindOf(type);
            byScript = !byClass && IsMonoBehaviourType(stored);
        }
        if (!byClass && !byScript)
            continue;
        selection.entries.push_back(*entry);
        bundle.AppendPreloadRange(entry->second, inMemory != nullptr ? selection.loaded : selection.toLoad);
        // A MonoBehaviour candidate does not end the scan, since it may prove to be the wrong
        // class. If A is such a candidate and B matches by class, both are kept and the scan stops
        // at B.
        if (single && byClass)
            break;
    }
    // unique removes only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3, 7.
    // The loaded list is not reduced this way.
    std::sort(selection.toLoad.begin(), selection.toLoad.end());
    selection.toLoad.erase(std::unique(selection.toLoad.begin(), selection.toLoad.end()), selection.toLoad.end());
}

void LoadAssets(AssetBundle& bundle, AssetBundleEntryRange entries, const TypeDescriptor* type, bool single,
                std::vector<Object*>& out)
{
    AssetBundleSelection selection;
    SelectEntries(bundle, entries, type, single, selection);
    LoadInOrder(&bundle, selection.toLoad);
    GatherAssets(selection.entries, type, false, out);
}

Object* GetMainAsset(AssetBundle& bundle)
{
    const int32_t id = bundle.m_MainAsset.asset.GetInstanceID();
    if (Object* object = FindInstanceIDInMap(id))
        return object;
    // An id of 0 with a preload range still gets that range loaded, though the answer is then
    // null.
    if (id != 0 || bundle.m_MainAsset.preloadSize != 0)
    {
        std::vector<int32_t> ids;
        bundle.AppendPreloadRange(bundle.m_MainAsset, ids);
        LoadInOrder(&bundle, ids);
    }
    return LoadOnDemand(id);
}

// ---- Requests -----------------------------------------------------------------

AssetBundleRequest::AssetBundleRequest(MemoryLabel label, AssetBundle* bundle, const String& assetName,
                                       const TypeDescriptor* type, bool single)
    : LoadObjectsOperation(label), m_AssetName(assetName), m_Type(type), m_Single(single)
{
    if (bundle != nullptr)
    {
        m_BundleInstanceID = bundle->GetInstanceID();
        m_BundleName = bundle->m_AssetBundleName;
    }
    // Registration comes before the early return below, because the destructor removes the request
    // in every case.
    GetAssetBundleManager().AddRequest(this);
    // Still loaded: the object lives and holds its archive.
    if (bundle == nullptr || ObjectCast<AssetBundle>(Object::FindByInstanceID(m_BundleInstanceID)) == nullptr ||
        bundle->m_ArchiveStorage == nullptr)
    {
        // The selection stays empty on this path, and Start reads the flag to warn and complete.
        m_BundleGone = true;
        return;
    }
    const AssetBundleEntryRange entries = assetName.Empty() ? AllEntries(*bundle) : FindEntries(*bundle, assetName);
    SelectEntries(*bundle, entries, type, single, m_Selection);
}

AssetBundleRequest::~AssetBundleRequest()
{
    GetAssetBundleManager().RemoveRequest(this);
}

void AssetBundleRequest::Start()
{
    if (m_BundleGone)
    {
        WarningString(FormatString("AssetBundleRequest won't complete. Asset bundle %s was already unloaded.",
                                   m_BundleName.CStr() != nullptr ? m_BundleName.CStr() : ""));
        MarkDone();
        return;
    }
    // Everything selected is already in memory, so the request is done before Start returns and
    // never enters the queue.
    if (m_Selection.toLoad.empty())
    {
        MarkDone();
        return;
    }
    GetPreloadQueue().AddToQueue(this);
}

// Works on a copy, so the selection keeps its split. The bundle is passed by instance id, as the
// request stores no pointer to it.
std::vector<int32_t> AssetBundleRequest::CollectReadOrder() const
{
    std::vector<int32_t> ids = m_Selection.toLoad;
    ids.insert(ids.end(), m_Selection.loaded.begin(), m_Selection.loaded.end());
    GetAssetBundleManager().CollectPreloadObjectsLocked(m_BundleInstanceID, false, ids);
    return ids;
}

void AssetBundleRequest::Perform()
{
    // The order is worked out when the read begins, not when the request was made. Clearing first
    // keeps ids from an earlier fill out of the inherited list.
    const std::vector<int32_t> ids = CollectReadOrder();
    m_InstanceIDs.Clear();
    for (int32_t id : ids)
        m_InstanceIDs.PushBack(id);
    LoadObjectsOperation::Perform();
}

void AssetBundleRequest::GetAssets(std::vector<Object*>& out)
{
    // A caller that cannot wait gets the objects loaded here, on its own thread, in the same order
    // Perform would use.
    if (!IsDone())
        for (int32_t id : CollectReadOrder())
            LoadOnDemand(id);
    GatherAssets(m_Selection.entries, m_Type, m_Single, out);
}

AssetBundleRequest* LoadAssetAsync(AssetBundle* bundle, const String& name, const TypeDescriptor* type, bool single)
{
    AssetBundleRequest* request = NewRefCounted<AssetBundleRequest>(kMemSerialization, bundle, name, type, single);
    if (request != nullptr)
        request->Start();
    return request;
}
