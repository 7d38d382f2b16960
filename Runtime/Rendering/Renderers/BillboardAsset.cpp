/*
 * Registers the BillboardAsset class with the type registry under number 226.
 */
#include "Runtime/Rendering/Renderers/BillboardAsset.h"

#include "Runtime/Objects/TypeRegistry.h"

void BillboardAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BillboardAsset>(registry, {226, "BillboardAsset"});
}
