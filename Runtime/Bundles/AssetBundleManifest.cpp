#include "Runtime/Bundles/AssetBundleManifest.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void AssetBundleManifest::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AssetBundleManifest>(registry, {290, "AssetBundleManifest"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassAssetBundleManifest, &AssetBundleManifest::RegisterClass), 0);
} // namespace
