/*
 * Registers the Mesh class under the number 43, with its integration and collector facts, in the
 * type registry.
 */
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

void Mesh::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{43, "Mesh"};
    info.facts.integration = kIntegratedApart | kIntegratedLater;
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<Mesh>(registry, info);
}
