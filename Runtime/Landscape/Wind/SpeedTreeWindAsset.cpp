#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SpeedTreeWindAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SpeedTreeWindAsset>(registry, {228, "SpeedTreeWindAsset"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassSpeedTreeWindAsset, &SpeedTreeWindAsset::RegisterClass), 0);
} // namespace
