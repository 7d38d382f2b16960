#include "Runtime/Rendering/Renderers/BillboardAsset.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void BillboardAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BillboardAsset>(registry, {226, "BillboardAsset"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassBillboardAsset, &BillboardAsset::RegisterClass), 0);
} // namespace
