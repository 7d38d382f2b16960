/*
 * Owns the static record behind the asset bundle manager and registers it for deferred start-up.
 */
#include "Runtime/Bundles/AssetBundleStartupObjects.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemManager, "AssetBundle", "AssetBundleManager");
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<AssetBundleManager>(s_Record, kDeferredOrderLate);
} // namespace

AssetBundleManager* GetAssetBundleManagerInstance(bool create)
{
    // Without create the call only looks the instance up, so asking has no side effect of building
    // the manager.
    if (create)
        CreateDeferredStaticRecord<AssetBundleManager>(&s_Record);
    return GetDeferredStaticInstance<AssetBundleManager>(s_Record);
}
