#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"

struct TypeDescriptor;

// Container entries, in key order.
using AssetBundleEntryRange = std::vector<const AssetBundleContainerEntry*>;

// The container entries a name finds: its key (backslashes made forward
// slashes, lower case), else for a name without '/' the entries whose file
// name it is, else for a name with an extension the first key whose last
// component equals it ignoring case.
AssetBundleEntryRange FindEntries(const AssetBundle& bundle, const String& name);
// Every entry of the container.
AssetBundleEntryRange AllEntries(const AssetBundle& bundle);

// What a selection chose: the entries (key order) and the preload objects,
// split into those still to load (ascending, each once) and those in memory.
struct AssetBundleSelection
{
    std::vector<AssetBundleContainerEntry> entries;
    std::vector<int32_t> toLoad;
    std::vector<int32_t> loaded;
};

// The requested class null means Object: every entry matches. Otherwise an
// entry matches when its stored type derives from the class, or is a
// MonoBehaviour (whose script class is known only once loaded). In
// single-asset mode the first entry that matched through its class ends the
// scan.
void SelectEntries(const AssetBundle& bundle, AssetBundleEntryRange entries, const TypeDescriptor* type, bool single,
                   AssetBundleSelection& selection);
// Loads the entries' objects in read order and answers the assets of the class.
void LoadAssets(AssetBundle& bundle, AssetBundleEntryRange entries, const TypeDescriptor* type, bool single,
                std::vector<Object*>& out);
// The bundle's main asset, loading its preload range first; or null.
Object* GetMainAsset(AssetBundle& bundle);

// An asynchronous load of a bundle's assets: its preload objects are read on
// the preload queue's thread. While alive it is one of the manager's active
// requests; once done its objects count as used.
class AssetBundleRequest : public LoadObjectsOperation
{
public:
    AssetBundleRequest(MemoryLabel label, AssetBundle* bundle, const String& assetName, const TypeDescriptor* type,
                       bool single);
    ~AssetBundleRequest() override;

    // Enters the request in the queue, or completes it at once when there
    // is nothing to read.
    void Start();
    void Perform() override;
    // The selected assets (all read now when the request is not done yet).
    void GetAssets(std::vector<Object*>& out);

    const std::vector<int32_t>& GetToLoad() const { return m_Selection.toLoad; }
    const std::vector<int32_t>& GetLoaded() const { return m_Selection.loaded; }

private:
    // The to-load and loaded lists in read order.
    std::vector<int32_t> CollectReadOrder() const;

    int32_t m_BundleInstanceID = 0;
    InternedString m_BundleName;
    String m_AssetName;
    const TypeDescriptor* m_Type;
    bool m_Single;
    bool m_BundleGone = false;
    AssetBundleSelection m_Selection;
};

// Makes and starts a request (one reference for the caller).
AssetBundleRequest* LoadAssetAsync(AssetBundle* bundle, const String& name, const TypeDescriptor* type, bool single);
