#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SpeedTreeWindAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SpeedTreeWindAsset>(registry, {228, "SpeedTreeWindAsset"});
}
