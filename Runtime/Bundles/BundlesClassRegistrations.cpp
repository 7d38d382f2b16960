// Gives the core registration sequence the classes of this area.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Bundles/AssetBundle.h"

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassAssetBundle, &AssetBundle::RegisterClass), 0);
} // namespace
