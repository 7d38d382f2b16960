#include "Runtime/Rendering/Renderers/LODGroup.h"

#include "Runtime/Objects/TypeRegistry.h"

void LODGroup::GetLODGroupIndexAndMask(const Renderer&, uint32_t& index, uint32_t& mask) const
{
    index = 0;
    mask = 0;
}

void LODGroup::RemoveCachedRenderer(Renderer&) {}

void LODGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LODGroup>(registry, {205, "LODGroup"});
}
