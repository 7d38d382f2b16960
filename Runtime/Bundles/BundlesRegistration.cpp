// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Bundles/AnimationAssets/UserListInstall.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Bundles/AssetBundleManifest.h"
#include "Runtime/Bundles/AssetBundleSeams.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

// A level with no case of its own installs nothing, so the function can be called with any level.
void RegisterBundlesArea(RegistrationLevel level)
{
    switch (level)
    {
    // The classes' register functions are handed over by address, not called here.
    case RegistrationLevel::kCore:
        ProvideCoreClassRegistration(kCoreClassAssetBundle, &AssetBundle::RegisterClass);
        ProvideCoreClassRegistration(kCoreClassAssetBundleManifest, &AssetBundleManifest::RegisterClass);
        break;
    case RegistrationLevel::kServices:
        InstallUserLists();
        InstallAssetBundleSeams();
        break;
    // This puts PublishCompletedDownloadStreams into the player loop, the pass that takes
    // completed streams off their list.
    case RegistrationLevel::kScene:
        InstallDownloadStreamPhase();
        break;
    default:
        break;
    }
}
