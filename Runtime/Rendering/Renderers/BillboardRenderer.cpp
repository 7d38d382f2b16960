/*
 * Registers the BillboardRenderer class with the type registry under number 227.
 */
#include "Runtime/Rendering/Renderers/BillboardRenderer.h"

#include "Runtime/Objects/TypeRegistry.h"

void BillboardRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BillboardRenderer>(registry, {227, "BillboardRenderer"});
}
