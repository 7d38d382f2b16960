#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

void Mesh::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Mesh>(registry, {43, "Mesh"});
}
